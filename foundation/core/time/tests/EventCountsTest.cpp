// Events counted in minutes (a minute from its first event, restarted when the clock goes back)
// and drops told of at once, then at most once per interval with all since the last telling.
#include "foundation/core/time/EventCounts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

Instant At(double seconds) {
    return Instant(1700000000000000LL + static_cast<std::int64_t>(seconds * 1000000));
}

TEST(EventCountsTest, AMinuteStartsWithTheFirstEventAfterTheLastEnded) {
    struct Case {
        double seconds;
        std::uint64_t count;
    };
    MinuteCount count;
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{59.9, 3},
                          // A minute after the first: a new one.
                          Case{60, 1}, Case{70, 2}, Case{130, 1},
                          // The clock went back: a new minute at once.
                          Case{100, 1}, Case{101, 2}})
        EXPECT_EQ(count.Count(At(c.seconds)), c.count) << c.seconds;
}

TEST(EventCountsTest, DropsAreToldAtOnceThenOncePerInterval) {
    struct Case {
        double seconds;
        std::optional<std::uint64_t> told;
    };
    DropTally tally;
    for (const Case& c : {Case{0, 1}, Case{1, {}}, Case{30, {}}, Case{59.9, {}},
                          // The three since the first telling, and this one.
                          Case{60, 4}, Case{61, {}}, Case{200, 2},
                          // The clock went back: told at once.
                          Case{100, 1}, Case{101, {}}})
        EXPECT_EQ(tally.Count(At(c.seconds)), c.told) << c.seconds;

    DropTally everyTenSeconds(TimeInterval::Second() * 10);
    EXPECT_EQ(everyTenSeconds.Count(At(0)), 1u);
    EXPECT_EQ(everyTenSeconds.Count(At(5)), std::nullopt);
    EXPECT_EQ(everyTenSeconds.Count(At(10)), 2u);
}

} // namespace
