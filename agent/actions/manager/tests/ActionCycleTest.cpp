// The action manager's pass of the service loop over doubles of its services: the restart-only
// state and the shutdown program's command line, the users' answers taken off the user-interface
// manager's queue (which answer counts for which action, what the history keeps of it, page
// requests and the user interfaces' starts and ends), the walk that hands relevant actions to
// TakeAction (and skips some for a child user interface), and the agent's restart after an
// action when the FIPS mode or the transcoding settings changed.
#include "agent/actions/manager/ActionCycle.h"
#include "agent/actions/groups/TestConstraintCache.h"
#include "agent/actions/manager/DistributionPeriod.h"
#include "agent/actions/manager/tests/CountingEvaluator.h"
#include "agent/actions/manager/tests/ManagerWorld.h"
#include "agent/actions/manager/tests/TakeDoubles.h"
#include "agent/actions/restarts/PendingRestarts.h"
#include "agent/control/ClientBusyTracker.h"
#include "agent/control/log/EMsg.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "agent/eval/history/ActionHistoryIO.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/ui/UIMain.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace ManagerTesting;

// The two command values the restart-only state acts on in these tests; 27 serves as an invalid
// one. The same numbers travel as the type given to TakeAction, as postActionCommand in a prompt
// or its answer, and as the restartType of an ended action.
constexpr std::uint32_t cRestart = 28;
constexpr std::uint32_t cShutdown = 29;

// Neutral answers to the constraint questions: no value, false, zero or empty. DownloadsAvailable
// is the exception and says true, so missing files are not reported for an action here.
struct NoConstraints : ConstraintServices {
    std::optional<bool> Evaluate(const std::string&, const std::string&, std::uint64_t,
                                 std::uint32_t) override {
        return std::nullopt;
    }
    bool SiteFound(const std::string&) override { return false; }
    std::optional<bool> SiteByNameIsActionSite(const std::string&) override { return std::nullopt; }
    bool LocalLogin() override { return false; }
    bool RemoteLogin() override { return false; }
    std::optional<bool> ActionLocked(const std::string&) override { return std::nullopt; }
    bool MirrorDownloadUrlConfigured() override { return false; }
    Instant ApparentServerDate() override { return Instant(); }
    bool DownloadsAvailable(std::uint64_t, const std::list<RelevantDownloadItem>&) override {
        return true;
    }
    DownloadManager::Status JobStatus(std::uint64_t, const std::string&) override {
        return DownloadManager::Status{};
    }
    void UpdatePeerDownloadStatus(std::uint64_t) override {}
    std::uint32_t ActionStateFlags(const NotationReference&) override { return 0; }
    std::string SizeLimitMBText() override { return ""; }
    bool IsPreferredRelay() override { return false; }
    bool AnyLockedSites() override { return false; }
    std::optional<bool> SiteLocked(const std::string&) override { return std::nullopt; }
};

// The fields at the end are both script and record: a test sets the answers between passes and
// reads the counters and lists afterwards. Nothing resets them between passes, so a test compares
// running totals or clears a list itself.
struct RecordingCycleServices : ActionCycleServices {
    Instant Now() override { return now; }
    bool ConsoleUserPresent() override { return consoleUser; }
    bool StopRequested() override { return false; }
    std::uint32_t RestartTimeoutMinutes() override { return restartTimeout; }
    void SetRestartAttempted() override { ++attemptsRecorded; }
    void SaveChangedSites() override {}
    void SetBypassSleep(bool bypass) override { bypassSleep = bypass; }
    bool SkipFinalRestartReport() override { return true; }
    // Only counts. The arguments stay unread, because the fixture passes no real logger or
    // handler.
    void SendReportNow(ClientMeasureLogger&, AuthenticationHandler&, ClientBusyTracker&) override {
        ++reportsSent;
    }
    void ClearUIRestartCommand() override {}
    void RunShutdown(const ShutdownRequest& request) override { shutdowns.push_back(request); }
    bool RetryHashMismatch() override { return false; }
    ConstraintServices& Constraints() override { return constraints; }
    // Records the position in the message list, not the action's ID, so a test compares it with
    // the value Add returned.
    void OfferAccepted(MessageLocation&, std::uint32_t index) override {
        acceptedOffers.push_back(index);
    }
    void ActionCompleted() override { ++completed; }
    bool HandOnUIItem(UIData&) override { return false; }
    // The request is recorded before the throw, so a test can see that a page which could not be
    // made was still asked for, and how often.
    void MakePageAvailable(const std::string& href, const std::string& tabID,
                           std::uint32_t ordinal) override {
        pages.emplace_back(href, tabID, ordinal);
        if (href == "cid:load?page=missing.html") throw std::runtime_error("no such page");
    }
    bool AccelerateForUI() override { return accelerate; }
    // Counting the questions lets a test tell "asked and told no" from "never asked", which leave
    // the same actions evaluated.
    bool SkipForChildUI() override {
        ++skipQuestions;
        return skip;
    }
    void ResetSkipForChildUI() override { ++skipResets; }
    bool InDesiredFipsMode() override { return inDesiredFipsMode; }
    bool DesiredFipsMode() override { return desiredFipsMode; }
    bool TranscodeRestartNeeded() override { return transcodeRestartNeeded; }
    // Writes back to the scripted answer, so a test can check after the pass that the request was
    // taken down.
    void ClearTranscodeRestartNeeded() override { transcodeRestartNeeded = false; }
    // An attempt counts even when restartWorks is false, so agentRestarts is the number of tries,
    // not of successes.
    bool RestartAgent() override {
        ++agentRestarts;
        return restartWorks;
    }
    void StopForFipsFailure() override { ++fipsStops; }

