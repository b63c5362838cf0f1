// FirstSignedPart: the LineReceiver of a multipart/signed body that passes the lines of its first
// part (the signed entity) to a target and drops the preamble, the signature parts and the
// epilogue, without looking at the signatures. The target sees the part exactly: it is started
// behind the first delimiter line and ended where the line break before the next one begins.
#pragma once

#include "foundation/formats/mime/MultipartSplitter.h"

#include <string>

class FirstSignedPart : public LineReceiver {
public:
    FirstSignedPart(const std::string& boundary, LineReceiver& target);
    FirstSignedPart(const FirstSignedPart&) = delete;
    FirstSignedPart& operator=(const FirstSignedPart&) = delete;

    void Start(std::uint64_t position) override;
    void Receive(ConstData text) override { splitter_.Receive(text); }
    void ReceiveLineBreak(Range<std::uint64_t> range) override {
        splitter_.ReceiveLineBreak(range);
    }
    // Throws MultipartFirstPartMissing when no delimiter was seen, MultipartPartUnterminated
    // when no delimiter followed the first part.
    void ReceiveEnd(std::uint64_t position) override;
    using LineReceiver::Receive;

private:
    SignatureRemover remover_;
    MultipartSplitter splitter_;
};
