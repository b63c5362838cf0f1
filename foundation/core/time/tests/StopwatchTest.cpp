// Stopwatch: accumulation over several runs, reset, and reading while running.
#include "foundation/core/time/Stopwatch.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct FakeClock {
    std::int64_t now = 1000;
    Stopwatch::Clock Clock() {
        // The returned function holds a pointer to this object, so the FakeClock must outlive the
        // Stopwatch and stay in place. The tests declare it first for that reason.
        return [this] { return TimeMark(now); };
    }
};

TEST(StopwatchTest, AccumulatesAcrossRunsUntilReset) {
    FakeClock clock;
    Stopwatch watch(clock.Clock());
    EXPECT_EQ(watch.ElapsedTime(), TimeInterval::Zero());
    watch.Start();
    clock.now += 2000000;
    watch.Stop();
    clock.now += 5000000; // stopped: not counted
    EXPECT_EQ(watch.ElapsedTime(), TimeInterval(2000000));
    watch.Start();
    clock.now += 1000000;
    EXPECT_TRUE(watch.IsRunning());
    // Read while running: 2000000 from the first run plus 1000000 so far.
    EXPECT_EQ(watch.ElapsedTime(), TimeInterval(3000000));
    // Reset also stops a running watch.
    watch.Reset();
    EXPECT_FALSE(watch.IsRunning());
    EXPECT_EQ(watch.ElapsedTime(), TimeInterval::Zero());
}

TEST(StopwatchTest, StopOnAStoppedWatchChangesNothing) {
    FakeClock clock;
    Stopwatch watch(clock.Clock());
    watch.Start();
    clock.now += 7;
    watch.Stop();
    clock.now += 100;
    // The 100 microseconds since the first Stop must not be added.
    watch.Stop();
    EXPECT_EQ(watch.ElapsedTime(), TimeInterval(7));
}

TEST(StopwatchTest, RealClockNeverRunsBackwards) {
    Stopwatch watch;
    watch.Start();
    const TimeInterval first = watch.ElapsedTime();
    EXPECT_GE(first, TimeInterval::Zero());
    // Two readings may fall in the same microsecond, so equality is allowed.
    EXPECT_GE(watch.ElapsedTime(), first);
}

} // namespace
