// The agent's CPU budget and its one inspector context as the start-up wires them, in a child
// that sees a test's folders as /var/opt and /etc/opt: the advice list evaluates in the agent's
// context, the process table refreshes under the agent's budget, the idle mode configures the
// context's timing port from the options, and an idle evaluation pass that worked past the idle
// slice sleeps through the control manager, whose sleep is charged to the evaluation manager and
// whose stop saves the evaluation states.
#include "agent/client/AgentOptionValues.h"
#include "agent/client/AgentServices.h"
#include "agent/client/tests/RunInChild.h"

#include "agent/control/ControlManager.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/instance/ClientPlatform.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/tests/IdleControlServices.h"
#include "agent/eval/context/TarnelContext.h"
#include "agent/eval/evaluator/ClientCpuBudget.h"
#include "agent/main/ProcessTableBuild.h"
#include "agent/main/entry/AgentPowerHistoryEnvironment.h"
#include "agent/main/inspection/AgentTarnelServices.h"
#include "agent/settings/power/AgentPowerHistoryLogger.h"
#include "agent/settings/power/PowerHistory.h"
#include "agent/sites/advice/AdviceListReceiver.h"
#include "files/storage/StoragePath.h"
#include "testing/PrivateOptFolders.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

// The control manager's services with its sleeps counted instead of slept.
class CountedSleeps : public IdleControlServices {
public:
    void MilliSecondSleep(std::uint32_t milliseconds) override { slept += milliseconds; }
    std::uint64_t slept = 0;
};

std::int64_t ThreadCpuMicroseconds() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return std::int64_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 +
           usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

// Keeps the processor busy until this thread (the one the agent paces) has used `microseconds`
// more CPU time; false when that did not happen within a minute.
bool UseCpu(std::int64_t microseconds) {
    const std::int64_t until = ThreadCpuMicroseconds() + microseconds;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    volatile std::uint64_t sum = 0;
    while (ThreadCpuMicroseconds() < until) {
        for (int i = 0; i < 10000; ++i)
            sum = sum + static_cast<std::uint64_t>(i);
        if (std::chrono::steady_clock::now() > giveUp) return false;
    }
    return true;
}

class AgentBudgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!Testing::CanUsePrivateOptFolders(why)) GTEST_SKIP() << why;
        fs::create_directories(varOpt.Child("ZELClient"));
        fs::create_directories(etcOpt.Child("ZELClient"));
        // As installed: the agent's settings file.
        std::ofstream(varOpt.Child("ZELClient/zelclient.config"));
    }

    // Runs `body` in a child after the start-up's evaluation wiring, with the context the advice
    // list's readers were given by it.
    std::string
    AfterEvaluationWiring(const std::function<std::string(InspectorContext* advised)>& body) {
        return Testing::RunInChild(varOpt.Path(), etcOpt.Path(), [&] {
            InstallControlServices();
            PlatformStoragePathSetup();
            StoragePath::Create();
            AgentPowerHistoryLogger logger;
            AgentPowerHistoryEnvironment environment;
            PowerHistory history(logger, environment);
            InstallEvaluationServices(ControlManager::The(), history);
            return body(AdviceListReceiver::context);
        });
    }

    Testing::TemporaryFolder varOpt, etcOpt;
};

TEST_F(AgentBudgetTest, TheAdviceListEvaluatesInTheAgentsOneContext) {
    const std::string out = AfterEvaluationWiring([](InspectorContext* advised) {
        return std::string(advised == &TheAgentInspectorContext() ? "one context" : "two");
    });
    EXPECT_EQ(out, "one context");
}

TEST_F(AgentBudgetTest, TheProcessTableRefreshesUnderTheAgentsBudget) {
    const std::string out = AfterEvaluationWiring([](InspectorContext*) {
        return std::string(&ProcessTableCpuBudget() == &ClientCpuBudget::The() ? "agent budget"
                                                                               : "another");
    });
    EXPECT_EQ(out, "agent budget");
}

