// Byte sequences made of several pieces: ConstDataRope<N> holds N byte views that read as one
// sequence without joining them, and ConstDataRopeReference passes the pieces of a rope of any
// length to a consumer. Neither copies the bytes.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstData.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The pieces of a rope (first piece .. one past the last). Only valid while the rope lives; a
// rope built inside a call's argument lives until the end of the full expression.
class ConstDataRopeReference {
public:
    constexpr ConstDataRopeReference() = default;
    constexpr ConstDataRopeReference(const ConstData* first, const ConstData* last)
        : first_(first), last_(last) {}

    constexpr const ConstData* begin() const { return first_; }
    constexpr const ConstData* end() const { return last_; }

private:
    const ConstData* first_ = nullptr;
    const ConstData* last_ = nullptr;
};

template <std::size_t N>
class ConstDataRope {
    static_assert(N >= 1);

public:
    ConstDataRope(ConstData piece) requires(N == 1) : pieces_{piece} {}
    // The pieces of `shorter` followed by `piece`.
    ConstDataRope(const ConstDataRope<N - 1>& shorter, ConstData piece) requires(N > 1) {
        ConstDataRopeReference previous = shorter;
        std::copy(previous.begin(), previous.end(), pieces_.begin());
        pieces_[N - 1] = piece;
    }

    operator ConstDataRopeReference() const {
        return ConstDataRopeReference(pieces_.data(), pieces_.data() + N);
    }

private:
    std::array<ConstData, N> pieces_;
};

// `rope` with one more piece: ConstDataRope<1>("a") + b + c.
template <std::size_t N>
ConstDataRope<N + 1> operator+(const ConstDataRope<N>& rope, ConstData piece) {
    return ConstDataRope<N + 1>(rope, piece);
}

// The sum of the pieces' sizes.
std::uint32_t TotalLength(ConstDataRopeReference rope);
// Copies the pieces in order into `out`, each cut to the room left; returns the unused rest.
Data operator<<(Data out, ConstDataRopeReference rope);
// The same into the window, advancing its cursor; bytes that do not fit are dropped.
Buffer& operator<<(Buffer& out, ConstDataRopeReference rope);
// The pieces joined.
std::string MakeString(ConstDataRopeReference rope);