    // The clock stands still unless a test moves it, which makes the waiting times between
    // shutdown attempts exact. The LL suffix makes the product 64-bit; it would not fit in 32
    // bits.
    Instant now = Instant(1700000000LL * 1000000);
    bool consoleUser = false;
    // With 3 here a forced restart runs the shutdown program three times and gives up when the
    // fourth attempt falls due.
    std::uint32_t restartTimeout = 3;
    int attemptsRecorded = 0;
    bool bypassSleep = false;
    int reportsSent = 0;
    std::vector<ShutdownRequest> shutdowns;
    NoConstraints constraints;
    std::vector<std::uint32_t> acceptedOffers;
    int completed = 0;
    std::vector<std::tuple<std::string, std::string, std::uint32_t>> pages;
    bool accelerate = false;
    bool skip = false;
    int skipQuestions = 0;
    int skipResets = 0;
    // With these defaults an ended action gives no reason to restart the agent; a test must change
    // the FIPS or transcoding answers to get one.
    bool inDesiredFipsMode = true;
    bool desiredFipsMode = false;
    bool transcodeRestartNeeded = false;
    bool restartWorks = true;
    int agentRestarts = 0;
    int fipsStops = 0;
};

// Starts each test with one received and once relevant action, ID 42, already in the manager's
// list. The doubles are members that are installed by address, so TearDown has to uninstall them
// before the fixture goes away.
class ActionCycleTest : public ManagerWorld {
protected:
    void SetUp() override {
        ManagerWorld::SetUp();
        // The doubles go in after the base world exists and before the first action is listed, so
        // whatever the manager asks from then on reaches them.
        TakeActionServices::Install(&take);
        ActionCycleServices::Install(&cycle);
        RunningActionServices::Install(&running);
        ResetPendingRestarts();
        UIDataList drained;
        // The queue is reached through a global function and outlives a test. Messages left by an
        // earlier test are taken off here, or the first pass would handle them as answers of this
        // one.
        GetIOManToUIMainQueue().ReadMessages(drained);
        // beenRelevant matters beyond the walk: the restart-only state rejects the ID of an action
        // without it, as the test with action 43 shows.
        action = Add(cLeaf | MessageFlag::beenRelevant | MessageFlag::beenReceived, 42);
        Listed(action);
    }
    void TearDown() override {
        // The active action and the pending restarts are released while the doubles are still
        // installed; after that the services are uninstalled in the reverse order of SetUp.
        manager.ReleaseActiveAction();
        ReleasePendingRestarts();
        RunningActionServices::Install(nullptr);
        ActionCycleServices::Install(nullptr);
        TakeActionServices::Install(nullptr);
        ManagerWorld::TearDown();
    }
    // One turn of the service loop. It handles queued answers and then walks the relevant actions,
    // but the first walk takes only high-priority ones. A test that wants action 42 evaluated
    // therefore needs two passes.
    void Pass(std::uint64_t priority = 0) {
        manager.DoWork(priority, TimeInterval::Second(), *logger, *handler, busy);
    }
    // The user interface hands `item` back to the main thread.
    static void Answer(std::unique_ptr<UIData> item) { GetIOManToUIMainQueue().WriteMessage(item); }
    // Action 42 waits for the restart `type`, without a console user to ask.
    void EnterRestartOnly(std::uint32_t type, bool forced) {
        bool drop = false;
        // A failed ASSERT leaves only this helper, not the test that called it, so the test's own
        // checks still run after a failure here. The item pointer is null because the restart
        // needs no entry of the relevant list.
        ASSERT_TRUE(
            manager.TakeAction(action, false, false, forced, 0, type, nullptr, drop, false, busy));
        ASSERT_TRUE(manager.InRestartOnlyState());
    }
    // Gives a reference into the manager's own set, so a change such as checked = true is what the
    // next pass sees. The index and the ID must belong to the same listed action.
    RelevantActionItem& Item(std::uint32_t index, std::uint64_t id) {
        return manager.RelevantActions().FindRelevantActionInSet(index, id);
    }

    RecordingTakeServices take;
    RecordingCycleServices cycle;
    QuietRunningServices running;
    ClientBusyTracker busy;
    // Never touched by the restart-only steps the doubles drive.
    ClientMeasureLogger* logger = reinterpret_cast<ClientMeasureLogger*>(&busy);
    AuthenticationHandler* handler = reinterpret_cast<AuthenticationHandler*>(&busy);
    std::uint32_t action = 0;
};

// The delay counts only if useDelay is set, and then never below 60: 45 gives -g60, 120 gives
// -g120, and 120 without useDelay gives -g60 again.
TEST(ShutdownCommandLine, TheDelayIsAtLeastSixtySecondsAndTheTextIsQuoted) {
    struct Case {
        bool shutdown;
        bool useDelay;
        std::uint32_t delay;
        const char* line;
    };
    for (const Case& c : {
             // In these System V style arguments -y answers the confirmation, -g is the grace
             // period in seconds and -i the init state to enter: 6 restarts the machine, 5 powers
             // it off. The first field picks between the two.
             Case{false, false, 0, "/usr/sbin/shutdown -y -g60 -i 6 \"T\""},
             Case{false, true, 45, "/usr/sbin/shutdown -y -g60 -i 6 \"T\""},
             Case{false, true, 60, "/usr/sbin/shutdown -y -g60 -i 6 \"T\""},
             Case{false, true, 120, "/usr/sbin/shutdown -y -g120 -i 6 \"T\""},
             Case{false, false, 120, "/usr/sbin/shutdown -y -g60 -i 6 \"T\""},
             Case{true, true, 300, "/usr/sbin/shutdown -y -g300 -i 5 \"T\""},
         }) {
        const ShutdownRequest request = MakeShutdownRequest(c.shutdown, c.useDelay, c.delay, "T");
        EXPECT_EQ(request.commandLine, c.line);
        EXPECT_EQ(request.restart, !c.shutdown);
    }
}

