// The integer value's text form and its overflow-checked arithmetic. Parsing has its own digit
// loop (not strtoll) so that blanks, radix prefixes and out-of-range values are refused exactly;
// sums, differences and products are formed only after the overflow predicates allow them, and
// division and remainder are floored by hand rather than taken from C's truncating operators.
#include "relevance/types/core/Integer.h"

#include "foundation/text/numerals/IntegerOverflow.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/StringFunctions.h"

#include <array>
#include <charconv>
#include <iterator>

namespace {

constexpr std::int64_t greatest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t greatestMagnitude = static_cast<std::uint64_t>(greatest);
constexpr std::uint64_t leastMagnitude = greatestMagnitude + 1;

bool DifferentSigns(std::int64_t a, std::int64_t b) {
    return (a < 0) != (b < 0);
}

} // namespace

integer integer_of(std::uint64_t n) {
    if (n > greatestMagnitude) throw NoSuchObject();
    return integer(static_cast<std::int64_t>(n));
}

integer integer_of(const unsigned char* bytes, unsigned length) {
    if (length == 0) throw NoSuchObject();
    const unsigned char* at = bytes;
    const unsigned char* const end = bytes + length;
    const bool negative = *at == '-';
    if (negative || *at == '+') ++at;
    if (at == end) throw NoSuchObject();
    std::uint64_t magnitude = 0;
    for (; at != end; ++at) {
        if (*at < '0' || *at > '9') throw NoSuchObject();
        const std::uint64_t digit = *at - '0';
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            throw NoSuchObject();
        magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        if (magnitude > leastMagnitude) throw NoSuchObject();
        // Two's-complement negation through the unsigned type: exact for the least integer too.
        return integer(static_cast<std::int64_t>(std::uint64_t{0} - magnitude));
    }
    if (magnitude > greatestMagnitude) throw NoSuchObject();
    return integer(static_cast<std::int64_t>(magnitude));
}

integer integer_of(const inspector_string& text) {
    const ConstData bytes = text.Bytes();
    return integer_of(bytes.begin(), bytes.Size());
}

integer asInteger(const inspector_string& text) {
    return integer_of(text);
}

integer asInteger(const integer& value) {
    return value;
}

inspector_string asString(const integer& value) {
    // "-9223372036854775808" is the longest text.
    char digits[20];
    const std::to_chars_result written =
        std::to_chars(std::begin(digits), std::end(digits), value.Value());
    return ASCIIToInspectorString(
        ConstData(digits, static_cast<std::size_t>(written.ptr - digits)));
}

boolean operator==(const integer& a, const integer& b) {
    return boolean(a.Value() == b.Value());
}

boolean operator<(const integer& a, const integer& b) {
    return boolean(a.Value() < b.Value());
}

boolean operator<=(const integer& a, const integer& b) {
    return boolean(a.Value() <= b.Value());
}

integer operator-(const integer& a) {
    if (a.Value() == least) throw NoSuchObject();
    return integer(-a.Value());
}

integer operator+(const integer& a, const integer& b) {
    if (!CanAdd(a.Value(), b.Value())) throw NoSuchObject();
    return integer(a.Value() + b.Value());
}

integer operator-(const integer& a, const integer& b) {
    if (!CanSubtract(a.Value(), b.Value())) throw NoSuchObject();
    return integer(a.Value() - b.Value());
}

integer operator*(const integer& a, const integer& b) {
    if (!CanMultiply(a.Value(), b.Value())) throw NoSuchObject();
    return integer(a.Value() * b.Value());
}

integer operator/(const integer& a, const integer& b) {
    if (b.Value() == 0) throw NoSuchObject();
    if (a.Value() == least && b.Value() == -1) throw NoSuchObject();
    const std::int64_t quotient = a.Value() / b.Value();
    const std::int64_t remainder = a.Value() - quotient * b.Value();
    // A truncated quotient with a remainder and operands of different signs lies above the
    // floor by one.
    if (quotient <= 0 && remainder != 0 && DifferentSigns(a.Value(), b.Value()))
        return integer(quotient - 1);
    return integer(quotient);
}

integer operator%(const integer& a, const integer& b) {
    if (b.Value() == 0) throw NoSuchObject();
    // C's % of the least integer by -1 overflows; the remainder is 0 as for every a.
    if (b.Value() == -1) return integer(0);
    const std::int64_t remainder = a.Value() % b.Value();
    if (remainder != 0 && DifferentSigns(a.Value(), b.Value()))
        return integer(remainder + b.Value());
    return integer(remainder);
}

boolean bit_of(std::uint64_t n, const integer& x) {
    const std::uint64_t bits = static_cast<std::uint64_t>(x.Value());
    const std::uint64_t shift = n < 63 ? n : 63;
    return boolean(((bits >> shift) & 1U) != 0);
}

integer absolute_value_of(const integer& x) {
    if (x.Value() == least) throw NoSuchObject();
    return integer(x.Value() < 0 ? -x.Value() : x.Value());
}

integer greatest_integer_of() {
    return integer(greatest);
}

integer least_integer_of() {
    return integer(least);
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const integer& value) {
    const std::uint64_t bits = static_cast<std::uint64_t>(value.Value());
    std::array<std::uint8_t, 8> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(bits >> (8 * (bytes.size() - 1 - i)));
    fingerprinter.Accumulate(ConstData(bytes.data(), bytes.size()));
    return fingerprinter;
}