TEST_F(AgentBudgetTest, TheIdleModeConfiguresTheContextsPortFromTheOptions) {
    const std::string out = AfterEvaluationWiring([](InspectorContext*) {
        AgentOptionValues& values = InstalledAgentOptionValues();
        values.SetSettingValueString("_ZELClient_Resource_WorkIdle", "100");
        values.SetSettingValueString("_ZELClient_Resource_SleepIdle", "200");
        OptionsManager::The().RefreshRealtimeControls();
        EvaluationManager::The().GoIdle();
        const TimingInspectorInterrupterPort& port = TheAgentInspectorContext().TimingPort();
        return std::to_string(port.WorkPerSlice().Microseconds() / 1000) + "/" +
               std::to_string(port.SleepPerSlice().Microseconds() / 1000) +
               (port.UsesCpuTime() ? " cpu" : " elapsed");
    });
    EXPECT_EQ(out, "100/200 cpu");
}

// The start-up's balance points before its evaluation restart (site saves, the masthead, the
// registration) pace at the mode the evaluation manager's construction ends in, normal (50 ms
// of work, 50 of sleep), not at the bare port's idle-like share: the wiring constructs it.
TEST_F(AgentBudgetTest, TheStartUpsEarlyBalancePointsPaceInNormalMode) {
    const std::string out = AfterEvaluationWiring([](InspectorContext*) {
        const TimingInspectorInterrupterPort& port = TheAgentInspectorContext().TimingPort();
        return std::to_string(port.WorkPerSlice().Microseconds() / 1000) + "/" +
               std::to_string(port.SleepPerSlice().Microseconds() / 1000);
    });
    EXPECT_EQ(out, "50/50");
}

// With the default idle share (10 ms of work, 480 ms of sleep), an evaluation pass after 100 ms
// of CPU work sleeps: the balance points of the pass reach the agent's port.
TEST_F(AgentBudgetTest, AnIdlePassAfterWorkSleepsThroughTheControlManager) {
    const std::string out = AfterEvaluationWiring([](InspectorContext*) {
        OptionsManager::The().RefreshRealtimeControls();
        EvaluationManager& evaluation = EvaluationManager::The();
        evaluation.GoIdle();
        CountedSleeps sleeps;
        ControlManager::The().SetServices(&sleeps);
        evaluation.Evaluate(); // the first balance takes the CPU work start
        sleeps.slept = 0;
        if (!UseCpu(100000)) return std::string("!the CPU time did not advance");
        evaluation.Evaluate();
        return std::string(sleeps.slept > 0 ? "slept" : "did not sleep");
    });
    EXPECT_EQ(out, "slept");
}

// The control manager's services as the start-up wires them: its sleep is charged to the
// evaluation manager's "sleep" kind and the kind before it comes back, a kind out of range
// (negative too) changes nothing, and a stop saves the evaluation states.
TEST_F(AgentBudgetTest, TheControlManagersSleepIsChargedAsSleepAndAStopSavesTheStates) {
    const std::string out = AfterEvaluationWiring([](InspectorContext*) {
        EvaluationManager& evaluation = EvaluationManager::The();
        ControlManager& control = ControlManager::The();
        const TimeInterval before = evaluation.EvaluationTimeIntervals()[1];
        const unsigned long kind = evaluation.StartEvaluationTimeInterval(8);
        control.Sleep(5, 5, false);
        std::string seen = evaluation.EvaluationTimeIntervals()[1] > before ? "charged" : "free";
        seen += " " + std::to_string(evaluation.CurrentIntervalKind());
        evaluation.StartEvaluationTimeInterval(kind);
        const std::unique_ptr<ControlServices> services = MakeAgentControlServices();
        seen += " " + std::to_string(services->StartEvaluationTimeInterval(-1) ==
                                     static_cast<int>(evaluation.CurrentIntervalKind()));
        control.SetStopRequest(ServiceStop);
        bool saved = false;
        for (const auto& entry : fs::recursive_directory_iterator("/var/opt/ZELClient"))
            saved = saved || entry.path().filename() == "__EMSerialization";
        return seen + (saved ? " saved" : " not saved");
    });
    EXPECT_EQ(out, "charged 8 1 saved");
}

} // namespace