TEST_F(ActionCycleTest, AnInvalidRestartCommandLeavesTheRestartOnlyState) {
    // TakeAction accepts the command 27 and enters the state; the command is judged only by the
    // pass that would carry it out.
    EnterRestartOnly(27, false);
    Pass();
    EXPECT_FALSE(manager.InRestartOnlyState());
    // Leaving the state also gives back what it held: sleep is no longer bypassed, and the tracker
    // no longer reports a busy action.
    EXPECT_FALSE(cycle.bypassSleep);
    EXPECT_FALSE(busy.IsActionBusy());
    EXPECT_TRUE(cycle.shutdowns.empty());
    EXPECT_NE(AgentLog().find("Exiting restart only state; invalid command: 27 from ActionID 42"),
              std::string::npos);
}

TEST_F(ActionCycleTest, TheRestartOnlyStateEndsWithoutAPendingRestartOrAValidAction) {
    EnterRestartOnly(cRestart, false);
    // Entering the state made a restart pending. Taking that away from outside leaves the state
    // with nothing to wait for, which the next pass must notice.
    ResetPendingRestarts();
    Pass();
    EXPECT_FALSE(manager.InRestartOnlyState());
    EXPECT_NE(AgentLog().find("Exiting restart only state; no restart pending"), std::string::npos);

    // The action was never relevant.
    const std::uint32_t other = Add(cLeaf | MessageFlag::beenReceived, 43);
    // Listed and received but without beenRelevant. TakeAction still enters the state for it, and
    // it is the pass that turns the ID down, before any shutdown runs.
    Listed(other);
    bool drop = false;
    ASSERT_TRUE(
        manager.TakeAction(other, false, false, false, 0, cRestart, nullptr, drop, false, busy));
    Pass();
    EXPECT_FALSE(manager.InRestartOnlyState());
    EXPECT_NE(AgentLog().find("Exiting restart only state; invalid ActionID: 43"),
              std::string::npos);
    EXPECT_TRUE(cycle.shutdowns.empty());
}

TEST_F(ActionCycleTest, ARestartByAnActionRunsTheShutdownProgramOnceAndAgainAfterNinetySeconds) {
    // No console user and no force: with nobody to ask, the restart goes ahead without a prompt.
    EnterRestartOnly(cRestart, false);
    EXPECT_TRUE(cycle.bypassSleep);
    Pass();
    ASSERT_EQ(cycle.shutdowns.size(), 1u);
    EXPECT_EQ(cycle.shutdowns[0].commandLine,
              "/usr/sbin/shutdown -y -g60 -i 6 \"Tarnel Restart from ActionID 42\"");
    EXPECT_TRUE(busy.IsActionBusy());
    EXPECT_EQ(cycle.attemptsRecorded, 1);
    EXPECT_NE(AgentLog().find("Tarnel Restart from ActionID 42"), std::string::npos);

    // The wait must be exceeded, not just reached. At 90 seconds after the first attempt nothing
    // runs, and one second later, at 91, the second attempt does.
    cycle.now = cycle.now + TimeInterval::Second() * 90;
    Pass();
    EXPECT_EQ(cycle.shutdowns.size(), 1u);
    cycle.now = cycle.now + TimeInterval::Second();
    Pass();
    EXPECT_EQ(cycle.shutdowns.size(), 2u);
    // Running the shutdown program does not end the state; it lasts until the machine goes down or
    // a pass finds a reason to leave.
    EXPECT_TRUE(manager.InRestartOnlyState());
}

TEST_F(ActionCycleTest, AConsoleUserIsAskedAgainWhenAnUnforcedRestartDidNotHappen) {
    EnterRestartOnly(cRestart, false);
    Pass();
    ASSERT_EQ(cycle.shutdowns.size(), 1u);
    // The pass and the code that sends prompts ask different services about the console user, so
    // both doubles have to agree that one is there.
    cycle.consoleUser = true;
    take.consoleUser = true;
    // 100 seconds is past the 90-second wait, so an attempt is due. With a user present it becomes
    // a prompt instead of a second shutdown, and the manager leaves the restart-only state while
    // the user decides.
    cycle.now = cycle.now + TimeInterval::Second() * 100;
    Pass();
    EXPECT_EQ(cycle.shutdowns.size(), 1u);
    EXPECT_FALSE(manager.InRestartOnlyState());
    ASSERT_EQ(take.sent.size(), 1u);
    const auto* prompt = dynamic_cast<const UIActionData*>(take.sent[0].get());
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->actionId, 42u);
    EXPECT_EQ(prompt->postActionCommand, cRestart);
    // A repeated restart prompt offers no postponement.
    EXPECT_EQ(prompt->defaultDeadlineDelay, 0u);
}

