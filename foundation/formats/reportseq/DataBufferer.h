// DataBufferer<N>: a DataReceiver that gathers the bytes it receives in N bytes of its own and
// hands them on to its target receiver a full buffer at a time, so that many small writes make
// few large ones. Start starts the target; ReceiveEnd passes on the rest and ends the target.
#pragma once

#include "foundation/text/streams/DataReceiver.h"

#include <array>
#include <cstddef>
#include <cstdint>

class DataBuffererBase : public DataReceiver {
public:
    void Start() override;
    void Receive(ConstData bytes) override;
    void ReceiveEnd() override;
    using DataReceiver::Receive;

protected:
    // The storage belongs to the derived class; the target must outlive the bufferer.
    DataBuffererBase(DataReceiver& target, Data storage) : target_(target), storage_(storage) {}

private:
    void Flush();

    DataReceiver& target_;
    Data storage_;
    std::uint32_t filled_ = 0;
};

template <std::size_t N>
class DataBufferer : public DataBuffererBase {
public:
    explicit DataBufferer(DataReceiver& target)
        : DataBuffererBase(target, Data(bytes_.data(), bytes_.size())) {}
    DataBufferer(const DataBufferer&) = delete;
    DataBufferer& operator=(const DataBufferer&) = delete;

private:
    std::array<std::uint8_t, N> bytes_{};
};
