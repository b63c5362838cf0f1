// TimingInspectorInterrupterPort: the pacing configuration, CPU-time and elapsed-time pacing,
// stop requests, time-outs and the too-soon timer, driven by a clock of the test's own.
#include "agent/eval/evaluator/TimingInspectorInterrupterPort.h"
#include "agent/eval/evaluator/tests/FakePacing.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Testing::ControlAction;
using Testing::Ms;
using Testing::PendingMessage;
using FakeClock = Testing::FakePacingClock;
using FakeHelper = Testing::FakePacingHelper;

class PortTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakeHelper helper{clock};
    TimingInspectorInterrupterPort port{helper, clock};
};

struct Settings {
    std::uint32_t sleepMs, workMs, interruptMs, share;
    std::int64_t sleepUs, workUs, interruptUs;
};

class SleepTimesCases : public ::testing::TestWithParam<Settings> {};

TEST_P(SleepTimesCases, DerivesSleepWorkAndInterrupt) {
    const Settings& s = GetParam();
    FakeClock clock;
    FakeHelper helper(clock);
    TimingInspectorInterrupterPort port(helper, clock);
    port.SetInterruptSleepTimes(s.sleepMs, s.workMs, s.interruptMs, s.share, false);
    EXPECT_FALSE(port.UsesCpuTime());
    EXPECT_EQ(port.SleepPerSlice(), TimeInterval(s.sleepUs));
    EXPECT_EQ(port.WorkPerSlice(), TimeInterval(s.workUs));
    EXPECT_EQ(port.InterruptInterval(), TimeInterval(s.interruptUs));
}

INSTANTIATE_TEST_SUITE_P(Configurations, SleepTimesCases,
                         ::testing::Values(Settings{480, 10, 5000, 0, 480000, 10000, 5000000},
                                           Settings{480, 10, 5000, 100, 480000, 10000, 5000000},
                                           Settings{480, 10, 5000, 50, 970000, 10000, 5000000},
                                           Settings{0, 4294967295u, 4294967295u, 100, 0,
                                                    4294967295000LL, 4294967295000LL},
                                           // sleep + work wraps as a 32-bit sum
                                           Settings{4294967295u, 1, 0, 100, -1000, 1000, 0},
                                           // a share above 100 leaves less sleep than configured
                                           Settings{0, 10, 1, 200, -5000, 10000, 1000}));

TEST_F(PortTest, CpuPacingSleepsForTheWorkDoneLessTheIdleTime) {
    port.SetInterruptSleepTimes(480, 10, 5000, 100, true);
    EXPECT_TRUE(port.TooSoon()); // the first check takes the CPU work start
    EXPECT_TRUE(helper.sleeps.empty());
    clock.Work(Ms(25), Ms(20));
    port.TooSoon();
    EXPECT_EQ(helper.sleeps, std::vector<std::uint32_t>{955});
    EXPECT_EQ(port.SleepTime(), Ms(955));
    // The next slice is measured from the CPU time of the sleep.
    clock.Work(Ms(8), Ms(8));
    port.TooSoon();
    EXPECT_EQ(helper.sleeps.size(), 1u);
}

