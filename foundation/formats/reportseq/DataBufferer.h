// DataBufferer<N>: a DataReceiver that gathers the bytes it receives in N bytes of its own and
// hands them on to its downstream receiver a full buffer at a time, so that many small writes
// make few large ones. Start starts the downstream; ReceiveEnd passes on the rest and ends it.
// Bytes that exactly fill the buffer stay in it until the next Receive or ReceiveEnd.
#pragma once

#include "foundation/text/streams/DataReceiver.h"

#include <array>
#include <cstddef>
#include <cstdint>

class DataBuffererBase : public DataReceiver {
public:
    // Binds the downstream (not owned; it must outlive its use) and empties the buffer.
    DataBuffererBase& operator()(DataReceiver& next);

    void Start() override;
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override;
    using DataReceiver::Receive;

protected:
    // The block belongs to the caller (the derived class); no downstream until bound.
    explicit DataBuffererBase(Data block) : storage_(block) {}
    DataBuffererBase(DataReceiver& next, Data block) : next_(&next), storage_(block) {}

private:
    DataReceiver& Next() const;
    void Flush();

    DataReceiver* next_ = nullptr;
    Data storage_;
    std::uint32_t filled_ = 0;
};

template <std::size_t N>
class DataBufferer : public DataBuffererBase {
    static_assert(N > 0, "a bufferer needs room for one byte");

public:
    DataBufferer() : DataBuffererBase(Data(bytes_.data(), bytes_.size())) {}
    explicit DataBufferer(DataReceiver& next)
        : DataBuffererBase(next, Data(bytes_.data(), bytes_.size())) {}
    DataBufferer(const DataBufferer&) = delete;
    DataBufferer& operator=(const DataBufferer&) = delete;

private:
    std::array<std::uint8_t, N> bytes_{};
};
