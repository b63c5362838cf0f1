// The ASCII integer writers, built on Numeral, and the strict readers, which test every step
// against overflow before taking it.
#include "foundation/text/numerals/AsciiNumerals.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/text/numerals/Numeral.h"

#include <limits>

namespace {

// The digits of `value` in `radix`, padded to `minimumDigits`, copied into a text of capacity N.
template <std::uint32_t N, class T>
USAsciiStringOfCapacity<N> MakeAsciiNumeral(T value, std::uint32_t radix,
                                            std::uint32_t minimumDigits) {
    // Numeral writes one digit even for zero, so the empty text must be produced here, before one
    // is built.
    if (value == 0 && minimumDigits == 0) return {};
    // PadTo throws NumeralPaddingTooLong above 64 digits. Testing first turns such a minimum into
    // the writers' documented exception; a smaller one that still exceeds N is left to the copy
    // below. For N = 20, a minimum of 1000 stops here and 21 stops at the copy.
    if (minimumDigits > Numeral::maximumDigits) throw ConstDataCapacityExceeded();
    Numeral numeral(value, radix);
    // Padding moves the start of the text, so Text() must be taken after it.
    numeral.PadTo(minimumDigits);
    return USAsciiStringOfCapacity<N>(numeral.Text());
}

// A copy of a 64-bit writer's text in the smaller capacity of a 32-bit writer.
template <std::uint32_t N, std::uint32_t Wide>
USAsciiStringOfCapacity<N> Shrink(const USAsciiStringOfCapacity<Wide>& text) {
    // A 32-bit value's own digits and sign fit N, so only a large minimum can make this copy
    // throw: 7 padded to 11 digits fits the wide 20 but not 10.
    return USAsciiStringOfCapacity<N>(text.Bytes());
}

// Any radix other than 16 is treated as decimal. Both letter cases count as hexadecimal digits.
bool IsDigit(std::uint8_t byte, std::uint64_t radix) {
    return radix == 16 ? Ascii::HexDigits().Contains(byte) : Ascii::Numeric().Contains(byte);
}

// The value of a throwing reader, or its exception.
template <class T>
T ValueOrThrow(ReadNumeralResult::Value result, T value) {
    if (result == ReadNumeralResult::NotNumeral) throw NotANumeral();
    if (result == ReadNumeralResult::TooLarge) throw NumeralTooLarge();
    return value;
}

// T alone selects the reader: a signed T accepts a leading sign, an unsigned one rejects it.
template <class T>
T Read(ConstData text) {
    T value{};
    const auto result = TryReadAsciiDecimalNumeral(text, value);
    return ValueOrThrow(result, value);
}

template <class T>
T ReadHex(ConstData text) {
    T value{};
    const auto result = TryReadAsciiHexNumeral(text, value);
    return ValueOrThrow(result, value);
}

// The result code can be ignored because a failed read leaves `value` holding the fallback. T is
// deduced from `fallback`, so the fallback's type also sets the accepted range and whether a sign
// is allowed.
template <class T>
T ReadWithDefault(ConstData text, T fallback) {
    T value = fallback;
    TryReadAsciiDecimalNumeral(text, value);
    return value;
}

} // namespace

// 18446744073709551615, the largest value, has exactly 20 digits.
USAsciiStringOfCapacity<20> MakeAsciiDecimalNumeral64(std::uint64_t value,
                                                      std::uint32_t minimumDigits) {
    return MakeAsciiNumeral<20>(value, 10, minimumDigits);
}

USAsciiStringOfCapacity<16> MakeAsciiHexNumeral64(std::uint64_t value,
                                                  std::uint32_t minimumDigits) {
    return MakeAsciiNumeral<16>(value, 16, minimumDigits);
}

// One character for the sign and up to 20 digits; the largest magnitude, 9223372036854775808,
// needs 19.
USAsciiStringOfCapacity<21> MakeAsciiSignedDecimalNumeral64(std::int64_t value,
                                                            std::uint32_t minimumDigits) {
    return MakeAsciiNumeral<21>(value, 10, minimumDigits);
}

USAsciiStringOfCapacity<10> MakeAsciiDecimalNumeral(std::uint32_t value,
                                                    std::uint32_t minimumDigits) {
    return Shrink<10>(MakeAsciiDecimalNumeral64(value, minimumDigits));
}

USAsciiStringOfCapacity<8> MakeAsciiHexNumeral(std::uint32_t value, std::uint32_t minimumDigits) {
    return Shrink<8>(MakeAsciiHexNumeral64(value, minimumDigits));
}

