// The relevance type "day of month": the days made from integers and text, compared, moved by
// whole days without leaving 1 to 31, subtracted, and printed plainly or as two digits.
#include "relevance/types/calendar/DayOfMonth.h"

#include "foundation/text/numerals/AsciiNumerals.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/ComparableInspectorRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/StringFunctions.h"

// Implements a day number that is held to 1 to 31 by its constructor: arithmetic and conversions
// from integers and text build their result through it, so a result out of range throws
// NoSuchObject instead of wrapping. Comparisons and the fingerprint pass straight to the integer
// inside. The constants at the end register the type, its operators, properties and casts as they
// are constructed, and nothing needs to refer to them by name.
day_of_month::day_of_month(const integer& day) : day(day) {
    if (day.Value() < 1 || day.Value() > 31) throw NoSuchObject();
}

boolean operator==(const day_of_month& a, const day_of_month& b) {
    return a.Day() == b.Day();
}

boolean operator<(const day_of_month& a, const day_of_month& b) {
    return a.Day() < b.Day();
}

boolean operator<=(const day_of_month& a, const day_of_month& b) {
    return a.Day() <= b.Day();
}

// The division yields whole days rounded down, so day 10 plus 12 hours stays 10, while day 10 plus
// minus 12 hours gives 9. Day 30 plus 2 days makes 32, which the constructor refuses.
day_of_month operator+(const day_of_month& day, const time_interval& interval) {
    return day_of_month(day.Day() + interval / day_of());
}

day_of_month operator+(const time_interval& interval, const day_of_month& day) {
    return day + interval;
}

// The interval is negated before it is rounded, so day 10 minus 12 hours is 9, not 10.
day_of_month operator-(const day_of_month& day, const time_interval& interval) {
    return day + (-interval);
}

// The difference is signed and not limited to 1 to 31: day 1 minus day 31 is minus 30 days.
time_interval operator-(const day_of_month& a, const day_of_month& b) {
    return (a.Day() - b.Day()) * day_of();
}

day_of_month IntegerAsDayOfMonth(const integer& day) {
    return day_of_month(day);
}

integer DayOfMonthAsInteger(const day_of_month& day) {
    return day.Day();
}

// Text can fail in two places: in asInteger when it is no number, and in the constructor when the
// number is out of range.
day_of_month StringAsDayOfMonth(const inspector_string& text) {
    return day_of_month(asInteger(text));
}

inspector_string DayOfMonthAsString(const day_of_month& day) {
    return asString(day.Day());
}

inspector_string DayOfMonthAsTwoDigits(const day_of_month& day) {
    // The conversion to unsigned loses nothing because the day is at least 1; the width of 2 turns
    // 7 into "07".
    return AsPlainInspectorString(
        MakeAsciiDecimalNumeral64(static_cast<std::uint64_t>(day.Day().Value()), 2));
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const day_of_month& day) {
    return fingerprinter << day.Day();
}

namespace {

using Day = day_of_month;
using Interval = time_interval;
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<Day, FingerprintingChoice::fingerprinted> dayOfMonthType;
// "=", "<", "<=", "unique values" with "day of month with multiplicity", "minimum", "maximum"
// and "extrema".
const ComparableInspectorRegistration<Day> comparable(pure);
// The operators are overloaded, so the types named in each registration select which function the
// address refers to.
const OperatorPlus<Day, Interval, Day> plus1(pure, &operator+);
const OperatorPlus<Interval, Day, Day> plus2(pure, &operator+);
const BinaryOperatorMinus<Day, Interval, Day> minus1(pure, &operator-);
const BinaryOperatorMinus<Day, Day, Interval> minus2(pure, &operator-);
const PropertyByIndexOfWorld<Day, integer> byNumber("day_of_month", "days_of_month",
                                                    &IntegerAsDayOfMonth, pure);
const Cast<integer, Day> castFromInteger("day_of_month", &IntegerAsDayOfMonth, pure);
const Cast<Day, integer> castToInteger("integer", &DayOfMonthAsInteger, pure);
// The phrase with a text index and the cast from a string share one function, so both accept and
// refuse the same text.
const NamedGlobalProperty<Day> byText("day_of_month", "days_of_month", &StringAsDayOfMonth, pure);
const Cast<inspector_string, Day> castFromString("day_of_month", &StringAsDayOfMonth, pure);
const Cast<Day, inspector_string> castToString("string", &DayOfMonthAsString, pure);
const Cast<Day, inspector_string> castToTwoDigits("two digits", &DayOfMonthAsTwoDigits, pure);

} // namespace
