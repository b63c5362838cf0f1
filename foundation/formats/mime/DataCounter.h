// DataCounter: a DataReceiver that counts the bytes of a stream. A count that would pass the
// largest 64-bit value stays there and is flagged as overflowed.
#pragma once

#include "foundation/text/streams/DataReceiver.h"

#include <cstdint>

class DataCounter : public DataReceiver {
public:
    void Start() override {
        count_ = 0;
        overflow_ = false;
    }
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override {}
    using DataReceiver::Receive;

    // Counts `size` more bytes, as a Receive of that many would.
    void Add(std::uint64_t size);

    std::uint64_t Count() const { return count_; }
    bool Overflow() const { return overflow_; }

private:
    std::uint64_t count_ = 0;
    bool overflow_ = false;
};
