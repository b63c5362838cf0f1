#include "agent/control/evaluation/AgentEvaluationServices.h"
#include "agent/control/ControlManager.h"
#include "agent/eval/evaluator/TimingInspectorInterrupterPort.h"
#include "agent/sites/Site.h"

#include <gtest/gtest.h>

namespace {

TEST(AgentEvaluationServicesTest, TheModesBudgetReachesThePortOncePluggedIn) {
    AgentEvaluationServices services;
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

TEST(AgentEvaluationServicesTest, NoSubscribedSitesGiveNoSites) {
    ASSERT_EQ(Site::m_list, nullptr);
    AgentEvaluationServices services;
    EXPECT_TRUE(services.Sites().empty());
}

} // namespace
