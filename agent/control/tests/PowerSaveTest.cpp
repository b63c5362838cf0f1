// Power save: the time-out by power level and network state, the idle tests that keep the agent
// out of it, ten quiet minutes of light power save, a stop that ends a deep one, and the rest
// after one that was ended early. Sleeping, the clock and the wake events come from the test.
#include "agent/control/ControlManager.h"
#include "agent/control/PowerSaveServices.h"
#include "agent/control/ThreadKiller.h"
#include "agent/control/commands/tests/FakeControlCommandServices.h"
#include "agent/control/tests/IdleControlServices.h"
#include "agent/net/http/auth/AuthenticationHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

struct PowerSaveControlServices : IdleControlServices {
    std::vector<std::uint32_t> slept;
    std::vector<std::string> debugLines;
    std::vector<int> timeKinds;
    int currentKind = 3;
    std::function<void()> afterSlice;

    int StartEvaluationTimeInterval(int kind) override {
        timeKinds.push_back(kind);
        return std::exchange(currentKind, kind);
    }
    void DebugMessage(std::string_view text, std::string_view) override {
        debugLines.emplace_back(text);
    }
    void MilliSecondSleep(std::uint32_t milliseconds) override {
        slept.push_back(milliseconds);
        if (afterSlice) afterSlice();
    }
};

// An idle agent on mains power with the network up, whose deep sleep only a stop request ends.
struct IdlePowerSave : PowerSaveServices {
    bool PowerSaveEnable() override { return false; }
    bool PowerSaveDeepSleepEnable() override { return false; }
    std::uint32_t PowerSaveTimeoutMinutes(int level) override {
        static constexpr std::uint32_t defaults[] = {10, 20, 60, 720, 1440, 2880};
        return defaults[level];
    }
    int GetBatteryState() override { return 0x81; }
    bool GetNetworkState() override { return true; }
    bool ExistsMDVisible() override { return false; }
    bool EvaluationSpeedIsIdle() override { return true; }
    bool ProcessingAction() override { return false; }
    bool ClientAPIHasWork() override { return false; }
    bool HasRunnableAction() override { return false; }
    bool IsReportPending() override { return false; }
    bool DownloadJobActive() override { return false; }
    bool RelaySelectorIdle() override { return true; }
    bool HasDownloadWaiting() override { return false; }
    void StopEvaluationStopwatch() override {}
    void StartEvaluationStopwatch() override {}
    void BeginProcessLoop() override {}
    void PauseWorkers() override {}
    void ResumeWorkers() override {}
    void ResetTooSoonTimer() override {}
    void PostUIMessage(int) override {}
    bool WaitForWakeEvents(std::uint32_t milliseconds) override {
        return ThreadKiller::WaitForKill(milliseconds);
    }
    void ResetDeepSleepEvent() override {}
    void PollForCommands(AuthenticationHandler&) override {}
    void AgentLog(std::string_view) override {}
};

struct FakePowerSave : IdlePowerSave {
    bool enable = true, deep = false;
    std::uint32_t timeout0 = 10;
    int battery = 0x81;
    bool network = true;
    bool reportPending = false;
    std::vector<std::string> agentLog;
    std::vector<int> uiMessages;
    std::vector<std::uint32_t> waits;
    std::function<bool(std::uint32_t)> wait = [](std::uint32_t) { return false; };
    int paused = 0, resumed = 0, polls = 0, resets = 0, stopwatchStops = 0, stopwatchStarts = 0;

