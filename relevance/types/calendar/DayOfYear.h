// day_of_year: the relevance "day of year", a month and a day of that month without a year
// (January 5, February 29): the value of a date that recurs every year. The day is at most the
// month's length in a leap year. No operation guesses whether February has 28 or 29 days: a
// move by days or a difference that would pass the end of February has no value.
#pragma once

#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/calendar/DayOfMonth.h"
#include "relevance/types/calendar/MonthCount.h"
#include "relevance/types/calendar/MonthOfYear.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/time/TimeIntervalValue.h"

class day_of_year {
public:
    static constexpr const char* inspectorTypeName = "day of year";

    // January 1.
    day_of_year() = default;
    // Throws NoSuchObject when the day is beyond the month's length in a leap year.
    day_of_year(const month_of_year& month, const day_of_month& day);

    const month_of_year& Month() const { return month; }
    const day_of_month& Day() const { return day; }

private:
    month_of_year month;
    day_of_month day;
};

day_of_year MonthAndDay(const month_of_year& month, const day_of_month& day);
day_of_year DayAndMonth(const day_of_month& day, const month_of_year& month);

// The day `n` of the month; NoSuchObject unless 1 <= n <= the month's leap-year length.
day_of_year DayOfJanuary(const integer& n);
day_of_year DayOfFebruary(const integer& n);
day_of_year DayOfMarch(const integer& n);
day_of_year DayOfApril(const integer& n);
day_of_year DayOfMay(const integer& n);
day_of_year DayOfJune(const integer& n);
day_of_year DayOfJuly(const integer& n);
day_of_year DayOfAugust(const integer& n);
day_of_year DayOfSeptember(const integer& n);
day_of_year DayOfOctober(const integer& n);
day_of_year DayOfNovember(const integer& n);
day_of_year DayOfDecember(const integer& n);

day_of_month DayOfDayOfYear(const day_of_year& value);
month_of_year MonthOfDayOfYear(const day_of_year& value);

// By month, then day; December 31 is the greatest.
boolean operator==(const day_of_year& a, const day_of_year& b);
boolean operator<(const day_of_year& a, const day_of_year& b);
boolean operator<=(const day_of_year& a, const day_of_year& b);

// Moves by the interval's whole days (rounded toward negative infinity), through the end of
// December in either direction; NoSuchObject when the walk would pass the end of February.
// February 29 plus one day is March 1.
day_of_year operator+(const day_of_year& value, const time_interval& interval);
day_of_year operator+(const time_interval& interval, const day_of_year& value);
day_of_year operator-(const day_of_year& value, const time_interval& interval);
// The days from b forward to a, 0 to 364; NoSuchObject when the walk passes February or a is
// earlier in b's month.
time_interval operator-(const day_of_year& a, const day_of_year& b);

// The same day in a month so many months away; NoSuchObject when that month is too short.
day_of_year operator+(const day_of_year& value, const month_count& count);
day_of_year operator+(const month_count& count, const day_of_year& value);
day_of_year operator-(const day_of_year& value, const month_count& count);

// "January 5".
inspector_string DayOfYearAsString(const day_of_year& value);

// The month's fingerprint, then the day's.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const day_of_year& value);
