// DateRecord: a date of the proleptic Gregorian calendar, with a year 0 (a leap year). Dates
// convert to and from absolute day numbers (days since 0000-01-01), on which all of the
// calendar arithmetic is done in unsigned 32-bit integers.
#pragma once

#include "foundation/core/time/DayOfWeek.h"
#include "foundation/core/time/Month.h"
#include "foundation/core/time/SignedCount.h"

#include <compare>
#include <concepts>
#include <cstdint>

class TimeZone;

class DateRecord {
public:
    // 1970-01-01.
    constexpr DateRecord() = default;
    // Nothing is checked; Valid() tells whether the fields make a real date.
    constexpr DateRecord(unsigned char day, Month month, std::uint32_t year)
        : day(day), month(month), year(year) {}

    static bool IsLeapYear(std::uint32_t year);
    // The absolute day number of 1 January of the year.
    static std::uint32_t DaysBefore(std::uint32_t year);
    // 365 or 366.
    static std::uint32_t DaysIn(std::uint32_t year);
    // The year holding the absolute day: the inverse of DaysBefore.
    static std::uint32_t YearOf(std::uint32_t absoluteDay);

    // The date today in the given zone.
    static DateRecord Today(TimeZone zone);

    // The month is 1 to 12 and the day exists in that month of that year; any year is valid.
    bool Valid() const;

    // Counted from 0. The month tables throw InvalidMonth for an invalid month.
    unsigned short DayOfYear() const;
    // Sets the month and day, keeping the year.
    void SetDayOfYear(unsigned short dayOfYear);

    // Days since 0000-01-01; 1970-01-01 is 719528.
    std::uint32_t AbsoluteDay() const;
    void SetAbsoluteDay(std::uint32_t absoluteDay);

    ::DayOfWeek DayOfWeek() const;

    // Move by whole days of any integer type; moving before day 0 wraps the day number.
    template <std::integral N>
    DateRecord& operator+=(N days) {
        return Move(SignedCount::Of(days));
    }
    template <std::integral N>
    DateRecord& operator-=(N days) {
        return Move(-SignedCount::Of(days));
    }

    // The number of days from `other` to this date.
    std::int64_t operator-(const DateRecord& other) const;

    friend bool operator==(const DateRecord&, const DateRecord&) = default;
    // By year, then month, then day.
    friend std::strong_ordering operator<=>(const DateRecord& a, const DateRecord& b);

    unsigned char day = 1;
    Month month = Month::January;
    std::uint32_t year = 1970;

private:
    DateRecord& Move(SignedCount days);
};

template <std::integral N>
DateRecord operator+(DateRecord date, N days) {
    return date += days;
}
template <std::integral N>
DateRecord operator+(N days, DateRecord date) {
    return date += days;
}
template <std::integral N>
DateRecord operator-(DateRecord date, N days) {
    return date -= days;
}
