/*
 * Drives EvaluationManager against recording doubles and a hand-moved clock, so that pacing, cycle
 * statistics and saved times come out as exact numbers. A test sets the fields of FakeServices,
 * calls the manager and then reads what the manager asked of the services. Cycles are simulated by
 * leaving and re-entering the first site between PendingWork calls. Two doubles go deeper: one
 * routes the idle sleep through a real ControlManager, the other runs the real CPU budget and
 * timing port on a fake pacing clock. The services are declared before the manager in the tests,
 * because the manager keeps a reference to them.
 */
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/ControlManager.h"
#include "agent/control/tests/IdleControlServices.h"
#include "agent/eval/evaluator/ClientCpuBudget.h"
#include "agent/eval/evaluator/TimingInspectorInterrupterPort.h"
#include "agent/eval/evaluator/tests/FakePacing.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "testing/Fixtures.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Counts stores and re-evaluations instead of doing them, so a test can tell a flag that was left
// alone from one that was stored again with the same value.
class FakeSite : public EvaluatedSite {
public:
    // In the initializers the name outside the parentheses is the member and the one inside is the
    // parameter.
    FakeSite(bool action, bool locked = false, bool wasLocked = false)
        : action(action), locked(locked), wasLocked(wasLocked) {}
    bool IsActionSite() const override { return action; }
    bool Evaluated() const override { return evaluated; }
    void StoreEvaluated(bool evaluate) override {
        evaluated = evaluate;
        ++stores;
    }
    bool Locked() const override { return locked; }
    bool WasLocked() const override { return wasLocked; }
    void ReevaluateAllFiles() override { ++reevaluations; }

    bool action;
    bool locked;
    bool wasLocked;
    // Starts as evaluated, so a test sees a store only when the manager turns the site off or back
    // on.
    bool evaluated = true;
    int stores = 0;
    int reevaluations = 0;
};

// The defaulted comparison lets a test check total, slice and wake flag in one expectation.
struct SleepCall {
    std::uint32_t total;
    std::uint32_t slice;
    bool wake;
    bool operator==(const SleepCall&) const = default;
};

// The public fields are of two sorts: switches a test sets to steer the manager, and counters and
// lists that record its calls in order. The defaults describe an agent at its first site with
// background evaluation stopped, no action work and no lock.
class FakeServices : public EvaluationServices {
public:
    bool AtFirstSite() override { return atFirstSite; }
    bool BackgroundStopped() override { return stopped; }
    void StopIdle() override { ++idleStops; }
    void StartIdle() override { ++idleStarts; }
    void ResetResumeState() override { ++resumeResets; }
    void DoBackgroundEvaluation(TimeInterval budget) override { budgets.push_back(budget); }
    // Returns the request and clears it in one step, as the interface demands; a second call
    // without a new request answers false.
    bool TakeProcessingActionRequest() override { return std::exchange(request, false); }
    bool ActionWorkPending() override { return actionWork; }
    std::vector<EvaluatedSite*> Sites() override {
        std::vector<EvaluatedSite*> list;
        for (auto& site : sites)
            list.push_back(site.get());
        // Thrown from the middle of a restart, after the manager has stopped idle evaluation, to
        // test that the restart still cleans up.
        if (throwInSites) throw std::runtime_error("sites failed");
        return list;
    }
    bool LockEnabled() override { return lockEnabled; }
    void SetEvaluationSpeed(std::uint32_t speed) override { speeds.push_back(speed); }
    bool HighPriorityActive() override { return highPriority; }
    void SetInterruptSleepTimes(std::uint32_t sleepMs, std::uint32_t workMs,
                                std::uint32_t interruptMs, std::uint32_t entitlement,
                                bool useCpuTime) override {
        budget = {sleepMs, workMs, interruptMs, entitlement, useCpuTime};
    }
    bool CpuTimeFailed() override { return cpuFailed; }
    void Sleep(std::uint32_t total, std::uint32_t slice, bool wake) override {
        // With a control manager set, the sleep is forwarded for real slicing and nothing is
        // recorded in sleeps; a test then looks at the slices of the control double instead.
        if (control) {
            control->Sleep(total, slice, wake);
            return;
        }
        sleeps.push_back({total, slice, wake});
    }
    void LogEntry(std::string_view text) override { logs.emplace_back(text); }
    // Normal and verbose lines share one list, so a test that expects a single debug line also
    // rules out extra verbose ones.
    void DebugMessage(std::string_view text) override { debug.emplace_back(text); }
    void VerboseMessage(std::string_view text) override { debug.emplace_back(text); }
    Instant ApparentServerDate() override { return serverDate; }
    std::uint32_t MessageCount() override { return static_cast<std::uint32_t>(messages.size()); }
    // Hands out site and relevance even for an entry that is no leaf or leader; the return value
    // alone tells the manager to pass it over.
    bool MessageEntry(std::uint32_t index, EvaluatedSite*& site, bool& relevant) override {
        site = messages[index].site;
        relevant = messages[index].relevant;
        return messages[index].leaf;
    }
    void WithdrawRelevance(std::uint32_t index) override { withdrawn.push_back(index); }
    void ForceReevaluation(std::uint32_t index) override { reevaluated.push_back(index); }
    FileLocation StateFolder() override { return FileLocation(StdToUTF8Ref(folder.Path())); }
    TimeMark Now() override { return TimeMark(clock); }

