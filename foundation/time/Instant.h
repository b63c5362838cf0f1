// Instant: a point in time, a signed 64-bit count of microseconds since 1970-01-01 00:00:00 UTC.
// TimeInterval: a duration, a signed 64-bit count of microseconds. Arithmetic wraps silently.
#pragma once

#include <cstdint>
#include <limits>

class TimeInterval {
public:
    constexpr TimeInterval() = default;
    constexpr explicit TimeInterval(std::int64_t microseconds) : count_(microseconds) {}

    constexpr std::int64_t Microseconds() const { return count_; }

    static constexpr TimeInterval Zero() { return TimeInterval(0); }
    static constexpr TimeInterval Millisecond() { return TimeInterval(1000); }
    static constexpr TimeInterval Second() { return TimeInterval(1000000); }
    static constexpr TimeInterval Minute() { return TimeInterval(60000000); }
    static constexpr TimeInterval Day() { return TimeInterval(86400000000LL); }
    static constexpr TimeInterval Year() { return TimeInterval(31536000000000LL); }
    static constexpr TimeInterval Greatest() {
        return TimeInterval(std::numeric_limits<std::int64_t>::max());
    }

    friend constexpr auto operator<=>(TimeInterval, TimeInterval) = default;

private:
    std::int64_t count_ = 0;
};

class Instant {
public:
    constexpr Instant() = default;
    constexpr explicit Instant(std::int64_t microseconds) : count_(microseconds) {}

    constexpr std::int64_t Microseconds() const { return count_; }

    static constexpr Instant Jan_1_1970_GMT() { return Instant(0); }
    static constexpr Instant Jan_1_1904_GMT() { return Instant(-2082844800000000LL); }
    static constexpr Instant First() { return Instant(std::numeric_limits<std::int64_t>::min()); }

    friend constexpr auto operator<=>(Instant, Instant) = default;

private:
    std::int64_t count_ = 0;
};
