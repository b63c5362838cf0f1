// The distribution delay drawn from a period and a random number.
#include "agent/actions/manager/DistributionPeriod.h"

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

} // namespace
