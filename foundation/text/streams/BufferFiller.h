// BufferFiller: a receiver that passes the bytes of a stream through a filter into a buffer that
// the caller owns. Start empties the buffer; after ReceiveEnd the filler holds neither buffer nor
// filter, and further bytes are an error.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/DataFilter.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/text/streams/DataReceiver.h"

// Bytes reached a filler without a buffer or a filter.
class NullBufferFiller : public DebuggableException {};

class BufferFiller : public DataReceiver {
public:
    // Neither is owned; the filter defaults to the copying filter.
    explicit BufferFiller(BufferMaster& target, DataFilter& filter = DataFilter::copy)
        : target_(&target), filter_(&filter) {}

    void Start() override;
    // Filters the bytes into the buffer. NullBufferFiller without buffer or filter; DataOverflow
    // when the buffer has no room for all of them (what fits stays written).
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    BufferMaster* target_;
    DataFilter* filter_;
};
