// The fixed-width little-endian integer codec of the binary formats: LittleEndian<N>(value) wraps
// a reference to an N-byte integer, which then moves through a stream or a memory range as its N
// bytes, least significant first, whatever the host's byte order.
//
//     writer << LittleEndian<4>(count);        reader >> LittleEndian<4>(count);
//     Data rest = room << LittleEndian<2>(port);  ConstData rest = bytes >> LittleEndian<8>(size);
//
// N is the width of the integer type itself, so a value is never cut to fit.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/formats/serialise/SerialiseErrors.h"
#include "foundation/text/streams/DataReader.h"
#include "foundation/text/streams/DataReceiver.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The integer types the codec moves: every integral type but bool.
template <class T>
concept SerialInteger = std::integral<T> && !std::same_as<std::remove_cv_t<T>, bool>;

// A reference to an integer of type T (const for writing only) taken as N little-endian bytes.
template <class T, std::size_t N>
class LittleEndianRef {
public:
    static_assert(SerialInteger<T> && N == sizeof(T), "N must be the width of the integer type");

    constexpr explicit LittleEndianRef(T& value) : value_(value) {}

    // Byte i holds bits 8i to 8i+7 of the value.
    std::array<std::uint8_t, N> Encode() const {
        using Unsigned = std::make_unsigned_t<std::remove_cv_t<T>>;
        const auto bits = static_cast<Unsigned>(value_);
        std::array<std::uint8_t, N> bytes{};
        for (std::size_t i = 0; i < N; ++i)
            bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        return bytes;
    }

    // Sets the value from N bytes, least significant first; signed types take the two's
    // complement meaning.
    void Decode(const std::uint8_t* bytes) const requires(!std::is_const_v<T>) {
        using Unsigned = std::make_unsigned_t<T>;
        Unsigned bits = 0;
        for (std::size_t i = 0; i < N; ++i)
            bits =
                static_cast<Unsigned>(bits | static_cast<Unsigned>(Unsigned{bytes[i]} << (8 * i)));
        value_ = static_cast<T>(bits);
    }

private:
    T& value_;
};

template <std::size_t N, SerialInteger T>
constexpr LittleEndianRef<T, N> LittleEndian(T& value) {
    return LittleEndianRef<T, N>(value);
}
// For writing a value that has no name (a constant, an expression).
template <std::size_t N, SerialInteger T>
constexpr LittleEndianRef<const T, N> LittleEndian(const T& value) {
    return LittleEndianRef<const T, N>(value);
}

// Writes the N bytes with one write.
template <class T, std::size_t N>
DataWriter& operator<<(DataWriter& out, LittleEndianRef<T, N> value) {
    const std::array<std::uint8_t, N> bytes = value.Encode();
    return out << ConstData(bytes.data(), N);
}

// Reads exactly N bytes; a reader that ends earlier throws NoMoreData and the value is unchanged.
template <class T, std::size_t N>
requires(!std::is_const_v<T>) DataReader& operator>>(DataReader& in, LittleEndianRef<T, N> value) {
    std::array<std::uint8_t, N> bytes{};
    in >> Data(bytes.data(), N);
    value.Decode(bytes.data());
    return in;
}

// Stores the N bytes at the start of `out` and returns the room behind them; throws DataTooSmall,
// storing nothing, when fewer than N bytes remain.
template <class T, std::size_t N>
Data operator<<(Data out, LittleEndianRef<T, N> value) {
    if (out.Size() < N) throw DataTooSmall();
    const std::array<std::uint8_t, N> bytes = value.Encode();
    std::memcpy(out.Start(), bytes.data(), N);
    return Data(out.Start() + N, out.End());
}

// Takes the value from the first N bytes of `in` and returns the bytes behind them; throws
// ConstDataTooSmall, leaving the value unchanged, when fewer than N bytes remain.
template <class T, std::size_t N>
requires(!std::is_const_v<T>) ConstData operator>>(ConstData in, LittleEndianRef<T, N> value) {
    if (in.Size() < N) throw ConstDataTooSmall();
    value.Decode(in.Start());
    return ConstData(in.Start() + N, in.End());
}
