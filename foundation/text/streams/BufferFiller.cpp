// The buffer filler's three steps.
#include "foundation/text/streams/BufferFiller.h"

// Empties a buffer, then filters incoming bytes into it and throws if any are left over, until the
// end drops both pointers.
void BufferFiller::Start() {
    if (target_ != nullptr) target_->Clear();
}

void BufferFiller::Receive(ConstData bytes) {
    if (target_ == nullptr || filter_ == nullptr) throw NullBufferFiller();
    const ConstData rest = (*filter_)(bytes, *target_);
    if (!rest.IsEmpty()) throw DataOverflow();
}

void BufferFiller::ReceiveEnd() {
    target_ = nullptr;
    filter_ = nullptr;
}