    // The returned reference stays valid when more sites are added, because the vector holds
    // pointers and the sites themselves do not move.
    FakeSite& AddSite(bool action, bool locked = false, bool wasLocked = false) {
        sites.push_back(std::make_unique<FakeSite>(action, locked, wasLocked));
        return *sites.back();
    }

    Testing::TemporaryFolder folder;
    // Microseconds, the unit of TimeMark here. It moves only when a test adds to it, so code that
    // runs between two changes takes no time.
    std::int64_t clock = 1000;
    bool atFirstSite = true;
    bool stopped = true;
    bool request = false;
    bool actionWork = false;
    bool lockEnabled = false;
    bool highPriority = false;
    bool cpuFailed = false;
    bool throwInSites = false;
    Instant serverDate;
    ControlManager* control = nullptr;
    int idleStops = 0;
    int idleStarts = 0;
    int resumeResets = 0;
    std::vector<TimeInterval> budgets;
    std::vector<std::uint32_t> speeds;
    std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, bool> budget{};
    std::vector<SleepCall> sleeps;
    std::vector<std::string> logs;
    std::vector<std::string> debug;
    std::vector<std::unique_ptr<FakeSite>> sites;
    struct Message {
        EvaluatedSite* site;
        bool relevant;
        bool leaf;
    };
    std::vector<Message> messages;
    std::vector<std::uint32_t> withdrawn;
    std::vector<std::uint32_t> reevaluated;
};

// Runs background evaluation through one cycle taking `micros`: leaves the first site, then
// comes back; returns what the cycle-ending PendingWork answered.
bool RunCycle(EvaluationManager& manager, FakeServices& services, std::int64_t micros) {
    // Clearing the first-site flag before the first PendingWork matters: the manager detects the
    // end of a cycle as a return to the first site, so one pass must have seen it away from there.
    services.stopped = false;
    services.atFirstSite = false;
    manager.PendingWork();
    manager.Evaluate();
    // The time is added while the cycle is still open, so the next PendingWork, which finds the
    // first site again, measures it as part of this cycle.
    services.clock += micros;
    services.atFirstSite = true;
    return manager.PendingWork();
}

TEST(EvaluationManagerPending, WithoutBackgroundEvaluationSleepsTheIdleTimeAndReturnsFalse) {
    FakeServices services;
    EvaluationManager manager(services);
    EXPECT_FALSE(manager.PendingWork());
    ASSERT_EQ(services.sleeps.size(), 1U);
    // The manager is in Normal mode after construction, whose sleep setting is 50 ms, yet the wait
    // is the 480 ms of the idle setting.
    EXPECT_EQ(services.sleeps[0], (SleepCall{480, 250, true}));
    EXPECT_FALSE(manager.m_cycleComplete);
}

