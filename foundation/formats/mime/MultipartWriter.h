// Writing multipart bodies, and the boundaries they are written with.
//
// MultipartBoundary holds a boundary: 1 to 70 characters of the set space, "'", "(", ")", "+",
// ",", "-", ".", "/", "0"-"9", ":", "=", "?", "A"-"Z", "_", "a"-"z", not ending in a space. A
// random boundary is 32 characters drawn from the crypto library's random generator over the 73
// characters "0"-"9", "a"-"z", "A"-"Z" and "'()+_,./:=?" (never "-" nor a space).
//
// MultipartWriter is a MultipartReceiver that writes the parts it is given as a multipart body
// into a LineReceiver: an empty first line, "--" boundary, the lines of each part, and so on, then
// "--" boundary "--" and a last line break. A part line that begins with the delimiter throws
// PartContainsPartBoundary after a new random boundary was chosen, so that the caller can write the
// body again; a line break inside a piece of a line throws LineContainsLineBreak.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/formats/mime/MultipartMaker.h"

#include <cstddef>
#include <string>

// A boundary that is empty, longer than 70 bytes, ends with a space or holds a character outside
// the allowed set.
class BadMultipartBoundary : public DebuggableException {};
// Part content with a line-break byte inside a line.
class LineContainsLineBreak : public DebuggableException {};
// Part content with a line that begins with the delimiter; the boundary has been renewed.
class PartContainsPartBoundary : public DebuggableException {};

// The character at position n modulo 73 of the random-boundary alphabet.
unsigned char BoundaryCharacter(unsigned long n);
// Throws BadMultipartBoundary unless the text is a valid boundary.
void ValidateBoundary(ConstData text);

class MultipartBoundary {
public:
    static constexpr std::size_t capacity = 80;
    static constexpr std::size_t randomLength = 32;

    // Replaces the boundary by `text` (cut at the capacity) and, when `random`, a space after a
    // non-empty text and up to 32 random characters; throws BadMultipartBoundary when the result
    // is not valid (it stays in place), RAND_bytesFailed when the generator fails.
    void ChooseNewBoundary(ConstData text, bool random);

    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// Writes the delimiter lines of a body into a line receiver and passes everything else on.
class MultipartBoundaryWriter : public MultipartBoundaryReceiver {
public:
    // Builds the delimiter text "--" boundary and binds the output; returns the writer.
    MultipartBoundaryReceiver& operator()(ConstData boundary, LineReceiver& output);

    void Start(std::uint64_t position) override { Output().Start(position); }
    void Receive(ConstData text) override { Output().Receive(text); }
    void ReceiveLineBreak(Range<std::uint64_t> range) override { Output().ReceiveLineBreak(range); }
    // A line break, the delimiter text, a line break, all at `range`.
    void ReceiveBoundary(Range<std::uint64_t> range) override;
    // The same with "--" after the delimiter text.
    void ReceiveFinalBoundary(Range<std::uint64_t> range) override;
    void ReceiveEnd(std::uint64_t position) override { Output().ReceiveEnd(position); }

private:
    LineReceiver& Output() const;

    LineReceiver* output_ = nullptr;
    std::string delimiter_;
    bool finalMarked_ = false;
};

// Passes part content on and refuses content that would break the body's structure.
class MultipartPartValidator : public MultipartBoundaryReceiver {
public:
    // Binds where content goes and the boundary to renew on a collision (may be null).
    MultipartBoundaryReceiver& operator()(MultipartBoundaryReceiver& target,
                                          MultipartBoundary* boundary);

    // Throws LineContainsLineBreak for a piece holding CR or LF.
    void Receive(ConstData text) override;
    void ReceiveLineBreak(Range<std::uint64_t> range) override;
    // A part line begins with the delimiter: renews the bound boundary, throws
    // PartContainsPartBoundary.
    void ReceiveBoundary(Range<std::uint64_t> range) override;
    void ReceiveFinalBoundary(Range<std::uint64_t> range) override;

private:
    MultipartBoundaryReceiver* target_ = nullptr;
    MultipartBoundary* boundary_ = nullptr;
};

class MultipartWriter : public MultipartReceiver {
public:
    // A random boundary.
    MultipartWriter();
    MultipartWriter(const MultipartWriter&) = delete;
    MultipartWriter& operator=(const MultipartWriter&) = delete;

    // Uses the given boundary; throws BadMultipartBoundary for an invalid one.
    void SetBoundary(ConstData boundary);
    const MultipartBoundary& Boundary() const { return boundary_; }

    // Binds the output with the current boundary (set the boundary first); returns the writer.
    MultipartReceiver& operator()(LineReceiver& output);

    void Start(std::uint64_t position) override;
    // Writes a delimiter line; the part's line stream goes into the returned receiver.
    LineReceiver& StartPart(std::uint64_t position) override;
    // optional: the next delimiter line, or the final one, closes a part, so its end writes nothing
    // itself
    void EndPart(std::uint64_t) override {}
    // Writes the final delimiter line and ends the output.
    void ReceiveEnd(std::uint64_t position) override;

private:
    MultipartBoundaryReceiver* writer_ = nullptr;
    MultipartBoundary boundary_;
    MultipartBoundaryMaker contentWatcher_;
    MultipartPartValidator validator_;
    MultipartBoundaryWriter boundaryWriter_;
};
