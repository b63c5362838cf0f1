// Gathering received bytes into full buffers for the downstream receiver.
#include "foundation/formats/reportseq/DataBufferer.h"

#include "foundation/text/streams/StreamTargetNotSet.h"

#include <cstring>

DataBuffererBase& DataBuffererBase::operator()(DataReceiver& next) {
    next_ = &next;
    filled_ = 0;
    return *this;
}

DataReceiver& DataBuffererBase::Next() const {
    if (!next_) throw StreamTargetNotSet();
    return *next_;
}

void DataBuffererBase::Start() {
    filled_ = 0;
    Next().Start();
}

void DataBuffererBase::Receive(ConstData bytes) {
    // A full buffer goes on only when more bytes follow it.
    while (bytes.Size() > storage_.Size() - filled_) {
        // This is 0 when an earlier call filled the buffer exactly; the round then only flushes.
        // Ten bytes into an empty buffer of four go 4, 4, and 2 stay behind.
        const std::uint32_t count = storage_.Size() - filled_;
        std::memcpy(storage_.begin() + filled_, bytes.begin(), count);
        filled_ += count;
        bytes = ConstData(bytes.begin() + count, bytes.end());
        Flush();
    }
    // An empty range may have a null pointer, which memcpy must not be given even for zero bytes.
    if (bytes.IsEmpty()) return;
    std::memcpy(storage_.begin() + filled_, bytes.begin(), bytes.Size());
    filled_ += bytes.Size();
}

void DataBuffererBase::ReceiveEnd() {
    Flush();
    Next().ReceiveEnd();
}

void DataBuffererBase::Flush() {
    if (filled_ == 0) return;
    const std::uint32_t count = filled_;
    // Cleared before the call, so that bytes are not sent twice if the downstream throws.
    filled_ = 0;
    Next().Receive(ConstData(storage_.begin(), count));
}