    bool PowerSaveEnable() override { return enable; }
    bool PowerSaveDeepSleepEnable() override { return deep; }
    std::uint32_t PowerSaveTimeoutMinutes(int level) override {
        return level == 0 ? timeout0 : IdlePowerSave::PowerSaveTimeoutMinutes(level);
    }
    int GetBatteryState() override { return battery; }
    bool GetNetworkState() override { return network; }
    bool IsReportPending() override { return reportPending; }
    void StopEvaluationStopwatch() override { ++stopwatchStops; }
    void StartEvaluationStopwatch() override { ++stopwatchStarts; }
    void PauseWorkers() override { ++paused; }
    void ResumeWorkers() override { ++resumed; }
    void PostUIMessage(int type) override { uiMessages.push_back(type); }
    bool WaitForWakeEvents(std::uint32_t milliseconds) override {
        waits.push_back(milliseconds);
        return wait(milliseconds);
    }
    void ResetDeepSleepEvent() override { ++resets; }
    void PollForCommands(AuthenticationHandler&) override { ++polls; }
    void AgentLog(std::string_view text) override { agentLog.emplace_back(text); }
};

struct PowerSaveTest : ::testing::Test {
    void SetUp() override {
        ThreadKiller::ResetForTest();
        control.SetCommandServices(&commands);
        control.SetPowerSaveServices(&save);
        control.RelaySelected("http://relay.example:52311/");
    }
    void TearDown() override {
        control.SetPowerSaveServices(nullptr);
        control.SetCommandServices(nullptr);
        ThreadKiller::ResetForTest();
    }
    // The first idle call only records the network state and the power level.
    void FirstCall() {
        ASSERT_TRUE(control.EnterPowerSaveMode(auth()));
        ASSERT_EQ(services.debugLines.back(),
                  "EvaluatePowerSaveTimeout::Network connect detected skip sleep");
        services.debugLines.clear();
    }
    AuthenticationHandler& auth() { return authentication; }
    std::uint32_t TotalSlept() const {
        return std::accumulate(services.slept.begin(), services.slept.end(), 0u);
    }

    AuthenticationHandler authentication;
    PowerSaveControlServices services;
    FakeControlCommandServices commands;
    FakePowerSave save;
    ControlManager control{&services};
};

TEST_F(PowerSaveTest, BothSettingsOffChangeNothing) {
    save.enable = false;
    EXPECT_FALSE(control.EnterPowerSaveMode(auth()));
    EXPECT_TRUE(services.debugLines.empty());
    EXPECT_TRUE(services.timeKinds.empty());
    EXPECT_EQ(save.stopwatchStops, 0);
    EXPECT_EQ(save.paused, 0);
}

// Without power save's services (an agent that has not installed them) power save is never
// entered: nothing is charged, logged or slept.
TEST_F(PowerSaveTest, WithoutItsServicesItIsNeverEntered) {
    control.SetPowerSaveServices(nullptr);
    EXPECT_FALSE(control.HasPowerSaveServices());
    EXPECT_FALSE(control.EnterPowerSaveMode(auth()));
    EXPECT_EQ(control.EvaluatePowerSaveTimeout(true), 0u);
    EXPECT_TRUE(services.debugLines.empty());
    EXPECT_TRUE(services.timeKinds.empty());
    EXPECT_TRUE(services.slept.empty());
}

TEST_F(PowerSaveTest, TimeoutByLevelAndNetwork) {
    struct Case {
        bool network;
        int level;
        std::uint64_t expected;
        const char* line;
    };
    // Each case after the first keeps the state of the one before it.
    const Case cases[] = {
        {true, 0x81, 0, "EvaluatePowerSaveTimeout::Network connect detected skip sleep"},
        {true, 0x81, 10 * 60000ull, "EvaluatePowerSaveTimeout::Level 0"},
        {true, 0x02, 0, "EvaluatePowerSaveTimeout::Switch in power level detected skip sleep"},
        {true, 0x02, 20 * 60000ull, "EvaluatePowerSaveTimeout::Level 1"},
        {true, 0x04, 0, "EvaluatePowerSaveTimeout::Switch in power level detected skip sleep"},
        {true, 0x04, 60 * 60000ull, "EvaluatePowerSaveTimeout::Level 2"},
        {false, 0x04, 2880 * 60000ull, "EvaluatePowerSaveTimeout::Level 5"},
        {false, 0x01, 0, "EvaluatePowerSaveTimeout::Switch in power level detected skip sleep"},
        {false, 0x01, 720 * 60000ull, "EvaluatePowerSaveTimeout::Level 3"},
        {false, 0x01, 720 * 60000ull, "EvaluatePowerSaveTimeout::Level 3"},
        {false, 0x02, 0, "EvaluatePowerSaveTimeout::Switch in power level detected skip sleep"},
        {false, 0x02, 1440 * 60000ull, "EvaluatePowerSaveTimeout::Level 4"},
        {true, 0x02, 0, "EvaluatePowerSaveTimeout::Network connect detected skip sleep"},
    };
    for (const Case& c : cases) {
        save.battery = c.level;
        EXPECT_EQ(control.EvaluatePowerSaveTimeout(c.network), c.expected) << c.line;
        EXPECT_EQ(services.debugLines.back(), c.line);
    }
    // The multiplication is done in 64 bits.
    save.timeout0 = 4294967295u;
    save.battery = 0x81;
    control.EvaluatePowerSaveTimeout(true);
    EXPECT_EQ(control.EvaluatePowerSaveTimeout(true), 4294967295ull * 60000ull);
}

