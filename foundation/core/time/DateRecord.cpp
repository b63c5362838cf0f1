// The Gregorian calendar arithmetic of DateRecord. The year cycles are 400 years (146097 days),
// 100 years (36524 days) and 4 years (1461 days). Day numbers are unsigned 32-bit, which holds
// the years up to 11759221.
#include "foundation/core/time/DateRecord.h"

#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/core/time/TimeZone.h"

bool DateRecord::IsLeapYear(std::uint32_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

std::uint32_t DateRecord::DaysBefore(std::uint32_t year) {
    if (year == 0) return 0;
    const std::uint32_t previous = year - 1;
    return 365 * year + previous / 4 - previous / 100 + previous / 400 + 1;
}

std::uint32_t DateRecord::DaysIn(std::uint32_t year) {
    return IsLeapYear(year) ? 366 : 365;
}

std::uint32_t DateRecord::YearOf(std::uint32_t absoluteDay) {
    // 64-bit intermediates: re-inserting the century leap days pushes day numbers in the last
    // 241 years of the 32-bit range past 2^32, which would wrap to a wrong year.
    std::uint64_t a = absoluteDay;
    if (a != 0) --a;     // year 0 has one day more than the cycles below assume
    a -= a / 146097;     // drop the extra day of each 400-year cycle
    a += (a / 4) / 9131; // re-insert the leap days the century years skip
    return static_cast<std::uint32_t>((a - a / 1461) / 365); // drop each 4-year leap day
}

DateRecord DateRecord::Today(TimeZone zone) {
    return TimeObject(Instant::Now(), zone).date;
}

bool DateRecord::Valid() const {
    const auto monthValue = static_cast<std::uint32_t>(month);
    if (monthValue < 1 || monthValue > 12) return false;
    return day >= 1 && day <= ::DaysIn(month, IsLeapYear(year));
}

unsigned short DateRecord::DayOfYear() const {
    return static_cast<unsigned short>(::DaysBefore(month, IsLeapYear(year)) + day - 1);
}

void DateRecord::SetDayOfYear(unsigned short dayOfYear) {
    const bool leap = IsLeapYear(year);
    month = MonthOf(dayOfYear, leap);
    day = static_cast<unsigned char>(dayOfYear - ::DaysBefore(month, leap) + 1);
}

std::uint32_t DateRecord::AbsoluteDay() const {
    return DaysBefore(year) + DayOfYear();
}

void DateRecord::SetAbsoluteDay(std::uint32_t absoluteDay) {
    year = YearOf(absoluteDay);
    SetDayOfYear(static_cast<unsigned short>(absoluteDay - DaysBefore(year)));
}

::DayOfWeek DateRecord::DayOfWeek() const {
    // 0000-01-01 was a Saturday.
    return static_cast<::DayOfWeek>((AbsoluteDay() + 6) % 7);
}

DateRecord& DateRecord::Move(SignedCount days) {
    // Day numbers are 32-bit: larger moves wrap, as moves before day 0 do.
    const auto step = static_cast<std::uint32_t>(days.magnitude);
    SetAbsoluteDay(days.negative ? AbsoluteDay() - step : AbsoluteDay() + step);
    return *this;
}

std::int64_t DateRecord::operator-(const DateRecord& other) const {
    return std::int64_t{AbsoluteDay()} - std::int64_t{other.AbsoluteDay()};
}

std::strong_ordering operator<=>(const DateRecord& a, const DateRecord& b) {
    if (auto order = a.year <=> b.year; order != 0) return order;
    if (auto order = a.month <=> b.month; order != 0) return order;
    return a.day <=> b.day;
}
