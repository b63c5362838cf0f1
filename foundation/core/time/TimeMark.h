// TimeMark: a reading of a clock for measuring elapsed time, in microseconds since the process
// first asked for one. Only differences between marks mean anything.
#pragma once

#include "foundation/core/time/TimeInterval.h"

#include <time.h>

#include <compare>
#include <cstdint>

class TimeMark {
public:
    constexpr TimeMark() = default;
    constexpr explicit TimeMark(std::int64_t microseconds) : count_(microseconds) {}

    constexpr std::int64_t Microseconds() const { return count_; }

    // The current mark. Marks never decrease, whatever is done to the wall clock.
    static TimeMark Now();

    // How Now() reads the system's clocks, in the shape of clock_gettime. Tests put a stand-in in
    // place to see which clock is read; null puts clock_gettime back.
    using ClockReader = int (*)(clockid_t clock, timespec* now);
    static void SetClockReader(ClockReader reader);

    friend constexpr auto operator<=>(TimeMark, TimeMark) = default;

private:
    std::int64_t count_ = 0;
};

constexpr TimeInterval operator-(TimeMark a, TimeMark b) {
    return TimeInterval(WrappingSubtract(a.Microseconds(), b.Microseconds()));
}
