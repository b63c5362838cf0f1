// Numeral: the digits of an integer in a radix from 2 to 36, written at construction into room
// inside the object (no heap), with a leading '-' for a negative value and optional zero padding
// on the left. The number printers of the system build on it.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/text/strings/AutoUString.h"

#include <concepts>
#include <cstdint>
#include <type_traits>

// A Numeral was asked for a radix outside 2..36.
class NumeralRadixOutOfRange : public DebuggableException {};

// PadTo was asked for more digits than a Numeral can hold (64).
class NumeralPaddingTooLong : public DebuggableException {};

class Numeral {
public:
    // The most digits a numeral holds: a 64-bit value in radix 2, or the largest padding.
    static constexpr std::uint32_t maximumDigits = 64;

    // The digits of `value` in `radix`; a negative value gets a '-' in front of the digits of its
    // magnitude (the most negative value of every width included). Throws NumeralRadixOutOfRange
    // unless 2 <= radix <= 36.
    template <std::integral T>
    requires(!std::same_as<std::remove_cv_t<T>, bool>) Numeral(T value, std::uint32_t radix = 10) {
        CheckRadix(radix);
        if constexpr (std::is_signed_v<T>) {
            negative_ = value < 0;
            const auto magnitude = static_cast<std::uint64_t>(value);
            MakeDigits64(negative_ ? 0 - magnitude : magnitude, radix);
        } else if constexpr (sizeof(T) <= sizeof(std::uint32_t)) {
            MakeDigits(value, radix);
        } else {
            MakeDigits64(value, radix);
        }
        sign_ = Sign(value);
        WriteFrontMatter();
    }

    // '-' for a negative value, '+' for a positive one, a blank for zero.
    template <std::integral T>
    static std::uint8_t Sign(T value) {
        if (value == 0) return ' ';
        if constexpr (std::is_signed_v<T>) {
            if (value < 0) return '-';
        }
        return '+';
    }
    // The character of a digit value: '0'..'9', then 'a' onwards for 10 onwards.
    static std::uint8_t Digit(std::uint32_t value);

    // Prepends '0' until there are at least `digits` digits; the sign stays in front. Throws
    // NumeralPaddingTooLong, changing nothing, beyond maximumDigits. Views taken earlier no longer
    // cover the whole text.
    void PadTo(std::uint32_t digits);

    // The sign character Sign gave for the value; shown only for a negative value.
    std::uint8_t SignCharacter() const { return sign_; }
    bool IsNegative() const { return negative_; }
    std::uint32_t DigitCount() const { return areaSize - start_; }

    // The text: '-' when negative, then the digits. Valid while this numeral lives unchanged.
    ConstData Text() const;
    operator ConstData() const { return Text(); }
    // A length byte followed by the text, as one pointer; valid as long as Text().
    explicit operator const std::uint8_t*() const { return area_ + TextStart() - 1; }
    // Copies of the text.
    AutoUString<USAscii> MakeUSAsciiString() const;
    AutoUString<UTF8> MakeAutoUTF8String() const;

private:
    // Digits, then the sign and the length byte in front of the longest possible text.
    static constexpr std::uint32_t areaSize = maximumDigits + 2;

    static void CheckRadix(std::uint32_t radix);
    void MakeDigits(std::uint32_t value, std::uint32_t radix);
    void MakeDigits64(std::uint64_t value, std::uint32_t radix);
    // Writes the sign (when shown) and the length byte in front of the digits.
    void WriteFrontMatter();
    std::uint32_t TextStart() const { return negative_ ? start_ - 1 : start_; }

    // Offset of the first digit in area_; an offset rather than a pointer so that copies of a
    // numeral stay valid.
    std::uint32_t start_ = areaSize;
    std::uint8_t sign_ = ' ';
    bool negative_ = false;
    std::uint8_t area_[areaSize] = {};
};