// Stands below a real ControlManager and records the single sleeps into which that manager cuts a
// long one. It can also raise a stop request during the first slice, as if the agent were told to
// stop while waiting.
class SliceRecorder : public IdleControlServices {
public:
    void MilliSecondSleep(std::uint32_t milliseconds) override {
        slices.push_back(milliseconds);
        // The pointer is checked because the recorder is built before the control manager and
        // learns of it only later.
        if (stopAfterFirst && manager) manager->SetStopRequest(StopReason(3));
    }
    std::vector<std::uint32_t> slices;
    bool stopAfterFirst = false;
    ControlManager* manager = nullptr;
};

TEST(EvaluationManagerPending, AnIdlePassSleeps250Then230AndAStopEndsItEarly) {
    SliceRecorder recorder;
    ControlManager control(&recorder);
    FakeServices services;
    services.control = &control;
    EvaluationManager manager(services);
    EXPECT_FALSE(manager.PendingWork());
    // 480 ms in slices of 250 leaves 480 - 250 = 230 for the last one.
    EXPECT_EQ(recorder.slices, (std::vector<std::uint32_t>{250, 230}));

    recorder.slices.clear();
    recorder.stopAfterFirst = true;
    recorder.manager = &control;
    EXPECT_FALSE(manager.PendingWork());
    // The stop request raised inside the first slice is noticed before the second begins, so a
    // stop waits for at most one slice.
    EXPECT_EQ(recorder.slices, (std::vector<std::uint32_t>{250}));
}

TEST(EvaluationManagerPending, RunningEvaluationHasWorkAndEvaluateRunsTheModesSlice) {
    FakeServices services;
    services.stopped = false;
    EvaluationManager manager(services);
    EXPECT_TRUE(manager.PendingWork());
    EXPECT_TRUE(services.sleeps.empty());
    manager.Evaluate();
    ASSERT_EQ(services.budgets.size(), 1U);
    // Construction ends in Normal mode: 50 ms of work.
    EXPECT_EQ(std::get<1>(services.budget), 50U);
}

// The evaluation manager's balance points over the agent's CPU budget, paced by a timing port
// on a clock of the test's own: each slice of background evaluation uses 3 ms of CPU.
class PacedServices : public FakeServices {
public:
    // The port is a member and therefore complete before this body runs, so the budget is never
    // bound to a half-built port.
    PacedServices() { ClientCpuBudget::The().BindPort(&port); }
    // The budget is process-wide and outlives this object. Unbinding here, before the members are
    // destroyed, keeps it from pointing at a dead port in later tests.
    ~PacedServices() override { ClientCpuBudget::The().BindPort(nullptr); }
    void SetInterruptSleepTimes(std::uint32_t sleepMs, std::uint32_t workMs,
                                std::uint32_t interruptMs, std::uint32_t entitlement,
                                bool useCpuTime) override {
        // Passes the budget on twice: the base records it for expectations, and the real port
        // needs it to pace the slices.
        FakeServices::SetInterruptSleepTimes(sleepMs, workMs, interruptMs, entitlement, useCpuTime);
        port.SetInterruptSleepTimes(sleepMs, workMs, interruptMs, entitlement, useCpuTime);
    }
    void DoBackgroundEvaluation(TimeInterval) override {
        pacing.Work(Testing::Ms(3), Testing::Ms(3));
    }
    void BalanceCpu() override { ClientCpuBudget::The().Balance(); }

    // The order of these three counts: helper is built from pacing, and port from both.
    Testing::FakePacingClock pacing;
    Testing::FakePacingHelper helper{pacing};
    TimingInspectorInterrupterPort port{helper, pacing};
};

