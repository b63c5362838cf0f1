// The reading of a multipart body by its delimiter lines, for consumers of whole parts.
//
// MultipartBoundaryMaker recognises the delimiter lines of a body and reports them, with the lines
// between them, to a MultipartBoundaryReceiver. A line is a delimiter when it begins with "--" and
// the boundary, the final delimiter when "--" follows that; the rest of the line is ignored, and a
// line with anything before the "--" is content. The line break before a delimiter belongs to it:
// it is held back until the line is decided, and a delimiter's range runs from that break (or from
// the start, for a delimiter on the first line) to the end of the delimiter's own line break.
// After the final delimiter nothing is matched any more.
//
// MultipartMaker, the boundary maker's receiver, turns the delimiters into parts for a
// MultipartReceiver: each part is a line stream started behind its delimiter line and ended where
// the break before the next delimiter begins (or at the end of the body). The preamble and the
// epilogue are dropped; a body without delimiter has no part, and one without final delimiter
// ends its last part at its end.
#pragma once

#include "foundation/text/streams/LineReceiver.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class MultipartBoundaryReceiver {
public:
    virtual ~MultipartBoundaryReceiver() = default;

    // optional: a receiver overrides the events of the parts it reads; the rest of the document is
    // dropped unread
    virtual void Start(std::uint64_t) {}
    // Content of a line that is no delimiter.
    // optional: a receiver overrides the events of the parts it reads; the rest of the document is
    // dropped unread
    virtual void Receive(ConstData) {}
    // A line break of the content (never one that belongs to a delimiter).
    // optional: a receiver overrides the events of the parts it reads; the rest of the document is
    // dropped unread
    virtual void ReceiveLineBreak(Range<std::uint64_t>) {}
    // optional: a receiver overrides the events of the parts it reads; the rest of the document is
    // dropped unread
    virtual void ReceiveBoundary(Range<std::uint64_t>) {}
    // optional: a receiver overrides the events of the parts it reads; the rest of the document is
    // dropped unread
    virtual void ReceiveFinalBoundary(Range<std::uint64_t>) {}
    // optional: a receiver overrides the events of the parts it reads; the rest of the document is
    // dropped unread
    virtual void ReceiveEnd(std::uint64_t) {}
};

class MultipartReceiver {
public:
    virtual ~MultipartReceiver() = default;

    virtual void Start(std::uint64_t position) = 0;
    // A part begins at `position`; the returned receiver (owned by this receiver) gets its line
    // stream, Start included.
    virtual LineReceiver& StartPart(std::uint64_t position) = 0;
    // The part begun last ended at `position`, after its line stream's ReceiveEnd.
    virtual void EndPart(std::uint64_t position) = 0;
    virtual void ReceiveEnd(std::uint64_t position) = 0;
};

class MultipartBoundaryMaker : public LineReceiver {
public:
    // "--" boundary "--" is cut at this many bytes.
    static constexpr std::size_t patternCapacity = 80;

    MultipartBoundaryMaker() = default;
    MultipartBoundaryMaker(const MultipartBoundaryMaker&) = delete;
    MultipartBoundaryMaker& operator=(const MultipartBoundaryMaker&) = delete;

    // Builds the pattern from the boundary and binds the receiver; returns the maker.
    LineReceiver& operator()(std::string_view boundary, MultipartBoundaryReceiver& receiver);

    void Start(std::uint64_t position) override;
    void Receive(ConstData text) override;
    void ReceiveLineBreak(Range<std::uint64_t> range) override;
    void ReceiveEnd(std::uint64_t position) override;
    using LineReceiver::Receive;

private:
    // The length of "--" boundary: a line that matched this much is a delimiter.
    std::size_t DelimiterLength() const;
    // The held line break and the matched bytes go to the receiver.
    void PassHeld();
    // Decides the current line, reporting a delimiter that ends at `end`; true for a delimiter.
    bool FinishLine(std::uint64_t end);
    MultipartBoundaryReceiver& Receiver() const;

    MultipartBoundaryReceiver* receiver_ = nullptr;
    std::string pattern_;
    std::size_t matched_ = 0;
    Range<std::uint64_t> held_;
    bool breakHeld_ = false;
    bool decided_ = false;
    bool delimiter_ = false;
    bool finalSeen_ = false;
    bool epilogue_ = false;
};

class MultipartMaker : public MultipartBoundaryReceiver {
public:
    MultipartMaker() = default;
    MultipartMaker(const MultipartMaker&) = delete;
    MultipartMaker& operator=(const MultipartMaker&) = delete;

    // Binds the receiver and returns the line receiver to feed the body into: the boundary maker
    // bound to the boundary and to this maker.
    LineReceiver& operator()(std::string_view boundary, MultipartReceiver& receiver);

    void Start(std::uint64_t position) override;
    void Receive(ConstData text) override { current_->Receive(text); }
    void ReceiveLineBreak(Range<std::uint64_t> range) override {
        current_->ReceiveLineBreak(range);
    }
    void ReceiveBoundary(Range<std::uint64_t> range) override;
    void ReceiveFinalBoundary(Range<std::uint64_t> range) override;
    void ReceiveEnd(std::uint64_t position) override;

private:
    // Ends the open section (and its part) at `position`.
    void EndSection(std::uint64_t position);
    MultipartReceiver& Receiver() const;

    MultipartReceiver* receiver_ = nullptr;
    MultipartBoundaryMaker boundaryMaker_;
    LineReceiver* current_ = &IgnoreLineReceiver::Instance();
    bool inPart_ = false;
};
