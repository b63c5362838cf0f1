// The elapsed-time clock behind TimeMark.
#include "foundation/core/time/TimeMark.h"

#include <atomic>
#include <ctime>

namespace {

std::atomic<TimeMark::ClockReader> clockReader{nullptr};

// The monotonic clock, not the real-time clock: setting the system time (by hand, by NTP or at a
// daylight-saving change of a badly configured host) steps the real-time clock, which would make
// measured durations jump or go negative. The monotonic clock only ever moves forward.
std::int64_t MonotonicMicroseconds() {
    timespec now{};
    const TimeMark::ClockReader reader = clockReader.load();
    (reader != nullptr ? reader : &clock_gettime)(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

} // namespace

void TimeMark::SetClockReader(ClockReader reader) {
    clockReader.store(reader);
}

TimeMark TimeMark::Now() {
    // Initialised once, on the first call, safely even when threads race for it.
    static const std::int64_t base = MonotonicMicroseconds();
    return TimeMark(MonotonicMicroseconds() - base);
}
