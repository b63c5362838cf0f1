// integer: the relevance whole number, one signed 64-bit value. Its text form, and arithmetic
// that never wraps: a result outside the 64-bit range, a zero divisor, and negating (or taking
// the absolute value of) the least integer all throw NoSuchObject. Division rounds toward
// negative infinity and the remainder takes the sign of the divisor.
#pragma once

#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/core/Boolean.h"

#include <cstdint>
#include <limits>

class integer {
public:
    static constexpr const char* inspectorTypeName = "integer";

    constexpr integer() = default;
    constexpr explicit integer(std::int64_t value) : value(value) {}

    constexpr std::int64_t Value() const { return value; }

private:
    std::int64_t value = 0;
};

static_assert(sizeof(integer) == sizeof(std::int64_t), "the engine reads an integer as 64 bits");

// `n` as an integer; throws NoSuchObject above the greatest integer.
integer integer_of(std::uint64_t n);
// Parses decimal text: an optional "+" or "-", then one or more ASCII digits, nothing else (no
// blanks, no radix prefix, no fraction); leading zeros are accepted. Throws NoSuchObject for
// anything else and for values outside the 64-bit range.
integer integer_of(const unsigned char* bytes, unsigned length);
integer integer_of(const inspector_string& text);
integer asInteger(const inspector_string& text);
integer asInteger(const integer& value);
// Plain decimal digits, "-" before a negative value, no leading zeros.
inspector_string asString(const integer& value);

boolean operator==(const integer& a, const integer& b);
boolean operator<(const integer& a, const integer& b);
boolean operator<=(const integer& a, const integer& b);

integer operator-(const integer& a);
integer operator+(const integer& a, const integer& b);
integer operator-(const integer& a, const integer& b);
integer operator*(const integer& a, const integer& b);
// The floor of a / b.
integer operator/(const integer& a, const integer& b);
// a - (a / b) * b: zero or the sign of b. Any a mod -1 is 0.
integer operator%(const integer& a, const integer& b);

// Bit n of x's two's-complement form, bit 0 least significant; n of 64 or more gives the sign.
boolean bit_of(std::uint64_t n, const integer& x);
integer absolute_value_of(const integer& x);
integer greatest_integer_of();
integer least_integer_of();

// Adds the value's eight bytes, most significant first, whatever the host's byte order, so that
// equal values fingerprint alike everywhere.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const integer& value);