TEST_F(ActionCycleTest, AForcedRestartGivesUpAtTheFourthDueAttemptWithTimeOutThree) {
    // A console user is present throughout, yet the shutdown program runs without a prompt because
    // the restart is forced.
    cycle.consoleUser = true;
    EnterRestartOnly(cShutdown, true);
    // The attempts run at 0, 91 and 182 seconds, numbered 1 to 3 in the message text. The third
    // still runs although 182 seconds is more than three minutes; the one due at 273 seconds does
    // not, and the state ends there.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        Pass();
        ASSERT_EQ(cycle.shutdowns.size(), static_cast<std::size_t>(attempt));
        EXPECT_FALSE(cycle.shutdowns.back().restart);
        EXPECT_NE(cycle.shutdowns.back().text.find(
                      "Tarnel Shutdown (Force count:" + std::to_string(attempt) + ")"),
                  std::string::npos);
        cycle.now = cycle.now + TimeInterval::Second() * 91;
    }
    Pass();
    EXPECT_EQ(cycle.shutdowns.size(), 3u);
    EXPECT_FALSE(manager.InRestartOnlyState());
}

TEST_F(ActionCycleTest, AnOfferAcceptanceCountsOnlyForAnOffer) {
    const std::uint32_t offer =
        Add(cLeaf | MessageFlag::beenRelevant | MessageFlag::beenReceived | MessageFlag::offer, 43);
    Listed(offer);
    // checked marks an item that awaits the user's answer. Both items carry it, so the difference
    // in outcome below can come only from one being an offer and the other not.
    Item(offer, 43).checked = true;
    Item(action, 42).checked = true;
    // Returning false keeps the walk from starting anything, so the state read after the pass
    // shows what the answers did.
    take.evaluate = [](TakeEvaluation&) { return false; };

    // A forged acceptance names the ordinary action 42.
    auto forged = std::make_unique<UIOfferData>();
    forged->offerId = 42;
    forged->taken = true;
    Answer(std::move(forged));
    auto real = std::make_unique<UIOfferData>();
    real->offerId = 43;
    real->taken = true;
    Answer(std::move(real));
    Pass();

    EXPECT_EQ(cycle.acceptedOffers, std::vector<std::uint32_t>{offer});
    // The mask joins the bits 0x0100 and 0x0400. Zero here means that neither was set for the
    // ordinary action, while the offer must show both.
    EXPECT_EQ(StateOf(action).m_actionFlags & 0x0500, 0);
    // An acceptance that does not count must not use up the wait either: action 42 still awaits
    // its own answer.
    EXPECT_TRUE(Item(action, 42).checked);
    EXPECT_EQ(StateOf(offer).m_actionFlags & 0x0500, 0x0500);
    EXPECT_FALSE(Item(offer, 43).checked);
    EXPECT_TRUE(List()[offer].HasFlag(MessageFlag::beenAccepted));
}

TEST_F(ActionCycleTest, APromptAnswerCountsOnlyForAnActionAwaitingTheUser) {
    take.evaluate = [](TakeEvaluation&) { return false; };
    const auto answerOk = [](std::uint64_t id) {
        auto ok = std::make_unique<UIActionData>();
        ok->actionId = id;
        ok->firstOutcome = true;
        Answer(std::move(ok));
    };
    // The item is not checked yet, so this approval answers no open prompt and is dropped.
    answerOk(42);
    Pass();
    EXPECT_EQ(StateOf(action).m_actionFlags & 0x0600, 0);

    Item(action, 42).checked = true;
    answerOk(42);
    Pass();
    // Handling an answer clears checked, so one prompt accepts one answer. Comparing with the
    // whole mask requires both 0x0200 and 0x0400.
    EXPECT_EQ(StateOf(action).m_actionFlags & 0x0600, 0x0600);
    EXPECT_FALSE(Item(action, 42).checked);
}

TEST_F(ActionCycleTest, ARestartAnswerCountsOnlyWhileItsActionWaitsForTheRestart) {
    take.evaluate = [](TakeEvaluation&) { return false; };
    const auto agree = [](std::uint32_t command) {
        auto ok = std::make_unique<UIActionData>();
        ok->actionId = 42;
        // The command in postActionCommand makes this an answer about the restart after the
        // action, not about running the action itself.
        ok->postActionCommand = command;
        ok->firstOutcome = true;
        Answer(std::move(ok));
    };
    agree(cRestart);
    Pass();
    EXPECT_FALSE(manager.RestartStaged());
    EXPECT_FALSE(manager.InRestartOnlyState());

    // The action now waits for its restart: the user agrees, and the next walk enters the
    // restart-only state.
    StateOf(action).m_actionFlags |= 0x1000 | 0x2000 | ActionState::constrained;
    // The status code and the flag bits are written by hand to stand for an action that ran and
    // now waits for its restart. Without them the same answer was ignored above.
    StateOf(action).m_statusCode = 220;
    take.consoleUser = true;
    agree(cRestart);
    // One pass is enough for both steps: the queue is handled before the walk, so the walk already
    // finds the user's consent.
    Pass();
    EXPECT_TRUE(manager.InRestartOnlyState());
    EXPECT_EQ(manager.RestartActionId(), 42u);
    EXPECT_EQ(manager.RestartCommandType(), cRestart);
    EXPECT_TRUE(IsAnyRestartPending());
}

