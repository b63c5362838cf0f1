// The control manager: first stop reason wins, the service manager's reasons read as 0, sliced
// sleeping with its early ends, the signal path, and saving changed sites.
#include "agent/control/ControlManager.h"
#include "agent/control/ControlAction.h"
#include "agent/control/StopInterruptor.h"
#include "agent/control/ThreadKiller.h"
#include "agent/control/commands/tests/FakeControlCommandServices.h"
#include "agent/control/tests/IdleControlServices.h"
#include "foundation/threads/WakeSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <pthread.h>
#include <stdexcept>
#include <thread>

namespace {

struct FakeServices : IdleControlServices {
    std::vector<std::uint32_t> slept;
    std::vector<int> timeKinds;
    int currentKind = 3;
    int savedStates = 0;
    bool accelerateSetting = false;
    bool childUI = false;
    int uiChecks = 0;
    int skipResets = 0;
    bool fullReport = false;
    std::vector<std::string> debugLines;
    std::vector<ChangedSiteView*> sites;
    std::function<void()> afterSlice;
    bool uiCommand = false, queryNotice = false, queryBusy = false;

    int StartEvaluationTimeInterval(int kind) override {
        timeKinds.push_back(kind);
        return std::exchange(currentKind, kind);
    }
    void SaveEvaluationStates() override { ++savedStates; }
    bool HasChildUIActive() override { return childUI; }
    bool PeekPendingUIMainCommand() override { return uiCommand; }
    bool PeekPendingFastQMessage() override { return queryNotice; }
    bool IsFastQueryBusy() override { return queryBusy; }
    void ClientUICheck() override { ++uiChecks; }
    void ResetAllSkipForChildUI() override { ++skipResets; }
    bool ReadAccelerateForPendingMessage() override { return accelerateSetting; }
    std::vector<ChangedSiteView*> Sites() override { return sites; }
    std::uint32_t ComputerId() override { return 77; }
    void SetFullReportNeeded(bool value) override { fullReport = value; }
    void DebugMessage(std::string_view text, std::string_view argument) override {
        debugLines.push_back(std::string(text) +
                             (argument.empty() ? "" : " " + std::string(argument)));
    }
    void MilliSecondSleep(std::uint32_t milliseconds) override {
        slept.push_back(milliseconds);
        if (afterSlice) afterSlice();
    }
};

struct ControlManagerTest : ::testing::Test {
    void SetUp() override {
        ThreadKiller::ResetForTest();
        control.SetCommandServices(&noCommands);
    }
    void TearDown() override { ThreadKiller::ResetForTest(); }
    FakeServices services;
    // No command waits until a test plugs in its own.
    ControlCommandServicesBase noCommands;
    ControlManager control{&services};
};

TEST_F(ControlManagerTest, StopReasonsAndDescriptions) {
    struct Case {
        std::vector<StopReason> requests;
        StopReason reported;
        std::string_view description;
    };
    const Case cases[] = {
        {{}, NoStopReason, "No reason specified"},
        {{ServiceStop, TopLevelError}, NoStopReason, "Service manager stop request"},
        {{ServiceShutdown}, NoStopReason, "Service manager shutdown request"},
        {{ActionSiteMissing}, ActionSiteMissing, "No action site"},
        {{DuplicateInstance, ServiceStop},
         DuplicateInstance,
         "An instance of ZELClient.exe is already running"},
        {{UnableToUpdateExpiredClientCertificate},
         UnableToUpdateExpiredClientCertificate,
         "Failed to load the current client certificate because is expired"},
        {{static_cast<StopReason>(37)}, static_cast<StopReason>(37), "No reason specified"},
    };
    for (const Case& c : cases) {
        FakeServices fresh;
        ControlManager manager(&fresh);
        for (StopReason reason : c.requests)
            manager.SetStopRequest(reason);
        EXPECT_EQ(manager.GetStopReason(), c.reported);
        EXPECT_EQ(manager.GetStopReasonDescription(), c.description);
        EXPECT_EQ(manager.GetStopRequest(), !c.requests.empty());
        EXPECT_EQ(manager.ServiceMessageLoop(), c.requests.empty());
        EXPECT_EQ(fresh.savedStates, c.requests.empty() ? 0 : 1);
    }
}

TEST_F(ControlManagerTest, StopInterruptorRaisesOnceAStopIsRequested) {
    const StopInterruptor stop(control);
    EXPECT_NO_THROW(stop.ThrowOnStopRequest());
    control.SetStopRequest(RegistrationFailure);
    EXPECT_THROW(stop.ThrowOnStopRequest(), StopRequest);
}

TEST_F(ControlManagerTest, StopRequestWakesTheThreadKiller) {
    control.SetStopRequest(UnexpectedError);
    EXPECT_TRUE(ThreadKiller::IsKilled());
    EXPECT_TRUE(ThreadKiller::WaitForKill(0));
}

TEST_F(ControlManagerTest, SleepsInSlices) {
    struct Case {
        std::uint32_t total, slice;
        bool wake;
        std::vector<std::uint32_t> slices;
    };
    const Case cases[] = {
        {1000, 250, true, {250, 250, 250, 250}},
        {600, 250, false, {250, 250, 100}},
        {100, 500, true, {100}},
        {0, 250, true, {}},
    };
    for (const Case& c : cases) {
        services.slept.clear();
        services.timeKinds.clear();
        EXPECT_EQ(control.Sleep(c.total, c.slice, c.wake), 0u);
        EXPECT_EQ(services.slept, c.slices);
        // The sleep is charged to kind 1 and the previous kind comes back.
        EXPECT_EQ(services.timeKinds, (std::vector<int>{1, 3}));
    }
}

TEST_F(ControlManagerTest, AStopEndsTheSleepAfterTheSlice) {
    services.afterSlice = [&] { control.SetStopRequestFromSignal(ServiceStop); };
    EXPECT_EQ(control.Sleep(600, 250, false), 350u);
    EXPECT_EQ(services.slept, (std::vector<std::uint32_t>{250}));
    EXPECT_EQ(services.savedStates, 1) << "the main thread saves the states at its stop check";
    EXPECT_EQ(control.Sleep(600, 250, false), 600u);
    EXPECT_EQ(services.savedStates, 1);
}

// The service loop's wake ends a sleep that pending work may end, whatever the accelerate setting,
// and leaves the others alone; it stays raised for the loop's step that takes it up.
TEST_F(ControlManagerTest, TheLoopsWakeEndsOnlyASleepThatMayBeWoken) {
    struct Case {
        bool wake;
        std::size_t raiseAfterSlices; // 0: raised before the sleep
        std::uint32_t left;
        std::size_t slices;
    };
    const Case cases[] = {{true, 0, 1000, 0}, {true, 2, 500, 2}, {false, 0, 0, 4}};
    for (const Case& c : cases) {
        services.slept.clear();
        services.debugLines.clear();
        MainLoopWake().Clear();
        if (c.raiseAfterSlices == 0) MainLoopWake().Raise();
        services.afterSlice = [&] {
            if (services.slept.size() == c.raiseAfterSlices) MainLoopWake().Raise();
        };
        EXPECT_EQ(control.Sleep(1000, 250, c.wake), c.left) << c.wake << c.raiseAfterSlices;
        EXPECT_EQ(services.slept.size(), c.slices) << c.wake << c.raiseAfterSlices;
        EXPECT_EQ(services.debugLines.size(), c.wake ? 1u : 0u);
        EXPECT_TRUE(MainLoopWake().IsRaised());
    }
    MainLoopWake().Clear();
    services.afterSlice = nullptr;
}

// A wake that nothing clears (its step is behind a loop that waits for something else) ends one
// sleep, not every sleep after it: the loop around that sleep would otherwise spin. A raising
// while it is raised is no new one; once cleared, the next raising ends a sleep again.
TEST_F(ControlManagerTest, TheLoopsWakeEndsOneSleepPerRaising) {
    MainLoopWake().Clear();
    MainLoopWake().Raise();
    struct Step {
        bool raiseBefore;
        bool clearBefore;
        std::uint32_t left;
        std::size_t slices;
    };
    const Step steps[] = {{false, false, 1000, 0},
                          {false, false, 0, 4},
                          {true, false, 0, 4},
                          {true, true, 1000, 0},
                          {false, false, 0, 4}};
    int step = 0;
    for (const Step& s : steps) {
        services.slept.clear();
        if (s.clearBefore) MainLoopWake().Clear();
        if (s.raiseBefore) MainLoopWake().Raise();
        EXPECT_EQ(control.Sleep(1000, 250, true), s.left) << "step " << step;
        EXPECT_EQ(services.slept.size(), s.slices) << "step " << step;
        ++step;
    }
    EXPECT_TRUE(MainLoopWake().IsRaised());
    MainLoopWake().Clear();
}

TEST_F(ControlManagerTest, BypassedSleepReturnsAtOnce) {
    control.SetBypassSleep(true);
    EXPECT_EQ(control.Sleep(500, 250, true), 500u);
    EXPECT_TRUE(services.slept.empty());
    EXPECT_TRUE(services.timeKinds.empty());
}

// The command waits in the listener queue; the control manager's own pending-command check finds
// it there.
TEST_F(ControlManagerTest, PendingCommandCutsOnlyWhenAccelerating) {
    struct Case {
        bool accelerate, wake;
        std::uint32_t left;
    };
    const Case cases[] = {{false, true, 0}, {true, false, 0}, {true, true, 500}};
    for (const Case& c : cases) {
        FakeControlCommandServices commandServices;
        ControlCommand pending;
        pending.type = ClientCommandID::ForceRefresh;
        commandServices.queue.push_back(pending);
        control.SetCommandServices(&commandServices);
        services.slept.clear();
        services.accelerateSetting = c.accelerate;
        control.UpdateAccelerateForPendingMessage();
        EXPECT_EQ(control.Sleep(500, 250, c.wake), c.left) << c.accelerate << c.wake;
        control.SetCommandServices(nullptr);
    }
}

// A command that arrives while the main thread sleeps ends the sleep after the slice it came in.
TEST_F(ControlManagerTest, ACommandArrivingDuringTheSleepEndsIt) {
    FakeControlCommandServices commandServices;
    control.SetCommandServices(&commandServices);
    services.accelerateSetting = true;
    control.UpdateAccelerateForPendingMessage();
    services.afterSlice = [&] {
        if (services.slept.size() != 2) return;
        ControlCommand pending;
        pending.type = ClientCommandID::ForceRefresh;
        commandServices.queue.push_back(pending);
    };
    EXPECT_EQ(control.Sleep(1000, 250, true), 500u);
    EXPECT_TRUE(control.IsPendingCommand());
    EXPECT_EQ(control.GetPendingCommand().type, ClientCommandID::ForceRefresh);
    control.SetCommandServices(nullptr);
}

// Work that stays pending, as a flood on the network keeps it, ends the sleeps early only as far
// as the allowance goes: the first few at once, then one every spacing; the others sleep their
// slices, so that the loop still sleeps most of the time. Each kind of pending work is held to it.
TEST_F(ControlManagerTest, PendingWorkEndsSleepsEarlyOnlyWithinTheAllowance) {
    enum Pending { Command, UICommand, QueryNotice, QueryBusy };
    for (const Pending pending : {Command, UICommand, QueryNotice, QueryBusy}) {
        FakeServices fresh;
        FakeControlCommandServices commandServices;
        ControlManager manager(&fresh);
        manager.SetCommandServices(&commandServices);
        if (pending == Command) {
            ControlCommand command;
            command.type = ClientCommandID::ForceRefresh;
            commandServices.queue.push_back(command);
        }
        fresh.uiCommand = pending == UICommand;
        fresh.queryNotice = pending == QueryNotice;
        fresh.queryBusy = pending == QueryBusy;
        fresh.accelerateSetting = true;
        manager.UpdateAccelerateForPendingMessage();
        const auto pass = [&](std::uint32_t milliseconds) {
            commandServices.now = commandServices.now + TimeInterval::Millisecond() * milliseconds;
        };
        fresh.afterSlice = [&] { pass(fresh.slept.back()); };
        // A minute of the loop's idle sleeps of 480 ms, its turns between them taking 10 ms.
        const Instant start = commandServices.now;
        const TimeInterval minute = TimeInterval::Minute();
        std::uint32_t endedEarly = 0;
        std::uint64_t slept = 0;
        while (commandServices.now - start < minute) {
            const std::uint32_t left = manager.Sleep(480, 250, true);
            if (left != 0) ++endedEarly;
            slept += 480 - left;
            pass(10);
        }
        const std::uint32_t allowed =
            ControlManager::cEarlyEndsAtOnce +
            static_cast<std::uint32_t>(minute.Microseconds() /
                                       ControlManager::cEarlyEndSpacing.Microseconds());
        EXPECT_LE(endedEarly, allowed) << pending;
        // The allowance still ends sleeps: an agent that is really asked hurries.
        EXPECT_GE(endedEarly, allowed / 2) << pending;
        EXPECT_GT(slept, 40'000u) << pending;
        manager.SetCommandServices(nullptr);
    }
}

TEST_F(ControlManagerTest, APendingCommandRaisesControlAction) {
    FakeControlCommandServices commandServices;
    control.SetCommandServices(&commandServices);
    EXPECT_NO_THROW(control.ThrowIfMessage());
    ControlCommand pending;
    pending.type = ClientCommandID::ForceRefresh;
    commandServices.queue.push_back(pending);
    EXPECT_THROW(control.ThrowIfMessage(), ControlAction);
    control.SetCommandServices(nullptr);
}

TEST_F(ControlManagerTest, ChildUIAcceleration) {
    services.childUI = true;
    control.Sleep(0, 250, true);
    EXPECT_TRUE(control.GetAccelerateForUI());
    control.Sleep(0, 250, true);
    EXPECT_EQ(services.uiChecks, 1);
    EXPECT_THROW(control.ThrowIfMessage(), ControlAction);
    services.childUI = false;
    control.Sleep(0, 250, true);
    EXPECT_FALSE(control.GetAccelerateForUI());
    EXPECT_EQ(services.skipResets, 1);
    EXPECT_EQ(services.debugLines, (std::vector<std::string>{"Starting childUI acceleration.",
                                                             "Ending childUI acceleration."}));
    EXPECT_NO_THROW(control.ThrowIfMessage());
    EXPECT_THROW(control.ThrowControlAction(), ControlAction);
}

TEST_F(ControlManagerTest, SignalStopWakesTheThreadKillerThroughTheWatcher) {
    control.StartSignalWatcher();
    control.SetStopRequestFromSignal(ServiceStop);
    EXPECT_TRUE(ThreadKiller::WaitForKill(10000));
    EXPECT_TRUE(ThreadKiller::IsKilled() || ThreadKiller::WaitForKill(0));
    EXPECT_EQ(services.savedStates, 0);
    EXPECT_FALSE(control.ServiceMessageLoop());
    EXPECT_EQ(services.savedStates, 1);
    control.StopSignalWatcher();
}

struct Site : ChangedSiteView {
    Site(std::string name, bool changed, bool fails) : name(name), changed(changed), fails(fails) {}
    std::string Name() const override { return name; }
    bool IsChanged() const override { return changed; }
    void Save(std::uint32_t id) override {
        if (fails) throw std::runtime_error("disk full");
        savedWith = id;
    }
    std::string name;
    bool changed, fails;
    std::uint32_t savedWith = 0;
};

TEST_F(ControlManagerTest, AFailingSiteSaveAsksForAFullReportAndTheOthersGoOn) {
    Site a("a", true, true), b("b", false, false), c("c", true, false);
    services.sites = {&a, &b, &c};
    control.SaveChangedSites();
    EXPECT_EQ(c.savedWith, 77u);
    EXPECT_EQ(b.savedWith, 0u);
    EXPECT_TRUE(services.fullReport);
    EXPECT_EQ(services.debugLines,
              (std::vector<std::string>{"SaveChangedSites: saving site a",
                                        "Failed saving site, setup for full report.",
                                        "SaveChangedSites: saving site c"}));
}

} // namespace

namespace {

extern "C" void CountSignal(int) {}

// Signals arrive with handlers that do not restart calls; the sleep still takes its whole time.
TEST(ControlServicesTest, ASignalStormDoesNotShortenTheSleep) {
    struct sigaction action {};
    action.sa_handler = CountSignal;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
    const pthread_t sleeper = pthread_self();
    std::atomic<bool> done{false};
    std::thread storm([&] {
        while (!done) {
            pthread_kill(sleeper, SIGALRM);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    ControlMilliSecondSleep(300);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    done = true;
    storm.join();
    sigaction(SIGALRM, &previous, nullptr);
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));
}

} // namespace

namespace {

// The control manager carries the pending commands and registration triggers.
TEST(ControlManagerCommandsTest, ForcedRegistrationKeepsItsFirstReason) {
    ControlCommandServicesBase noCommands;
    ControlManager manager;
    manager.SetCommandServices(&noCommands);
    manager.ForceRegister(RegisterOrRelaySelectReason::SettingChange);
    manager.ForceRegister(RegisterOrRelaySelectReason::ClientReset);
    EXPECT_EQ(manager.GetRegistrationReason(), RegisterOrRelaySelectReason::SettingChange);
    EXPECT_EQ(manager.GetPendingCommand().type, ClientCommandID::NoCommand);
}

} // namespace
