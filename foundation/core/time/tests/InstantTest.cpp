// Instants, intervals and time marks: wrapping arithmetic, the current instant in several zones,
// and the monotonic elapsed-time clock.
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeMark.h"
#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <string>

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Zones for tests that read local time: POSIX rules work without the zone database.
const char* const kZones[] = {"UTC", "<+0530>-5:30", "EST5EDT,M3.2.0,M11.1.0",
                              "CET-1CEST,M3.5.0,M10.5.0/3", "<-1245>12:45"};

} // namespace

TEST(TimeInterval, NamedIntervalsAreConsistent) {
    EXPECT_EQ(TimeInterval::Second() * 60, TimeInterval::Minute());
    EXPECT_EQ(TimeInterval::Minute() * 1440, TimeInterval::Day());
    EXPECT_EQ(365 * TimeInterval::Day(), TimeInterval::Year());
    EXPECT_EQ(TimeInterval::Millisecond() * 1000, TimeInterval::Second());
    EXPECT_EQ(TimeInterval::Greatest().Microseconds(), kMax);
    EXPECT_EQ(TimeInterval().Microseconds(), 0);
}

TEST(TimeInterval, ArithmeticWrapsOnOverflow) {
    EXPECT_EQ((TimeInterval::Greatest() + TimeInterval(1)).Microseconds(), kMin);
    EXPECT_EQ((TimeInterval(kMin) - TimeInterval(1)).Microseconds(), kMax);
    EXPECT_EQ((TimeInterval::Greatest() * 2).Microseconds(), -2);
    EXPECT_EQ((TimeInterval(kMin) * -1).Microseconds(), kMin);
    EXPECT_EQ((-TimeInterval(kMin)).Microseconds(), kMin);
    EXPECT_EQ((-TimeInterval::Second()).Microseconds(), -1000000);
    EXPECT_EQ((TimeInterval::Year() * 300000).Microseconds(),
              static_cast<std::int64_t>(31536000000000ULL * 300000ULL));
}

TEST(Instant, ArithmeticWithIntervals) {
    const Instant epoch = Instant::Jan_1_1970_GMT();
    EXPECT_EQ(epoch + TimeInterval::Day(), Instant(86400000000LL));
    EXPECT_EQ(TimeInterval::Day() + epoch, Instant(86400000000LL));
    EXPECT_EQ(epoch - TimeInterval::Second(), Instant(-1000000));
    EXPECT_EQ(Instant(5) - Instant(8), TimeInterval(-3));
    EXPECT_EQ(Instant::Jan_1_1970_GMT() - Instant::Jan_1_1904_GMT(),
              TimeInterval::Day() * (66 * 365 + 17));
    Instant at(10);
    at += TimeInterval(5);
    at -= TimeInterval(20);
    EXPECT_EQ(at, Instant(-5));
    EXPECT_LT(Instant::First(), Instant::Jan_1_1904_GMT());
}

TEST(Instant, ArithmeticWrapsOnOverflow) {
    EXPECT_EQ(Instant::First() - TimeInterval(1), Instant(kMax));
    EXPECT_EQ(Instant(kMax) + TimeInterval(1), Instant::First());
    EXPECT_EQ(Instant(kMax) - Instant::First(), TimeInterval(-1));
    EXPECT_EQ(Instant::First() + TimeInterval::Greatest(), Instant(-1));
}

TEST(Instant, NowIsTheWallClockInWholeSecondsInEveryZone) {
    for (const char* zone : kZones) {
        Testing::ScopedEnvironment tz("TZ", zone);
        const std::int64_t before = std::time(nullptr);
        const Instant now = Instant::Now();
        const std::int64_t after = std::time(nullptr);
        EXPECT_EQ(now.Microseconds() % 1000000, 0) << zone;
        EXPECT_GE(now.Microseconds(), before * 1000000) << zone;
        EXPECT_LE(now.Microseconds(), after * 1000000) << zone;
    }
}

// Clocks under the test's control: the real-time clock is set back an hour at every reading, as
// a badly kept host may do, while the monotonic clock moves on by a millisecond.
std::int64_t monotonicMicroseconds = 0;
std::int64_t realTimeMicroseconds = 0;

int SteppingClocks(clockid_t clock, timespec* now) {
    std::int64_t& reading = clock == CLOCK_MONOTONIC ? monotonicMicroseconds : realTimeMicroseconds;
    reading += clock == CLOCK_MONOTONIC ? 1000 : -3600000000;
    now->tv_sec = static_cast<time_t>(reading / 1000000);
    now->tv_nsec = static_cast<long>(reading % 1000000) * 1000;
    return 0;
}

TEST(TimeMark, MeasuresWithAClockThatSettingTheTimeDoesNotMove) {
    // Both stand-ins start at the real readings, so that marks made later with the real clock
    // still follow the ones made here.
    TimeMark::Now();
    timespec real{};
    ::clock_gettime(CLOCK_MONOTONIC, &real);
    monotonicMicroseconds = std::int64_t{real.tv_sec} * 1000000 + real.tv_nsec / 1000;
    ::clock_gettime(CLOCK_REALTIME, &real);
    realTimeMicroseconds = std::int64_t{real.tv_sec} * 1000000 + real.tv_nsec / 1000;
    TimeMark::SetClockReader(&SteppingClocks);
    const TimeMark first = TimeMark::Now();
    const TimeMark second = TimeMark::Now();
    TimeMark::SetClockReader(nullptr);
    EXPECT_EQ((second - first).Microseconds(), 1000);
}

TEST(TimeMark, NeverDecreases) {
    TimeMark previous = TimeMark::Now();
    EXPECT_GE(previous.Microseconds(), 0);
    for (int i = 0; i < 10000; ++i) {
        const TimeMark next = TimeMark::Now();
        ASSERT_GE(next, previous);
        ASSERT_GE(next - previous, TimeInterval::Zero());
        previous = next;
    }
}
