// The month tables of the Gregorian calendar.
#include "foundation/core/time/Month.h"

#include <array>

namespace {

constexpr std::array<unsigned char, 12> kDaysIn = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::array<unsigned short, 12> kDaysBefore = {0,   31,  59,  90,  120, 151,
                                                        181, 212, 243, 273, 304, 334};

} // namespace

unsigned MonthIndex(Month month) {
    const auto value = static_cast<std::uint32_t>(month);
    if (value < 1 || value > 12) throw InvalidMonth();
    return value - 1;
}

unsigned char DaysIn(Month month, bool leapYear) {
    const unsigned index = MonthIndex(month);
    if (leapYear && month == Month::February) return 29;
    return kDaysIn[index];
}

unsigned short DaysBefore(Month month, bool leapYear) {
    const unsigned index = MonthIndex(month);
    if (leapYear && month > Month::February)
        return static_cast<unsigned short>(kDaysBefore[index] + 1);
    return kDaysBefore[index];
}

Month MonthOf(unsigned short dayOfYear, bool leapYear) {
    // In a leap year day 59 is 29 February; shifting later days back by one lets the common-year
    // table serve both.
    const unsigned day = leapYear && dayOfYear > 58 ? dayOfYear - 1u : dayOfYear;
    unsigned index = 11;
    while (kDaysBefore[index] > day)
        --index;
    return static_cast<Month>(index + 1);
}
