// Gathering received bytes into full buffers for the target receiver.
#include "foundation/formats/reportseq/DataBufferer.h"

#include <algorithm>
#include <cstring>

void DataBuffererBase::Start() {
    filled_ = 0;
    target_.Start();
}

void DataBuffererBase::Receive(ConstData bytes) {
    while (!bytes.IsEmpty()) {
        const std::uint32_t count = std::min(bytes.Size(), storage_.Size() - filled_);
        std::memcpy(storage_.begin() + filled_, bytes.begin(), count);
        filled_ += count;
        bytes = ConstData(bytes.begin() + count, bytes.end());
        if (filled_ == storage_.Size()) Flush();
    }
}

void DataBuffererBase::ReceiveEnd() {
    Flush();
    target_.ReceiveEnd();
}

void DataBuffererBase::Flush() {
    if (filled_ == 0) return;
    const std::uint32_t count = filled_;
    filled_ = 0;
    target_.Receive(ConstData(storage_.begin(), count));
}
