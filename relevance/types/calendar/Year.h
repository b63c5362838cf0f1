// year: the relevance "year", a year number of the proleptic Gregorian calendar from 0 to 999999
// (year 0 is an ordinary leap year). Every way of making one checks that range and throws
// NoSuchObject outside it. Adding months counts only the whole years they reach: 2024 plus 11
// months is 2024, 2024 minus 1 month is 2023.
#pragma once

#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/calendar/MonthCount.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/time/TimeIntervalValue.h"

#include <cstdint>

class year {
public:
    static constexpr const char* inspectorTypeName = "year";
    static constexpr std::int64_t last = 999999;

    constexpr year() = default;
    // Throws NoSuchObject outside 0 to 999999.
    explicit year(const integer& number);

    constexpr integer Number() const { return number; }

private:
    integer number;
};

static_assert(sizeof(year) == sizeof(std::int64_t), "the engine stores a year as 64 bits");

boolean operator==(const year& a, const year& b);
boolean operator<(const year& a, const year& b);
boolean operator<=(const year& a, const year& b);

// The year of January of `y` plus the count: the count's whole years, rounded toward negative
// infinity, added to the year.
year operator+(const year& y, const month_count& count);
year operator+(const month_count& count, const year& y);
year operator-(const year& y, const month_count& count);
// Twelve months per year of difference.
month_count operator-(const year& a, const year& b);

// Divisible by 4 and not by 100, or divisible by 400.
bool IsLeap(std::int64_t year);
boolean IsLeapYear(const year& y);
// 365 or 366 days.
time_interval LengthOfYear(const year& y);

year IntegerAsYear(const integer& number);
integer YearAsInteger(const year& y);
// Decimal text as for integers ("02024" and "+2024" are 2024); NoSuchObject for other text and
// for numbers outside 0 to 999999.
year StringAsYear(const inspector_string& text);
// The number without leading zeros.
inspector_string YearAsString(const year& y);

// The fingerprint of the number as an integer.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const year& y);
