// Instant: a point in time, a signed 64-bit count of microseconds since 1970-01-01 00:00:00 UTC.
// Instants and intervals add and subtract as their counts, wrapping silently on overflow.
#pragma once

#include "foundation/core/time/TimeInterval.h"

#include <compare>
#include <cstdint>
#include <limits>

class TimeObject;

class Instant {
public:
    constexpr Instant() = default;
    constexpr explicit Instant(std::int64_t microseconds) : count_(microseconds) {}
    // The moment a wall-clock time in its zone denotes. Dates before 1970 give negative counts.
    explicit Instant(const TimeObject& time);

    constexpr std::int64_t Microseconds() const { return count_; }

    static constexpr Instant Jan_1_1970_GMT() { return Instant(0); }
    static constexpr Instant Jan_1_1904_GMT() { return Instant(-2082844800000000LL); }
    static constexpr Instant First() { return Instant(std::numeric_limits<std::int64_t>::min()); }

    // The wall clock, to the whole second (the sub-second part is always 0).
    static Instant Now();

    friend constexpr auto operator<=>(Instant, Instant) = default;

    constexpr Instant& operator+=(TimeInterval interval) {
        count_ = WrappingAdd(count_, interval.Microseconds());
        return *this;
    }
    constexpr Instant& operator-=(TimeInterval interval) {
        count_ = WrappingSubtract(count_, interval.Microseconds());
        return *this;
    }

private:
    std::int64_t count_ = 0;
};

constexpr Instant operator+(Instant at, TimeInterval interval) {
    return at += interval;
}
constexpr Instant operator+(TimeInterval interval, Instant at) {
    return at += interval;
}
constexpr Instant operator-(Instant at, TimeInterval interval) {
    return at -= interval;
}
constexpr TimeInterval operator-(Instant a, Instant b) {
    return TimeInterval(WrappingSubtract(a.Microseconds(), b.Microseconds()));
}
