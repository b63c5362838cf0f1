// ConstDataOfCapacity<N>: a copy of at most N bytes held inside the value, kept NUL-terminated so
// that the bytes can also be handed on as a C string. USAsciiStringOfCapacity<N> is the same holder
// for US-ASCII text (the printers of numbers, times and addresses return it).
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/bytes/ConstDataRope.h"
#include "foundation/core/exceptions/DebuggableException.h"

#include <cstdint>

template <std::uint32_t N>
class ConstDataOfCapacity {
public:
    static constexpr std::uint32_t capacity = N;

    // No bytes.
    constexpr ConstDataOfCapacity() = default;
    // A copy of `data`; throws ConstDataCapacityExceeded when it is longer than N bytes.
    explicit ConstDataOfCapacity(ConstData data)
        : ConstDataOfCapacity(ConstDataRopeReference(&data, &data + 1)) {}
    // The pieces of `rope` joined; throws ConstDataCapacityExceeded beyond N bytes.
    explicit ConstDataOfCapacity(ConstDataRopeReference rope) {
        if (TotalLength(rope) > N) throw ConstDataCapacityExceeded();
        Data(bytes_, bytes_ + N) << rope;
        Terminate(TotalLength(rope));
    }

    std::uint32_t Length() const { return length_; }
    bool IsEmpty() const { return length_ == 0; }
    ConstData Bytes() const { return ConstData(bytes_, bytes_ + length_); }
    operator ConstData() const { return Bytes(); }
    // The bytes followed by a NUL.
    const char* CString() const { return reinterpret_cast<const char*>(bytes_); }

private:
    // Records the length and writes the two zero bytes behind the data.
    void Terminate(std::uint32_t length) {
        length_ = length;
        bytes_[length] = 0;
        bytes_[length + 1] = 0;
    }

    std::uint32_t length_ = 0;
    std::uint8_t bytes_[N + 2] = {};
};

// At most N bytes of US-ASCII text.
template <std::uint32_t N>
class USAsciiStringOfCapacity : public ConstDataOfCapacity<N> {
public:
    using ConstDataOfCapacity<N>::ConstDataOfCapacity;
};
