// time_interval: the relevance "time interval", a signed duration as one 64-bit count of
// microseconds (the scale of the time engine's TimeInterval). Its arithmetic is the integer
// arithmetic on the counts, so it never wraps: a result outside the 64-bit range, a zero divisor
// and negating the least interval throw NoSuchObject; division rounds toward negative infinity
// and the remainder takes the sign of the divisor. Times and time zones, which share the scale,
// do all their arithmetic through these operators.
#pragma once

#include "foundation/core/time/TimeInterval.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"

#include <cstdint>

class time_interval {
public:
    static constexpr const char* inspectorTypeName = "time interval";

    constexpr time_interval() = default;
    constexpr explicit time_interval(std::int64_t microseconds) : count(microseconds) {}
    constexpr explicit time_interval(TimeInterval interval) : count(interval.Microseconds()) {}

    constexpr std::int64_t Microseconds() const { return count; }
    constexpr TimeInterval AsTimeInterval() const { return TimeInterval(count); }
    // The count as a relevance integer, for arithmetic by the integer operators.
    constexpr integer Count() const { return integer(count); }

private:
    std::int64_t count = 0;
};

static_assert(sizeof(time_interval) == sizeof(std::int64_t),
              "the engine stores a time interval as 64 bits");

inline constexpr time_interval time_interval_zero{};

time_interval microsecond_of();
time_interval millisecond_of();
time_interval second_of();
time_interval minute_of();
time_interval hour_of();
time_interval day_of();
time_interval week_of();
time_interval greatest_time_interval_of();
time_interval least_time_interval_of();

boolean operator==(const time_interval& a, const time_interval& b);
boolean operator<(const time_interval& a, const time_interval& b);
boolean operator<=(const time_interval& a, const time_interval& b);

time_interval operator-(const time_interval& a);
time_interval operator+(const time_interval& a, const time_interval& b);
time_interval operator-(const time_interval& a, const time_interval& b);
time_interval operator*(const time_interval& a, const integer& n);
time_interval operator*(const integer& n, const time_interval& a);
// The floored quotient of the counts.
integer operator/(const time_interval& a, const time_interval& b);
time_interval operator/(const time_interval& a, const integer& n);
// a - floor(a / b) * b: zero or the sign of b.
time_interval operator%(const time_interval& a, const time_interval& b);
time_interval absolute_value_of(const time_interval& a);

// Reads the interval forms of the time engine ("1 day, 02:03:04", "-00:00:30", "1.5 days");
// other text throws the reader's ParsingFailure, which is an error, not "no value".
time_interval time_interval_of(const inspector_string& text);
time_interval StringToTimeInterval(const inspector_string& text);
// "2 days, 00:00:01", "-00:00:01.500", "00:00:00.000001".
inspector_string asString(const time_interval& interval);

// Adds the count's eight bytes, as for an integer.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const time_interval& interval);
