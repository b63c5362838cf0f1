// Telling a compressed stream by its head, and expanding it on the way.
#include "agent/net/relayio/CompressionRemover.h"

#include "foundation/compression/CompressedFileFormat.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

#include <algorithm>
#include <cstring>

DataReceiver& CompressionRemover::Output() const {
    if (output_ == nullptr) throw StreamTargetNotSet();
    return *output_;
}

void CompressionRemover::Start() {
    Output();
    headFill_ = 0;
    target_ = nullptr;
    inflater_.reset();
}

void CompressionRemover::Decide() {
    const ConstData head(head_.data(), head_.size());
    if (head.StartsWith(CompressedFileSignature())) {
        inflater_.emplace();
        target_ = &(*inflater_)(Output());
        target_->Start();
        return;
    }
    target_ = &Output();
    target_->Start();
    target_->Receive(head);
}

void CompressionRemover::Receive(ConstData bytes) {
    if (target_ != nullptr) return target_->Receive(bytes);
    const std::uint32_t taken = std::min(bytes.Size(), headSize - headFill_);
    if (taken > 0) std::memcpy(head_.data() + headFill_, bytes.Start(), taken);
    headFill_ += taken;
    if (headFill_ < headSize) return;
    Decide();
    const ConstData rest(bytes.Start() + taken, bytes.End());
    if (!rest.IsEmpty()) target_->Receive(rest);
}

void CompressionRemover::ReceiveEnd() {
    if (target_ == nullptr) {
        StartReceiveAndEnd(Output(), ConstData(head_.data(), headFill_));
        return;
    }
    target_->ReceiveEnd();
}
