// MultipartSplitter: the LineReceiver of a multipart body that feeds every part, in turn, to one
// part receiver (Start … ReceiveEnd per part) and drops the preamble and the epilogue. A line is
// a delimiter when it begins with "--" and the boundary; it is the final delimiter when "--"
// follows; whatever else is on the line is ignored. The line break before a delimiter belongs to
// it, so a part receiver sees its part exactly: it is started behind the delimiter line's break
// and ended where the break before the next delimiter begins. Nothing is refused: without
// delimiters there is no part, a body without final delimiter ends its last part at its end, and
// a body that ends with a plain delimiter line delivers one more, empty part.
//
// SignatureRemover: a part receiver that passes the first part of a body to a target and drops
// every later part (the signatures of a document verified elsewhere).
#pragma once

#include "foundation/text/streams/LineReceiver.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class MultipartSplitter : public LineReceiver {
public:
    // The pattern "--" boundary "--" is cut at this many bytes.
    static constexpr std::size_t patternCapacity = 80;

    MultipartSplitter() = default;
    MultipartSplitter(const MultipartSplitter&) = delete;
    MultipartSplitter& operator=(const MultipartSplitter&) = delete;

    // Binds the part receiver and the boundary; returns the splitter.
    LineReceiver& operator()(LineReceiver& parts, std::string_view boundary);

    void Start(std::uint64_t position) override;
    void Receive(ConstData text) override;
    void ReceiveLineBreak(Range<std::uint64_t> range) override;
    void ReceiveEnd(std::uint64_t position) override;
    using LineReceiver::Receive;

private:
    enum class Section { preamble, part, epilogue };

    std::size_t DelimiterLength() const { return pattern_.size() < 2 ? 0 : pattern_.size() - 2; }
    // The held line break and the matched bytes go to the current receiver.
    void PassHeld();
    // The current receiver ends where the held line break begins; the ignoring one follows.
    void EndCurrent();
    // Ends a line that was a delimiter; the next part starts at `partStart`.
    void FinishDelimiterLine(std::uint64_t partStart);

    std::string pattern_;
    std::size_t matched_ = 0;
    bool matching_ = true;
    bool breakHeld_ = false;
    Section section_ = Section::preamble;
    Range<std::uint64_t> heldBreak_;
    LineReceiver* parts_ = nullptr;
    LineReceiver* current_ = nullptr;
};

class SignatureRemover : public LineReceiver {
public:
    explicit SignatureRemover(LineReceiver& target) : target_(target) {}

    // The next part is the first again.
    void Reset() { firstPart_ = true; }

    void Start(std::uint64_t position) override;
    void Receive(ConstData text) override;
    void ReceiveLineBreak(Range<std::uint64_t> range) override;
    void ReceiveEnd(std::uint64_t position) override;
    using LineReceiver::Receive;

    // Where the first part began and ended in the document.
    std::uint64_t FirstPartStart() const { return start_; }
    std::uint64_t FirstPartEnd() const { return end_; }
    // Whether the first part has ended since the last Reset.
    bool FirstPartDone() const { return !firstPart_; }

private:
    LineReceiver& target_;
    std::uint64_t start_ = 0;
    std::uint64_t end_ = 0;
    bool firstPart_ = true;
};