// Background evaluation that never stops (as over an empty advice list) has work in every pass;
// the passes still sleep, keeping the idle mode's share of 10 ms of work per 480 ms of sleep.
TEST(EvaluationManagerPending, EndlessBackgroundWorkInIdleModeKeepsTheIdleShare) {
    // The loop runs on the fake wall clock, so two minutes of pacing cost no real waiting.
    PacedServices services;
    services.stopped = false;
    EvaluationManager manager(services);
    manager.GoIdle();
    const TimeInterval wallStart = services.pacing.wall, cpuStart = services.pacing.cpu;
    while (services.pacing.wall - wallStart < TimeInterval::Minute() * 2) {
        ASSERT_TRUE(manager.PendingWork());
        manager.Evaluate();
    }
    const double share = double((services.pacing.cpu - cpuStart).Microseconds()) /
                         double((services.pacing.wall - wallStart).Microseconds());
    // 10 ms of work in every 490 ms is a share of about 0.0204; the tolerance accepts roughly
    // 0.017 to 0.023, which leaves room for slices that do not fill the 10 ms exactly.
    EXPECT_NEAR(share, 10.0 / 490, 0.003);
    EXPECT_FALSE(services.helper.sleeps.empty());
    EXPECT_TRUE(services.sleeps.empty()) << "no idle sleep: the budget paced the passes";
}

TEST(EvaluationManagerCycles, AZeroCycleEndsTheCycleWithoutTouchingTheStatistics) {
    FakeServices services;
    EvaluationManager manager(services);
    // The pass that ends a cycle answers false even though background evaluation is not stopped.
    EXPECT_FALSE(RunCycle(manager, services, 0));
    EXPECT_TRUE(manager.m_cycleComplete);
    EXPECT_EQ(manager.MaxCycleTime(), TimeInterval());
    EXPECT_EQ(manager.AvgCycleTime(), TimeInterval());

    // The next cycle counts alone: nothing of the zero cycle entered the ring.
    manager.Evaluate();
    RunCycle(manager, services, 600);
    // Had the zero cycle been counted, the average would be (0 + 600) / 2 = 300.
    EXPECT_EQ(manager.AvgCycleTime(), TimeInterval(600));
    EXPECT_EQ(manager.MaxCycleTime(), TimeInterval(600));
}

TEST(EvaluationManagerCycles, TheAverageIsOfTheLastTenCycles) {
    FakeServices services;
    EvaluationManager manager(services);
    // Cycles of 100, 200, ... 1200 us.
    for (int i = 1; i <= 3; ++i)
        RunCycle(manager, services, 100 * i);
    // Before ten cycles exist the divisor is the number seen so far: (100 + 200 + 300) / 3 = 200.
    EXPECT_EQ(manager.AvgCycleTime(), TimeInterval(200));
    for (int i = 4; i <= 12; ++i)
        RunCycle(manager, services, 100 * i);
    // The last ten: 300 .. 1200.
    EXPECT_EQ(manager.AvgCycleTime(), TimeInterval(750));
    // The first two cycles have left the ring by now: 300 to 1200 add up to 7500, and 7500 / 10 =
    // 750. An average over all twelve would be 650.
    EXPECT_EQ(manager.MaxCycleTime(), TimeInterval(1200));
}

TEST(EvaluationManagerCycles, OnlyUndisturbedCyclesAreFullAndTheEndIsSeenOnce) {
    FakeServices services;
    EvaluationManager manager(services);
    RunCycle(manager, services, 10);
    // The first cycle never counts: the disturbed flag starts set.
    EXPECT_FALSE(manager.m_fullCycleDone);
    // The end of a cycle clears the flag, so the next cycle counts as full unless something
    // disturbs it anew.
    EXPECT_FALSE(manager.m_cycleDisturbed);
    // Still at the first site, the cycle end is not seen again: the pass has work.
    EXPECT_TRUE(manager.PendingWork());
    EXPECT_FALSE(manager.m_fullCycleDone);
    EXPECT_TRUE(manager.m_cycleComplete);
    manager.Evaluate();
    RunCycle(manager, services, 10);
    EXPECT_TRUE(manager.m_fullCycleDone);
    manager.Evaluate();
    services.atFirstSite = false;
    manager.PendingWork();
    // Set between leaving the first site and coming back, as a site change in mid-cycle would do.
    // The cycle still completes, but it may not count as full.
    manager.m_cycleDisturbed = true;
    services.atFirstSite = true;
    manager.PendingWork();
    EXPECT_TRUE(manager.m_cycleComplete);
    EXPECT_FALSE(manager.m_fullCycleDone);
}

