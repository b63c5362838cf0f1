// The failures of the loop's passes: which lines are logged and how long each pass waits, for
// runs of passes that fail the same way, other ways, not at all, or more ways than are kept.
#include "agent/client/LoopFailures.h"

#include "foundation/core/time/TimeInterval.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One pass: the failures it meets, after `secondsBefore` seconds beyond the wait before it.
struct Pass {
    std::vector<std::string> failures;
    int secondsBefore = 0;
};

struct FailureCase {
    const char* name;
    std::uint32_t interval;
    std::vector<Pass> passes;
    std::vector<std::uint32_t> waits;
    std::vector<std::string> lines;
    // The lines when the loop ends after the passes.
    std::vector<std::string> settledAtEnd;
};

std::vector<Pass> Repeat(const Pass& pass, int times) {
    return std::vector<Pass>(static_cast<std::size_t>(times), pass);
}

std::vector<Pass> Distinct(int count) {
    std::vector<Pass> passes;
    for (int at = 1; at <= count; ++at)
        passes.push_back({{"failure " + std::to_string(at)}});
    return passes;
}

std::vector<std::string> DistinctLines(int count) {
    std::vector<std::string> lines;
    for (int at = 1; at <= count; ++at)
        lines.push_back("Unexpected error: failure " + std::to_string(at));
    return lines;
}

template <class Item>
std::vector<Item> Then(std::vector<Item> first, const std::vector<Item>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const Pass cA{{"A broke"}};
const Pass cB{{"B broke"}};
const Pass cClean{{}};
const std::string cALine = "Unexpected error: A broke";
const std::string cBLine = "Unexpected error: B broke";

const FailureCase cCases[] = {
    {"AOneOffFailureIsToldOnceAndNeverWaitedOn",
     480,
     {cA, cClean, {{}, 61}, cClean},
     {0, 0, 0, 0},
     {cALine},
     {}},
    {"TheSameFailureAgainDoublesTheWaitFromTheIntervalUpToAMinute",
     480,
     Repeat(cA, 11),
     {0, 480, 960, 1920, 3840, 7680, 15360, 30720, 60000, 60000, 60000},
     {cALine},
     {"Unexpected error (11 times): A broke"}},
    {"AFailureThatStaysAwayAMinuteIsToldWithItsCountAndThenAnew",
     480,
     {cA, cA, cA, {{}, 61}, cA},
     {0, 480, 960, 0, 0},
     {cALine, "Unexpected error (3 times): A broke", cALine},
     {}},
    {"AFailureBackWithinTheMinuteAfterCleanPassesStillWaits",
     480,
     {cA, {{}, 1}, cClean, {{"A broke"}, 1}},
     {0, 0, 0, 480},
     {cALine},
     {"Unexpected error (2 times): A broke"}},
    {"AlternatingFailuresAreEachToldOnceAndEachReturnWaits",
     480,
     {cA, cB, cA, cB, cA},
     {0, 0, 480, 480, 960},
     {cALine, cBLine},
     {"Unexpected error (3 times): A broke", "Unexpected error (2 times): B broke"}},
    {"TwoFailuresInOnePassWaitAsTheOneThatCameBackMost",
     480,
     {cA, cA, {{"A broke", "B broke"}}},
     {0, 480, 960},
     {cALine, cBLine},
     {"Unexpected error (3 times): A broke"}},
    {"AnIntervalOfNothingStillWaits",
     0,
     Repeat(cA, 4),
     {0, 1, 2, 4},
     {cALine},
     {"Unexpected error (4 times): A broke"}},
    {"AnIntervalLongerThanAMinuteWaitsAMinute",
     3600000,
     Repeat(cA, 3),
     {0, 60000, 60000},
     {cALine},
     {"Unexpected error (3 times): A broke"}},
    {"FailuresBeyondTheKeptOnesAreToldAndWaitAsReturns",
     480,
     Distinct(18),
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 480, 960},
     DistinctLines(18),
     {}},
    {"ACleanPassAfterAMinuteMakesRoomAgain",
     480,
     Then(Then(Distinct(17), {Pass{{}, 61}}), {Pass{{"failure 17"}}}),
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 480, 0, 0},
     Then(DistinctLines(17), {std::string("Unexpected error: failure 17")}),
     {}},
};

class LoopFailuresTest : public testing::TestWithParam<FailureCase> {};

TEST_P(LoopFailuresTest, LinesAndWaits) {
    const FailureCase& c = GetParam();
    LoopFailures failures;
    Instant now = Instant::Jan_1_1970_GMT() + TimeInterval::Day() * 20000;
    std::vector<std::uint32_t> waits;
    std::vector<std::string> lines;
    for (const Pass& pass : c.passes) {
        now += TimeInterval::Second() * pass.secondsBefore;
        for (const std::string& failure : pass.failures) {
            const std::string line = failures.Failed(failure, now);
            if (!line.empty()) lines.push_back(line);
        }
        waits.push_back(failures.PassEnded(c.interval, now, lines));
        now += TimeInterval::Millisecond() * waits.back();
    }
    EXPECT_EQ(waits, c.waits);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(failures.Settle(), c.settledAtEnd);
    // Settling forgets: nothing is left to tell.
    EXPECT_TRUE(failures.Settle().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, LoopFailuresTest, testing::ValuesIn(cCases),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.name);
                         });

// A clock set back cannot tell how long a failure stayed away: it is settled and told anew.
TEST(LoopFailuresClockTest, AClockSetBackSettlesAndTellsAgain) {
    LoopFailures failures;
    const Instant start = Instant::Jan_1_1970_GMT() + TimeInterval::Day() * 20000;
    std::vector<std::string> lines;
    EXPECT_EQ(failures.Failed("A broke", start), cALine);
    failures.PassEnded(480, start, lines);
    EXPECT_EQ(failures.Failed("A broke", start), "");
    failures.PassEnded(480, start, lines);
    EXPECT_TRUE(lines.empty());
    failures.PassEnded(480, start - TimeInterval::Minute() * 60, lines);
    EXPECT_EQ(lines, std::vector<std::string>{"Unexpected error (2 times): A broke"});
    EXPECT_EQ(failures.Failed("A broke", start - TimeInterval::Minute() * 60), cALine);
}

} // namespace