TEST_F(PowerSaveTest, FirstIdleCallSkipsThenTenQuietMinutes) {
    FirstCall();
    EXPECT_EQ(save.paused, 0);
    EXPECT_EQ(save.stopwatchStops, 1);
    EXPECT_EQ(save.stopwatchStarts, 1);
    EXPECT_EQ(services.currentKind, 3);

    EXPECT_TRUE(control.EnterPowerSaveMode(auth()));
    EXPECT_EQ(TotalSlept(), 10u * 60000u);
    EXPECT_TRUE(std::all_of(services.slept.begin(), services.slept.end(),
                            [](std::uint32_t slice) { return slice == 500; }));
    EXPECT_EQ(save.agentLog, (std::vector<std::string>{"Entering Client Power save mode (10mins)",
                                                       "Exiting Client power save mode"}));
    EXPECT_EQ(save.uiMessages, (std::vector<int>{33, 34}));
    EXPECT_EQ(save.paused, 1);
    EXPECT_EQ(save.resumed, 1);
    EXPECT_EQ(save.resets, 0);
    EXPECT_EQ(services.currentKind, 3);
}

TEST_F(PowerSaveTest, ZeroMinutesIsNotEnteredButReturnsTrue) {
    FirstCall();
    save.timeout0 = 0;
    EXPECT_TRUE(control.EnterPowerSaveMode(auth()));
    EXPECT_TRUE(services.slept.empty());
    EXPECT_EQ(save.paused, 0);
}

TEST_F(PowerSaveTest, PendingWorkKeepsItOut) {
    FirstCall();
    struct Case {
        const char* name;
        std::function<void()> set, clear;
        bool blocks;
    };
    const Case cases[] = {
        {"gather all", [&] { control.gatherAllPending = true; },
         [&] { control.gatherAllPending = false; }, true},
        {"gather action", [&] { control.gatherActionPending = true; },
         [&] { control.gatherActionPending = false; }, true},
        {"gather selected", [&] { control.gatherSelectedPending = true; },
         [&] { control.gatherSelectedPending = false; }, true},
        {"report", [&] { save.reportPending = true; }, [&] { save.reportPending = false; }, true},
        {"mailbox", [&] { control.gatherMailboxPending = true; },
         [&] { control.gatherMailboxPending = false; }, false},
        // Kept to the end: nothing here clears a forced registration.
        {"forced registration",
         [&] { control.ForceRegister(RegisterOrRelaySelectReason::NoReasonSpecified); }, [] {},
         true},
    };
    save.timeout0 = 0;
    for (const Case& c : cases) {
        c.set();
        const int stops = save.stopwatchStops;
        EXPECT_EQ(control.EnterPowerSaveMode(auth()), !c.blocks) << c.name;
        EXPECT_EQ(save.stopwatchStops - stops, c.blocks ? 0 : 1) << c.name;
        c.clear();
    }
}