TEST_F(ActionCycleTest, ACancelledPromptFailsTheActionAndADeclinedRestartClearsIt) {
    take.evaluate = [](TakeEvaluation&) { return false; };
    Item(action, 42).checked = true;
    auto cancel = std::make_unique<UIActionData>();
    cancel->actionId = 42;
    // answer = true means cancelled, not agreed; an approval leaves it false.
    cancel->answer = true;
    Answer(std::move(cancel));
    Pass();
    EXPECT_EQ(StateOf(action).m_statusCode, 219);
    EXPECT_NE(StateOf(action).m_actionFlags & ActionState::constrained, 0);

    // constrained is still set from the cancellation, so only the two restart bits and the status
    // have to be added to make the action wait for a restart.
    StateOf(action).m_actionFlags |= 0x1000 | 0x2000;
    StateOf(action).m_statusCode = 220;
    auto decline = std::make_unique<UIActionData>();
    decline->actionId = 42;
    // The same cancel mark together with a restart command declines only the restart. The action
    // then gets 221 instead of 219.
    decline->postActionCommand = cRestart;
    decline->answer = true;
    Answer(std::move(decline));
    Pass();
    EXPECT_EQ(StateOf(action).m_statusCode, 221);
    // Both restart bits must go, or the action would still look as if it waited for a restart.
    EXPECT_EQ(StateOf(action).m_actionFlags & 0x3000, 0);
}

TEST_F(ActionCycleTest, TheWalkHandsARelevantActionToTakeActionAndStopsWhenOneStarts) {
    // The evaluator reports through evaluation.data and its return value: no constraint in the
    // way, and true to let the action go ahead.
    take.evaluate = [](TakeEvaluation& evaluation) {
        evaluation.data.constrained = false;
        evaluation.data.constraintCode = 0;
        return true;
    };
    Pass();
    // The first walk takes only high-priority actions.
    EXPECT_EQ(take.evaluations, 0);
    Pass();
    EXPECT_EQ(take.evaluations, 1);
    EXPECT_EQ(take.started, std::vector<std::uint64_t>{42});
    EXPECT_TRUE(manager.IsActiveAction());

    // An action that failed with a final status is not evaluated again.
    manager.ReleaseActiveAction();
    StateOf(action).m_actionFlags |= ActionState::constrained;
    // The action is still relevant and listed; the constrained flag with code 222 is what keeps
    // the walk from evaluating it, so the count stays at 1.
    StateOf(action).m_statusCode = 222;
    Pass();
    EXPECT_EQ(take.evaluations, 1);
}

TEST_F(ActionCycleTest, AFailureWhileTakingEndsThePassAndTheNextOneCompletesTheAction) {
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void, which does not fit a callback that must return bool.
    take.evaluate = [](TakeEvaluation&) -> bool { throw DownloadJobFailed(); };
    Pass();
    EXPECT_NO_THROW(Pass());
    ASSERT_TRUE(manager.IsActiveAction());
    // The exception does not leave DoWork. The action stays active with 213 as its failure reason,
    // and completing it is left to the next pass, so completed becomes 1 only then.
    EXPECT_EQ(manager.GetActiveAction()->failureReason, 213);
    Pass();
    EXPECT_FALSE(manager.IsActiveAction());
    EXPECT_EQ(cycle.completed, 1);
}

TEST_F(ActionCycleTest, AnActionNoLongerRelevantLeavesTheList) {
    // Only the relevant bit is removed; the message stays in the list with its other flags. The
    // item must leave the manager's set on the very first pass, although that walk takes only
    // high-priority actions.
    List()[action].PatchFlags(List()[action].Flags() & ~MessageFlag::relevant);
    Pass();
    EXPECT_EQ(manager.FindRelevantActionInSet(42), nullptr);
    EXPECT_EQ(take.evaluations, 0);
}

TEST_F(ActionCycleTest, AnEndedActionIsCompletedAndItsRestartRequestStartsTheRestartPhase) {
    take.evaluate = [](TakeEvaluation&) { return true; };
    Pass();
    Pass();
    ASSERT_TRUE(manager.IsActiveAction());
    ActiveAction& running = *manager.GetActiveAction();
    // Sets by hand what a finished action leaves behind: the end itself, the restart it asks for
    // and a delay of its own.
    running.completed = true;
    running.restartType = cRestart;
    running.restartHasDelay = true;
    running.restartDelay = 120;
    // This pass completes the action, releases it and enters the restart-only state, all in that
    // order of events, but runs no shutdown yet.
    Pass();
    EXPECT_FALSE(manager.IsActiveAction());
    EXPECT_EQ(cycle.completed, 1);
    EXPECT_EQ(busy.RunningActionId(), 0u);
    EXPECT_TRUE(manager.InRestartOnlyState());
    EXPECT_NE(StateOf(action).m_actionFlags & 0x3000, 0);
    Pass();
    ASSERT_EQ(cycle.shutdowns.size(), 1u);
    // The next pass runs the shutdown with the action's own 120 seconds, which is above the
    // minimum of 60 and so stays unchanged.
    EXPECT_EQ(cycle.shutdowns[0].delaySeconds, 120u);
}

