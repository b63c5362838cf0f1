// month_and_year: the relevance "month and year", one particular month of one year (March 2024).
// Ordered by year, then month. Adding months carries into the year; a year leaving 0 to 999999
// has no value.
#pragma once

#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/calendar/MonthCount.h"
#include "relevance/types/calendar/MonthOfYear.h"
#include "relevance/types/calendar/Year.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/time/TimeIntervalValue.h"

class month_and_year {
public:
    static constexpr const char* inspectorTypeName = "month and year";

    // January of year 0.
    month_and_year() = default;
    month_and_year(const month_of_year& month, const year& y) : month(month), yearOf(y) {}

    const month_of_year& Month() const { return month; }
    const year& Year() const { return yearOf; }
    // The month's number of days in its year.
    std::int64_t Days() const;

private:
    month_of_year month;
    year yearOf;
};

month_and_year MonthAndYear(const month_of_year& month, const year& y);
month_and_year YearAndMonth(const year& y, const month_of_year& month);

// That month of the year numbered `n`; NoSuchObject outside 0 to 999999.
month_and_year JanuaryOfInteger(const integer& n);
month_and_year FebruaryOfInteger(const integer& n);
month_and_year MarchOfInteger(const integer& n);
month_and_year AprilOfInteger(const integer& n);
month_and_year MayOfInteger(const integer& n);
month_and_year JuneOfInteger(const integer& n);
month_and_year JulyOfInteger(const integer& n);
month_and_year AugustOfInteger(const integer& n);
month_and_year SeptemberOfInteger(const integer& n);
month_and_year OctoberOfInteger(const integer& n);
month_and_year NovemberOfInteger(const integer& n);
month_and_year DecemberOfInteger(const integer& n);

month_of_year MonthOfMonthAndYear(const month_and_year& value);
year YearOfMonthAndYear(const month_and_year& value);
// The month's days, as whole days.
time_interval LengthOfMonthAndYear(const month_and_year& value);

boolean operator==(const month_and_year& a, const month_and_year& b);
boolean operator<(const month_and_year& a, const month_and_year& b);
boolean operator<=(const month_and_year& a, const month_and_year& b);

month_and_year operator+(const month_and_year& value, const month_count& count);
month_and_year operator+(const month_count& count, const month_and_year& value);
month_and_year operator-(const month_and_year& value, const month_count& count);
// The signed number of months from b to a.
month_count operator-(const month_and_year& a, const month_and_year& b);

// "March 2024", "January 5".
inspector_string MonthAndYearAsString(const month_and_year& value);

// The month's fingerprint, then the year's.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const month_and_year& value);
