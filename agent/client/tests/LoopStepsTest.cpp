// The loop's single steps against the services double: the quiet-mode window, the gather requests,
// the end-of-cycle work, the client reset and the start-up recovery of the interrupted action.
#include "agent/client/LoopSteps.h"
#include "agent/client/tests/LoopFixture.h"
#include "foundation/core/time/TimeObject.h"
#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Day 20000 after 1970-01-01 at the given time of day, in UTC.
Instant At(int hours, int minutes) {
    return Instant::Jan_1_1970_GMT() + TimeInterval::Day() * 20000 +
           TimeInterval::Minute() * (hours * 60 + minutes);
}

class QuietModeTest : public LocaleParam, public LoopFixture {
protected:
    void SetUp() override {
        LocaleParam::SetUp();
        tzset();
    }
    void TearDown() override {
        LocaleParam::TearDown();
        tzset();
    }
    bool Quiet() const { return services.Logged("Start quiet mode."); }

    Testing::ScopedEnvironment zone{"TZ", "UTC"};
};

TEST_P(QuietModeTest, AWindowThatBeganYesterdayEveningHoldsTheAgentUntilItEnds) {
    services.quietStart = "22:00";
    services.quietSeconds = 21600;
    services.now = At(1, 30);
    bool busyWhileQuiet = true;
    services.onSleep = [&] { busyWhileQuiet = busyWhileQuiet && busy; };
    HandleQuietMode(services.set, &uploadWorker, tracker);
    EXPECT_TRUE(busyWhileQuiet);
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(services.quietStartSent, At(-2, 0));
    EXPECT_EQ(services.quietEndSent, At(4, 0));
    // Two and a half hours of one-minute sleeps.
    EXPECT_EQ(services.sleeps.size(), 150u);
    EXPECT_EQ(services.now, At(4, 0));
    EXPECT_TRUE(services.Logged("End quiet mode."));
    EXPECT_EQ(services.Count("DownloadPause"), 1u);
    EXPECT_EQ(services.Count("ClientAPIResume"), 1u);
    EXPECT_EQ(services.paused.count(&uploadWorker), 1u) << "the upload worker stays paused";
    ASSERT_EQ(services.pauseSeconds.size(), 1u);
    EXPECT_EQ(services.pauseSeconds[0], 0u);
    EXPECT_FALSE(busy);
}

TEST_P(QuietModeTest, InvalidSettingsMeanNoQuietMode) {
    struct Case {
        const char* start;
        std::uint32_t seconds;
    } cases[] = {
        {"7", 3600},
        {"7:ab", 3600},
        {"24:00", 3600},
        {"12:60", 3600},
        {"", 3600},
        {":30", 3600},
        {"12:", 3600},
        {"1a:00", 3600},
        {"-1:00", 3600},
        {"00:00", 0},
        {"00:00", 72001},
        {"99999999999999999999:00", 3600},
        // Hours that would wrap to 0 in 32 bits.
        {"4294967296:00", 3600},
        {"00:4294967296", 3600},
    };
    services.now = At(0, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        services.quietStart = c.start;
        services.quietSeconds = c.seconds;
        HandleQuietMode(services.set, &uploadWorker, tracker);
        EXPECT_FALSE(Quiet());
    }
    EXPECT_TRUE(services.sleeps.empty());
}