TEST(EvaluationManagerCycles, AFailedCpuTimerIsLoggedOncePerRun) {
    FakeServices services;
    // Stays true for both cycles, so a manager that did not remember its report would log the line
    // twice.
    services.cpuFailed = true;
    EvaluationManager manager(services);
    RunCycle(manager, services, 10);
    manager.Evaluate();
    RunCycle(manager, services, 10);
    EXPECT_EQ(std::count(services.logs.begin(), services.logs.end(),
                         "CPU usage timer failed, switching to elapsed time."),
              1);
}

TEST(EvaluationManagerIntervals, KindsAreChargedTheTimeWhileCurrent) {
    FakeServices services;
    EvaluationManager manager(services);
    services.clock += 100;
    // The call returns the kind that was current before it, which lets a caller restore that kind
    // afterwards. Up to here the time belongs to kind 12, the one a new manager starts with.
    EXPECT_EQ(manager.StartEvaluationTimeInterval(3), 12UL);
    services.clock += 40;
    // 13 or more changes nothing.
    EXPECT_EQ(manager.StartEvaluationTimeInterval(13), 3UL);
    EXPECT_EQ(manager.CurrentIntervalKind(), 3UL);
    EXPECT_EQ(manager.StartEvaluationTimeInterval(1), 3UL);
    const auto& totals = manager.EvaluationTimeIntervals();
    EXPECT_EQ(totals[12], TimeInterval(100));
    EXPECT_EQ(totals[3], TimeInterval(40));
    // Kind 0 holds the sum over the other kinds: 100 + 40 = 140.
    EXPECT_EQ(totals[0], TimeInterval(140));
}

TEST(EvaluationManagerIntervals, AKindBecomesCurrentAlsoWhenNoTimePassed) {
    FakeServices services;
    EvaluationManager manager(services);
    EXPECT_EQ(manager.StartEvaluationTimeInterval(3), 12UL);
    // No time has passed since the switch to kind 3, but the switch must still have happened;
    // otherwise this would return 12 and the 30 us below would go to the wrong kind.
    EXPECT_EQ(manager.StartEvaluationTimeInterval(5), 3UL);
    services.clock += 30;
    EXPECT_EQ(manager.StartEvaluationTimeInterval(12), 5UL);
    EXPECT_EQ(manager.EvaluationTimeIntervals()[5], TimeInterval(30));
    EXPECT_EQ(manager.EvaluationTimeIntervals()[0], TimeInterval(30));
}

TEST(EvaluationManagerModes, EachModeHandsItsBudgetToThePort) {
    FakeServices services;
    EvaluationManager manager(services);
    using Budget = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, bool>;
    manager.GoIdle();
    // The settings hold the interrupt time as 60 seconds; the port receives it as 60000 ms.
    EXPECT_EQ(services.budget, (Budget{480, 10, 60000, 0, true}));
    EXPECT_EQ(manager.TrickleSleepMultiplier(), 32U);
    manager.GoUI();
    EXPECT_EQ(services.budget, (Budget{60, 20, 60000, 0, true}));
    EXPECT_EQ(manager.TrickleSleepMultiplier(), 1U);
    manager.GoNoSleep();
    // No sleep at all and the largest 32-bit value for both work and interrupt time, with the
    // entitlement raised to 100.
    EXPECT_EQ(services.budget, (Budget{0, 4294967295U, 4294967295U, 100, true}));
    manager.GoFastHashVerify();
    // The leading 1 comes from construction, which ends in Normal mode; the rest follow the order
    // of the calls above.
    EXPECT_EQ(services.speeds, (std::vector<std::uint32_t>{1, 0, 2, 4, 3}));
}

