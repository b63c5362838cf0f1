// MultipartSignedSignatureIgnorer: a LineReceiver for the body of a multipart/signed entity that
// passes the lines of its first part (the signed entity) to a target and drops the preamble, the
// signature part and the epilogue, without looking at the signature. A delimiter is a line that
// is "--" and the boundary, then optionally "--", then only spaces or tabs; the line break before
// a delimiter belongs to it, so the target sees the part exactly. The target is started at the
// position behind the first delimiter line and ended where the break before the second begins.
#pragma once

#include "foundation/text/streams/LineReceiver.h"

#include <cstdint>
#include <optional>
#include <string>

class MultipartSignedSignatureIgnorer : public LineReceiver {
public:
    MultipartSignedSignatureIgnorer(std::string boundary, LineReceiver& target);

    void Start(std::uint64_t position) override;
    void Receive(ConstData text) override;
    void ReceiveLineBreak(Range<std::uint64_t> range) override;
    // Throws MultipartFirstPartMissing when no delimiter was seen, MultipartPartUnterminated
    // when the first part was never closed.
    void ReceiveEnd(std::uint64_t position) override;
    using LineReceiver::Receive;

private:
    enum class State { preamble, firstPart, rest };

    // Whether the buffered line is a delimiter of the boundary.
    bool LineIsDelimiter() const;
    // Hands the target the line break held back and the buffered bytes.
    void FlushToTarget();

    std::string delimiter_;
    LineReceiver& target_;
    State state_ = State::preamble;
    // The start of the current line, kept until it is too long to be a delimiter.
    std::string line_;
    bool lineTooLong_ = false;
    // The break after the last line of the part, held until the next line shows it is not the
    // closing delimiter's.
    std::optional<Range<std::uint64_t>> heldBreak_;
    // Where the current line began.
    std::uint64_t lineStart_ = 0;
};
