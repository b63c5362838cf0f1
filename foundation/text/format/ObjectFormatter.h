// Formatted(value): a value rendered as UTF-8 text for a formatter argument, through the function
// object ObjectFormatter<T>. Integers render here as plain decimal digits (at least one, "-"
// before a negative value, no grouping, no plus sign); other types add their own specialisation
// of ObjectFormatter next to the type's formatting code.
#pragma once

#include "foundation/text/strings/AutoUString.h"

#include <concepts>
#include <cstdint>
#include <type_traits>

// Specialised for each type that can be formatted; an unknown type fails to compile.
template <class T>
struct ObjectFormatter;

// The integer types that render as decimal numbers: every standard integer type wider than a
// byte, other than the character types.
template <class T>
concept FormattableInteger = std::integral<T> && sizeof(T) > 1 && !std::same_as<T, wchar_t> &&
                             !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

// The decimal digits of `value`, with "-" before a negative value.
AutoUString<UTF8> FormattedSignedDecimal(std::int64_t value);
// The decimal digits of `value`.
AutoUString<UTF8> FormattedUnsignedDecimal(std::uint64_t value);

template <class T>
requires FormattableInteger<T>
struct ObjectFormatter<T> {
    AutoUString<UTF8> operator()(const T& value) const {
        if constexpr (std::is_signed_v<T>)
            return FormattedSignedDecimal(value);
        else
            return FormattedUnsignedDecimal(value);
    }
};

template <class T>
AutoUString<UTF8> Formatted(const T& value) {
    return ObjectFormatter<T>()(value);
}
