// The relevance type "month and year": months of a year made from a month word and a year number
// or by "&", taken apart, measured, compared, moved by numbers of months with carries into the
// year, subtracted, and printed.
#include "relevance/types/calendar/MonthAndYear.h"

#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/ComparableInspectorRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/StringFunctions.h"

namespace {

// The twelve functions from JanuaryOfInteger to DecemberOfInteger each fix the month and pass the
// number on here. Building the year is the step that can fail: 2015 makes a month and year, while
// -1 or 1000000 throws NoSuchObject.
month_and_year OfYear(Month month, const integer& n) {
    return month_and_year(month_of_year(month), year(n));
}

} // namespace

// The leap test matters for February alone: February 2024 has 29 days, February 2023 has 28. A
// month without its year therefore has no fixed length.
std::int64_t month_and_year::Days() const {
    return DaysIn(month.Value(), IsLeap(yearOf.Number().Value()));
}

month_and_year MonthAndYear(const month_of_year& month, const year& y) {
    return month_and_year(month, y);
}

month_and_year YearAndMonth(const year& y, const month_of_year& month) {
    return month_and_year(month, y);
}

// Each month needs a function of its own, because the registrations below take a plain function
// pointer whose one parameter is the integer, with no place to pass the month.
month_and_year JanuaryOfInteger(const integer& n) {
    return OfYear(Month::January, n);
}
month_and_year FebruaryOfInteger(const integer& n) {
    return OfYear(Month::February, n);
}
month_and_year MarchOfInteger(const integer& n) {
    return OfYear(Month::March, n);
}
month_and_year AprilOfInteger(const integer& n) {
    return OfYear(Month::April, n);
}
month_and_year MayOfInteger(const integer& n) {
    return OfYear(Month::May, n);
}
month_and_year JuneOfInteger(const integer& n) {
    return OfYear(Month::June, n);
}
month_and_year JulyOfInteger(const integer& n) {
    return OfYear(Month::July, n);
}
month_and_year AugustOfInteger(const integer& n) {
    return OfYear(Month::August, n);
}
month_and_year SeptemberOfInteger(const integer& n) {
    return OfYear(Month::September, n);
}
month_and_year OctoberOfInteger(const integer& n) {
    return OfYear(Month::October, n);
}
month_and_year NovemberOfInteger(const integer& n) {
    return OfYear(Month::November, n);
}
month_and_year DecemberOfInteger(const integer& n) {
    return OfYear(Month::December, n);
}

month_of_year MonthOfMonthAndYear(const month_and_year& value) {
    return value.Month();
}

year YearOfMonthAndYear(const month_and_year& value) {
    return value.Year();
}

time_interval LengthOfMonthAndYear(const month_and_year& value) {
    return integer(value.Days()) * day_of();
}

boolean operator==(const month_and_year& a, const month_and_year& b) {
    return boolean(a.Year() == b.Year() && a.Month() == b.Month());
}

// The months count only when the years are equal, so December 2014 is less than January 2015.
boolean operator<(const month_and_year& a, const month_and_year& b) {
    if (a.Year() == b.Year()) return a.Month() < b.Month();
    return a.Year() < b.Year();
}

boolean operator<=(const month_and_year& a, const month_and_year& b) {
    if (a.Year() == b.Year()) return a.Month() <= b.Month();
    // The years differ here, so the strict comparison is enough for "<=" too.
    return a.Year() < b.Year();
}

// Month and year move separately by the same count: the month wraps round the twelve, and the year
// takes the whole years in the carried months. November 2015 plus 3 months carries 10 + 3 = 13,
// one whole year, and gives February 2016. January 2015 plus -1 month carries -1, which has to
// take a full year off to give December 2014, so this relies on the year's addition rounding down,
// not toward zero.
month_and_year operator+(const month_and_year& value, const month_count& count) {
    // The months from January of the year to the new month decide the new year.
    const month_count carried = (value.Month() - January()) + count;
    return month_and_year(value.Month() + count, value.Year() + carried);
}

month_and_year operator+(const month_count& count, const month_and_year& value) {
    return value + count;
}

month_and_year operator-(const month_and_year& value, const month_count& count) {
    return value + (-count);
}

// The difference of the months comes wrapped to 0 to 11, so it is twelve too large when a's month
// lies earlier in the year than b's; `back` takes that year off again. January 2016 minus November
// 2015 is 12 + 2 - 12 = 2 months, and the reverse is -12 + 10 - 0 = -2.
month_count operator-(const month_and_year& a, const month_and_year& b) {
    const month_count years = a.Year() - b.Year();
    const month_count months = a.Month() - b.Month();
    const month_count back = a.Month() < b.Month() ? OneYear() : month_count();
    return years + months - back;
}

inspector_string MonthAndYearAsString(const month_and_year& value) {
    return MonthNameAndNumber(value.Month(), value.Year().Number());
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const month_and_year& value) {
    return fingerprinter << value.Month() << value.Year();
}

namespace {

using Value = month_and_year;
using Count = month_count;
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<Value, FingerprintingChoice::fingerprinted> monthAndYearType;
// "=", "<", "<=", "unique values" with "month and year with multiplicity", "minimum", "maximum"
// and "extrema".
const ComparableInspectorRegistration<Value> comparable(pure);
const Property<Value, month_of_year> month("month", "months", &MonthOfMonthAndYear, pure);
// A variable named `year` would hide the type `year`, which the "&" registrations below still need
// as a template argument.
const Property<Value, year> yearOf("year", "years", &YearOfMonthAndYear, pure);
const Property<Value, time_interval> length("length", "lengths", &LengthOfMonthAndYear, pure);
// The object is an integer, so "january of 2015" is a month and year; "january" without an object
// is the bare month that the month type registers.
const Property<integer, Value> january("january", "januarys", &JanuaryOfInteger, pure);
const Property<integer, Value> february("february", "februarys", &FebruaryOfInteger, pure);
const Property<integer, Value> march("march", "marchs", &MarchOfInteger, pure);
const Property<integer, Value> april("april", "aprils", &AprilOfInteger, pure);
const Property<integer, Value> may("may", "mays", &MayOfInteger, pure);
const Property<integer, Value> june("june", "junes", &JuneOfInteger, pure);
const Property<integer, Value> july("july", "julys", &JulyOfInteger, pure);
const Property<integer, Value> august("august", "augusts", &AugustOfInteger, pure);
const Property<integer, Value> september("september", "septembers", &SeptemberOfInteger, pure);
const Property<integer, Value> october("october", "octobers", &OctoberOfInteger, pure);
const Property<integer, Value> november("november", "novembers", &NovemberOfInteger, pure);
const Property<integer, Value> december("december", "decembers", &DecemberOfInteger, pure);
const OperatorConcatenate<month_of_year, year, Value> monthAndYear(pure, &MonthAndYear);
const OperatorConcatenate<year, month_of_year, Value> yearAndMonth(pure, &YearAndMonth);
// The template arguments are the left operand, the right operand and the result, and they select
// which overload `&operator+` refers to.
const OperatorPlus<Value, Count, Value> plus1(pure, &operator+);
const OperatorPlus<Count, Value, Value> plus2(pure, &operator+);
const BinaryOperatorMinus<Value, Count, Value> minus1(pure, &operator-);
const BinaryOperatorMinus<Value, Value, Count> minus2(pure, &operator-);
const Cast<Value, inspector_string> castToString("string", &MonthAndYearAsString, pure);

} // namespace
