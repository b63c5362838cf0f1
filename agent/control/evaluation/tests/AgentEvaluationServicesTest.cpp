#include "agent/control/evaluation/AgentEvaluationServices.h"
#include "agent/control/ControlManager.h"
#include "agent/control/evaluation/tests/LayerEvaluationServices.h"
#include "agent/eval/evaluator/TimingInspectorInterrupterPort.h"
#include "agent/sites/Site.h"
#include "agent/sites/subscription/tests/SubscriptionFixture.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(AgentEvaluationServicesTest, TheModesBudgetReachesThePortOncePluggedIn) {
    LayerEvaluationServices services;
    // Without a port the budget goes nowhere and the slice is the Idle default.
    services.SetInterruptSleepTimes(50, 50, 60000, 0, true);
    EXPECT_EQ(services.WorkTime(), TimeInterval(10000));

    ControlManager control;
    TimingInspectorInterrupterPort port(control);
    services.SetInterrupterPort(&port);
    services.SetInterruptSleepTimes(480, 20, 60000, 0, false);
    EXPECT_EQ(port.WorkPerSlice(), TimeInterval(20000));
    EXPECT_EQ(services.WorkTime(), TimeInterval(20000));
    EXPECT_FALSE(port.UsesCpuTime());
    services.SetTrickle(true);
    EXPECT_TRUE(port.Trickle());
    services.SetTrickle(false);
    EXPECT_FALSE(port.Trickle());
    services.SetSleepMultiplier(32);
    EXPECT_EQ(services.SleepMultiplier(), 32U);
}

// The modes' trickle sleep is what the inspectors' trickle callback sleeps: the slow-trickle
// setting in idle mode, 1 ms in the others, 125 ms until a mode is set.
TEST(AgentEvaluationServicesTest, TheTrickleSleepOfTheModeReachesThePort) {
    LayerEvaluationServices services;
    ControlManager control;
    TimingInspectorInterrupterPort port(control);
    EXPECT_EQ(port.SlowTrickleSleep(), TimeInterval(125000));
    services.SetInterrupterPort(&port);
    services.SetSleepMultiplier(32);
    EXPECT_EQ(port.SlowTrickleSleep(), TimeInterval(32000));
    services.SetSleepMultiplier(1);
    EXPECT_EQ(port.SlowTrickleSleep(), TimeInterval(1000));
}

// A clock whose CPU time cannot be read.
class NoCpuClock : public InterrupterClock {
public:
    TimeMark Now() const override { return TimeMark(1000); }
    std::optional<TimeInterval> ThreadCpuTime() const override { return std::nullopt; }
};

TEST(AgentEvaluationServicesTest, APortThatCannotReadCpuTimeReportsTheFailure) {
    LayerEvaluationServices services;
    EXPECT_FALSE(services.CpuTimeFailed());
    ControlManager control;
    NoCpuClock clock;
    TimingInspectorInterrupterPort port(control, clock);
    services.SetInterrupterPort(&port);
    services.SetInterruptSleepTimes(480, 10, 60000, 0, true);
    EXPECT_FALSE(services.CpuTimeFailed());
    port.TooSoon();
    EXPECT_TRUE(services.CpuTimeFailed());
}

TEST(AgentEvaluationServicesTest, NoSubscribedSitesGiveNoSites) {
    ASSERT_EQ(Site::m_list, nullptr);
    LayerEvaluationServices services;
    EXPECT_TRUE(services.Sites().empty());
}

} // namespace

namespace {

// The client reset's request for action-only evaluation is taken once, by the next
// UpdateProcessingAction.
TEST(AgentEvaluationServicesTest, AProcessingActionRequestIsTakenOnce) {
    LayerEvaluationServices services;
    EXPECT_FALSE(services.TakeProcessingActionRequest());
    services.RequestProcessingAction();
    EXPECT_TRUE(services.TakeProcessingActionRequest());
    EXPECT_FALSE(services.TakeProcessingActionRequest());
}

} // namespace

namespace {

using EvaluatedSiteTest = SubscriptionTesting::SubscriptionFixture;

// A site that comes out from under a lock has every content file read again: each one's
// evaluation period starts anew at its next pass.
TEST_P(EvaluatedSiteTest, ReevaluatingASiteResetsThePeriodOfEachOfItsFiles) {
    Site* site = MakeSite(CustomType("site-a"), "http://site-a:52311/site-a", "site-a");
    ASSERT_NE(site, nullptr);
    MessageFile* first =
        site->AddMessageFile(FileLocation(StdToUTF8Ref(scratch.WriteFile("Content1.txt", ""))));
    MessageFile* second =
        site->AddMessageFile(FileLocation(StdToUTF8Ref(scratch.WriteFile("Content2.txt", ""))));
    LayerEvaluationServices services;
    const std::vector<EvaluatedSite*> sites = services.Sites();
    ASSERT_EQ(sites.size(), 1U);
    EXPECT_FALSE(first->m_resetPeriod);
    sites.front()->ReevaluateAllFiles();
    EXPECT_TRUE(first->m_resetPeriod);
    EXPECT_TRUE(second->m_resetPeriod);
}

INSTANTIATE_TEST_SUITE_P(Locales, EvaluatedSiteTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
