// The service loop pass by pass against the services double: the command dispatch, the failures
// the loop absorbs and those that end it, the clock checks and the worker hand-over.
#include "agent/client/ServiceLoop.h"
#include "agent/client/tests/LoopFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// Drives ServiceLoop against recording doubles. A test arranges `services` (command queues,
// versions, flags, and the hooks beforePass, onReport and onRegister), calls ServiceLoop(objects),
// then reads the calls, log lines, sleeps and cycle command the run left behind. `passes` sets how
// many passes a run may take and `passesRun` counts them, so a test that enters the loop again
// first sets `passesRun` back to 0. Recorded calls and logs add up over the runs of one test
// unless it clears them. A test that needs another answer from a double derives from the fake and
// puts its pointer into `services.set` before the run.
class ServiceLoopTest : public testing::Test, public LoopFixture {
protected:
    // Runs one pass with `command` waiting in the poll queue.
    void RunWithPolledCommand(const ControlCommand& command) {
        services.polledCommands.push_back(command);
        // The pass count carries over from an earlier run, so a test calling this helper in a loop
        // resets `services.passesRun` before each call.
        ServiceLoop(objects);
    }
};

// Site version 41 equals the command's argument 41, so there is nothing to gather. The dispatch
// then has to leave the earlier cycle command alone, its argument included, rather than replace or
// clear it.
TEST_F(ServiceLoopTest, GatherActionAtTheSitesVersionSkipsGatheringAndKeepsTheCycleCommand) {
    services.siteVersion = 41;
    // A marker put in before the run: type 13 with argument 7 differs from both a cleared command
    // and the polled one, so overwriting or clearing it would show in the last two checks.
    objects.cycleCommand = Command(13, 7);
    RunWithPolledCommand(Command(2, 41));
    EXPECT_TRUE(
        services.Logged("GatherAction command received.  Version up to date, gathering skipped."));
    EXPECT_EQ(services.Count("GatherAction"), 0u);
    EXPECT_EQ(objects.cycleCommand.type, static_cast<ClientCommandID>(13));
    EXPECT_EQ(objects.cycleCommand.argument1, 7u);
}

