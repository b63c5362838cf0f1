// The relevance type "day of year": days of a year made from month phrases and "&", taken apart,
// compared, moved by days and months, measured against each other, and printed.
#include "relevance/types/calendar/DayOfYear.h"

#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/engine/templates/CastRegistration.h"
#include "relevance/engine/templates/ComparableInspectorRegistration.h"
#include "relevance/engine/templates/OperatorRegistration.h"
#include "relevance/engine/templates/PropertyRegistration.h"
#include "relevance/engine/templates/TypeRegistration.h"
#include "relevance/types/core/StringFunctions.h"

namespace {

// Lengths in a year that is not a leap year, so February counts 28. The walks below use that 28
// only as a limit and throw before they would add or subtract it as February's length.
std::int64_t CommonLength(const month_of_year& month) {
    return DaysIn(month.Value(), false);
}

// The constructor of day_of_year checks only the upper bound against the month, so the lower bound
// of `n` rests on day_of_month.
day_of_year DayOf(Month month, const integer& n) {
    return day_of_year(month_of_year(month), day_of_month(n));
}

constexpr month_count oneMonth{integer(1)};

} // namespace

day_of_year::day_of_year(const month_of_year& month, const day_of_month& day)
    : month(month), day(day) {
    // The leap-year length is the limit because no year is known: February 29 is accepted,
    // February 30 and April 31 throw. The throw leaves the constructor, so no object with an
    // impossible day comes to exist.
    if (day.Day().Value() > DaysIn(month.Value(), true)) throw NoSuchObject();
}

day_of_year MonthAndDay(const month_of_year& month, const day_of_month& day) {
    return day_of_year(month, day);
}

day_of_year DayAndMonth(const day_of_month& day, const month_of_year& month) {
    return day_of_year(month, day);
}

day_of_year DayOfJanuary(const integer& n) {
    return DayOf(Month::January, n);
}
day_of_year DayOfFebruary(const integer& n) {
    return DayOf(Month::February, n);
}
day_of_year DayOfMarch(const integer& n) {
    return DayOf(Month::March, n);
}
day_of_year DayOfApril(const integer& n) {
    return DayOf(Month::April, n);
}
day_of_year DayOfMay(const integer& n) {
    return DayOf(Month::May, n);
}
day_of_year DayOfJune(const integer& n) {
    return DayOf(Month::June, n);
}
day_of_year DayOfJuly(const integer& n) {
    return DayOf(Month::July, n);
}
day_of_year DayOfAugust(const integer& n) {
    return DayOf(Month::August, n);
}
day_of_year DayOfSeptember(const integer& n) {
    return DayOf(Month::September, n);
}
day_of_year DayOfOctober(const integer& n) {
    return DayOf(Month::October, n);
}
day_of_year DayOfNovember(const integer& n) {
    return DayOf(Month::November, n);
}
day_of_year DayOfDecember(const integer& n) {
    return DayOf(Month::December, n);
}

day_of_month DayOfDayOfYear(const day_of_year& value) {
    return value.Day();
}

month_of_year MonthOfDayOfYear(const day_of_year& value) {
    return value.Month();
}

boolean operator==(const day_of_year& a, const day_of_year& b) {
    return boolean(a.Month() == b.Month() && a.Day() == b.Day());
}

boolean operator<(const day_of_year& a, const day_of_year& b) {
    // The day decides only within one month; otherwise the month does, so January 31 is less than
    // February 1.
    if (a.Month() == b.Month()) return a.Day() < b.Day();
    return a.Month() < b.Month();
}

boolean operator<=(const day_of_year& a, const day_of_year& b) {
    if (a.Month() == b.Month()) return a.Day() <= b.Day();
    return a.Month() < b.Month();
}

// The day number is moved first and may then lie outside the month; the loops carry it into
// neighbouring months until it fits. January 30 plus 3 days gives 33, which becomes 2 after
// January's 31 are taken off: February 2.
day_of_year operator+(const day_of_year& value, const time_interval& interval) {
    month_of_year month = value.Month();
    integer n = value.Day().Day() + interval / day_of();
    const integer leapDay(29);
    // February 29 needs its own branch, because the forward loop takes 28 as February's limit and
    // would throw even for a move of zero days. Starting from the 29th the year must be a leap
    // year, so going on into March is certain: plus 3 days gives 32 - 29 = March 3. A move
    // backward falls through to the loops with a day below 29.
    if (month == February() && value.Day().Day().Value() == 29) {
        if (n.Value() == 29) return value;
        if (n.Value() > 29) {
            month = March();
            n = n - leapDay;
        }
    }
    // Each turn takes off one month's length, and December runs on into January: December 30 plus
    // 5 days is 35 - 31 = January 4. February 28 plus one day throws, as the next day depends on
    // the year. Meeting February also bounds the loop, so a huge interval ends in the exception
    // within a year's worth of months.
    while (n.Value() > CommonLength(month)) {
        if (month == February()) throw NoSuchObject();
        n = n - integer(CommonLength(month));
        month = month + oneMonth;
    }
    // Here the month steps back before its length is added, since the days borrowed belong to the
    // earlier month: May 2 minus 4 days is -2 + 30 = April 28. March 1 minus one day reaches
    // February with 0 and throws. After the forward loop has run, the day is at least 1 and this
    // loop does nothing.
    while (n.Value() < 1) {
        month = month - oneMonth;
        if (month == February()) throw NoSuchObject();
        n = n + integer(CommonLength(month));
    }
    return day_of_year(month, day_of_month(n));
}