TEST_F(ActionCycleTest, AChildUserInterfaceMaySkipOnlyActionsNobodyAskedFor) {
    std::vector<std::uint64_t> evaluated;
    take.evaluate = [&](TakeEvaluation& evaluation) {
        evaluated.push_back(evaluation.location.DravinID());
        return false;
    };
    const std::uint32_t offer =
        Add(cLeaf | MessageFlag::beenRelevant | MessageFlag::beenReceived | MessageFlag::offer, 43);
    Listed(offer);
    Pass(); // the first walk takes only high-priority actions

    // Without the acceleration the throttle is reset and never asked.
    Pass();
    // Both 42 and 43 are evaluated on the second pass, which gives the base for the running totals
    // below.
    EXPECT_EQ(take.evaluations, 2);
    EXPECT_EQ(cycle.skipQuestions, 0);
    EXPECT_GE(cycle.skipResets, 1);

    // Accelerating: the plain action is skipped; the offer nobody accepted yet is not.
    cycle.accelerate = true;
    cycle.skip = true;
    const int resets = cycle.skipResets;
    Pass();
    // One evaluation more, for 43, and one question, for 42. The throttle is not asked about an
    // offer that awaits acceptance, and it is not reset while the acceleration is on.
    EXPECT_EQ(take.evaluations, 3);
    EXPECT_EQ(evaluated.back(), 43u);
    EXPECT_EQ(cycle.skipQuestions, 1);
    EXPECT_EQ(cycle.skipResets, resets);

    // The accepted offer and an action the user started are taken too.
    StateOf(offer).m_actionFlags |= 0x0100;
    Item(action, 42).userInitiated = true;
    Pass();
    // Again one evaluation and one question more: 42 is now taken without a question because the
    // user started it, while the throttle is asked about 43, no longer an open offer, and lets it
    // be skipped.
    EXPECT_EQ(take.evaluations, 4);
    EXPECT_EQ(evaluated.back(), 42u);
    EXPECT_EQ(cycle.skipQuestions, 2);

    // Once the throttle says enough, nothing is skipped.
    cycle.skip = false;
    Item(action, 42).userInitiated = false;
    Pass();
    // The throttle now answers no, so both actions are evaluated in this pass and the total goes
    // from 4 to 6.
    EXPECT_EQ(take.evaluations, 6);

    // From the debug log's detail 10000 on, each skip is named there.
    FakeOptionValues options;
    const std::string debugLog = storage.Child("debug.log");
    options.numeric[6] = 10000;
    options.numeric[7] = 100000000;
    options.files[1] = debugLog;
    EMsg::SetLogDetail(options);
    cycle.skip = true;
    Pass();
    // One below the threshold: the second pass skips action 42 just the same but writes no line,
    // so exactly one is expected in the file.
    options.numeric[6] = 9999;
    EMsg::SetLogDetail(options);
    Pass();
    // The log detail is set through a static function and would last beyond this test, so it goes
    // back to 0 before the file is read.
    options.numeric[6] = 0;
    EMsg::SetLogDetail(options);
    std::ifstream in(debugLog);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t lines = 0;
    for (std::size_t at = text.find("Skipping action 42 for child UI acceleration.");
         at != std::string::npos;
         at = text.find("Skipping action 42 for child UI acceleration.", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << text;
}

TEST_F(ActionCycleTest, TheUsersAnswersAreKeptInTheHistoryForTheInstanceTheyAnswer) {
    manager.OpenActionHistory(FileLocation(StdToUTF8Ref(storage.Child("ActionHistory.db"))),
                              cycle.now, 365);
    ActionHistoryIO& history = *manager.GetActionHistory();
    take.evaluate = [](TakeEvaluation&) { return false; };
    const std::uint32_t offer =
        Add(cLeaf | MessageFlag::beenRelevant | MessageFlag::beenReceived | MessageFlag::offer, 43);
    Listed(offer);
    for (const std::uint64_t id : {42u, 43u})
        history.CreatePerActionData(id, "operator-a", cycle.now, "Work", "", "", "", true, false,
                                    id == 43, false, "");
    const auto details = [&](std::uint64_t id, std::uint16_t instance) {
        ActionHistoryDetails read;
        EXPECT_TRUE(history.ReadActionHistoryDetails(id, instance, read));
        return std::make_pair(read.response, read.userName);
    };
    // Plays one prompt from question to answer. checked is set again on each call because handling
    // the answer before it cleared the mark, and an unchecked item would ignore the new one.
    const auto prompt = [&](bool cancel, bool acceptedMark, const std::string& user) {
        Item(action, 42).checked = true;
        auto answer = std::make_unique<UIActionData>();
        answer->actionId = 42;
        answer->answer = cancel;
        answer->firstOutcome = acceptedMark;
        answer->userName = user;
        Answer(std::move(answer));
        Pass();
    };

    // Not run in this relevance period: the answer is for the next instance.
    StateOf(action).m_firstActiveCount = 2;
    StateOf(action).m_activeCount = 0;
    prompt(true, false, "user-a");
    EXPECT_EQ(details(42, 3), std::make_pair(ActionUserResponse::Cancelled, std::string("user-a")));

    // Already run in it: the answer is for the instance that ran.
    StateOf(action).m_activeCount = 1;
    // The cancellation before left the action constrained; that is cleared so the next prompt
    // starts fresh. The cast is needed because ~ yields an int, wider than the 16-bit flags.
    StateOf(action).m_actionFlags &= static_cast<std::uint16_t>(~ActionState::constrained);
    prompt(false, false, "");
    EXPECT_EQ(details(42, 2), std::make_pair(ActionUserResponse::Accepted, std::string()));

    // An approval that carries the accepted mark and no comment leaves the record alone.
    history.UpdatePerActionInstantiationUserResponse(42, 2, ActionUserResponse::Cancelled, "x");
    prompt(false, true, "");
    EXPECT_EQ(details(42, 2), std::make_pair(ActionUserResponse::Cancelled, std::string("x")));
    prompt(false, true, "user-b");
    EXPECT_EQ(details(42, 2), std::make_pair(ActionUserResponse::Accepted, std::string("user-b")));

    // An accepted offer.
    auto accepted = std::make_unique<UIOfferData>();
    accepted->offerId = 43;
    accepted->taken = true;
    accepted->userName = "user-c";
    Answer(std::move(accepted));
    Pass();
    // Action 43 has not run at all, so its answer is filed under instance 1.
    EXPECT_EQ(details(43, 1), std::make_pair(ActionUserResponse::Accepted, std::string("user-c")));
}

// An accepted offer and an approved prompt have their preliminary history made, which takes the
// action's relevance again at once; a cancelled prompt and a declined offer have none.
TEST_F(ActionCycleTest, AnAcceptedAnswerHasItsActionsRelevanceTakenAgainAtOnce) {
    CountingEvaluator evaluator;
    // The advice list is shared by the whole process and holds a pointer to a local object, so the
    // evaluator is taken out again before the test ends.
    ContentAdviceList::TheAdviceList().SetEvaluator(&evaluator);
    take.evaluate = [](TakeEvaluation&) { return false; };
    const std::uint32_t cancelled = Add(cLeaf | MessageFlag::beenRelevant, 44);
    Listed(cancelled);
    for (const std::uint64_t id : {43u, 45u}) {
        Listed(
            Add(cLeaf | MessageFlag::beenRelevant | MessageFlag::beenReceived | MessageFlag::offer,
                id));
    }
    // Prompts first: 42 is approved and 44 cancelled. Both items are marked as awaiting the user,
    // so both answers count and only the cancel mark separates them.
    for (const auto& [id, cancel] : {std::pair{42u, false}, std::pair{44u, true}}) {
        Item(id == 42 ? action : cancelled, id).checked = true;
        auto answer = std::make_unique<UIActionData>();
        answer->actionId = id;
        answer->answer = cancel;
        Answer(std::move(answer));
    }
    for (const auto& [id, taken] : {std::pair{43u, true}, std::pair{45u, false}}) {
        auto offer = std::make_unique<UIOfferData>();
        offer->offerId = id;
        offer->taken = taken;
        Answer(std::move(offer));
    }
    Pass();
    ContentAdviceList::TheAdviceList().SetEvaluator(nullptr);
    // Answers are handled in the order they were queued, the prompts before the offers, hence 42
    // before 43. 44 was cancelled and 45 declined, so neither appears.
    EXPECT_EQ(evaluator.evaluated, (std::vector<std::uint64_t>{42, 43}));
}

TEST_F(ActionCycleTest, ThePageLastAskedForIsMadeOnceTheAnswersAreHandled) {
    take.evaluate = [](TakeEvaluation&) { return false; };
    // Two requests arrive before the same pass. Only the later one, for b.html, is made, and it
    // does not get in the way of the prompt answer queued behind both.
    Answer(std::make_unique<UILoadRequestData>("cid:load?page=a.html", "Offers", 0));
    Answer(std::make_unique<UILoadRequestData>("cid:load?page=b.html", "Extra", 0));
    Item(action, 42).checked = true;
    auto ok = std::make_unique<UIActionData>();
    ok->actionId = 42;
    Answer(std::move(ok));
    Pass();
    using Page = std::tuple<std::string, std::string, std::uint32_t>;
    EXPECT_EQ(cycle.pages, std::vector<Page>{Page("cid:load?page=b.html", "Extra", 0)});
    EXPECT_NE(StateOf(action).m_actionFlags & 0x0200, 0);

    // A pass without a request makes none; one that cannot be made ends nothing else.
    cycle.pages.clear();
    Pass();
    EXPECT_TRUE(cycle.pages.empty());
    // An empty href asks for no page, so nothing reaches the service.
    Answer(std::make_unique<UILoadRequestData>("", "Offers", 0));
    Pass();
    EXPECT_TRUE(cycle.pages.empty());
    // The double throws for this page. The pass must swallow that, and the one recorded entry
    // shows the page was asked for once and not retried.
    Answer(std::make_unique<UILoadRequestData>("cid:load?page=missing.html", "Offers", 0));
    EXPECT_NO_THROW(Pass());
    EXPECT_EQ(cycle.pages.size(), 1u);
}

TEST_F(ActionCycleTest, TheUserInterfacesStartsAndEndsReachTheAgentLog) {
    // The first two numbers are the codes shown in brackets: zeros give the plain started and
    // ended lines, while 17 and 2 give "(17.2)" for a launch that failed.
    Answer(std::make_unique<UIUserLoginData>(0, 0, 0, 0, "user-a"));
    Answer(std::make_unique<UISessionErrorData>(0, 0, 0, 0, "user-a"));
    Answer(std::make_unique<UIUserLoginData>(17, 2, 0, 1, "user-b"));
    Answer(std::make_unique<UISessionErrorData>(17, 5, 2, 0, "user-c"));
    Pass();
    const std::string log = AgentLog();
    for (const char* line : {
             "User interface process started for user 'user-a'",
             "User interface session ended for user 'user-a'",
             "User interface process unable to launch (17.2) for user 'user-b'.  Retrying every 30 "
             "seconds.",
             "User interface process ended (17.5) for user 'user-c'.  Final attempt failed.  Retry "
             "in 24 "
             "hours.",
         })
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // An item of a kind the handler does not know would log this text, so its absence shows that
    // all four were recognised.
    EXPECT_EQ(log.find("Unexpected UI message"), std::string::npos);
}

TEST_F(ActionCycleTest, AnEndedActionRestartsTheAgentForANewFipsModeOrNewTranscoding) {
    // The first five fields are the situation, the last three the expected result. A FIPS restart
    // needs both that the library is not in the desired mode and that this mode differs from the
    // one at start: desired false with atStart false gives none, true with false gives one.
    struct Case {
        bool inDesired;
        bool desired;
        bool atStart;
        bool transcode;
        bool restartWorks;
        int restarts;
        int fipsStops;
        bool transcodeFailureLogged;
    };
    for (const Case& c : {
             // The reasons are handled one after the other. The double's RestartAgent returns even
             // on success, so FIPS and transcoding together count 2. If the restart fails, a FIPS
             // change stops the agent, while a transcoding change only logs a line and goes on.
             Case{true, false, false, false, true, 0, 0, false},
             // The library is not yet in the mode wanted, but that is the mode it started for.
             Case{false, false, false, false, true, 0, 0, false},
             Case{false, true, false, false, true, 1, 0, false},
             Case{false, false, true, false, true, 1, 0, false},
             Case{false, true, false, false, false, 1, 1, false},
             Case{true, false, false, true, true, 1, 0, false},
             Case{false, true, false, true, true, 2, 0, false},
             // Last: the agent log keeps the line for the cases after it.
             Case{true, false, false, true, false, 1, 0, true},
         }) {
        SCOPED_TRACE(::testing::Message()
                     << c.inDesired << c.desired << c.atStart << c.transcode << c.restartWorks);
        manager.ReleaseActiveAction();
        // Assigning a fresh value resets every counter and answer in place; the address stays the
        // same, so the installed pointer remains valid.
        cycle = {};
        cycle.inDesiredFipsMode = c.inDesired;
        cycle.desiredFipsMode = c.desired;
        cycle.transcodeRestartNeeded = c.transcode;
        cycle.restartWorks = c.restartWorks;
        // The mode at start is kept in the manager, not in the services, so resetting the double
        // does not cover it and each case sets it anew.
        manager.SetDesiredFipsModeAtStart(c.atStart);
        take.evaluate = [](TakeEvaluation&) { return true; };
        bool drop = false;
        ASSERT_TRUE(manager.TakeAction(action, false, false, false, 0, 0, &Item(action, 42), drop,
                                       false, busy));
        EXPECT_EQ(cycle.agentRestarts, 0) << "not before the action ends";
        // The action has no script left: the pass ends it.
        Pass();
        EXPECT_FALSE(manager.IsActiveAction());
        EXPECT_EQ(cycle.agentRestarts, c.restarts);
        EXPECT_EQ(cycle.fipsStops, c.fipsStops);
        // The request is cleared whether or not the restart worked; otherwise each later action
        // that ended would try it again.
        EXPECT_FALSE(cycle.transcodeRestartNeeded);
        EXPECT_EQ(AgentLog().find("Unable to restart to accept new masthead transcoder settings - "
                                  "continuing with existing settings") != std::string::npos,
                  c.transcodeFailureLogged);
    }
}

} // namespace

// The user-interface manager fixes the deadline of a prompt that had none; the action keeps it
// as its run-at instant, and the next prompt of the same action asks with it instead of a new
// one. A deadline for an action that is not there changes nothing.
TEST_F(ActionCycleTest, AFixedDeadlineBecomesTheRunAtInstantAndTheNextPromptKeepsIt) {
    take.consoleUser = true;
    take.evaluate = [](TakeEvaluation& evaluation) {
        // Returning true with needsPrompt set makes the manager ask the user first, so a prompt is
        // sent instead of the action being started.
        evaluation.data.needsPrompt = true;
        evaluation.data.actionUIAllowPostponeSeconds = 3600;
        return true;
    };
    Pass();
    Pass();
    ASSERT_EQ(take.sent.size(), 1u);
    const auto* first = dynamic_cast<const UIActionData*>(take.sent[0].get());
    ASSERT_NE(first, nullptr);
    // The first prompt names no fixed instant, only how long the user may postpone: 3600 seconds,
    // taken from actionUIAllowPostponeSeconds.
    EXPECT_FALSE(first->deadline.has_value());
    EXPECT_EQ(first->defaultDeadlineDelay, 3600u);

    const Instant fixed = take.now + TimeInterval::Second() * 3600;
    Answer(std::make_unique<UISetRunAtTimeData>(TimeObject(fixed, TimeZone()), 42));
    // This deadline, for the absent action 77, is one second later and handled after the real one.
    // If it were applied to action 42 by mistake, the run-at instant below would differ by that
    // second.
    Answer(std::make_unique<UISetRunAtTimeData>(
        TimeObject(fixed + TimeInterval::Second(), TimeZone()), 77));
    Pass();
    EXPECT_EQ(StateOf(action).m_runAtTime, fixed);

    // Asked again (the item no longer awaits the user): the same deadline.
    Item(action, 42).checked = false;
    take.sent.clear();
    Pass();
    ASSERT_EQ(take.sent.size(), 1u);
    const auto* again = dynamic_cast<const UIActionData*>(take.sent[0].get());
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(again->deadline.has_value());
    EXPECT_EQ(Instant(*again->deadline), fixed);
}
