// The relevance type "year": years from integers and text, compared, moved by the whole years of
// a number of months, subtracted in months, tested for leap years, measured in days, and printed.
#include "relevance/types/calendar/Year.h"

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/ComparableInspectorRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/StringFunctions.h"

// Holds a year as a plain integer and lets this constructor alone guard its range, so arithmetic,
// integers and text all end here and fail with NoSuchObject when the number is below 0 or above
// last. Month counts are turned into whole years before they touch the number, and a difference of
// years is turned back into months. The leap rule feeds both the leap test and the length in days.
// The constant objects at the end register the functions for relevance.
year::year(const integer& number) : number(number) {
    if (number.Value() < 0 || number.Value() > last) throw NoSuchObject();
}

boolean operator==(const year& a, const year& b) {
    return a.Number() == b.Number();
}

boolean operator<(const year& a, const year& b) {
    return a.Number() < b.Number();
}

boolean operator<=(const year& a, const year& b) {
    return a.Number() <= b.Number();
}

// The quotient is rounded down before it is added: 14 months add 1 year, 11 months add 0, and
// minus 1 month adds minus 1.
year operator+(const year& y, const month_count& count) {
    return year(y.Number() + count / OneYear());
}

year operator+(const month_count& count, const year& y) {
    return y + count;
}

// The count is negated before the division, so the rounding still goes down: 2024 minus 13 months
// is 2024 plus minus 2, or 2022. Adding a count and then subtracting it need not lead back: 2024
// plus 1 month is 2024, and minus 1 month is then 2023.
year operator-(const year& y, const month_count& count) {
    return y + (-count);
}

// The result is negative when a is the earlier year: 2020 minus 2024 is minus 48 months.
month_count operator-(const year& a, const year& b) {
    return (a.Number() - b.Number()) * OneYear();
}

// 2024 passes on the first two tests, 1900 fails because it divides by 100 but not by 400, and
// 2000 and 0 pass through the last test.
bool IsLeap(std::int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

boolean IsLeapYear(const year& y) {
    return boolean(IsLeap(y.Number().Value()));
}

time_interval LengthOfYear(const year& y) {
    return integer(IsLeap(y.Number().Value()) ? 366 : 365) * day_of();
}

year IntegerAsYear(const integer& number) {
    return year(number);
}

integer YearAsInteger(const year& y) {
    return y.Number();
}

// The integer reader judges the text first and the constructor then judges the range, so "1000000"
// reads as a number but is still refused.
year StringAsYear(const inspector_string& text) {
    return year(integer_of(text));
}

inspector_string YearAsString(const year& y) {
    return asString(y.Number());
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const year& y) {
    return fingerprinter << y.Number();
}

namespace {

using Count = month_count;
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<year, FingerprintingChoice::fingerprinted> yearType;
// "=", "<", "<=", "unique values" with "year with multiplicity", "minimum", "maximum" and
// "extrema".
const ComparableInspectorRegistration<year> comparable(pure);
const OperatorPlus<year, Count, year> plus1(pure, &operator+);
const OperatorPlus<Count, year, year> plus2(pure, &operator+);
const BinaryOperatorMinus<year, Count, year> minus1(pure, &operator-);
const BinaryOperatorMinus<year, year, Count> minus2(pure, &operator-);
const Property<year, boolean> leap("leap", "leaps", &IsLeapYear, pure);
const Property<year, time_interval> length("length", "lengths", &LengthOfYear, pure);
// The name "year" is registered for an integer here and for a string below; the type of the
// argument decides which function runs.
const PropertyByIndexOfWorld<year, integer> byNumber("year", "years", &IntegerAsYear, pure);
const Cast<integer, year> castFromInteger("year", &IntegerAsYear, pure);
const Cast<year, integer> castToInteger("integer", &YearAsInteger, pure);
const NamedGlobalProperty<year> byText("year", "years", &StringAsYear, pure);
const Cast<inspector_string, year> castFromString("year", &StringAsYear, pure);
const Cast<year, inspector_string> castToString("string", &YearAsString, pure);

} // namespace