TEST_F(PowerSaveTest, StopInDeepSleepIsInterruptedAndStillPolls) {
    save.deep = true;
    FirstCall();
    save.wait = [](std::uint32_t milliseconds) { return ThreadKiller::WaitForKill(milliseconds); };
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ThreadKiller::Kill();
    });
    save.timeout0 = 1; // one minute; the stop ends it long before
    EXPECT_FALSE(control.EnterPowerSaveMode(auth()));
    stopper.join();
    EXPECT_EQ(save.agentLog,
              (std::vector<std::string>{"Entering Client Power DeepSleep mode (1mins)",
                                        "Interrupted Client power save mode"}));
    EXPECT_EQ(services.debugLines.back(), "Power save DeepSleep mode exited due to event.");
    EXPECT_EQ(save.polls, 1);
    EXPECT_EQ(save.resets, 1);
    EXPECT_EQ(save.uiMessages, (std::vector<int>{32, 34}));
    EXPECT_EQ(save.resumed, 1);
}

// Anyone may send the wake by datagram: woken at once every time, for three minutes of idle
// chances a second, the agent sleeps, polls and logs its sleep at most once a minute, resting
// cRestAfterInterruptedPowerSave after each interrupted power save, light or deep. A power save
// that ran to its end asks for no rest.
TEST_F(PowerSaveTest, AfterAnInterruptedPowerSaveTheAgentRestsAMinute) {
    for (const bool deep : {true, false}) {
        SCOPED_TRACE(deep ? "deep" : "light");
        PowerSaveControlServices fresh;
        FakePowerSave woken;
        ControlManager manager{&fresh};
        manager.SetCommandServices(&commands);
        manager.SetPowerSaveServices(&woken);
        manager.RelaySelected("http://relay.example:52311/");
        woken.deep = deep;
        woken.timeout0 = 1;
        woken.wait = [](std::uint32_t) { return true; };
        // A light power save's sleep ends at once.
        manager.SetBypassSleep(true);
        const Instant start = commands.now;
        std::size_t entered = 0;
        for (int second = 0; second < 180; ++second) {
            commands.now = start + TimeInterval::Second() * second;
            const std::size_t before = woken.agentLog.size();
            manager.EnterPowerSaveMode(auth());
            if (woken.agentLog.size() != before) ++entered;
        }
        // The first call only notes the network state, then one a minute.
        EXPECT_EQ(entered, 3u);
        EXPECT_EQ(woken.agentLog.size(), 6u);
        EXPECT_EQ(woken.polls, deep ? 3 : 0);
        manager.SetPowerSaveServices(nullptr);
        manager.SetCommandServices(nullptr);
    }

    save.deep = true;
    save.timeout0 = 1;
    FirstCall();
    EXPECT_TRUE(control.EnterPowerSaveMode(auth()));
    EXPECT_TRUE(control.EnterPowerSaveMode(auth()));
    EXPECT_EQ(save.polls, 2);
}

TEST_F(PowerSaveTest, DeepSleepBeyondOneWaitIsWaitedInSteps) {
    save.deep = true;
    FirstCall();
    save.timeout0 = 71583; // 4,294,980,000 ms
    EXPECT_TRUE(control.EnterPowerSaveMode(auth()));
    EXPECT_EQ(save.waits, (std::vector<std::uint32_t>{4294967294u, 12706u}));
    EXPECT_EQ(save.agentLog.back(), "Exiting Client power save mode");
    EXPECT_EQ(save.polls, 1);
}

TEST_F(PowerSaveTest, StopDuringLightPowerSaveEndsItWithinASlice) {
    FirstCall();
    services.afterSlice = [&] {
        if (services.slept.size() == 3) control.SetStopRequest(ServiceStop);
    };
    EXPECT_FALSE(control.EnterPowerSaveMode(auth()));
    EXPECT_EQ(TotalSlept(), 1500u);
    EXPECT_EQ(services.debugLines.back(), "Power Save mode exited due to sleep interruption.");
    EXPECT_EQ(save.agentLog.back(), "Interrupted Client power save mode");
}

} // namespace