TEST(EvaluationManagerRestarts, RestartIdleForcedWhileProcessingEvaluatesEveryUnlockedSite) {
    FakeServices services;
    FakeSite& action = services.AddSite(true);
    FakeSite& plain = services.AddSite(false);
    FakeSite& other = services.AddSite(false);
    EvaluationManager manager(services);
    // A new manager starts out processing an action, which the tests below rely on or switch off
    // first.
    ASSERT_TRUE(manager.GetProcessingAction());
    manager.SetProcessingAction();
    EXPECT_FALSE(plain.evaluated);
    const auto speeds = services.speeds.size();

    // Forcing overrides the restriction to action sites, and the resume state is reset so that
    // evaluation does not continue from an old position.
    manager.RestartIdle(true);
    EXPECT_TRUE(action.evaluated);
    EXPECT_TRUE(plain.evaluated);
    EXPECT_TRUE(other.evaluated);
    EXPECT_EQ(services.resumeResets, 1);
    // While processing the mode stays.
    EXPECT_EQ(services.speeds.size(), speeds);

    // Without force the restriction applies again, because the manager is still processing an
    // action.
    manager.RestartIdle(false);
    EXPECT_TRUE(action.evaluated);
    EXPECT_FALSE(plain.evaluated);
    EXPECT_FALSE(other.evaluated);
    EXPECT_EQ(services.speeds.size(), speeds);
    // Every stop of idle evaluation was matched by a start.
    EXPECT_EQ(services.idleStops, services.idleStarts);
}

TEST(EvaluationManagerRestarts, WithTheLockALockedSiteIsEvaluatedOnlyAsAnActionSite) {
    FakeServices services;
    services.lockEnabled = true;
    FakeSite& lockedAction = services.AddSite(true, true);
    FakeSite& locked = services.AddSite(false, true);
    FakeSite& open = services.AddSite(false, false);
    EvaluationManager manager(services);
    services.actionWork = false;
    // With no request and no action work this ends the initial action processing; otherwise the
    // restart would keep the open non-action site off and leave the mode alone.
    manager.UpdateProcessingAction();
    manager.RestartIdle(false);
    EXPECT_TRUE(lockedAction.evaluated);
    EXPECT_FALSE(locked.evaluated);
    EXPECT_TRUE(open.evaluated);
    EXPECT_EQ(services.speeds.back(), 0U);
    manager.RestartNormal();
    EXPECT_TRUE(lockedAction.evaluated);
    EXPECT_FALSE(locked.evaluated);
    EXPECT_EQ(services.speeds.back(), 1U);
}

TEST(EvaluationManagerRestarts, AnEqualFlagIsNotStoredAgain) {
    FakeServices services;
    FakeSite& site = services.AddSite(true);
    EvaluationManager manager(services);
    manager.ProcessActionSite(false);
    manager.RestartNormal();
    // The site is an action site and already evaluated, so both restarts want the value it has.
    // Storing marks a site changed and shifts its file sum, which must not happen for nothing.
    EXPECT_EQ(site.stores, 0);
}

TEST(EvaluationManagerRestarts, AFailingRestartStartsIdleEvaluationAgain) {
    FakeServices services;
    EvaluationManager manager(services);
    // Set only after construction, so the exception comes from the restart under test.
    services.throwInSites = true;
    EXPECT_THROW(manager.RestartNormal(), std::runtime_error);
    EXPECT_EQ(services.idleStops, 1);
    // The start happens while the exception passes through. Without it, a failed restart would
    // leave background evaluation stopped for good.
    EXPECT_EQ(services.idleStarts, 1);
}

