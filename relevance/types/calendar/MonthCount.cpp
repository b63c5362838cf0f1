// The relevance type "number of months": the world properties "month" and "year", arithmetic
// through the integer operators, the comparisons and aggregates, and the text form.
#include "relevance/types/calendar/MonthCount.h"

#include "foundation/text/numerals/AsciiNumerals.h"
#include "foundation/text/strings/AutoUString.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/ComparableInspectorRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/StringFunctions.h"

#include <string>

month_count OneMonth() {
    return month_count(integer(1));
}

// The subtraction of two month and year values also uses this as the year it takes back.
month_count OneYear() {
    return month_count(integer(12));
}

boolean operator==(const month_count& a, const month_count& b) {
    return a.Count() == b.Count();
}

boolean operator<(const month_count& a, const month_count& b) {
    return a.Count() < b.Count();
}

boolean operator<=(const month_count& a, const month_count& b) {
    return a.Count() <= b.Count();
}

// Taking a count from a month or from a month and year goes through this negation, so those
// subtractions also throw NoSuchObject for the least count.
month_count operator-(const month_count& a) {
    return month_count(-a.Count());
}

month_count operator+(const month_count& a, const month_count& b) {
    return month_count(a.Count() + b.Count());
}

// Subtracts the counts directly instead of adding the negated b, so the least count can be taken
// away whenever the result fits: -1 minus the least count is the greatest count.
month_count operator-(const month_count& a, const month_count& b) {
    return month_count(a.Count() - b.Count());
}

month_count operator*(const integer& n, const month_count& a) {
    return month_count(n * a.Count());
}

month_count operator*(const month_count& a, const integer& n) {
    return month_count(a.Count() * n);
}

// Two counts give a plain number, rounded down: 30 months / 12 months is 2, and -14 months / 12
// months is -2. The remainder below fits this: -14 % 12 is 10, and -2 * 12 + 10 is -14 again.
integer operator/(const month_count& a, const month_count& b) {
    return a.Count() / b.Count();
}

month_count operator/(const month_count& a, const integer& n) {
    return month_count(a.Count() / n);
}

month_count operator%(const month_count& a, const month_count& b) {
    return month_count(a.Count() % b.Count());
}

// The sign is set aside and the magnitude split, so -14 becomes 1 year and 2 months and prints as
// "-1 years, 2 months". Dividing the signed count with rounding down would give -2 years and 10
// months instead.
inspector_string MonthCountAsString(const month_count& count) {
    const std::int64_t n = count.Count().Value();
    // The magnitude in unsigned arithmetic, so that the least count is exact.
    const std::uint64_t magnitude =
        n < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    const std::uint64_t years = magnitude / 12;
    const std::uint64_t months = magnitude % 12;
    std::string text = n < 0 ? "-" : "";
    const auto digits = [](std::uint64_t value) {
        // The numeral stays in a local variable because its bytes must remain alive until the
        // string has copied them.
        const auto numeral = MakeAsciiDecimalNumeral64(value);
        return std::string(reinterpret_cast<const char*>(numeral.Bytes().begin()),
                           numeral.Bytes().Size());
    };
    if (years != 0) text += digits(years) + " years";
    if (years != 0 && months != 0) text += ", ";
    // With no years the months are written even when they are 0, so a count of 0 gives "0 months"
    // and not an empty text, while 24 gives just "2 years".
    if (years == 0 || months != 0) text += digits(months) + " months";
    return AsPlainInspectorString(ConstData(text));
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const month_count& count) {
    return fingerprinter << count.Count();
}

namespace {

using Count = month_count;
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<Count, FingerprintingChoice::fingerprinted> monthCountType;
// "=", "<", "<=", "unique values" with "number of months with multiplicity", "minimum",
// "maximum" and "extrema".
const ComparableInspectorRegistration<Count> comparable(pure);
// Neither property has an object: "month" alone is a count of 1, and "3 * year" is 36 months.
const GlobalProperty<Count> month("month", "months", &OneMonth, pure);
const GlobalProperty<Count> year("year", "years", &OneYear, pure);
const UnaryOperatorMinus<Count, Count> negate(pure, &operator-);
const OperatorPlus<Count, Count, Count> add(pure, &operator+);
const BinaryOperatorMinus<Count, Count, Count> subtract(pure, &operator-);
const OperatorTimes<integer, Count, Count> multiply1(pure, &operator*);
const OperatorTimes<Count, integer, Count> multiply2(pure, &operator*);
// The right operand tells the two divisions apart: a count gives an integer, an integer gives a
// count.
const OperatorDivide<Count, Count, integer> divide1(pure, &operator/);
const OperatorDivide<Count, integer, Count> divide2(pure, &operator/);
const OperatorModulo<Count, Count, Count> modulo(pure, &operator%);
const Cast<Count, inspector_string> castToString("string", &MonthCountAsString, pure);

} // namespace