day_of_year operator+(const time_interval& interval, const day_of_year& value) {
    return value + interval;
}

day_of_year operator-(const day_of_year& value, const time_interval& interval) {
    return value + (-interval);
}

time_interval operator-(const day_of_year& a, const day_of_year& b) {
    // With the same month and an earlier day, the way forward would lead round the whole year and
    // through February. The loop below would not notice, because it stops at once when the months
    // are equal, and the result would be negative.
    if (a.Month() == b.Month() && a.Day() < b.Day()) throw NoSuchObject();
    std::int64_t days = 0;
    // Adds the full length of each month from b's up to, but not including, a's; the day numbers
    // then correct both ends. January 5 minus December 30 is 31 + 5 - 30 = 6 days. February may be
    // the month of arrival, since its length is not needed then: February 10 minus January 31 is
    // 31 + 10 - 31 = 10 days.
    for (month_of_year month = b.Month(); !(month == a.Month()); month = month + oneMonth) {
        if (month == February()) throw NoSuchObject();
        days += CommonLength(month);
    }
    return (integer(days) + a.Day().Day() - b.Day().Day()) * day_of();
}

// The day is kept as it is and never shortened to fit: January 31 plus one month throws, plus two
// months is March 31. January 29 plus one month is February 29, which the leap-year limit allows.
day_of_year operator+(const day_of_year& value, const month_count& count) {
    return day_of_year(value.Month() + count, value.Day());
}

day_of_year operator+(const month_count& count, const day_of_year& value) {
    return value + count;
}

day_of_year operator-(const day_of_year& value, const month_count& count) {
    return value + (-count);
}

inspector_string DayOfYearAsString(const day_of_year& value) {
    return MonthNameAndNumber(value.Month(), value.Day().Day());
}

Fingerprinter& operator<<(Fingerprinter& fingerprinter, const day_of_year& value) {
    // The order is part of the fingerprint, so swapping month and day would change it.
    return fingerprinter << value.Month() << value.Day();
}

namespace {

using Value = day_of_year;
using Interval = time_interval;
using Count = month_count;
constexpr FingerprintFunction pure = DependsOnlyOnParameters;

const Type<Value, FingerprintingChoice::fingerprinted> dayOfYearType;
// "=", "<", "<=", "unique values" with "day of year with multiplicity", "minimum", "maximum" and
// "extrema".
const ComparableInspectorRegistration<Value> comparable(pure);
const Property<Value, day_of_month> day("day", "days", &DayOfDayOfYear, pure);
const Property<Value, month_of_year> month("month", "months", &MonthOfDayOfYear, pure);
// The two concatenations differ only in operand order and build the same value, so a phrase may
// put the month or the day first.
const OperatorConcatenate<month_of_year, day_of_month, Value> monthAndDay(pure, &MonthAndDay);
const OperatorConcatenate<day_of_month, month_of_year, Value> dayAndMonth(pure, &DayAndMonth);
// The month phrases here take only a day number. The date type registers the same month names with
// a day number as index and a year number as object, which yields a full date instead.
const PropertyByIndexOfWorld<Value, integer> january("january", "januarys", &DayOfJanuary, pure);
const PropertyByIndexOfWorld<Value, integer> february("february", "februarys", &DayOfFebruary,
                                                      pure);
const PropertyByIndexOfWorld<Value, integer> march("march", "marchs", &DayOfMarch, pure);
const PropertyByIndexOfWorld<Value, integer> april("april", "aprils", &DayOfApril, pure);
const PropertyByIndexOfWorld<Value, integer> may("may", "mays", &DayOfMay, pure);
const PropertyByIndexOfWorld<Value, integer> june("june", "junes", &DayOfJune, pure);
const PropertyByIndexOfWorld<Value, integer> july("july", "julys", &DayOfJuly, pure);
const PropertyByIndexOfWorld<Value, integer> august("august", "augusts", &DayOfAugust, pure);
const PropertyByIndexOfWorld<Value, integer> september("september", "septembers", &DayOfSeptember,
                                                       pure);
const PropertyByIndexOfWorld<Value, integer> october("october", "octobers", &DayOfOctober, pure);
const PropertyByIndexOfWorld<Value, integer> november("november", "novembers", &DayOfNovember,
                                                      pure);
const PropertyByIndexOfWorld<Value, integer> december("december", "decembers", &DayOfDecember,
                                                      pure);
const OperatorPlus<Value, Interval, Value> plusDays1(pure, &operator+);
const OperatorPlus<Interval, Value, Value> plusDays2(pure, &operator+);
const BinaryOperatorMinus<Value, Interval, Value> minusDays(pure, &operator-);
const BinaryOperatorMinus<Value, Value, Interval> distance(pure, &operator-);
const OperatorPlus<Value, Count, Value> plusMonths1(pure, &operator+);
const OperatorPlus<Count, Value, Value> plusMonths2(pure, &operator+);
const BinaryOperatorMinus<Value, Count, Value> minusMonths(pure, &operator-);
const Cast<Value, inspector_string> castToString("string", &DayOfYearAsString, pure);

} // namespace