TEST(EvaluationManagerRestarts, LockChangesReevaluateNewlyUnlockedSites) {
    FakeServices services;
    // Not locked now but locked before: this pair of flags is what makes a site newly unlocked.
    FakeSite& unlocked = services.AddSite(false, false, true);
    FakeSite& still = services.AddSite(false, true, true);
    EvaluationManager manager(services);
    manager.RestartLockedSites();
    EXPECT_EQ(unlocked.reevaluations, 1);
    EXPECT_EQ(still.reevaluations, 0);
}

TEST(EvaluationManagerRestarts, LockChangesWithdrawAndRestoreNonActionContent) {
    FakeServices services;
    FakeSite& newlyLocked = services.AddSite(false, true, false);
    FakeSite& newlyUnlocked = services.AddSite(false, false, true);
    FakeSite& lockedAction = services.AddSite(true, true, false);
    FakeSite& unchanged = services.AddSite(false, true, true);
    // The cases vary one condition at a time. Only a relevant leaf of a newly locked non-action
    // site is withdrawn, and only an irrelevant leaf of a newly unlocked one is evaluated again.
    services.messages = {
        {&newlyLocked, true, true},    // 0: withdrawn
        {&newlyLocked, false, true},   // 1: nothing
        {&newlyUnlocked, false, true}, // 2: evaluated again
        {&newlyUnlocked, true, true},  // 3: nothing
        {&lockedAction, true, true},   // 4: action sites keep theirs
        {&unchanged, true, true},      // 5: still locked: nothing
        {nullptr, true, true},         // 6: no site
        {&newlyLocked, true, false},   // 7: not a leaf or leader
    };
    EvaluationManager manager(services);
    manager.RestartLockedSites();
    EXPECT_EQ(services.withdrawn, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(services.reevaluated, (std::vector<std::uint32_t>{2}));
}

TEST(EvaluationManagerProcessing, UpdateFollowsTheRequestAndActionWork) {
    FakeServices services;
    EvaluationManager manager(services);
    manager.UpdateProcessingAction();
    EXPECT_FALSE(manager.GetProcessingAction());
    EXPECT_EQ(services.debug.back(), "EvaluationManager::UpdateProcessingAction (off)");
    services.request = true;
    manager.UpdateProcessingAction();
    EXPECT_TRUE(manager.GetProcessingAction());
    EXPECT_FALSE(services.request);
    EXPECT_EQ(services.debug.back(), "EvaluationManager::UpdateProcessingAction (on)");
    // The previous update consumed the request, and no action work is pending, so processing ends
    // again.
    manager.UpdateProcessingAction();
    EXPECT_FALSE(manager.GetProcessingAction());
}

TEST(EvaluationManagerTimes, TimesOnlyMoveForward) {
    FakeServices services;
    EvaluationManager manager(services);
    manager.SetLastReportTime(Instant(2000000000000000LL));
    // An earlier time than the stored one is ignored, not treated as an error.
    manager.SetLastReportTime(Instant(1000000000000000LL));
    EXPECT_EQ(manager.LastReportTime(), Instant(2000000000000000LL));
    services.serverDate = Instant(1500000000000000LL);
    manager.SetLastCommandTime();
    services.serverDate = Instant(1400000000000000LL);
    manager.SetLastCommandTime();
    EXPECT_EQ(manager.LastCommandTime(), Instant(1500000000000000LL));
}

// The saved states are plain ASCII; they read the same under every locale.
class EvaluationStatesTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // A locale missing on the machine skips the test instead of failing it.
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " not installed";
    }
    Testing::ScopedLocale locale;
};

constexpr const char* t1 = "Fri, 03 Jan 2003 10:20:30 +0000";
constexpr const char* t2 = "Sat, 04 Jan 2003 11:00:00 +0000";
// Microseconds since the start of 1970 UTC for the two texts above; both are whole seconds,
// because the text form carries no fractions and could not restore them.
const Instant i1(1041589230000000LL);
const Instant i2(1041678000000000LL);

