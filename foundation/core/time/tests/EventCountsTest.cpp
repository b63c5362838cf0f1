// Events counted in minutes (a minute from its first event, restarted when the clock goes back),
// drops told of at once, then at most once per interval with all since the last telling, and an
// allowance given out a few at once, then one every so often.
#include "foundation/core/time/EventCounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <deque>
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

TEST(EventCountsTest, AnAllowanceGivesAFewAtOnceThenOneEverySpacing) {
    struct Case {
        double seconds;
        bool given;
    };
    PacedAllowance allowance(3, TimeInterval::Second() * 10);
    for (const Case& c :
         {Case{0, true}, Case{0, true}, Case{0, true}, Case{0, false}, Case{9.9, false},
          Case{10, true}, Case{10, false},
          // Earned at 20 and 30, the next from 30 on.
          Case{35, true}, Case{35, true}, Case{35, false}, Case{39.9, false}, Case{40, true},
          // Long unasked: no more than three kept.
          Case{1000, true}, Case{1000, true}, Case{1000, true}, Case{1000, false},
          // The clock went back: the next one ten seconds from there.
          Case{500, false}, Case{509.9, false}, Case{510, true}, Case{510, false}})
        EXPECT_EQ(allowance.Take(At(c.seconds)), c.given) << c.seconds;
}

// Asked for every millisecond, in bursts and pauses, an allowance of 6 at once and one more every
// ten seconds gives at most 12 in any minute (both its ends counted), and 6 a minute once the first
// are spent.
TEST(EventCountsTest, AnAllowanceKeepsItsBoundInEveryMinute) {
    PacedAllowance allowance(6, TimeInterval::Second() * 10);
    std::deque<double> given;
    std::size_t most = 0, total = 0;
    for (std::int64_t ms = 0; ms < 600000; ++ms) {
        // Quiet for a while every 100 seconds, so that it fills again.
        if (ms % 100000 > 70000) continue;
        const double seconds = static_cast<double>(ms) / 1000;
        if (!allowance.Take(At(seconds))) continue;
        ++total;
        given.push_back(seconds);
        while (given.front() < seconds - 60)
            given.pop_front();
        most = std::max(most, given.size());
    }
    EXPECT_EQ(most, 12u);
    // Six a minute over the seventy seconds of each hundred, and six more after each pause.
    EXPECT_LE(total, 6u * 10 + 6u * 6 + 6u * 6);
}

} // namespace
