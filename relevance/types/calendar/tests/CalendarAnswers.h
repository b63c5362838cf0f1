// Shared shape of the end-to-end tables of the calendar types: those of the time types (relevance
// text and its exact answer, optionally under a pinned local zone: "XST-1" is one hour east of
// Greenwich, "YST5" five hours west), and a clock that tests set to the moment they need.
#pragma once

#include "relevance/types/time/Moment.h"
#include "relevance/types/time/tests/TimeAnswerCases.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

namespace calendaranswers {

using timeanswers::Case;
using timeanswers::east;
using timeanswers::west;
using timeanswers::ZonedAnswerTable;
using timeanswers::ZonedCase;

// While it lives, moment_now reads a clock that stands still at the time it was set to.
class TestClock {
public:
    // Microseconds since 1 January 1970 00:00:00 UTC.
    explicit TestClock(std::int64_t microseconds) : previous(SetMomentClock(&Read)) {
        Set(microseconds);
    }
    ~TestClock() { SetMomentClock(previous); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    static void Set(std::int64_t microseconds) { now.store(microseconds); }
    static void Advance(std::int64_t microseconds) { now.fetch_add(microseconds); }

private:
    static moment Read() { return moment(time_interval(now.load())); }

    static inline std::atomic<std::int64_t> now{0};
    MomentClock previous;
};

inline constexpr std::int64_t second = 1000000;
inline constexpr std::int64_t hour = 3600 * second;
inline constexpr std::int64_t day = 24 * hour;

} // namespace calendaranswers