TEST_P(EvaluationStatesTest, SavedTextsRestoreAsManyTimesAsTheyClose) {
    struct Case {
        std::string text;
        Instant command;
        Instant report;
    };
    // A time counts only once its semicolon is there, so a file cut off in the middle of writing
    // loses the unfinished time and keeps the closed one before it.
    const std::vector<Case> cases = {
        {std::string(t1) + ";" + t2 + ";", i1, i2},
        {std::string(t1) + ";", i1, Instant()},
        {std::string(t1), Instant(), Instant()},
        {std::string(t1) + ";" + t2, i1, Instant()},
        {"", Instant(), Instant()},
    };
    for (const Case& c : cases) {
        FakeServices services;
        // Must be written before the manager is built, because the constructor reads the saved
        // states.
        services.folder.WriteFile("__EMSerialization", c.text);
        EvaluationManager manager(services);
        EXPECT_EQ(manager.LastCommandTime(), c.command) << c.text;
        EXPECT_EQ(manager.LastReportTime(), c.report) << c.text;
    }
}

TEST_P(EvaluationStatesTest, SaveWritesBothTimesAndReadsBack) {
    FakeServices services;
    {
        EvaluationManager manager(services);
        // The report time is set first on purpose of the check below: the file puts the command
        // time first, whatever the order of the calls.
        manager.SetLastReportTime(i2);
        services.serverDate = i1;
        manager.SetLastCommandTime();
        manager.SaveEvaluationStates();
    }
    EXPECT_EQ(Testing::ReadWholeFile(services.folder.Child("__EMSerialization")),
              std::string(t1) + ";" + t2 + ";");
    EvaluationManager again(services);
    EXPECT_EQ(again.LastCommandTime(), i1);
    EXPECT_EQ(again.LastReportTime(), i2);
}

TEST_P(EvaluationStatesTest, TheLegacyCommandTimeIsTakenAndDeleted) {
    FakeServices services;
    services.folder.WriteFile("__LastUDPTime", t1);
    {
        EvaluationManager manager(services);
        EXPECT_EQ(manager.LastCommandTime(), i1);
        EXPECT_EQ(manager.LastReportTime(), Instant());
        // Construction alone removes the legacy file; the new one is written only by the later
        // save.
        EXPECT_FALSE(std::filesystem::exists(services.folder.Child("__LastUDPTime")));
        manager.SaveEvaluationStates();
    }
    EXPECT_TRUE(std::filesystem::exists(services.folder.Child("__EMSerialization")));
}

TEST_P(EvaluationStatesTest, AFieldThatDoesNotParseStaysZeroAndIsLoggedOnce) {
    // A bad first field, a bad second field with bytes that are not valid UTF-8, and two bad
    // fields. A bad field must not cost its good neighbour.
    const std::vector<std::string> texts = {
        std::string("yesterday;") + t2 + ";",
        std::string(t1) + ";\xff\xfe not a time;",
        "garbage;more garbage;",
    };
    for (const std::string& text : texts) {
        FakeServices services;
        services.folder.WriteFile("__EMSerialization", text);
        std::unique_ptr<EvaluationManager> manager;
        ASSERT_NO_THROW(manager = std::make_unique<EvaluationManager>(services)) << text;
        if (text.starts_with("yesterday")) {
            EXPECT_EQ(manager->LastCommandTime(), Instant());
            EXPECT_EQ(manager->LastReportTime(), i2);
        } else if (text.starts_with("Fri")) {
            EXPECT_EQ(manager->LastCommandTime(), i1);
            EXPECT_EQ(manager->LastReportTime(), Instant());
        }
        // Holds for the last text too: two bad fields in one file still give a single line.
        EXPECT_EQ(services.debug.size(), 1U) << text;
    }
    FakeServices legacy;
    legacy.folder.WriteFile("__LastUDPTime", "not a time");
    EvaluationManager manager(legacy);
    EXPECT_EQ(manager.LastCommandTime(), Instant());
    EXPECT_EQ(legacy.debug.size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Locales, EvaluationStatesTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
