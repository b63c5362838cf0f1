// day_of_week: the relevance "day of week", one of the seven weekdays (Sunday 0 to Saturday 6).
// Weekdays move by whole days round the week; the difference of two is the days from the right
// one forward to the left one. Only equality is a relevance relation; "<" (Sunday first) orders
// the unique values. Names are read case-insensitively from the full English names and their
// three-letter abbreviations.
#pragma once

#include "foundation/core/time/DayOfWeek.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorInternalError.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/time/TimeIntervalValue.h"

#include <cstdint>

class day_of_week {
public:
    static constexpr const char* inspectorTypeName = "day of week";

    constexpr day_of_week() = default;
    // Throws InspectorInternalError for a value above Saturday, which no operation computes.
    explicit day_of_week(DayOfWeek day) : day(day) {
        if (static_cast<std::uint32_t>(day) > 6) throw InspectorInternalError(__FILE__, __LINE__);
    }

    constexpr DayOfWeek Day() const { return day; }
    constexpr std::int64_t Number() const { return static_cast<std::int64_t>(day); }

private:
    DayOfWeek day = DayOfWeek::Sunday;
};

static_assert(sizeof(day_of_week) == 4, "the engine stores a weekday as 32 bits");

day_of_week Sunday();
day_of_week Monday();
day_of_week Tuesday();
day_of_week Wednesday();
day_of_week Thursday();
day_of_week Friday();
day_of_week Saturday();

boolean operator==(const day_of_week& a, const day_of_week& b);
boolean operator<(const day_of_week& a, const day_of_week& b);

// The weekday so many whole days later (the interval's days rounded toward negative infinity,
// so minus one hour is the day before).
day_of_week operator+(const day_of_week& day, const time_interval& interval);
day_of_week operator+(const time_interval& interval, const day_of_week& day);
day_of_week operator-(const day_of_week& day, const time_interval& interval);
// 0 to 6 days: from b forward to a.
time_interval operator-(const day_of_week& a, const day_of_week& b);

// "sun", "Sunday", "SUNDAY"...; NoSuchObject for any other text.
day_of_week StringAsDayOfWeek(const inspector_string& text);
// "Sunday" .. "Saturday".
inspector_string DayOfWeekAsString(const day_of_week& day);
// "Sun" .. "Sat".
inspector_string DayOfWeekAsThreeLetters(const day_of_week& day);

// One byte, the weekday's number.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const day_of_week& day);