TEST_P(QuietModeTest, ValidWindowsAroundNow) {
    struct Case {
        const char* start;
        std::uint32_t seconds;
        int nowHours, nowMinutes;
        bool quiet;
        std::size_t sleeps;
    } cases[] = {
        {"0:0", 3600, 0, 30, true, 30},  {"00:30", 72000, 0, 30, true, 1200},
        {"1:00", 3600, 0, 30, false, 0}, {"0:00", 1800, 0, 30, false, 0},
        {"23:59", 120, 0, 0, true, 1},   {"7:30", 60, 7, 30, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        services.agentLog.clear();
        services.sleeps.clear();
        services.quietStart = c.start;
        services.quietSeconds = c.seconds;
        services.now = At(c.nowHours, c.nowMinutes);
        HandleQuietMode(services.set, nullptr, tracker);
        EXPECT_EQ(Quiet(), c.quiet);
        EXPECT_EQ(services.sleeps.size(), c.sleeps);
    }
}

TEST_P(QuietModeTest, TheWindowIsInLocalTime) {
    Testing::ScopedEnvironment plusTwo("TZ", "UTC-2");
    tzset();
    services.quietStart = "1:00";
    services.quietSeconds = 3600;
    // 01:30 local time, 23:30 UTC the day before.
    services.now = At(0, -30);
    HandleQuietMode(services.set, nullptr, tracker);
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(services.quietEndSent, At(0, 0));
}

TEST_P(QuietModeTest, AStopRequestEndsTheWaitAndAnActiveActionPreventsIt) {
    services.quietStart = "0:00";
    services.quietSeconds = 7200;
    services.now = At(0, 10);
    services.stopAfterSleeps = 3;
    busy = true;
    HandleQuietMode(services.set, nullptr, tracker);
    EXPECT_EQ(services.sleeps.size(), 3u);
    EXPECT_TRUE(services.Logged("End quiet mode."));
    EXPECT_TRUE(busy) << "a busy flag set before stays set";

    services.stopRequested = false;
    services.agentLog.clear();
    services.activeAction = true;
    HandleQuietMode(services.set, nullptr, tracker);
    EXPECT_FALSE(Quiet());
}

INSTANTIATE_TEST_SUITE_P(Locales, QuietModeTest, testing::Values("C", "C.UTF-8"));

class LoopStepsTest : public testing::Test, public LoopFixture {};

TEST_F(LoopStepsTest, TheGatherStepFollowsTheRequests) {
    struct Case {
        bool all, action, mailbox, selected;
        std::vector<std::string> calls;
    } cases[] = {
        {false, false, false, false, {"AutomaticGather"}},
        {true, true, true, false, {"GatherAll"}},
        {false, true, true, false, {"MarkMailboxToGather", "GatherAction"}},
        {false, false, true, false, {"MarkMailboxToGather", "AutomaticGatherForced"}},
        {false, false, false, true, {"AutomaticGatherForced"}},
    };
    for (const Case& c : cases) {
        services.calls.clear();
        services.gatherRequests = {{GatherRequest::All, c.all},
                                   {GatherRequest::Action, c.action},
                                   {GatherRequest::Mailbox, c.mailbox},
                                   {GatherRequest::Selected, c.selected}};
        EXPECT_FALSE(ProcessGather(services.clock, services.gatherRequestsDouble, services.gathers,
                                   authentication));
        EXPECT_EQ(services.calls, c.calls);
        for (auto& [request, set] : services.gatherRequests)
            EXPECT_FALSE(set);
    }
    services.calls.clear();
    services.allowGather = false;
    services.gatherRequests[GatherRequest::All] = true;
    services.stopRequested = true;
    EXPECT_TRUE(ProcessGather(services.clock, services.gatherRequestsDouble, services.gathers,
                              authentication));
    EXPECT_TRUE(services.calls.empty());
    EXPECT_TRUE(services.gatherRequests[GatherRequest::All]);
}

class EvaluationStepTest : public LoopStepsTest {
protected:
    bool Evaluate() {
        LoopWorkers workers{&uploadWorker, &fastEvaluationWorker, &httpServerWorker};
        return ProcessEvaluation(services.set, objects.cycleCommand, authentication, workers,
                                 measureLogger, objects.measuring, objects.enterPowerSave,
                                 objects.actionSite, tracker);
    }
};

TEST_F(EvaluationStepTest, WithNoContentTheEndOfCycleWorkRunsEveryPass) {
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_FALSE(Evaluate());
    EXPECT_EQ(services.Count("SendChanges"), 3u);
    EXPECT_EQ(services.Count("RefreshRealtimeControls"), 3u);

    services.calls.clear();
    services.adviceListEmpty = false;
    EXPECT_FALSE(Evaluate());
    EXPECT_EQ(services.Count("SendChanges"), 0u) << "content, and the cycle is not complete";
    services.cycleComplete = true;
    EXPECT_FALSE(Evaluate());
    EXPECT_EQ(services.Count("SendChanges"), 1u);
}

TEST_F(EvaluationStepTest, TheCycleCommandDecidesTheReport) {
    struct Case {
        std::uint32_t id;
        bool ignore;
        const char* report;
        std::uint32_t after;
    } cases[] = {
        {0, false, "SendChanges", 0}, {2, false, "SendChanges", 0}, {9, false, "SendChanges", 0},
        {4, false, "SendAll", 0},     {4, true, nullptr, 0},        {13, false, nullptr, 13},
        {16, false, nullptr, 16},     {7, false, nullptr, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        services.calls.clear();
        services.agentLog.clear();
        services.ignoreForceRefresh = c.ignore;
        objects.cycleCommand = Command(c.id, 3);
        EXPECT_FALSE(Evaluate());
        EXPECT_EQ(services.Count("SendChanges") + services.Count("SendAll"),
                  c.report != nullptr ? 1u : 0u);
        if (c.report != nullptr) {
            EXPECT_EQ(services.Count(c.report), 1u);
        }
        EXPECT_EQ(static_cast<std::uint32_t>(objects.cycleCommand.type), c.after);
        EXPECT_EQ(services.Logged("ForceRefresh command ignored via setting."), c.ignore);
    }
}

TEST_F(EvaluationStepTest, PowerSaveFollowsAnUndisturbedFullCycle) {
    services.fullCycleDone = true;
    EXPECT_FALSE(Evaluate());
    EXPECT_TRUE(objects.enterPowerSave);
    objects.enterPowerSave = false;
    objects.cycleCommand = Command(13);
    EXPECT_FALSE(Evaluate());
    EXPECT_FALSE(objects.enterPowerSave);
}

TEST_F(EvaluationStepTest, AGoneActionSiteStopsWithReasonFour) {
    services.actionSite = nullptr;
    EXPECT_TRUE(Evaluate());
    EXPECT_EQ(services.stopReason, ActionSiteMissing);
    EXPECT_EQ(objects.actionSite, nullptr);
}

TEST_F(EvaluationStepTest, ChangedControlsPauseOnlyTheirWorker) {
    services.communicationChanged = true;
    services.queryChanged = true;
    services.paused.insert(&fastEvaluationWorker);
    EXPECT_FALSE(Evaluate());
    EXPECT_EQ(services.paused.count(&uploadWorker), 1u);
    EXPECT_EQ(services.paused.count(&httpServerWorker), 0u);
    // The fast-evaluation worker was paused already: no second pause.
    EXPECT_EQ(services.pauseSeconds.size(), 1u);
}

TEST_F(LoopStepsTest, TheActionStepGivesTheActionManagerTheDownloadedOrPendingAction) {
    struct Case {
        const char* name;
        bool highPriority, active;
        std::uint64_t downloaded, pending;
        bool blocked;
        std::uint64_t worked;
        std::vector<std::string> calls;
    } cases[] = {
        {"high priority", true, false, 5, 6, false, 0, {}},
        {"download finished",
         false,
         false,
         5,
         6,
         false,
         5,
         {"DownloadDoClientWork", "RemoveFromDownloadPendingList", "Balance", "ActionDoWork",
          "Balance", "OffersDoWork", "Balance"}},
        {"pending action",
         false,
         false,
         0,
         6,
         true,
         6,
         {"DownloadDoClientWork", "TriggerDownloadsBlockedByBusy", "EvaluateRelevanceNow",
          "Balance", "ActionDoWork", "Balance", "OffersDoWork", "Balance"}},
        {"active action",
         false,
         true,
         5,
         0,
         false,
         0,
         {"Balance", "ActionDoWork", "Balance", "OffersDoWork", "Balance"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.calls.clear();
        services.debugActions.clear();
        services.workedAction = 0;
        services.highPriorityActive = c.highPriority;
        services.activeAction = c.active;
        services.downloadedAction = c.downloaded;
        services.pendingActionId = c.pending;
        services.downloadsBlocked = c.blocked;
        ProcessActions(services.set, measureLogger, authentication, "http://server/actionsite",
                       tracker);
        EXPECT_EQ(services.calls, c.calls);
        EXPECT_EQ(services.workedAction, c.worked);
        EXPECT_EQ(services.debugActions.size(), c.worked == 5 ? 1u : 0u);
    }
}

TEST_F(LoopStepsTest, AHardResetClearsTheRelaySettingsAndAsksForARelaySelection) {
    services.clientResetPending = true;
    services.hardReset = true;
    services.actionSite = nullptr;
    bool busyWhileResetting = false;
    services.onRecreate = [&] { busyWhileResetting = busy; };
    EXPECT_TRUE(ResetClient(services.set, measureLogger, tracker));
    EXPECT_TRUE(busyWhileResetting);
    EXPECT_EQ(services.Count("ClearSelectedRelay"), 1u);
    EXPECT_EQ(services.Count("ClearRelaySettings"), 1u);
    EXPECT_EQ(services.Count("UninitializeRelaySelector"), 1u);
    EXPECT_EQ(services.Count("RunUnregistered"), 1u);
    EXPECT_FALSE(services.allowGather);
    ASSERT_EQ(services.forcedRelaySelections.size(), 1u);
    EXPECT_EQ(services.forcedRelaySelections[0], RegisterOrRelaySelectReason::ClientReset);
    EXPECT_EQ(services.actionSite, ActionSite());
    EXPECT_FALSE(services.clientResetPending);
    EXPECT_TRUE(services.Logged("Client resetting"));
    EXPECT_FALSE(busy);
}

TEST_F(LoopStepsTest, ASoftResetKeepsTheRelaySettings) {
    services.clientResetPending = true;
    EXPECT_TRUE(ResetClient(services.set, measureLogger, tracker));
    EXPECT_EQ(services.Count("ClearSelectedRelay"), 0u);
    EXPECT_EQ(services.Count("ClearRelaySettings"), 0u);
    EXPECT_EQ(services.Count("RunUnregistered"), 0u);
    EXPECT_TRUE(services.forcedRelaySelections.empty());
    EXPECT_EQ(services.Count("RemoveClientSettings"), 1u);
    EXPECT_EQ(services.Count("FlushSettings"), 1u);
    EXPECT_EQ(services.Count("SetFullReportNeeded"), 1u);
}

TEST_F(LoopStepsTest, AResetThatCannotRecreateTheActionSiteFails) {
    for (bool throws : {false, true}) {
        SCOPED_TRACE(throws);
        services.calls.clear();
        services.recreatedSite = nullptr;
        services.recreateThrows = throws;
        busy = false;
        EXPECT_FALSE(ResetClient(services.set, measureLogger, tracker));
        EXPECT_EQ(services.Count("FailedToLoadActionSite"), 1u);
        EXPECT_EQ(services.Count("StartIdle"), 1u);
        EXPECT_FALSE(busy);
    }
}

TEST_F(LoopStepsTest, AResetSettlesClientAuthentication) {
    struct Case {
        bool certificate;
        std::uint64_t computerId;
        const char* call;
    } cases[] = {
        {true, 0, "ResetClientAuthentication"},
        {true, 12, "CreateMailbox"},
        {false, 12, nullptr},
    };
    services.authenticationCompatible = true;
    services.set.authenticationChanges = &services.authenticationChanges;
    for (const Case& c : cases) {
        services.calls.clear();
        services.forcedRelaySelections.clear();
        services.haveCertificate = c.certificate;
        services.computerId = c.computerId;
        EXPECT_TRUE(ResetClient(services.set, measureLogger, tracker));
        if (c.call != nullptr) {
            EXPECT_EQ(services.Count(c.call), 1u);
            EXPECT_TRUE(services.forcedRelaySelections.empty());
        } else {
            ASSERT_EQ(services.forcedRelaySelections.size(), 1u);
            EXPECT_EQ(services.forcedRelaySelections[0],
                      RegisterOrRelaySelectReason::NeedAuthenticationCertificate);
        }
    }
}

// Without the client-authentication changes, a reset without a computer id resets nothing there
// and goes on.
TEST_F(LoopStepsTest, AResetWithoutTheAuthenticationChangesSkipsTheirReset) {
    services.authenticationCompatible = true;
    services.haveCertificate = true;
    services.computerId = 0;
    ASSERT_EQ(services.set.authenticationChanges, nullptr);
    EXPECT_TRUE(ResetClient(services.set, measureLogger, tracker));
    EXPECT_EQ(services.Count("ResetClientAuthentication"), 0u);
    EXPECT_EQ(services.Count("StartIdle"), 1u);
}

TEST_F(LoopStepsTest, TheInterruptedActionIsRecoveredAtStartUp) {
    struct Case {
        const char* name;
        std::uint64_t id;
        std::uint8_t reason;
        bool found;
        std::uint32_t flags, stateBits;
        bool f2;
        const char* call;
        std::optional<bool> relevance;
    } cases[] = {
        {"no action", 0, 0, true, 0, 0, false, nullptr, std::nullopt},
        {"not found", 5, 0, false, 0, 0, false, nullptr, std::nullopt},
        {"restart completion", 5, 233, true, 0x210, 0, false, "ProcessActionCompletion",
         std::nullopt},
        {"failed, no re-evaluation", 5, 7, true, 0x10, 0, false, "MarkActionInactive",
         std::nullopt},
        {"re-evaluated relevant", 5, 0, true, 0x210, 0, true, "MarkActionInactive", true},
        {"flag 0x800, clear state", 5, 0, true, 0xA10, 0, false, "MarkActionInactive", true},
        {"flag 0x800, state bit 4", 5, 0, true, 0xA10, 4, false, "MarkActionInactive", false},
        {"not relevant", 5, 0, true, 0x210, 0, false, "MarkActionInactive", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.calls.clear();
        services.updatedRelevance.reset();
        services.activeActionId = c.id;
        services.activeActionReason = c.reason;
        services.actionEntry =
            c.found ? std::optional<LoopActionEntry>(LoopActionEntry{3, ActionSite(), c.flags})
                    : std::nullopt;
        services.actionStateBits = c.stateBits;
        services.relevanceF2 = c.f2;
        InitializeActionsOnStartup(services.recovery);
        EXPECT_EQ(services.Count("ClearActiveAction"), 1u);
        EXPECT_EQ(services.Count("RestoreActionStartupState"), 1u);
        EXPECT_EQ(services.Count("ProcessActionCompletion") + services.Count("MarkActionInactive"),
                  c.call != nullptr ? 1u : 0u);
        if (c.call != nullptr) {
            EXPECT_EQ(services.Count(c.call), 1u);
        }
        EXPECT_EQ(services.updatedRelevance, c.relevance);
    }
    EXPECT_EQ(services.inactiveReason, 0u);
}

} // namespace
