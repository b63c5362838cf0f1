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

// The N bytes of a DataBufferer, a base of their own so that they are made before the
// DataBuffererBase that is given their address.
template <std::size_t N>
struct DataBuffererBlock {
    std::array<std::uint8_t, N> bytes{};
};

template <std::size_t N>
class DataBufferer : private DataBuffererBlock<N>, public DataBuffererBase {
    static_assert(N > 0, "a bufferer needs room for one byte");

public:
    DataBufferer() : DataBuffererBase(Data(this->bytes.data(), N)) {}
    explicit DataBufferer(DataReceiver& next)
        : DataBuffererBase(next, Data(this->bytes.data(), N)) {}
    DataBufferer(const DataBufferer&) = delete;
    DataBufferer& operator=(const DataBufferer&) = delete;
};
