// Months of the Gregorian calendar and the month tables: days in a month, days before a month and
// the month of a day of the year. Every table lookup checks the month and throws InvalidMonth.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <cstdint>

enum class Month : std::uint32_t {
    January = 1,
    February,
    March,
    April,
    May,
    June,
    July,
    August,
    September,
    October,
    November,
    December
};

// A month outside January to December was given to a month table.
class InvalidMonth : public DebuggableException {};

// The month's position in a twelve-entry table (January 0 .. December 11); throws InvalidMonth.
unsigned MonthIndex(Month month);

// Days in the month: 28 to 31, 29 for February in a leap year.
unsigned char DaysIn(Month month, bool leapYear);

// Days of the year before the first of the month: 0 for January, one more after February in a
// leap year.
unsigned short DaysBefore(Month month, bool leapYear);

// The month holding the given day of the year (counted from 0). Days past the year's end give
// December.
Month MonthOf(unsigned short dayOfYear, bool leapYear);