// The two gather commands differ in their log text but end the same way: the version to gather is
// set, the action site is gathered and processed once, and the cycle command becomes GatherAction,
// for id 13 as well as id 2.
TEST_F(ServiceLoopTest, GatherCommandsWithANewerVersionGatherTheActionSite) {
    struct Case {
        std::uint32_t id;
        const char* text;
    } cases[] = {
        {2, "GatherAction command received.  Version difference, gathering action site."},
        {13, "GatherActionMV command received.  Version difference, gathering action site."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The counts of 1 below are per case, so the calls of the case before have to go. The log
        // may stay, as the two texts differ.
        services.calls.clear();
        services.passesRun = 0;
        // Version and checksum both start at 40, so the argument 41 is a difference whichever of
        // the two a command is compared with.
        services.siteVersion = 40;
        services.siteChecksum = 40;
        RunWithPolledCommand(Command(c.id, 41));
        EXPECT_TRUE(services.Logged(c.text));
        EXPECT_EQ(services.Count("SetVersionToGather"), 1u);
        EXPECT_EQ(services.Count("GatherAction"), 1u);
        EXPECT_EQ(services.Count("ProcessActionSite"), 1u);
        EXPECT_EQ(objects.cycleCommand.type, ClientCommandID::GatherAction);
    }
}

// With gathering not allowed, six commands end in a log line and nothing else: the cycle command
// that was there survives, unlike the force refresh ignored by setting, which clears it.
TEST_F(ServiceLoopTest, GatherCommandsWhileRegisteringAreOnlyLogged) {
    services.allowGather = false;
    struct Case {
        std::uint32_t id;
        const char* text;
    } cases[] = {
        {2, "GatherAction command ignored while registering."},
        {13, "GatherActionMV command ignored while registering."},
        {9, "GatherHash command ignored while registering."},
        {16, "GatherHashMV command ignored while registering."},
        {4, "ForceRefresh command ignored while registering."},
        {14, "ForceRefreshMV command ignored while registering."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        services.passesRun = 0;
        // Set again for each case, so that a command that clobbered it cannot hide behind the
        // result of the case before.
        objects.cycleCommand = Command(13, 5);
        RunWithPolledCommand(Command(c.id, 1));
        EXPECT_TRUE(services.Logged(c.text));
        EXPECT_EQ(objects.cycleCommand.type, static_cast<ClientCommandID>(13));
    }
    // The calls are not cleared between the cases, so these zeros cover all six commands together.
    EXPECT_EQ(services.Count("GatherAction"), 0u);
    EXPECT_EQ(services.Count("GatherMatchingSites"), 0u);
    EXPECT_EQ(services.Count("ForceReport"), 0u);
}

// Ignoring by setting still counts as handling the command: the marker cycle command is cleared to
// NoCommand, while neither the forced report nor the operator site gather takes place.
TEST_F(ServiceLoopTest, ForceRefreshIgnoredBySettingIsLoggedAndClearsTheCycleCommand) {
    services.ignoreForceRefresh = true;
    objects.cycleCommand = Command(13, 5);
    RunWithPolledCommand(Command(4, 1));
    EXPECT_TRUE(services.Logged("ForceRefresh command ignored via setting."));
    EXPECT_EQ(objects.cycleCommand.type, ClientCommandID::NoCommand);
    EXPECT_EQ(services.Count("ForceReport"), 0u);
    EXPECT_EQ(services.Count("GatherOpSites"), 0u);
}

// Version 9 against argument 9 skips the action site gather alone. The rest of a force refresh
// does not depend on the version: the mailbox is marked, operator sites are gathered, a report is
// forced, and ForceRefresh becomes the cycle command.
TEST_F(ServiceLoopTest, ForceRefreshUpToDateStillGathersOperatorAndMailboxSitesAndForcesAReport) {
    services.siteVersion = 9;
    RunWithPolledCommand(Command(4, 9));
    EXPECT_TRUE(
        services.Logged("ForceRefresh command received.  Version up to date, gather skipped"));
    EXPECT_TRUE(services.Logged("Gathering all operator/mailbox sites."));
    EXPECT_EQ(services.Count("GatherAction"), 0u);
    EXPECT_EQ(services.Count("MarkMailboxToGather"), 1u);
    EXPECT_EQ(services.Count("GatherOpSites"), 1u);
    EXPECT_EQ(services.Count("RestartNormal"), 1u);
    EXPECT_EQ(services.Count("ForceReport"), 1u);
    EXPECT_EQ(objects.cycleCommand.type, ClientCommandID::ForceRefresh);
}

// Checksum 3 against argument 4 is a difference, so the action site is gathered besides the
// operator sites. The cycle command is the plain ForceRefresh, not a value of its own for id 14.
TEST_F(ServiceLoopTest, ForceRefreshMVWithANewChecksumGathersTheActionSiteToo) {
    services.siteChecksum = 3;
    RunWithPolledCommand(Command(14, 4));
    EXPECT_TRUE(services.Logged(
        "ForceRefreshMV command received.  Version difference, gathering action site."));
    EXPECT_EQ(services.Count("GatherAction"), 1u);
    EXPECT_EQ(services.Count("GatherOpSites"), 1u);
    EXPECT_EQ(objects.cycleCommand.type, ClientCommandID::ForceRefresh);
}

// The four flags are what the site match answers. Without a result, `current` picks between "No
// matching site." and "Already have this version of site.", and the cycle command is cleared; with
// a result, `action` or `other` picks the text and GatherHash becomes the cycle command.
TEST_F(ServiceLoopTest, GatherHashOutcomes) {
    struct Case {
        bool result, action, other, current;
        const char* text;
        ClientCommandID cycle;
    } cases[] = {
        {false, false, false, false, "No matching site.", ClientCommandID::NoCommand},
        {false, false, false, true, "Already have this version of site.",
         ClientCommandID::NoCommand},
        {true, true, false, false, "Processing action site.", ClientCommandID::GatherHash},
        {true, false, true, false, "Processing dravin site.", ClientCommandID::GatherHash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        services.passesRun = 0;
        // Cleared so that a text logged by an earlier row cannot satisfy the checks of this one;
        // "GatherHash command received." comes in all four.
        services.agentLog.clear();
        services.matchResult = c.result;
        services.matchAction = c.action;
        services.matchOther = c.other;
        services.matchCurrent = c.current;
        // Type 13 is neither of the two expected outcomes, so a NoCommand result shows that the
        // command was cleared, not merely left as it was.
        objects.cycleCommand = Command(13, 5);
        RunWithPolledCommand(Command(9, 1, 2));
        EXPECT_TRUE(services.Logged("GatherHash command received."));
        EXPECT_TRUE(services.Logged(c.text));
        EXPECT_EQ(objects.cycleCommand.type, c.cycle);
    }
}

// Ids the dispatch has no entry for are taken from the queue and dropped: no log line, no
// registration, and the cycle command keeps its earlier value. The list mixes ids within the range
// of the known ones with 1000, far beyond it.
TEST_F(ServiceLoopTest, CommandIdsWithoutAnEntryDoNothing) {
    for (std::uint32_t id : {8u, 20u, 21u, 22u, 24u, 28u, 29u, 1000u}) {
        SCOPED_TRACE(id);
        services.passesRun = 0;
        services.agentLog.clear();
        services.forcedRegistrations.clear();
        objects.cycleCommand = Command(13, 5);
        RunWithPolledCommand(Command(id, 1));
        EXPECT_TRUE(services.agentLog.empty());
        EXPECT_TRUE(services.forcedRegistrations.empty());
        EXPECT_EQ(objects.cycleCommand.type, static_cast<ClientCommandID>(13));
        EXPECT_TRUE(services.polledCommands.empty()) << "the command is consumed";
    }
}

// Four commands that are done once handled and leave NoCommand behind. Two of them also force a
// registration, each with its own reason.
TEST_F(ServiceLoopTest, RegisterResendPingAndHeartbeatClearTheCycleCommand) {
    struct Case {
        std::uint32_t id;
        const char* text;
    } cases[] = {
        {12, "ResendReport command received"},
        {7, "Register command received"},
        {25, "IsReachable ping received."},
        {27, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        services.passesRun = 0;
        objects.cycleCommand = Command(13, 5);
        RunWithPolledCommand(Command(c.id, 1));
        // Id 27 carries no text in the table, so for it just the cleared cycle command is checked.
        if (c.text != nullptr) {
            EXPECT_TRUE(services.Logged(c.text));
        }
        EXPECT_EQ(objects.cycleCommand.type, ClientCommandID::NoCommand);
    }
    // The registrations add up over the four cases: id 12 gives the first and id 7 the second,
    // while 25 and 27 add none. ASSERT stops the test before the indexing below if there are
    // fewer.
    ASSERT_EQ(services.forcedRegistrations.size(), 2u);
    EXPECT_EQ(services.forcedRegistrations[0], RegisterOrRelaySelectReason::ResendReportCommand);
    EXPECT_EQ(services.forcedRegistrations[1], RegisterOrRelaySelectReason::RegisterCommand);
}

// One command waits in each of the three sources, and three passes leave room for all. Ids 12 and
// 25 write to the agent log, id 7 to the log of network commands, which is why the agent log's
// second entry is the ping and not the registration.
TEST_F(ServiceLoopTest, TheActionCommandComesFirstThenTheQueuedOneThenThePolledOne) {
    services.passes = 3;
    services.actionCommands.push_back(Command(12));
    services.pendingCommands.push_back(Command(7));
    services.polledCommands.push_back(Command(25));
    ServiceLoop(objects);
    // Guards the two index accesses below; with EXPECT a short log would be read past its end.
    ASSERT_GE(services.agentLog.size(), 2u);
    EXPECT_EQ(services.agentLog[0], "ResendReport command received");
    EXPECT_EQ(services.agentLog[1], "IsReachable ping received.");
    // The queued one came from the network: its line is one of those a minute holds.
    EXPECT_EQ(services.networkCommandLog, std::vector<std::string>{"Register command received"});
}

// Every line of a command from the listener queue is one of the lines such commands may write a
// minute; those of the commands of an action or the poll go to the log as they are.
TEST_F(ServiceLoopTest, TheLinesOfAQueuedCommandAreCountedAsTheNetworksLines) {
    // The same GatherHash command goes in by both ways, so where the lines land depends on the
    // source alone. Comparing the whole network log also shows that the polled command added
    // nothing to it.
    services.passes = 2;
    services.pendingCommands.push_back(Command(9, 1, 2));
    services.polledCommands.push_back(Command(9, 1, 2));
    ServiceLoop(objects);
    EXPECT_EQ(services.networkCommandLog,
              (std::vector<std::string>{"GatherHash command received.", "No matching site."}));
    EXPECT_TRUE(services.Logged("GatherHash command received."));
    EXPECT_TRUE(services.Logged("No matching site."));
}

// Four passes give a leftover command three chances to run again. GatherOpSites staying at 1 shows
// that it does not, and the cycle command is back to NoCommand when the loop ends.
TEST_F(ServiceLoopTest, AQueuedForceRefreshIsActedOnOnce) {
    services.passes = 4;
    services.pendingCommands.push_back(Command(4));
    ServiceLoop(objects);
    EXPECT_EQ(services.passesRun, 4);
    EXPECT_EQ(services.Count("GatherOpSites"), 1u);
    // One forced report from the command, one full report at the next end of cycle.
    EXPECT_EQ(services.Count("ForceReport"), 2u);
    EXPECT_EQ(services.Count("SendAll"), 1u);
    EXPECT_EQ(objects.cycleCommand.type, ClientCommandID::NoCommand);
}

TEST_F(ServiceLoopTest, AReportStepExceptionIsLoggedAndTheLoopGoesOn) {
    services.passes = 3;
    // `passesRun` already counts the pass being run, so 1 means the first pass. The number given
    // to `beforePass` starts at 0 instead; mixing up the two moves a failure by one pass.
    services.onReport = [this] {
        if (services.passesRun == 1) throw std::runtime_error("report broke");
    };
    ServiceLoop(objects);
    EXPECT_EQ(services.passesRun, 3);
    EXPECT_EQ(services.Count("ReportDoWork"), 3u);
    // The rest of the content work is skipped for the failing pass only.
    EXPECT_EQ(services.Count("ActionDoWork"), 2u);
    EXPECT_TRUE(services.Logged("Unexpected error: report broke"));
    EXPECT_FALSE(services.stopRequested);
}

// Logging the failure may fail as well. The second exception must not leave ServiceLoop, so the
// text goes through LogUnexpectedError instead.
TEST_F(ServiceLoopTest, AnExceptionThatCannotBeLoggedGoesToTheDebugLog) {
    class ThrowingLog : public FakeLoopLog {
    public:
        using FakeLoopLog::FakeLoopLog;
        // Throws for the failure line alone, so the loop's other log calls still return. Their
        // text is dropped, because the base method that would record it is not called.
        void AgentLog(std::string_view text) override {
            if (text.rfind("Unexpected error: ", 0) == 0) throw std::runtime_error("log");
        }
    };
    ThrowingLog throwing(services);
    // `services.set` holds a plain pointer to this local, which therefore has to be declared in
    // the test and outlive the ServiceLoop call.
    services.set.log = &throwing;
    services.onReport = [] { throw std::runtime_error("report broke"); };
    ServiceLoop(objects);
    EXPECT_EQ(services.Count("LogUnexpectedError"), 1u);
}

// A content failure that comes back at every pass is logged once; each pass after it waits, the
// wait doubling from the loop's interval, and the loop's end tells how often it came.
TEST_F(ServiceLoopTest, AFailureThatComesBackIsLoggedOnceAndEachReturnWaitsLonger) {
    services.passes = 5;
    services.sleepIdle = 300;
    services.onReport = [] { throw std::runtime_error("report broke"); };
    ServiceLoop(objects);
    EXPECT_EQ(services.passesRun, 5);
    // Five failing passes give four waits, since the first failure does not wait: 300, then
    // 300*2=600, 600*2=1200 and 1200*2=2400.
    EXPECT_EQ(services.sleeps, (std::vector<std::uint32_t>{300, 600, 1200, 2400}));
    // std::count compares whole lines, so the closing line with "(5 times)" is not counted here
    // and gets a check of its own.
    EXPECT_EQ(std::count(services.agentLog.begin(), services.agentLog.end(),
                         "Unexpected error: report broke"),
              1);
    EXPECT_TRUE(services.Logged("Unexpected error (5 times): report broke"));
    EXPECT_FALSE(services.stopRequested);
}

// A stop requested during the wait after a failing pass ends the loop at the next pass's head.
TEST_F(ServiceLoopTest, AStopDuringTheWaitAfterAFailureEndsTheLoop) {
    // Ten passes are allowed so that the stop, not the limit, ends the run. Pass 1 fails without a
    // wait, passes 2 and 3 wait once each, and the second wait brings the stop: three passes, two
    // sleeps.
    services.passes = 10;
    services.stopAfterSleeps = 2;
    services.onReport = [] { throw std::runtime_error("report broke"); };
    ServiceLoop(objects);
    EXPECT_EQ(services.passesRun, 3);
    EXPECT_EQ(services.sleeps.size(), 2u);
}

// Folders found gone are made again first thing in the pass, told in the agent log; the data
// folder's loss asks for a full report, another folder's does not.
TEST_F(ServiceLoopTest, FoldersFoundGoneAreMadeAgainAndTheDataFolderAsksForAFullReport) {
    services.passes = 3;
    // The first pass finds the data folder gone (flag true), the second just a log folder (flag
    // false), and the third gets nothing new. That makes three looks, two log lines and one
    // request for a full report.
    services.beforePass = [this](int pass) {
        if (pass == 0) services.restored = {true, {"/s/__ZELData", "/s/__ZELData/__Global"}};
        if (pass == 1) services.restored = {false, {"/s/__ZELData/__Global/Logs"}};
    };
    ServiceLoop(objects);
    EXPECT_EQ(services.Count("RestoreMissingFolders"), 3u);
    // The first recorded call of the run has to be the restore, because later steps of the pass
    // may need the folders.
    EXPECT_EQ(services.calls.front(), "RestoreMissingFolders");
    EXPECT_EQ(services.agentLog,
              (std::vector<std::string>{
                  "Folders that were gone are made again: /s/__ZELData, /s/__ZELData/__Global",
                  "Folders that were gone are made again: /s/__ZELData/__Global/Logs"}));
    EXPECT_EQ(services.Count("SetFullReportNeeded"), 1u);
    // Folders made again are no failure, so no wait follows.
    EXPECT_TRUE(services.sleeps.empty());
}

// A pass whose step failed has the next pass look at every folder, once; a pass at rest leaves
// the choice to the folders' watch.
TEST_F(ServiceLoopTest, AFailedStepHasTheNextPassLookAtEveryFolder) {
    services.passes = 4;
    services.beforePass = [this](int pass) {
        // The hook is set anew before each pass and is empty except for pass index 1, so exactly
        // one pass fails. The flags line up with the passes: index 1 fails, index 2 is told of it,
        // and index 3 is back to false.
        services.onReport =
            pass == 1 ? std::function<void()>([] { throw std::runtime_error("report broke"); })
                      : std::function<void()>();
    };
    ServiceLoop(objects);
    EXPECT_EQ(services.restoreAfterFailure, (std::vector<bool>{false, false, true, false}));
}

// A restore that failed is a failed step too: the next pass looks at every folder again.
TEST_F(ServiceLoopTest, AFailedRestoreHasTheNextPassLookAgain) {
    services.passes = 3;
    // The failure stays set for the whole run, so all three restores fail. The first still sees
    // false, as no failed pass came before it.
    services.restoreFailure = "cannot make the data folder";
    ServiceLoop(objects);
    EXPECT_EQ(services.restoreAfterFailure, (std::vector<bool>{false, true, true}));
}

// Folders that cannot be made again are a failure of the pass like any other: logged once, the
// rest of the pass still runs, and each return waits.
TEST_F(ServiceLoopTest, FoldersThatCannotBeMadeAgainAreAFailureThatWaits) {
    services.passes = 3;
    services.restoreFailure = "cannot make the data folder";
    ServiceLoop(objects);
    EXPECT_EQ(services.Count("ReportDoWork"), 3u);
    // The fixture's own interval applies here, as the test sets none: three failing passes give
    // two waits, 480 and then 960.
    EXPECT_EQ(services.sleeps, (std::vector<std::uint32_t>{480, 960}));
    EXPECT_EQ(std::count(services.agentLog.begin(), services.agentLog.end(),
                         "Unexpected error: cannot make the data folder"),
              1);
}

// A registration failure is not absorbed like one in the content work: the exception reaches
// ServiceLoop's caller in the first of three passes, without an "Unexpected error" line.
TEST_F(ServiceLoopTest, ARegistrationExceptionLeavesTheLoop) {
    services.passes = 3;
    services.needToRegister = true;
    services.onRegister = [] { throw std::runtime_error("registration broke"); };
    EXPECT_THROW(ServiceLoop(objects), std::runtime_error);
    EXPECT_EQ(services.passesRun, 1);
    EXPECT_FALSE(services.Logged("Unexpected error: registration broke"));
}

TEST_F(ServiceLoopTest, TheLoopStopsWithItsOwnReasons) {
    struct Case {
        const char* name;
        // A plain function pointer, which the lambdas convert to because they capture nothing; the
        // services to change come in as the argument.
        void (*arrange)(FakeLoopServices&);
        StopReason reason;
    } cases[] = {
        {"no action site", [](FakeLoopServices& s) { s.actionSite = nullptr; }, ActionSiteMissing},
        {"registration refused",
         [](FakeLoopServices& s) {
             s.needToRegister = true;
             s.registerResult = false;
         },
         RegistrationFailure},
        {"reset failed",
         [](FakeLoopServices& s) {
             s.clientResetPending = true;
             s.recreatedSite = nullptr;
         },
         ResetFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fixture of its own, since a run that ended with a stop leaves its
        // reason and changed state behind. The test's inherited `services` is not used.
        LoopFixture fixture;
        fixture.services.passes = 5;
        c.arrange(fixture.services);
        ServiceLoop(fixture.objects);
        // Five passes were allowed, so a count of 1 shows that the stop ended the run. No report
        // work was done either, so the stop comes before the content steps.
        EXPECT_EQ(fixture.services.passesRun, 1);
        EXPECT_EQ(fixture.services.stopReason, c.reason);
        EXPECT_EQ(fixture.services.Count("ReportDoWork"), 0u);
    }
}

TEST_F(ServiceLoopTest, AStopRequestedDuringAPassIsNoticedAtTheNextStopCheck) {
    services.passes = 5;
    services.polledCommands.push_back(Command(7));
    // The stop arrives in the middle of the first pass. The action step after it still runs, but
    // the loop checks for the stop before it takes a command, so the Register command stays in the
    // queue.
    services.onReport = [this] { services.stopRequested = true; };
    ServiceLoop(objects);
    EXPECT_EQ(services.passesRun, 1);
    EXPECT_EQ(services.Count("ActionDoWork"), 1u);
    EXPECT_EQ(services.polledCommands.size(), 1u) << "no command is taken after the stop";
    // The stop's own work (the saved evaluation states) still runs once the pass has left.
    EXPECT_GE(services.stopChecks, 1);
}

TEST_F(ServiceLoopTest, AClockSetBackLogsTimeMarkRegressionAndPollsAtOnce) {
    services.passes = 3;
    // Wall time and time mark are moved separately. Index 1 adds 10 seconds, too little for a new
    // poll; index 2 takes off 10 minutes, leaving `now` 590 seconds before the start, and sets the
    // mark back by a single microsecond, which is enough to be logged as a regression.
    services.beforePass = [this](int pass) {
        if (pass == 1) services.now += TimeInterval::Second() * 10;
        if (pass == 2) {
            services.now -= TimeInterval::Minute() * 10;
            services.mark = TimeMark(services.mark.Microseconds() - 1);
        }
    };
    ServiceLoop(objects);
    // First pass polls; ten seconds later is within the interval; the clock set back polls again.
    EXPECT_EQ(services.Count("PollForCommands"), 2u);
    EXPECT_EQ(services.Count("UpdateLocalUserOnConsole"), 2u);
    ASSERT_EQ(services.debugLog.size(), 1u);
    EXPECT_EQ(services.debugLog[0], "TimeMark regression");
}

TEST_F(ServiceLoopTest, TheCommandPollWaitsForItsInterval) {
    services.passes = 3;
    services.commandPollInterval = 60;
    // With 31 seconds added before each pass, the first polls at 31, the second at 62 is 31
    // seconds later and skips, and the third at 93 is 62 seconds after the last poll, past the 60,
    // and polls again.
    services.beforePass = [this](int) { services.now += TimeInterval::Second() * 31; };
    ServiceLoop(objects);
    EXPECT_EQ(services.Count("PollForCommands"), 2u);
}

TEST_F(ServiceLoopTest, SeedNotificationsAreSentOncePerCompanionSession) {
    services.passes = 4;
    services.quarantineAnswer = 0;
    // The session flag runs true, true, false, true. The first pass seeds, the second is still the
    // same session, the third sees it end, and the fourth counts as a new one: two seedings in
    // four passes.
    services.beforePass = [this](int pass) { services.a2aNewSession = pass != 2; };
    ServiceLoop(objects);
    EXPECT_EQ(services.Count("SeedComputerName"), 2u);
    EXPECT_EQ(std::count(services.agentLog.begin(), services.agentLog.end(),
                         "New Session active. Sending Seed Notifications."),
              2);
    EXPECT_TRUE(services.Logged("Quarantine State from Sentrel is Off"));
}

// No quarantine answer is set, so the loop sleeps 40 times waiting for one before it gives up and
// goes by the saved state.
TEST_F(ServiceLoopTest, AnUnansweredQuarantineQueryFallsBackToTheSavedState) {
    services.a2aNewSession = true;
    services.isQuarantined = true;
    ServiceLoop(objects);
    EXPECT_EQ(services.sleeps.size(), 40u);
    EXPECT_TRUE(services.Logged(
        "Failed to get Quarantine state from A2A. Using previously saved quarantine state."));
    // The flag follows the quarantine relay list, which is empty.
    EXPECT_FALSE(services.isQuarantined);
}

// The answer says off while the agent's flag says quarantined. That disagreement is settled in
// favour of the answer: quarantine mode is turned off once and the mismatch logged.
TEST_F(ServiceLoopTest, AQuarantineStateOffWhileQuarantinedRevertsTheRelayMode) {
    services.a2aNewSession = true;
    services.quarantineAnswer = 0;
    services.quarantineState = 0;
    services.isQuarantined = true;
    ServiceLoop(objects);
    EXPECT_TRUE(services.Logged("Quarantine State mismatch. Reverting to non-quarantine state."));
    EXPECT_EQ(services.Count("TurnQuarantineModeOff"), 1u);
}

// The name now read differs from the one kept in `objects`, so the change is logged and announced
// once. The new name is then stored, as the value for later comparisons.
TEST_F(ServiceLoopTest, AComputerNameChangeIsLoggedAndAnnounced) {
    services.computerName = "host-b";
    objects.lastComputerName = "host-a";
    ServiceLoop(objects);
    EXPECT_TRUE(services.Logged("Computer Name changed to: host-b"));
    EXPECT_EQ(services.Count("ComputerNameNotice"), 1u);
    EXPECT_EQ(objects.lastComputerName, "host-b");
}

TEST_F(ServiceLoopTest, PausedWorkersAreResumedOnceRegistered) {
    services.passes = 1;
    // The worker starts out paused, but the agent is unregistered, so the first run must leave it
    // so.
    services.paused.insert(&uploadWorker);
    services.unregistered = true;
    ServiceLoop(objects);
    EXPECT_EQ(services.Count("Resume"), 0u);

    class Compatible : public FakeServerCapabilities {
    public:
        using FakeServerCapabilities::FakeServerCapabilities;
        bool IsUploadCompatible() override { return true; }
    };
    class Relay : public FakeRelayAddresses {
    public:
        using FakeRelayAddresses::FakeRelayAddresses;
        std::string BuildUploadParentRelay() override { return "http://relay:52311/"; }
    };
    Compatible compatible(services);
    Relay relay(services);
    // Swapped in between the two runs: the second has a registered agent, a server that takes
    // uploads and a parent relay address, and so resumes the worker with that address.
    services.set.capabilities = &compatible;
    services.set.relays = &relay;
    services.passesRun = 0;
    services.unregistered = false;
    ServiceLoop(objects);
    EXPECT_EQ(services.Count("Resume"), 1u);
    EXPECT_EQ(objects.uploadRelayUrl, "http://relay:52311/");
    EXPECT_EQ(services.paused.count(&uploadWorker), 0u);
}

// Fast-query notices are taken only while the worker serves them: the agent is registered and its
// relay answers fast queries. Otherwise a notice would wait for ever, and the loop's sleeps end
// while one waits.
TEST_F(ServiceLoopTest, FastQueryNoticesAreTakenOnlyWhileTheWorkerServesThem) {
    class Capabilities : public FakeServerCapabilities {
    public:
        Capabilities(FakeLoopState& state, bool fast) : FakeServerCapabilities(state), fast(fast) {}
        bool IsFastEvalCompatible() override { return fast; }
        bool fast;
    };
    struct Case {
        bool unregistered, compatible, worker, taken;
    };
    // The first row meets all conditions; each of the others breaks exactly one: registration, the
    // relay's fast-query support, or the presence of the worker. A single missing condition is
    // enough to refuse notices.
    const Case cases[] = {{false, true, true, true},
                          {true, true, true, false},
                          {false, false, true, false},
                          {false, true, false, false}};
    for (const Case& c : cases) {
        Capabilities capabilities(services, c.compatible);
        // Points at a local of this iteration, so it has to be set again before each run; the
        // object of the iteration before is gone by then.
        services.set.capabilities = &capabilities;
        services.unregistered = c.unregistered;
        services.noticesTaken.clear();
        services.passesRun = 0;
        objects.fastEvaluationWorker = c.worker ? &fastEvaluationWorker : nullptr;
        ServiceLoop(objects);
        // One pass records one answer, so the whole list is compared: a second or a missing answer
        // fails as well.
        EXPECT_EQ(services.noticesTaken, std::vector<bool>{c.taken})
            << c.unregistered << c.compatible << c.worker;
    }
}

TEST_F(ServiceLoopTest, RegisteringPausesTheHttpServerWorkerAndAnUnregisteredAgentsWorkers) {
    services.needToRegister = true;
    // The registration leaves the agent unregistered, so the upload and fast evaluation workers
    // are paused along with the HTTP server worker.
    services.onRegister = [this] { services.unregistered = true; };
    ServiceLoop(objects);
    EXPECT_EQ(services.paused.count(&uploadWorker), 1u);
    EXPECT_EQ(services.paused.count(&fastEvaluationWorker), 1u);
    EXPECT_EQ(services.paused.count(&httpServerWorker), 1u);
    EXPECT_EQ(services.Count("ClearAllowGather"), 1u);
}

TEST_F(ServiceLoopTest, BecomingRegisteredRequestsActionAndMailboxGathersAndPolls) {
    services.needToRegister = true;
    services.unregistered = true;
    // Ordinary polling is off, so the one quiet poll counted below comes from having become
    // registered.
    services.commandPollEnable = false;
    services.onRegister = [this] { services.unregistered = false; };
    services.allowGather = true;
    ServiceLoop(objects);
    EXPECT_EQ(services.Count("PollForCommandsQuietly"), 1u);
    EXPECT_EQ(services.Count("MarkMailboxToGather"), 1u);
    EXPECT_EQ(services.Count("GatherAction"), 1u);
}

TEST_F(ServiceLoopTest, ARelayChangePausesTheWorkersAndTheNextPassResumesThem) {
    // The relay the agent registers with, as the doubles below see it.
    std::string relay = "relay-a";
    std::string resumedWithReportUrl;
    class Compatible : public FakeServerCapabilities {
    public:
        using FakeServerCapabilities::FakeServerCapabilities;
        bool IsUploadCompatible() override { return true; }
        bool IsFastEvalCompatible() override { return true; }
    };
    class Addresses : public FakeRelayAddresses {
    public:
        Addresses(FakeLoopState& state, const std::string& relay)
            : FakeRelayAddresses(state), relay(relay) {}
        std::string BuildUploadParentRelay() override { return "http://" + relay + "/upload"; }
        std::string BuildReportUrl() override { return "http://" + relay + "/report"; }

    private:
        const std::string& relay;
    };
    class Registration : public FakeLoopRegistration {
    public:
        Registration(FakeLoopState& state, const std::string& relay)
            : FakeLoopRegistration(state), relay(relay) {}
        LoopRelayIdentity SelectedRelay() override { return {relay, {}, 52311}; }

    private:
        const std::string& relay;
    };
    class Workers : public FakeWorkerControl {
    public:
        Workers(FakeLoopState& state, std::string& resumedWith)
            : FakeWorkerControl(state), resumedWith(resumedWith) {}
        void ConfigureAndResumeFastEvaluation(const std::string& reportUrl,
                                              const std::string&) override {
            // Keeps the address handed over and records no call, so the "Resume" count below is
            // the upload worker's alone. The HTTP server's resume is recorded under its own name
            // for the same reason.
            resumedWith = reportUrl;
        }
        void ConfigureAndResumeHttpServer() override { s.calls.push_back("ResumeHttpServer"); }

    private:
        std::string& resumedWith;
    };
    class Actions : public FakeLoopActions {
    public:
        using FakeLoopActions::FakeLoopActions;
        // Recorded under a name used nowhere else in this test, so its count tells how often the
        // loop reacted to the change of relay.
        void SetScanForHighPriorityActions() override { s.calls.push_back("RelayChanged"); }
    };
    Compatible compatible(services);
    Addresses addresses(services, relay);
    Registration registration(services, relay);
    Workers workers(services, resumedWithReportUrl);
    Actions actions(services);
    services.set.capabilities = &compatible;
    services.set.relays = &addresses;
    services.set.registration = &registration;
    services.set.workers = &workers;
    services.set.actions = &actions;
    FakeLoopServices& switching = services;
    // The workers' present addresses name relay-a, so the loop has something to find different
    // once the relay is relay-b.
    objects.uploadRelayUrl = "http://relay-a/upload";
    objects.reportUrl = "http://relay-a/report";
    switching.passes = 2;
    // Registration is asked for in the first pass alone; the second is free to resume the workers
    // without pausing them again.
    switching.beforePass = [&](int pass) { switching.needToRegister = pass == 0; };
    switching.onRegister = [&] { relay = "relay-b"; };
    // Pass one registers with the new relay and pauses the three workers; pass two hands them
    // the new addresses and resumes them.
    int pausesAfterFirstPass = -1;
    switching.onReport = [&] {
        if (switching.passesRun == 1)
            pausesAfterFirstPass = static_cast<int>(switching.Count("Pause"));
    };
    ServiceLoop(objects);
    EXPECT_EQ(pausesAfterFirstPass, 3);
    EXPECT_EQ(switching.Count("RelayChanged"), 1u);
    EXPECT_EQ(switching.Count("Resume"), 1u);
    EXPECT_EQ(objects.uploadRelayUrl, "http://relay-b/upload");
    EXPECT_EQ(resumedWithReportUrl, "http://relay-b/report");
    EXPECT_EQ(switching.Count("ResumeHttpServer"), 1u);
}

// Two passes are the least that can show this: the flag is set at the end of one cycle and acted
// on by the pass after it.
TEST_F(ServiceLoopTest, TheEnterPowerSaveFlagIsTakenByTheNextPass) {
    services.passes = 2;
    services.fullCycleDone = true;
    ServiceLoop(objects);
    // The first pass's end of cycle sets it; the second pass enters power save.
    EXPECT_EQ(services.Count("EnterPowerSaveMode"), 1u);
}

TEST_F(ServiceLoopTest, APendingCycleCommandKeepsPowerSaveOff) {
    services.passes = 2;
    services.fullCycleDone = true;
    services.siteVersion = 1;
    // A gather to version 2 is polled for against site version 1, which makes GatherAction the
    // cycle command. With that pending, power save is not entered although the full cycle is done.
    services.beforePass = [this](int) { services.polledCommands.push_back(Command(2, 2)); };
    ServiceLoop(objects);
    EXPECT_EQ(services.Count("EnterPowerSaveMode"), 0u);
}

} // namespace

namespace {

// Joins the locale parameter with the loop fixture, so the same loop run can be repeated under
// each locale listed at the end.
class ServiceLoopLocaleTest : public LocaleParam, public LoopFixture {};

TEST_P(ServiceLoopLocaleTest, ComputerNamesPassThroughAsBytes) {
    // One name with two-byte UTF-8 characters, one with the bytes 0xff and 0xfe, which do not
    // occur in valid UTF-8, and one in plain ASCII. All have to reach the log and
    // `lastComputerName` byte for byte, so a conversion through the locale would show. Each name
    // differs from the one before it, so each iteration is a change.
    for (const char* name : {"h\xc3\xb6st-\xc3\xbc", "raw-\xff\xfe", "plain"}) {
        SCOPED_TRACE(name);
        services.passesRun = 0;
        services.agentLog.clear();
        services.computerName = name;
        ServiceLoop(objects);
        EXPECT_TRUE(services.Logged(std::string("Computer Name changed to: ") + name));
        EXPECT_EQ(objects.lastComputerName, name);
    }
}

// A single-byte and a UTF-8 locale, so the bytes are shown not to depend on how the locale reads
// them.
INSTANTIATE_TEST_SUITE_P(Locales, ServiceLoopLocaleTest, testing::Values("C", "C.UTF-8"));

} // namespace
