// Wait lengths turned into absolute deadlines.
#include "foundation/core/threads/UnixTimeout.h"

#include "foundation/core/threads/UnixMutexError.h"
#include "foundation/core/threads/UnixPthreadSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

constexpr std::time_t kLast = std::numeric_limits<std::time_t>::max();

TEST(ConvertToTimeout, AddsTheIntervalToNow) {
    // The times are written as seconds and nanoseconds, the interval in microseconds.
    struct Case {
        std::int64_t microseconds;
        timespec now, deadline;
    };
    // In the third case 1500000 microseconds split into 1 second and 500000000 nanoseconds. Added
    // to 700000000 that gives 1200000000, so one second is carried and the deadline is {102,
    // 200000000}. A clamped deadline keeps the nanoseconds of now, as the last case shows with
    // 600000000.
    const std::vector<Case> cases = {
        {-5000000, {100, 700000000}, {100, 700000000}}, // negative counts as 0
        {0, {100, 700000000}, {100, 700000000}},
        {1500000, {100, 700000000}, {102, 200000000}}, // nanoseconds carry into seconds
        {300000, {100, 700000000}, {101, 0}},
        {1, {100, 999999000}, {101, 0}},
        {2000000, {kLast - 2, 5}, {kLast, 5}},
        {std::numeric_limits<std::int64_t>::max(), {kLast - 10, 5}, {kLast, 5}}, // clamped
        {3000000, {kLast - 2, 5}, {kLast, 5}},
        {500000, {kLast, 600000000}, {kLast, 600000000}}, // the carry would pass the end
    };
    for (const Case& c : cases) {
        timespec deadline = UnixPlatform::ConvertToTimeout(TimeInterval(c.microseconds), c.now);
        EXPECT_EQ(deadline.tv_sec, c.deadline.tv_sec) << c.microseconds << " at " << c.now.tv_sec;
        EXPECT_EQ(deadline.tv_nsec, c.deadline.tv_nsec) << c.microseconds << " at " << c.now.tv_sec;
    }
}

// Kept at namespace scope because the callback is a plain function pointer and cannot carry
// captured state.
std::vector<int> reportedCodes;
void RecordCode(int code) {
    reportedCodes.push_back(code);
}

TEST(ConvertToTimeout, ReadsTheRealTimeClockAndReportsItsResult) {
    reportedCodes.clear();
    timespec before{}, after{};
    clock_gettime(CLOCK_REALTIME, &before);
    // A negative interval counts as 0, so the deadline is the clock reading itself and must lie
    // between the two readings around it.
    timespec deadline = UnixPlatform::ConvertToTimeout(TimeInterval(-5000000), &RecordCode);
    clock_gettime(CLOCK_REALTIME, &after);
    // The callback runs exactly once, and also on success, with 0.
    EXPECT_EQ(reportedCodes, std::vector<int>{0});
    auto nanoseconds = [](const timespec& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; };
    EXPECT_GE(nanoseconds(deadline), nanoseconds(before));
    EXPECT_LE(nanoseconds(deadline), nanoseconds(after));

    // ThrowError fits the callback type and returns quietly for 0.
    timespec later = UnixPlatform::ConvertToTimeout(
        TimeInterval::Second(), &UnixPlatform::ThrowError<UnixPlatform::MutexError>);
    EXPECT_GE(later.tv_sec, after.tv_sec + 1);
}

} // namespace
