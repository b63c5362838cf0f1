// inspector_date: the relevance "date", a day of the proleptic Gregorian calendar from 1 January
// of year 0 to 31 December 999999: a day of month with a month and year. The day never exceeds
// the month's length in its year; every operation that makes a date checks this and throws
// NoSuchObject otherwise. Day arithmetic goes through the time engine's absolute day numbers.
// Also the conversions between dates and the time engine's DateRecord.
#pragma once

#include "foundation/core/time/DateRecord.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/engine/templates/RegistrationBasics.h"
#include "relevance/types/calendar/DayOfMonth.h"
#include "relevance/types/calendar/DayOfWeekValue.h"
#include "relevance/types/calendar/DayOfYear.h"
#include "relevance/types/calendar/MonthAndYear.h"
#include "relevance/types/calendar/MonthCount.h"
#include "relevance/types/calendar/ZonedTimeOfDayValue.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/time/Moment.h"
#include "relevance/types/time/TimeIntervalValue.h"
#include "relevance/types/time/TimeZoneValue.h"

class inspector_date {
public:
    static constexpr const char* inspectorTypeName = "date";

    // Throws NoSuchObject when the day is beyond the month's length in that year.
    inspector_date(const day_of_month& day, const month_and_year& monthAndYear);

    const day_of_month& Day() const { return day; }
    const month_and_year& MonthAndYear() const { return monthAndYear; }
    // Throws NoSuchObject when the day does not exist in the month and year.
    void CheckValidity() const;
    day_of_year DayOfYear() const;

private:
    day_of_month day;
    month_and_year monthAndYear;
};

// The fields, the day narrowed to 8 bits and the year to 32.
DateRecord AsDateRecord(const inspector_date& date);
// NoSuchObject for a day of 0 or above 31, a year of 1000000 or more, or a day beyond its
// month; InspectorInternalError for a month outside 1 to 12.
inspector_date AsInspectorDate(const DateRecord& record);

// Chronological.
boolean operator==(const inspector_date& a, const inspector_date& b);
boolean operator<(const inspector_date& a, const inspector_date& b);
boolean operator<=(const inspector_date& a, const inspector_date& b);

day_of_month DayOfMonthOfDate(const inspector_date& date);
month_of_year MonthOfDate(const inspector_date& date);
year YearOfDate(const inspector_date& date);
day_of_week DayOfWeekOfDate(const inspector_date& date);
day_of_year DayOfYearOfDate(const inspector_date& date);
month_and_year MonthAndYearOfDate(const inspector_date& date);

// "january 5 of 2015": NoSuchObject for a day outside 1 to 31, a year outside 0 to 999999 or a
// day beyond the month.
inspector_date JanuaryIntegerOfInteger(const integer& day, Of, const integer& yearNumber);
inspector_date FebruaryIntegerOfInteger(const integer& day, Of, const integer& yearNumber);
inspector_date MarchIntegerOfInteger(const integer& day, Of, const integer& yearNumber);
inspector_date AprilIntegerOfInteger(const integer& day, Of, const integer& yearNumber);
inspector_date MayIntegerOfInteger(const integer& day, Of, const integer& yearNumber);
inspector_date JuneIntegerOfInteger(const integer& day, Of, const integer& yearNumber);
inspector_date JulyIntegerOfInteger(const integer& day, Of, const integer& yearNumber);
inspector_date AugustIntegerOfInteger(const integer& day, Of, const integer& yearNumber);
inspector_date SeptemberIntegerOfInteger(const integer& day, Of, const integer& yearNumber);
inspector_date OctoberIntegerOfInteger(const integer& day, Of, const integer& yearNumber);
inspector_date NovemberIntegerOfInteger(const integer& day, Of, const integer& yearNumber);
inspector_date DecemberIntegerOfInteger(const integer& day, Of, const integer& yearNumber);

// The first date of the month that falls on the weekday (one of its days 1 to 7).
inspector_date FirstDayOfWeek(const day_of_week& weekday, Of, const month_and_year& month);
inspector_date FirstSunday(const month_and_year& month);
inspector_date FirstMonday(const month_and_year& month);
inspector_date FirstTuesday(const month_and_year& month);
inspector_date FirstWednesday(const month_and_year& month);
inspector_date FirstThursday(const month_and_year& month);
inspector_date FirstFriday(const month_and_year& month);
inspector_date FirstSaturday(const month_and_year& month);

inspector_date DayAndMonthAndYear(const day_of_month& day, const month_and_year& month);
inspector_date MonthAndYearAndDay(const month_and_year& month, const day_of_month& day);
inspector_date DayOfYearAndYear(const day_of_year& day, const year& y);
inspector_date YearAndDayOfYear(const year& y, const day_of_year& day);
// NoSuchObject when the two months differ.
inspector_date DayOfYearAndMonthAndYear(const day_of_year& day, const month_and_year& month);
inspector_date MonthAndYearAndDayOfYear(const month_and_year& month, const day_of_year& day);

// The same day so many months later; never clamped to a shorter month (NoSuchObject instead).
inspector_date operator+(const inspector_date& date, const month_count& count);
inspector_date operator+(const month_count& count, const inspector_date& date);
inspector_date operator-(const inspector_date& date, const month_count& count);
// Moved by the interval's whole days, rounded toward negative infinity: plus 23 hours is the
// same date, minus 1 hour the day before.
inspector_date operator+(const inspector_date& date, const time_interval& interval);
inspector_date operator+(const time_interval& interval, const inspector_date& date);
inspector_date operator-(const inspector_date& date, const time_interval& interval);
// Whole days from b to a; NoSuchObject when the microseconds do not fit a time interval.
time_interval operator-(const inspector_date& a, const inspector_date& b);

// "Mon, 05 Jan 2015" by the time engine's date reader; its failures (ParsingFailure, NoSuchDate,
// WrongDayOfWeek) pass through as errors.
inspector_date StringAsDate(const inspector_string& text);
// "Mon, 05 Jan 2015": the year with at least four digits, every digit of a later year written.
inspector_string DateAsString(const inspector_date& date);

// The calendar day of the time in the zone; NoSuchObject for a zone beyond the engine's range.
inspector_date DateOfMoment(const time_zone& zone, Of, const moment& at);
// The calendar day of the time in the local zone in force now, or in universal time.
inspector_date asLocalDate(const moment& at);
inspector_date asUniversalDate(const moment& at);
// The time at which the zoned time of day falls on the date.
moment DateAndTime(const inspector_date& date, const zoned_time_of_day& time);
moment TimeAndDate(const zoned_time_of_day& time, const inspector_date& date);

// The day's fingerprint, then the month and year's.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const inspector_date& date);