// A clock that bounds the growth of the CPU time lets the port skip the readings of checks that
// cannot find the slice used up, and only those: it sleeps exactly when and as long as a port
// that reads at every check, even when the process keeps both processors busy.
TEST(TimingInspectorInterrupterPortTest, ABoundedClockReadsTheCpuTimeOnlyWhenItMustSleep) {
    struct Step {
        TimeInterval wall, cpu;
    };
    const std::vector<Step> script = {
        // The CPU time never grows faster than twice the elapsed time.
        {Ms(0), Ms(0)}, {Ms(1), Ms(2)}, {Ms(3), Ms(6)}, {Ms(2), Ms(3)}, {Ms(1), Ms(1)},
        {Ms(4), Ms(8)}, {Ms(1), Ms(2)}, {Ms(0), Ms(0)}, {Ms(7), Ms(1)}, {Ms(5), Ms(10)}};
    const auto run = [&](std::uint32_t processors, std::vector<std::size_t>& sleptAt) {
        FakeClock clock(processors);
        FakeHelper helper(clock);
        TimingInspectorInterrupterPort port(helper, clock);
        port.SetInterruptSleepTimes(30, 10, 5000, 100, true);
        for (std::size_t i = 0; i < script.size(); ++i) {
            clock.Work(script[i].wall, script[i].cpu);
            const std::size_t before = helper.sleeps.size();
            port.SleepIfNeeded();
            if (helper.sleeps.size() != before) sleptAt.push_back(i);
        }
        return std::make_pair(helper.sleeps, clock.readings);
    };
    std::vector<std::size_t> everyCheck, bounded;
    const auto [unboundedSleeps, unboundedReadings] = run(0, everyCheck);
    const auto [boundedSleeps, boundedReadings] = run(2, bounded);
    EXPECT_EQ(everyCheck, (std::vector<std::size_t>{3, 6, 9}));
    EXPECT_EQ(bounded, everyCheck);
    EXPECT_EQ(boundedSleeps, unboundedSleeps);
    EXPECT_EQ(unboundedReadings, 11);
    // Three checks (1, 2 and 5) cannot reach the slice's end within two processors' time.
    EXPECT_EQ(boundedReadings, 7);
}

TEST_F(PortTest, CpuPacingCapsAPauseAtTwentySeconds) {
    port.SetInterruptSleepTimes(480, 10, 5000, 100, true);
    port.TooSoon();
    clock.Work(Ms(1000), Ms(1000));
    port.TooSoon();
    EXPECT_EQ(helper.sleeps, std::vector<std::uint32_t>{20000});
}

TEST_F(PortTest, UnreadableCpuTimePacesByElapsedTimeForGood) {
    port.SetInterruptSleepTimes(480, 10, 5000, 100, true);
    clock.cpuReadable = false;
    EXPECT_EQ(port.GetCpuTime(), TimeInterval::Zero());
    clock.cpuReadable = true;
    clock.Work(Ms(30), Ms(0));
    port.TooSoon();
    EXPECT_EQ(helper.sleeps, std::vector<std::uint32_t>{30 * 48});
}

TEST_F(PortTest, CpuPacingWithoutAWorkSliceNeverSleeps) {
    port.SetInterruptSleepTimes(480, 0, 5000, 100, true);
    port.TooSoon();
    clock.Work(Ms(500), Ms(500));
    port.TooSoon();
    EXPECT_TRUE(helper.sleeps.empty());
}

TEST_F(PortTest, ElapsedPacingAdaptsWorkAndSleepWithinBounds) {
    port.SetInterruptSleepTimes(480, 10, 5000, 100, false);
    clock.Work(Ms(15), Ms(0));
    port.TooSoon();
    EXPECT_EQ(port.AdaptiveWork(), Ms(5));
    EXPECT_EQ(helper.sleeps, std::vector<std::uint32_t>{480});
    EXPECT_EQ(port.AdaptiveSleep(), Ms(480)); // slept exactly as long as configured

    clock.Work(Ms(3000), Ms(0));
    helper.sleepsForReal = false; // the helper returns early: the sleep grows
    port.TooSoon();
    EXPECT_EQ(port.AdaptiveWork(), Ms(1));
    EXPECT_EQ(port.AdaptiveSleep(), Ms(960));
    clock.Work(Ms(2), Ms(0));
    port.TooSoon();
    EXPECT_EQ(port.AdaptiveSleep(), Ms(1000));
    EXPECT_EQ(port.AdaptiveWork(), Ms(9));
}

TEST_F(PortTest, StopRequestAnswersAtOnceWithoutSleeping) {
    port.SetInterruptSleepTimes(480, 10, 5000, 100, false);
    clock.Work(Ms(100), Ms(100));
    helper.stop = true;
    EXPECT_FALSE(port.TooSoon());
    EXPECT_TRUE(helper.sleeps.empty());
}