// Widening to 64 bits keeps the sign and the value, so -2147483648 comes back as the same 11
// characters.
USAsciiStringOfCapacity<11> MakeAsciiSignedDecimalNumeral(std::int32_t value,
                                                          std::uint32_t minimumDigits) {
    return Shrink<11>(MakeAsciiSignedDecimalNumeral64(value, minimumDigits));
}

namespace AsciiNumeralsDetail {

ReadNumeralResult::Value TryReadUnsigned(ConstData text, std::uint64_t radix, std::uint64_t& out) {
    // Without this test the loop would not run and empty text would read as a successful 0.
    if (text.IsEmpty()) return ReadNumeralResult::NotNumeral;
    std::uint64_t value = 0;
    for (std::uint8_t byte : text) {
        // Overflow is tested before the byte, so an overlong run is TooLarge whatever follows.
        if (!CanMultiply(value, radix)) return ReadNumeralResult::TooLarge;
        value *= radix;
        if (!IsDigit(byte, radix)) return ReadNumeralResult::NotNumeral;
        // HexDigitValue serves both radices, since '0' to '9' have the same values in each. It is
        // reached only for a byte that IsDigit accepted.
        const std::uint64_t digit = Ascii::HexDigitValue(byte);
        // After 1844674407370955161 the product is 18446744073709551610, which leaves room for a
        // last digit of 5 but not 6.
        if (!CanAdd(value, digit)) return ReadNumeralResult::TooLarge;
        value += digit;
    }
    out = value;
    return ReadNumeralResult::Success;
}

ReadNumeralResult::Value TryReadSigned(ConstData text, std::int64_t& out) {
    // The first byte is read below, so empty text has to leave before that.
    if (text.IsEmpty()) return ReadNumeralResult::NotNumeral;
    constexpr std::uint64_t largest = std::numeric_limits<std::int64_t>::max();
    const std::uint8_t sign = *text.begin();
    const bool negative = sign == '-';
    // At most one sign is removed. "-" leaves no digits and "--5" leaves "-5"; TryReadUnsigned
    // rejects both as NotNumeral.
    const ConstData digits =
        sign == '-' || sign == '+' ? ConstData(text.begin() + 1, text.end()) : text;
    std::uint64_t magnitude = 0;
    const ReadNumeralResult::Value result = TryReadUnsigned(digits, 10, magnitude);
    if (result != ReadNumeralResult::Success) return result;
    // The negative range reaches one further: a magnitude of 9223372036854775808 is accepted after
    // '-' and is TooLarge otherwise.
    if (magnitude > largest + (negative ? 1 : 0)) return ReadNumeralResult::TooLarge;
    // 0 - magnitude in unsigned arithmetic is the two's complement, the most negative value too.
    out =
        negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return ReadNumeralResult::Success;
}

} // namespace AsciiNumeralsDetail

// The digits are gathered in 64 bits and narrowed afterwards, so "4294967296" is read in full and
// then refused as NumeralTooLarge.
std::uint32_t ReadAsciiDecimalNumeral(ConstData text) {
    return Read<std::uint32_t>(text);
}

std::uint32_t ReadAsciiHexNumeral(ConstData text) {
    return ReadHex<std::uint32_t>(text);
}

std::int32_t ReadAsciiSignedDecimalNumeral(ConstData text) {
    return Read<std::int32_t>(text);
}

std::uint64_t ReadAsciiDecimalNumeral64(ConstData text) {
    return Read<std::uint64_t>(text);
}

std::uint64_t ReadAsciiHexNumeral64(ConstData text) {
    return ReadHex<std::uint64_t>(text);
}

std::int64_t ReadAsciiSignedDecimalNumeral64(ConstData text) {
    return Read<std::int64_t>(text);
}

std::uint32_t ReadAsciiDecimalNumeral32WithDefault(ConstData text, std::uint32_t fallback) {
    return ReadWithDefault(text, fallback);
}

std::uint64_t ReadAsciiDecimalNumeral64WithDefault(ConstData text, std::uint64_t fallback) {
    return ReadWithDefault(text, fallback);
}

std::int32_t ReadAsciiSignedDecimalNumeral32WithDefault(ConstData text, std::int32_t fallback) {
    return ReadWithDefault(text, fallback);
}

std::int64_t ReadAsciiSignedDecimalNumeral64WithDefault(ConstData text, std::int64_t fallback) {
    return ReadWithDefault(text, fallback);
}
