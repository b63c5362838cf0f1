// The operations of frequencies: the unit and extreme frequencies, arithmetic through the
// overflow-checked integer operators, and the text form.
#include "relevance/types/numeric/Hertz.h"

#include "foundation/text/numerals/AsciiNumerals.h"
#include "relevance/types/core/StringFunctions.h"

#include <limits>
#include <string>

// The constexpr constructor makes these constants initialised before any dynamic initialiser runs,
// so registrations in other source files can use them at start-up.
const hertz hertz::zero(0);
const hertz hertz::one(1);
const hertz hertz::kilohz(1000);
const hertz hertz::megahz(1000000);
const hertz hertz::gigahz(1000000000);

hertz hertz_of() {
    return hertz::one;
}

hertz kilohz_of() {
    return hertz::kilohz;
}

hertz megahz_of() {
    return hertz::megahz;
}

hertz gigahz_of() {
    return hertz::gigahz;
}

hertz greatest_hertz_of() {
    return hertz(std::numeric_limits<std::int64_t>::max());
}

hertz least_hertz_of() {
    // This count has no positive counterpart: 2^63 is one above the greatest, so negating it
    // throws.
    return hertz(std::numeric_limits<std::int64_t>::min());
}

boolean operator==(const hertz& a, const hertz& b) {
    return a.Count() == b.Count();
}

boolean operator<(const hertz& a, const hertz& b) {
    return a.Count() < b.Count();
}

boolean operator<=(const hertz& a, const hertz& b) {
    return a.Count() <= b.Count();
}

hertz operator-(const hertz& a) {
    // Negates the relevance integer from Count(), not the raw Hertz(), whose overflow would be
    // undefined behaviour instead of NoSuchObject. The other arithmetic here does the same.
    return hertz(-a.Count());
}

hertz operator+(const hertz& a, const hertz& b) {
    return hertz(a.Count() + b.Count());
}

hertz operator-(const hertz& a, const hertz& b) {
    return hertz(a.Count() - b.Count());
}

hertz operator*(const hertz& a, const integer& n) {
    return hertz(a.Count() * n);
}

hertz operator*(const integer& n, const hertz& a) {
    return hertz(n * a.Count());
}

integer operator/(const hertz& a, const hertz& b) {
    // The unit cancels, so the result is a plain integer: -7 hertz / 2 hertz is -4, not -3.
    return a.Count() / b.Count();
}

hertz operator/(const hertz& a, const integer& n) {
    return hertz(a.Count() / n);
}

hertz operator%(const hertz& a, const hertz& b) {
    // -7 % 2 is -7 - (-4 * 2) = 1, and 7 % -2 is 7 - (-4 * -2) = -1.
    return hertz(a.Count() % b.Count());
}

hertz absolute_value_of(const hertz& a) {
    // Count() is an integer, so this calls the integer overload and does not recurse.
    return hertz(absolute_value_of(a.Count()));
}

inspector_string AsString(const hertz& frequency) {
    const auto numeral = MakeAsciiSignedDecimalNumeral64(frequency.Hertz());
    std::string text(numeral.CString(), numeral.Length());
    text += " hertz";
    return AsPlainInspectorString(ConstData(text));
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const hertz& frequency) {
    return fingerprinter << frequency.Count();
}
