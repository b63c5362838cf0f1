// ClientCpuBudget: the agent's one budget paces through the timing port it is bound to, so that a
// loop that balances between pieces of work keeps each evaluation mode's share of work and sleep,
// in CPU time and in elapsed time; driven by a clock of the test's own.
#include "agent/eval/evaluator/ClientCpuBudget.h"
#include "agent/eval/evaluator/TimingInspectorInterrupterPort.h"
#include "agent/eval/evaluator/tests/FakePacing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Testing::Ms;

class BudgetTest : public ::testing::Test {
protected:
    void SetUp() override { ClientCpuBudget::The().BindPort(&port); }
    void TearDown() override { ClientCpuBudget::The().BindPort(nullptr); }

    // Passes of `cpu` work spread over `wall`, each followed by a balance point, for `span` of
    // wall time; the share of the wall time that went to work.
    double RunLoop(TimeInterval wall, TimeInterval cpu, TimeInterval span) {
        const TimeInterval wallStart = clock.wall;
        const TimeInterval cpuStart = clock.cpu;
        ClientCpuBudget& budget = ClientCpuBudget::The();
        budget.Balance(); // the first check takes the CPU work start
        while (clock.wall - wallStart < span) {
            clock.Work(wall, cpu);
            budget.Balance();
        }
        return double((clock.cpu - cpuStart).Microseconds()) /
               double((clock.wall - wallStart).Microseconds());
    }
    std::uint64_t TotalSlept() const {
        return std::accumulate(helper.sleeps.begin(), helper.sleeps.end(), std::uint64_t{0});
    }

    Testing::FakePacingClock clock;
    Testing::FakePacingHelper helper{clock};
    TimingInspectorInterrupterPort port{helper, clock};
};

TEST_F(BudgetTest, TheAgentHasOneBudget) {
    EXPECT_EQ(&ClientCpuBudget::The(), &ClientCpuBudget::The());
    EXPECT_EQ(ClientCpuBudget::The().Port(), &port);
}

struct ShareCase {
    const char* name;
    std::uint32_t sleepMs, workMs, entitlement;
    bool cpuTime;
    double share; // work ÷ (work + sleep) as the mode configures it
};

class BudgetShareTest : public BudgetTest, public ::testing::WithParamInterface<ShareCase> {};

// A loop that never waits on its own (2 ms of CPU per pass) is held to the mode's share.
TEST_P(BudgetShareTest, ABusyLoopKeepsTheModesShareOfWork) {
    const ShareCase& row = GetParam();
    port.SetInterruptSleepTimes(row.sleepMs, row.workMs, 60000, row.entitlement, row.cpuTime);
    const double share = RunLoop(Ms(2), Ms(2), TimeInterval::Minute() * 2);
    EXPECT_NEAR(share, row.share, row.share * 0.15);
    EXPECT_FALSE(helper.sleeps.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BudgetShareTest,
    ::testing::Values(ShareCase{"IdleDefaultsByCpuTime", 480, 10, 0, true, 10.0 / 490},
                      ShareCase{"IdleDefaultsByElapsedTime", 480, 10, 0, false, 10.0 / 490},
                      ShareCase{"EvenWorkAndSleep", 100, 100, 0, true, 0.5},
                      ShareCase{"EvenWorkAndSleepByElapsedTime", 100, 100, 0, false, 0.5},
                      ShareCase{"NormalDefaults", 50, 50, 0, true, 0.5},
                      // An entitlement of 50 % halves the share: sleep (480 + 10) × 2 − 10 ms.
                      ShareCase{"HalfEntitlement", 480, 10, 50, true, 10.0 / 980}),
    [](const ::testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

TEST_F(BudgetTest, ASliceOfCpuWorkIsFollowedByItsProportionalSleep) {
    port.SetInterruptSleepTimes(480, 10, 60000, 0, true);
    ClientCpuBudget& budget = ClientCpuBudget::The();
    budget.Balance();
    clock.Work(Ms(6), Ms(6));
    budget.Balance();
    EXPECT_TRUE(helper.sleeps.empty()) << "within the work slice";
    clock.Work(Ms(6), Ms(6));
    budget.Balance();
    // 12 ms of work over 12 ms of wall time: 12 × 480 ÷ 10.
    EXPECT_EQ(helper.sleeps, std::vector<std::uint32_t>{576});
    EXPECT_EQ(port.SleepTime(), Ms(576));
}

// Work that waits most of the time (a poll of 100 ms that uses 1 ms of CPU) stays within the
// idle share by itself: the budget adds no sleep.
TEST_F(BudgetTest, WorkThatMostlyWaitsIsNotSlowedDown) {
    port.SetInterruptSleepTimes(480, 10, 60000, 0, true);
    const double share = RunLoop(Ms(100), Ms(1), TimeInterval::Minute());
    EXPECT_TRUE(helper.sleeps.empty());
    EXPECT_NEAR(share, 0.01, 0.001);
}

TEST_F(BudgetTest, SleepGoesThroughThePortAndCounts) {
    ClientCpuBudget::The().Sleep(40);
    EXPECT_EQ(helper.sleeps, std::vector<std::uint32_t>{40});
    EXPECT_EQ(port.SleepTime(), Ms(40));
}

TEST_F(BudgetTest, AnUnboundBudgetNeverSleeps) {
    ClientCpuBudget::The().BindPort(nullptr);
    port.SetInterruptSleepTimes(480, 10, 60000, 0, true);
    ClientCpuBudget::The().Balance();
    clock.Work(Ms(500), Ms(500));
    ClientCpuBudget::The().Balance();
    ClientCpuBudget::The().Sleep(40);
    EXPECT_TRUE(helper.sleeps.empty());
    EXPECT_EQ(ClientCpuBudget::The().Port(), nullptr);
}

} // namespace
