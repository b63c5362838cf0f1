// The distribution delay drawn from a period and a random number, and the start of an action's
// distribution.
#include "agent/actions/manager/DistributionPeriod.h"

#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/manager/tests/ManagerWorld.h"
#include "agent/sites/notation/Notation.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct DelayCase {
    std::uint32_t period;
    std::uint32_t random;
    std::uint64_t seconds;
};

class DistributionDelayTest : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DistributionDelayTest, LiesWithinThePeriod) {
    const DelayCase& c = GetParam();
    EXPECT_EQ(DistributionDelaySeconds(c.period, c.random), c.seconds);
    EXPECT_LE(DistributionDelaySeconds(c.period, c.random), 60ull * c.period);
}

INSTANTIATE_TEST_SUITE_P(
    Draws, DistributionDelayTest,
    ::testing::Values(DelayCase{10, 4294967295u, 600}, DelayCase{10, 0, 0},
                      DelayCase{10, 2147483648u, 300}, DelayCase{1, 4294967294u, 59},
                      // Periods above about 71 million minutes overflow a 64-bit product.
                      DelayCase{4294967295u, 4294967295u, 257698037700ull},
                      DelayCase{4294967295u, 2147483648u, 128849018880ull},
                      DelayCase{100000000u, 4294967295u, 6000000000ull}));

using DistributionWorld = ManagerTesting::ManagerWorld;

TEST_F(DistributionWorld, StartingSetsTheDistributionTimeAndLogsTheDelay) {
    ActionState state;
    const Instant now(1'700'000'000LL * 1'000'000);
    EXPECT_EQ(StartDistribution(10, 4294967295u, now, state, {8, 0}), 600u);
    EXPECT_EQ(state.m_distributionTime, now + TimeInterval(600LL * 1'000'000));
    EXPECT_NE(AgentLog().find("ActionLogMessage: (action:8) Action temporal distribution - delay "
                              "for 600 seconds."),
              std::string::npos)
        << AgentLog();
    // A draw of 0 waits no time: the distribution time is now.
    EXPECT_EQ(StartDistribution(10, 0, now, state, {8, 0}), 0u);
    EXPECT_EQ(state.m_distributionTime, now);
}

} // namespace