TEST_F(PortTest, TimeoutEndsTheEvaluationOnceItHasPassed) {
    port.SetInterruptSleepTimes(0, 4294967295u, 4294967295u, 100, true);
    port.SetTimeout(Ms(2000));
    clock.Work(Ms(1999), Ms(0));
    EXPECT_TRUE(port.TooSoon());
    clock.Work(Ms(1), Ms(0));
    EXPECT_THROW(port.TooSoon(), ControlAction);
    port.SetTimeout(TimeInterval::Zero());
    clock.Work(Ms(5000), Ms(0));
    EXPECT_NO_THROW(port.TooSoon());
}

TEST_F(PortTest, TooSoonTimerGatesInterruptingEvents) {
    port.SetInterruptSleepTimes(0, 4294967295u, 5000, 100, true);
    clock.Work(Ms(10000), Ms(0));
    port.ResetTooSoonTimer(); // stopped: stays stopped and reads 0
    EXPECT_TRUE(port.TooSoon());
    port.StartTooSoonTimer();
    clock.Work(Ms(4999), Ms(0));
    EXPECT_TRUE(port.TooSoon());
    clock.Work(Ms(1), Ms(0));
    EXPECT_FALSE(port.TooSoon());
    port.ResetTooSoonTimer(); // running: restarted
    EXPECT_TRUE(port.TooSoon());
    clock.Work(Ms(6000), Ms(0));
    helper.message = true;
    EXPECT_THROW(port.ThrowInterruptingEvent(), PendingMessage);
    EXPECT_TRUE(port.TooSoon()); // the event restarted the timer
}

TEST_F(PortTest, SleepCountsTheTimeSleptUntilReset) {
    port.Sleep(40);
    port.Sleep(2);
    EXPECT_EQ(port.SleepTime(), Ms(42));
    port.ResetInterruptionTimer();
    EXPECT_EQ(port.SleepTime(), TimeInterval::Zero());
}

// The work of other threads is not the pacing thread's: the system clock reads the calling
// thread's CPU time, so a busy thread beside it (the peer server under a flood) leaves it unpaced.
TEST(TimingInspectorInterrupterPortTest, SystemClockReadsTheCallingThreadsCpuTime) {
    FakeClock unused;
    FakeHelper helper(unused);
    TimingInspectorInterrupterPort port(helper);
    const TimeInterval first = port.GetCpuTime();
    volatile std::uint64_t spin = 0;
    for (int i = 0; i < 2000000; ++i)
        spin = spin + static_cast<std::uint64_t>(i);
    const TimeInterval second = port.GetCpuTime();
    EXPECT_GE(second, first);
    EXPECT_GE(first, TimeInterval::Zero());
    std::thread busy([] {
        const std::optional<TimeInterval> start = InterrupterClock::System().ThreadCpuTime();
        ASSERT_TRUE(start);
        volatile std::uint64_t work = 0;
        while (*InterrupterClock::System().ThreadCpuTime() - *start < Ms(200))
            work = work + 1;
    });
    busy.join();
    EXPECT_LT(port.GetCpuTime() - second, Ms(100));
    // One thread's CPU time grows by at most the elapsed time, so checks can skip readings.
    EXPECT_EQ(InterrupterClock::System().Processors(), 1u);
}

// Work done under UnchargedWork moves the slice's start on by the CPU time it took: the slice
// holds the work before and after it, and the port sleeps only when that is used up.
TEST_F(PortTest, UnchargedWorkIsLeftOutOfTheSlice) {
    port.SetInterruptSleepTimes(480, 10, 5000, 100, true);
    port.TooSoon(); // takes the CPU work start
    clock.Work(Ms(5), Ms(5));
    {
        const UnchargedWork uncharged(clock);
        clock.Work(Ms(300), Ms(300));
    }
    clock.Work(Ms(4), Ms(4));
    port.SleepIfNeeded();
    EXPECT_TRUE(helper.sleeps.empty());
    clock.Work(Ms(2), Ms(2));
    port.SleepIfNeeded();
    EXPECT_EQ(helper.sleeps.size(), 1u);
}

} // namespace
