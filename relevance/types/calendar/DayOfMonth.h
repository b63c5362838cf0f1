// day_of_month: the relevance "day of month", a day number from 1 to 31 that belongs to no
// month. Every way of making one checks that range (NoSuchObject outside it) and nothing wraps
// into another month: day 30 plus 2 days has no value.
#pragma once

#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"
#include "relevance/types/time/TimeIntervalValue.h"

#include <cstdint>

class day_of_month {
public:
    static constexpr const char* inspectorTypeName = "day of month";

    constexpr day_of_month() = default;
    // Throws NoSuchObject outside 1 to 31.
    explicit day_of_month(const integer& day);

    constexpr integer Day() const { return day; }

private:
    integer day{1};
};

static_assert(sizeof(day_of_month) == sizeof(std::int64_t),
              "the engine stores a day of month as 64 bits");

boolean operator==(const day_of_month& a, const day_of_month& b);
boolean operator<(const day_of_month& a, const day_of_month& b);
boolean operator<=(const day_of_month& a, const day_of_month& b);

// Moves by the interval's whole days (rounded toward negative infinity); NoSuchObject outside
// 1 to 31.
day_of_month operator+(const day_of_month& day, const time_interval& interval);
day_of_month operator+(const time_interval& interval, const day_of_month& day);
day_of_month operator-(const day_of_month& day, const time_interval& interval);
time_interval operator-(const day_of_month& a, const day_of_month& b);

day_of_month IntegerAsDayOfMonth(const integer& day);
integer DayOfMonthAsInteger(const day_of_month& day);
// Decimal text as for integers; NoSuchObject for other text or a number outside 1 to 31.
day_of_month StringAsDayOfMonth(const inspector_string& text);
// "1" .. "31".
inspector_string DayOfMonthAsString(const day_of_month& day);
// "01" .. "31".
inspector_string DayOfMonthAsTwoDigits(const day_of_month& day);

// The fingerprint of the day as an integer.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const day_of_month& day);
