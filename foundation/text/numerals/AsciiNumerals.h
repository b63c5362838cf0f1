// Plain ASCII integer text: writers of unsigned, signed and hexadecimal integers with a minimum
// digit count, and strict readers of the same, which report failure by a result code (the Try
// forms), by an exception, or by returning a default.
//
// The readers accept the digits alone: no spaces, no prefix, no empty text, and a single leading
// '-' or '+' only for the signed readers. A reader never changes its output on failure.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/bytes/ConstDataOfCapacity.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/text/numerals/IntegerOverflow.h"

#include <cstdint>
#include <type_traits>
#include <utility>

// The outcome of a strict reader.
struct ReadNumeralResult {
    enum Value {
        Success = 0,
        NotNumeral = 1, // empty text, or a byte that is not a digit
        TooLarge = 2,   // the value does not fit the target type
    };
};

// A throwing reader was given empty text or a byte that is not a digit.
class NotANumeral : public DebuggableException {};

// A throwing reader was given a value that does not fit its result type.
class NumeralTooLarge : public DebuggableException {};

// Writers. Digits of the value, padded on the left with '0' to at least `minimumDigits` digits
// (a value of 0 with a minimum of 0 is the empty text); hexadecimal digits are lower case. A
// negative value is '-' and the digits of its magnitude; the minimum counts digits only. A
// minimum beyond the writer's digit capacity throws ConstDataCapacityExceeded.
USAsciiStringOfCapacity<10> MakeAsciiDecimalNumeral(std::uint32_t value,
                                                    std::uint32_t minimumDigits = 1);
USAsciiStringOfCapacity<8> MakeAsciiHexNumeral(std::uint32_t value,
                                               std::uint32_t minimumDigits = 1);
USAsciiStringOfCapacity<11> MakeAsciiSignedDecimalNumeral(std::int32_t value,
                                                          std::uint32_t minimumDigits = 1);
USAsciiStringOfCapacity<20> MakeAsciiDecimalNumeral64(std::uint64_t value,
                                                      std::uint32_t minimumDigits = 1);
USAsciiStringOfCapacity<16> MakeAsciiHexNumeral64(std::uint64_t value,
                                                  std::uint32_t minimumDigits = 1);
USAsciiStringOfCapacity<21> MakeAsciiSignedDecimalNumeral64(std::int64_t value,
                                                            std::uint32_t minimumDigits = 1);

namespace AsciiNumeralsDetail {

ReadNumeralResult::Value TryReadUnsigned(ConstData text, std::uint64_t radix, std::uint64_t& out);
ReadNumeralResult::Value TryReadSigned(ConstData text, std::int64_t& out);

// Stores `value` in `out` when it fits T.
template <class T, class Wide>
ReadNumeralResult::Value Narrow(ReadNumeralResult::Value result, Wide value, T& out) {
    if (result != ReadNumeralResult::Success) return result;
    if (!std::in_range<T>(value)) return ReadNumeralResult::TooLarge;
    out = static_cast<T>(value);
    return ReadNumeralResult::Success;
}

template <class T>
concept ReadableWidth = CheckedInteger<T> &&(sizeof(T) == 4 || sizeof(T) == 8);

} // namespace AsciiNumeralsDetail

// Strict decimal reader into a 32- or 64-bit integer, signed or unsigned. On success the value is
// stored in `out`; otherwise `out` is unchanged. A run of digits that overflows is TooLarge even
// when a bad byte follows it. Never throws.
template <AsciiNumeralsDetail::ReadableWidth T>
ReadNumeralResult::Value TryReadAsciiDecimalNumeral(ConstData text, T& out) {
    if constexpr (std::is_signed_v<T>) {
        std::int64_t value = 0;
        const auto result = AsciiNumeralsDetail::TryReadSigned(text, value);
        return AsciiNumeralsDetail::Narrow(result, value, out);
    } else {
        std::uint64_t value = 0;
        const auto result = AsciiNumeralsDetail::TryReadUnsigned(text, 10, value);
        return AsciiNumeralsDetail::Narrow(result, value, out);
    }
}

// Strict hexadecimal reader (digits 0-9, a-f, A-F; no "0x") into a 32- or 64-bit unsigned integer.
template <AsciiNumeralsDetail::ReadableWidth T>
requires std::is_unsigned_v<T> ReadNumeralResult::Value TryReadAsciiHexNumeral(ConstData text,
                                                                               T& out) {
    std::uint64_t value = 0;
    const auto result = AsciiNumeralsDetail::TryReadUnsigned(text, 16, value);
    return AsciiNumeralsDetail::Narrow(result, value, out);
}

// Throwing readers: NotANumeral for empty text or a bad byte, NumeralTooLarge for a value that
// does not fit.
std::uint32_t ReadAsciiDecimalNumeral(ConstData text);
std::uint32_t ReadAsciiHexNumeral(ConstData text);
std::int32_t ReadAsciiSignedDecimalNumeral(ConstData text);
std::uint64_t ReadAsciiDecimalNumeral64(ConstData text);
std::uint64_t ReadAsciiHexNumeral64(ConstData text);
std::int64_t ReadAsciiSignedDecimalNumeral64(ConstData text);

// Readers that return `fallback` on any failure.
std::uint32_t ReadAsciiDecimalNumeral32WithDefault(ConstData text, std::uint32_t fallback);
std::uint64_t ReadAsciiDecimalNumeral64WithDefault(ConstData text, std::uint64_t fallback);
std::int32_t ReadAsciiSignedDecimalNumeral32WithDefault(ConstData text, std::int32_t fallback);
std::int64_t ReadAsciiSignedDecimalNumeral64WithDefault(ConstData text, std::int64_t fallback);
