// Taking an action over a double of its services: the restart phase with and without a console
// user, the signature check before a prompt and before the start, the action group filter's
// grace, the start itself, how failures while starting end the action, the distributor check of
// mailbox actions, the prefetch stage and the peer cache.
#include "agent/actions/manager/TakingAnAction.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/groups/ActionGroupHeaderSet.h"
#include "agent/actions/manager/DistributionPeriod.h"
#include "agent/actions/manager/tests/CountingEvaluator.h"
#include "agent/actions/manager/tests/ManagerWorld.h"
#include "agent/actions/manager/tests/TakeDoubles.h"
#include "agent/actions/restarts/PendingRestarts.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/actions/running/RunningActionServices.h"
#include "agent/actions/script/ActionSyntaxError.h"
#include "agent/control/ClientBusyTracker.h"
#include "agent/eval/history/ActionHistoryIO.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/timeparse/TextToTime.h"
#include "testing/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>

namespace {

using namespace ManagerTesting;

// Drives manager.TakeAction over a recording double and reads the outcome in four places: the
// result, the action's ActionState, the running action the manager holds and what the double
// noted. A test sets services.evaluate to play the evaluation, then takes the fixture's action 42
// or one it adds. A derived fixture covers the record written when a user accepts an action, with
// an evaluator that counts. State outlives a take, so tests that take repeatedly first release the
// running action and reset what the former take changed.
constexpr std::uint8_t cRestartCommand = 28;
constexpr std::uint8_t cShutdownCommand = 29;

// Installs the doubles, clears pending restarts and lists one relevant action, 42, without
// headers. The doubles are members of the fixture while the installed pointers are not, so
// whatever SetUp installs TearDown has to take out again.
class TakingAnActionTest : public ManagerWorld {
protected:
    void SetUp() override {
        ManagerWorld::SetUp();
        TakeActionServices::Install(&services);
        RunningActionServices::Install(&running);
        ResetPendingRestarts();
        action = Add(cLeaf, 42);
        Listed(action);
    }
    void TearDown() override {
        // The running action goes first, while the services it was given are still installed. The
        // rest is undone in the reverse order of SetUp.
        manager.ReleaseActiveAction();
        ReleasePendingRestarts();
        RunningActionServices::Install(nullptr);
        TakeActionServices::Install(nullptr);
        ManagerWorld::TearDown();
    }
    // Looks for id 42 under the current value of `action`, so a test that points `action` at
    // another entry has to find its item itself.
    RelevantActionItem& Item() {
        return manager.RelevantActions().FindRelevantActionInSet(action, 42);
    }
    // The short form of a take: no repeated prompt, a delay of 0 and a drop flag that is thrown
    // away. Tests concerned with those call TakeAction directly. A start and a prompt can both
    // return true, so the callers tell them apart by services.started and services.sent.
    bool Take(ActionShellParser::CommandType restartType = 0, bool userAccepted = false,
              bool hasDelay = false) {
        bool drop = false;
        return manager.TakeAction(action, userAccepted, false, hasDelay, 0, restartType, &Item(),
                                  drop, false, busy);
    }
    // Asks for the constrained flag as well as the code, because a status code may stand in the
    // state of an action that is not constrained.
    bool Failed(std::uint8_t code) {
        const ActionState& state = StateOf(action);
        return (state.m_actionFlags & ActionState::constrained) != 0 && state.m_statusCode == code;
    }

    // Keeps the order of sending, so a comparison with a list checks the order as well as the
    // types.
    std::vector<std::uint32_t> SentTypes() const {
        std::vector<std::uint32_t> types;
        for (const auto& item : services.sent)
            types.push_back(item->Type());
        return types;
    }
    // An action of the action-content kind whose header set is `headers`, as read before.
    std::uint32_t AddWithHeaders(std::uint64_t id, std::unique_ptr<ActionGroupHeaderSet> headers) {
        // The header set is placed straight into the listed entry, so no test using this depends
        // on headers being parsed from the action file.
        const std::uint32_t index = Add(cLeaf | MessageFlag::actionContent70, id);
        Listed(index).headers = std::move(headers);
        return index;
    }

    RecordingTakeServices services;
    QuietRunningServices running;
    ClientBusyTracker busy;
    std::uint32_t action = 0;
};

TEST_F(TakingAnActionTest, TheRestartPhaseWithoutAConsoleUserEntersTheRestartOnlyStateUnasked) {
    for (const std::uint8_t type : {cRestartCommand, cShutdownCommand}) {
        SCOPED_TRACE(int(type));
        // The first pass leaves a restart pending and the manager in its restart-only state. Both
        // are cleared so that the shutdown pass has to bring them about itself.
        ResetPendingRestarts();
        manager.SetRestartOnlyState(false);
        EXPECT_TRUE(Take(type, false, true));
        EXPECT_TRUE(manager.InRestartOnlyState());
        EXPECT_EQ(manager.RestartActionId(), 42u);
        EXPECT_EQ(manager.RestartCommandType(), type);
        EXPECT_TRUE(manager.RestartForced());
        EXPECT_TRUE(Failed(220));
        const std::uint16_t flags = StateOf(action).m_actionFlags;
        // 0x1000 is expected for both commands and 0x2000 for the restart alone, so the second bit
        // is what tells the two apart in the state.
        EXPECT_NE(flags & 0x1000, 0);
        EXPECT_EQ((flags & 0x2000) != 0, type == cRestartCommand);
        EXPECT_TRUE(IsAnyRestartPending());
        EXPECT_TRUE(services.sent.empty());
        // Nobody is there to be asked, so no prompt is sent and the signature check that comes
        // before a prompt is not reached.
        EXPECT_EQ(services.signatureChecks, 0);
        EXPECT_FALSE(manager.IsActiveAction());
    }
}

TEST_F(TakingAnActionTest, TheRestartPhaseWithAConsoleUserPromptsAfterTheSignatureCheck) {
    // A console user turns the restart phase into a prompt: the manager stays out of its
    // restart-only state, but the action is constrained with 220 and the restart is pending just
    // as without a user.
    services.consoleUser = true;
    EXPECT_TRUE(Take(cRestartCommand));
    EXPECT_FALSE(manager.InRestartOnlyState());
    ASSERT_EQ(services.sent.size(), 1u);
    const auto* prompt = dynamic_cast<const UIActionData*>(services.sent[0].get());
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->actionId, 42u);
    EXPECT_EQ(prompt->postActionCommand, cRestartCommand);
    // checked says that the item was dealt with, flag3 that its signature was verified. The second
    // take below clears checked alone, and the count of signature checks stays at 1.
    EXPECT_TRUE(Item().checked);
    EXPECT_TRUE(Item().flag3);
    EXPECT_TRUE(Failed(220));
    EXPECT_TRUE(IsAnyRestartPending());
    EXPECT_NE(AgentLog().find("ActionLogMessage: (action:42) Action signature verified for UI"),
              std::string::npos);

    // A second prompt trusts the check already made.
    Item().checked = false;
    EXPECT_TRUE(Take(cRestartCommand));
    EXPECT_EQ(services.signatureChecks, 1);
}

TEST_F(TakingAnActionTest, AFailedSignatureCheckRunsNothingAndEndsTheAction) {
    // purpose is the end of the expected log line: "Execution" when the check precedes a start,
    // "UI" when it precedes either kind of prompt.
    struct Case {
        const char* name;
        bool needsPrompt;
        ActionShellParser::CommandType restartType;
        bool consoleUser;
        const char* purpose;
    };
    for (const Case& c :
         {Case{"start", false, 0, false, "Execution"}, Case{"prompt", true, 0, true, "UI"},
          Case{"restart prompt", false, cRestartCommand, true, "UI"}}) {
        SCOPED_TRACE(c.name);
        Log::ResetForTest();
        // A set flag3 stands for a signature already verified, and the take would then go past the
        // check that is to fail here.
        Item().flag3 = false;
        services.signatureValid = false;
        services.consoleUser = c.consoleUser;
        services.evaluate = [&](TakeEvaluation& evaluation) {
            evaluation.data.needsPrompt = c.needsPrompt;
            return true;
        };
        // Plants a line number other than 0, so that the 0 expected below shows that the failure
        // reset it.
        StateOf(action).m_activeLineNumber = 5;
        EXPECT_FALSE(Take(c.restartType));
        EXPECT_TRUE(Failed(222));
        EXPECT_EQ(StateOf(action).m_activeLineNumber, 0);
        EXPECT_TRUE(services.started.empty());
        EXPECT_TRUE(services.sent.empty());
        EXPECT_FALSE(manager.IsActiveAction());
        // Matters for the restart prompt: a failed check must not fall through to the restart that
        // would happen without a user.
        EXPECT_FALSE(manager.InRestartOnlyState());
        EXPECT_NE(AgentLog().find(std::string("ActionLogMessage: (action:42) action failed "
                                              "signature verification for ") +
                                  c.purpose),
                  std::string::npos);
    }
}

TEST_F(TakingAnActionTest, AnAcceptedActionStartsAsTheRunningAction) {
    services.evaluate = [](TakeEvaluation& evaluation) {
        evaluation.data.script = "folder create /var/opt/ZELTest";
        // The action asks for a prompt and starts all the same, because the take says that the
        // user has accepted it.
        evaluation.data.needsPrompt = true;
        evaluation.data.constrained = false;
        evaluation.data.constraintCode = 0;
        return true;
    };
    EXPECT_TRUE(Take(0, true));
    ASSERT_EQ(services.started, std::vector<std::uint64_t>{42});
    EXPECT_EQ(services.script, "folder create /var/opt/ZELTest");
    EXPECT_TRUE(manager.IsActiveAction());
    EXPECT_EQ(busy.RunningActionId(), 42u);
    EXPECT_EQ(manager.CreateDeleteCount(), 1u);
    EXPECT_EQ(services.processing, 1);
    // Its first run: the user interface hears that it runs, and nothing else.
    EXPECT_EQ(SentTypes(),
              (std::vector<std::uint32_t>{UIActionProgressData::messageType,
                                          UIActionStartActionProgressData::messageType}));
    // Passing the state's own code leaves the constrained flag as the one thing tested: the action
    // is not constrained, whatever its code.
    EXPECT_FALSE(Failed(StateOf(action).m_statusCode));
    const std::string log = AgentLog();
    EXPECT_NE(log.find("ActionLogMessage: (action:42) Action signature verified for Execution"),
              std::string::npos);
    EXPECT_NE(log.find("ActionLogMessage: (action:42) starting action"), std::string::npos);
}

TEST_F(TakingAnActionTest, AnUnacceptedActionThatNeedsTheUserIsPromptedNotStarted) {
    // With the user present and the action not yet accepted, needsPrompt now leads to a prompt,
    // and the take returns true although nothing was started.
    services.consoleUser = true;
    services.evaluate = [](TakeEvaluation& evaluation) {
        evaluation.data.needsPrompt = true;
        evaluation.data.actionUIName = "Action One";
        return true;
    };
    EXPECT_TRUE(Take());
    EXPECT_TRUE(services.started.empty());
    ASSERT_EQ(services.sent.size(), 1u);
    const auto* prompt = dynamic_cast<const UIActionData*>(services.sent[0].get());
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->title, "Action One");
    // An ordinary prompt carries command 0, which sets it apart from the restart prompt with its
    // 28, and it leaves no restart pending.
    EXPECT_EQ(prompt->postActionCommand, 0u);
    EXPECT_TRUE(Item().checked);
    EXPECT_FALSE(IsAnyRestartPending());
}

TEST_F(TakingAnActionTest, ASatisfiedGroupFilterLetsTheActionStartForThirtyMinutes) {
    services.evaluate = [](TakeEvaluation& evaluation) {
        evaluation.data.groupFilter = "filter";
        return true;
    };
    struct Case {
        int minutesAgo;
        bool starts;
    };
    // The distance between the two times counts, not its sign: a filter satisfied 29 minutes in
    // the future, as after a clock set back, still lets the action start. The limit itself is
    // outside, so 29 starts and 30 does not.
    for (const Case& c : {Case{29, true}, Case{-29, true}, Case{31, false}, Case{30, false}}) {
        SCOPED_TRACE(c.minutesAgo);
        manager.ReleaseActiveAction();
        services.started.clear();
        services.sent.clear();
        // The passes share one item. checked must be false beforehand for the later check to show
        // that this take set it, and workFlag2 must be set again because a lapsed filter clears
        // it.
        Item().checked = false;
        Item().workFlag2 = true;
        // The moment the filter was satisfied, in microseconds. For 29 it lies 60 * 29 = 1740
        // seconds before services.now, for -29 as many seconds after it.
        Item().workValue = static_cast<std::uint64_t>(
            (services.now - TimeInterval::Second() * (60 * c.minutesAgo)).Microseconds());
        const bool stop = Take();
        if (c.starts) {
            EXPECT_TRUE(stop);
            // A start also sends progress items, so sent is not empty here; what must be missing
            // is the prompt's type.
            EXPECT_EQ(services.started.size(), 1u);
            for (const std::uint32_t type : SentTypes())
                EXPECT_NE(type, UIActionData::messageType);
        } else {
            // The prompt for a lapsed filter returns false, unlike the plain prompt of an action
            // that needs the user. workFlag2 is dropped with it, so the old moment does not count
            // at the next take.
            EXPECT_FALSE(stop);
            EXPECT_TRUE(services.started.empty());
            EXPECT_TRUE(Item().checked);
            EXPECT_FALSE(Item().workFlag2);
            ASSERT_EQ(services.sent.size(), 1u);
            EXPECT_EQ(services.sent[0]->Type(), UIActionData::messageType);
        }
    }
    // Never satisfied: the user is asked.
    Item().workFlag2 = false;
    services.sent.clear();
    services.started.clear();
    EXPECT_FALSE(Take());
    EXPECT_TRUE(services.started.empty());
    EXPECT_EQ(services.sent.size(), 1u);
}

TEST_F(TakingAnActionTest, FailuresWhileStartingBecomeAnEndedRunningActionWithTheirStatus) {
    struct Case {
        const char* logLine;
        std::function<void()> raise;
        std::uint8_t status;
        std::uint16_t line;
    };
    const Case cases[] = {
        {"DownloadJobFailed", [] { throw DownloadJobFailed(); }, 213, 0},
        {"DownloadJobHashMismatch", [] { throw DownloadJobHashMismatch(); }, 236, 0},
        {"DownloadConfigurationError", [] { throw DownloadConfigurationError(); }, 215, 0},
        {"PluginInterruptedError", [] { throw PluginInterruptedError(); }, 240, 0},
        {"Unknown command.", [] { throw ActionSyntaxError(7, "Unknown command."); }, 226, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logLine);
        Log::ResetForTest();
        // The former pass left an ended action in the manager, which would satisfy the checks
        // below even if this pass made none.
        manager.ReleaseActiveAction();
        services.evaluate = [&](TakeEvaluation&) -> bool {
            c.raise();
            return true;
        };
        // The exception still reaches the caller. Before it does, the manager has put in place a
        // running action that is already over and holds the failure's status.
        EXPECT_ANY_THROW(Take());
        ASSERT_TRUE(manager.IsActiveAction());
        const ActiveAction& ended = *manager.GetActiveAction();
        EXPECT_EQ(ended.failureReason, c.status);
        EXPECT_EQ(ended.currentLine, c.line);
        EXPECT_EQ(ended.state, ActiveAction::failedBeforeStart);
        EXPECT_TRUE(services.started.empty());
        EXPECT_NE(AgentLog().find(std::string("ActionLogMessage: (action:42) ") + c.logLine),
                  std::string::npos);
    }

    Log::ResetForTest();
    manager.ReleaseActiveAction();
    // An exception of no known kind is logged and passed on, but leaves no ended action behind.
    // The stated bool is needed: a lambda that only throws would return void and not fit
    // `evaluate`.
    services.evaluate = [](TakeEvaluation&) -> bool { throw std::runtime_error("other"); };
    EXPECT_THROW(Take(), std::runtime_error);
    EXPECT_FALSE(manager.IsActiveAction());
    EXPECT_NE(AgentLog().find("ActionLogMessage: (action:42) Unspecified action exception"),
              std::string::npos);
}

// The running action cannot enter its site's folder: the action has still started and ended as
// failed, and its log names the file error.
TEST_F(TakingAnActionTest, ASiteFolderThatCannotBeEnteredEndsTheStartedActionAsFailed) {
    Testing::TemporaryFolder storage;
    // A regular file stands where the site folder should be. Entering it fails for any user, root
    // included, which a folder with its permissions taken away would not ensure.
    const std::string notAFolder = storage.WriteFile("site", "a file\n");
    running.folder = FileLocation(StdToUTF8Ref(notAFolder));
    // Makes the double build the running action from its request. Otherwise it returns an action
    // that has already ended and uses nothing of the site.
    services.runScript = true;
    services.evaluate = [](TakeEvaluation& evaluation) {
        evaluation.data.script = "folder create x\n";
        evaluation.data.contentType = MIMEType(
            MIMEType::Lookup(MIMEMajorType::application, ConstData("x-dravin-windows-shell")));
        return true;
    };
    // The working folder belongs to the whole process; a failed start that moved it would change
    // the ground under later tests.
    const std::filesystem::path before = std::filesystem::current_path();
    EXPECT_THROW(Take(), FileIOError);
    EXPECT_EQ(std::filesystem::current_path(), before);
    // The double notes the id before it makes the action, so the start is on record whatever
    // happens while the action is built.
    EXPECT_EQ(services.started, std::vector<std::uint64_t>{42});
    ASSERT_TRUE(manager.IsActiveAction());
    const ActiveAction& ended = *manager.GetActiveAction();
    EXPECT_TRUE(ended.failed);
    EXPECT_EQ(ended.state, ActiveAction::failedBeforeStart);
    // A file error brings no status of its own, unlike the failures in the table of the test
    // before; `failed` and the state are what mark it.
    EXPECT_EQ(ended.failureReason, 0u);
    const std::string log = AgentLog();
    EXPECT_NE(log.find("ActionLogMessage: (action:42) File error \"FileIOError\" on \"" +
                       notAFolder + "\" : \"Not a directory (20)\""),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Unspecified action exception"), std::string::npos) << log;
    // The temporary folder is a local and ends with this body, before TearDown, so the double
    // stops naming a path inside it.
    running.folder = FileLocation();
}

TEST_F(TakingAnActionTest, AFailedMoveOfTheDownloadsCancelsThemAndFailsAsADownload) {
    services.evaluate = [](TakeEvaluation& evaluation) {
        evaluation.data.contentType = MIMEType(MIMEType::Lookup(
            MIMEMajorType::application, ConstData(std::string_view("x-dravin-windows-shell"))));
        return true;
    };
    // The move fails once the evaluation has accepted the action. The downloads are then cancelled
    // for this id and the status is 213, the same as for a DownloadJobFailed thrown by the
    // evaluation.
    services.moveDownloads = false;
    EXPECT_THROW(Take(), DownloadJobFailed);
    EXPECT_EQ(services.cancelled, std::vector<std::uint64_t>{42});
    ASSERT_TRUE(manager.IsActiveAction());
    EXPECT_EQ(manager.GetActiveAction()->failureReason, 213);
    EXPECT_NE(AgentLog().find("MoveFiles before running action failed"), std::string::npos);

    manager.ReleaseActiveAction();
    // moveDownloads is still false, yet the take returns false instead of throwing: emptying the
    // folder comes before the move and its failure ends the take there. It also leaves no ended
    // action behind, just the state's 227.
    services.emptyFolder = false;
    EXPECT_FALSE(Take());
    EXPECT_FALSE(manager.IsActiveAction());
    EXPECT_TRUE(Failed(227));
    EXPECT_NE(AgentLog().find("Cannot empty _Download directory"), std::string::npos);
}

// A take whose site's download folder cannot be emptied fails with 227 and waits before its next
// try: 4 seconds after the first failure, twice as long after each further one, up to the
// action's own retry delay, or 15 minutes for an action without one; a take before its time is
// no try at all. While the action file is unchanged its signature is not checked again; a changed
// file is checked afresh. The take that gets through starts the action, and a later failure
// waits 4 seconds again.
TEST_F(TakingAnActionTest, ATakeThatCannotEmptyTheDownloadFolderWaitsLongerAfterEachFailure) {
    struct Case {
        const char* name;
        const char* retryDelay;
        std::vector<long long> waits;
    };
    // The waits double from 4 seconds. After 512 the next would be 1024, cut to 900 seconds; with
    // a retry delay of 30 the fourth would be 32, cut to 30. The last value is listed twice to
    // show that the wait stays at its cap.
    const Case cases[] = {
        {"no retry delay", nullptr, {4, 8, 16, 32, 64, 128, 256, 512, 900, 900}},
        {"a retry delay of 30 seconds", "30 seconds", {4, 8, 16, 30, 30}},
    };
    // The first case uses the fixture's action 42. The second raises the id to 43 and adds an
    // action of its own, so no wait from the first carries over.
    std::uint64_t id = 42;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::ResetForTest();
        if (c.retryDelay != nullptr) {
            auto headers = std::make_unique<ActionGroupHeaderSet>();
            headers->actionRetryDelay = c.retryDelay;
            action = AddWithHeaders(++id, std::move(headers));
        }
        // Found by its own id, because Item() would go on looking for 42 in the second case.
        RelevantActionItem& item = manager.RelevantActions().FindRelevantActionInSet(action, id);
        const auto take = [&] {
            bool drop = false;
            return manager.TakeAction(action, false, false, false, 0, 0, &item, drop, false, busy);
        };
        services.evaluations = 0;
        services.signatureChecks = 0;
        services.emptyFolder = false;
        services.evaluate = [](TakeEvaluation& evaluation) {
            evaluation.data.contentType = MIMEType(MIMEType::Lookup(
                MIMEMajorType::application, ConstData(std::string_view("x-dravin-windows-shell"))));
            return true;
        };
        const Instant start = services.now;
        // Counts from the start of the case and not from services.now, which moves with each step
        // below.
        const auto at = [&](long long seconds) { return start + TimeInterval::Second() * seconds; };
        EXPECT_FALSE(take());
        EXPECT_TRUE(Failed(227));
        // The second of the last real try, counted from start. Waits run from there, so a take
        // made too early must not push the next try back.
        long long tried = 0;
        for (std::size_t n = 0; n < c.waits.size(); ++n) {
            const long long wait = c.waits[n];
            SCOPED_TRACE(wait);
            // Each wait is tested from both sides. With waits of 4 and 8 the takes fall at seconds
            // 3, 4, 11 and 12; those at 3 and 11 evaluate nothing, those at 4 and 12 try again.
            services.now = at(tried + wait - 1);
            EXPECT_FALSE(take());
            // The first try and the n repeats so far make n + 1 evaluations; the early take must
            // not add one.
            EXPECT_EQ(services.evaluations, static_cast<int>(n) + 1);
            services.now = at(tried + wait);
            EXPECT_FALSE(take());
            EXPECT_TRUE(Failed(227));
            tried += wait;
        }
        // One try before the loop and one for each wait: 11 in the first case, 6 in the second.
        // All of them together needed a single signature check.
        const int tries = static_cast<int>(c.waits.size()) + 1;
        EXPECT_EQ(services.evaluations, tries);
        EXPECT_EQ(services.signatureChecks, 1);
        const std::string log = AgentLog();
        const std::string line = "ActionLogMessage: (action:" + std::to_string(id) +
                                 ") Cannot empty _Download directory";
        std::size_t failures = 0;
        // Searching on from found + 1 counts each line once. Each real try must have logged its
        // failure, and the early takes nothing.
        for (std::size_t found = log.find(line); found != std::string::npos;
             found = log.find(line, found + 1))
            ++failures;
        EXPECT_EQ(failures, static_cast<std::size_t>(tries));

        // The action file changes: its signature is checked again at the next try.
        const std::string file = UTF8ToStd(List()[action].File().Location().GetDisplayPath());
        // Appends, so the action stays where it was in the file while the file itself is no longer
        // the one whose signature was checked.
        std::ofstream(file, std::ios::binary | std::ios::app) << "more\n";
        // The wait reached its cap in the loop, so the next try is due after the last listed value
        // again, 900 or 30 seconds.
        tried += c.waits.back();
        services.now = at(tried);
        EXPECT_FALSE(take());
        EXPECT_EQ(services.signatureChecks, 2);

        // The folder can be emptied again: the next try starts the action.
        services.emptyFolder = true;
        tried += c.waits.back();
        services.now = at(tried);
        EXPECT_TRUE(take());
        EXPECT_EQ(services.started.back(), id);
        manager.ReleaseActiveAction();
        // The start wiped out the earlier failures: this take tries at once, and the one 4 seconds
        // later evaluates again. With the old wait of 900 or 30 seconds still in force it would
        // not.
        services.emptyFolder = false;
        EXPECT_FALSE(take());
        services.now = at(tried + 4);
        const int before = services.evaluations;
        EXPECT_FALSE(take());
        EXPECT_EQ(services.evaluations, before + 1);
        // Puts the clock back, so both cases begin at the same instant.
        services.now = start;
    }
}

TEST_F(TakingAnActionTest, ARefusedActionKeepsTheEvaluationsVerdictAndAGroupOnALockedSiteWaits) {
    services.evaluate = [](TakeEvaluation& evaluation) {
        evaluation.data.constrained = true;
        evaluation.data.constraintCode = 7;
        return false;
    };
    // The site is locked for both halves of the test. A single action is evaluated there all the
    // same and keeps the evaluation's own code 7; the group is held back.
    services.lockedSite = true;
    EXPECT_FALSE(Take());
    EXPECT_TRUE(Failed(7));
    // The refusal comes before the signature check, so a refused action does not cost one.
    EXPECT_EQ(services.signatureChecks, 0);

    // A group is never evaluated on a locked site; it waits there with 245.
    const std::uint32_t group = AddGroup(50, {51, 52});
    RelevantActionItem& item = Listed(group, 2);
    bool drop = false;
    EXPECT_FALSE(manager.TakeAction(group, false, false, false, 0, 0, &item, drop, false, busy));
    // The group is put off, not taken off the list.
    EXPECT_FALSE(drop);
    EXPECT_EQ(StateOf(group).m_statusCode, 245);
    EXPECT_NE(StateOf(group).m_actionFlags & ActionState::constrained, 0);
    // This is still the one evaluation of action 42; the group added none.
    EXPECT_EQ(services.evaluations, 1);
}

TEST_F(TakingAnActionTest, APendingOfferGoesToTheUserAndLeavesTheStateAsItWas) {
    StateOf(action).m_actionFlags = ActionState::constrained;
    StateOf(action).m_statusCode = 3;
    const std::uint32_t offer = Add(cLeaf | MessageFlag::offer, 43);
    Listed(offer);
    services.evaluate = [](TakeEvaluation& evaluation) {
        // Checked inside the evaluation, because the take has to set offerPending before it calls
        // it.
        EXPECT_TRUE(evaluation.offerPending);
        evaluation.data.constrained = false;
        evaluation.data.constraintCode = 0;
        evaluation.data.actionUIName = "Offer";
        return true;
    };
    // The offer starts out constrained with code 3 while the evaluation reports no constraint and
    // 0. The 3 must still be there afterwards: the verdict on an offer that awaits its answer is
    // not written to the state.
    StateOf(offer).m_actionFlags = ActionState::constrained;
    StateOf(offer).m_statusCode = 3;
    bool drop = false;
    RelevantActionItem& item = manager.RelevantActions().FindRelevantActionInSet(offer, 43);
    EXPECT_TRUE(manager.TakeAction(offer, false, false, false, 0, 0, &item, drop, false, busy));
    ASSERT_EQ(services.sent.size(), 1u);
    const auto* sent = dynamic_cast<const UIOfferData*>(services.sent[0].get());
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->offerId, 43u);
    EXPECT_EQ(sent->title, "Offer");
    EXPECT_TRUE(item.checked);
    EXPECT_TRUE(services.started.empty());
    EXPECT_EQ(StateOf(offer).m_statusCode, 3);
    EXPECT_NE(StateOf(offer).m_actionFlags & ActionState::constrained, 0);
}

// The texts an action gives the user interface are percent-decoded from the content exchange
// set (here ISO-8859-1): the running message and the completion strings, which come from the
// progress texts, or for an offer without them from its name. Without a console user, or
// without progress texts, nothing is shown while the action runs.
TEST_F(TakingAnActionTest, TheRunningMessageAndTheCompletionStringsAreDecoded) {
    // Declared before InitializeEncoding, so that it holds the labels as they were before this
    // test replaced them.
    const SavedEncodingLabels saved;
    InitializeEncoding("ISO-8859-1", false);
    // shown is empty when no message may appear, which differs from a message whose text is empty,
    // as in the case with a title alone. completion holds the two strings expected in the item
    // after the start.
    struct Case {
        const char* label;
        bool consoleUser;
        bool offer;
        const char* title;
        const char* text;
        std::optional<std::pair<std::string, std::string>> shown;
        std::pair<std::string, std::string> completion;
    };
    // Hides the fixture's services double of the same name for the rest of this test.
    const std::string running = "Installation en cours, veuillez patienter.";
    for (const Case& c : {
             Case{"progress texts",
                  true,
                  false,
                  "Install%E9",
                  "Installation%20en%20cours%2C%20"
                  "veuillez%20patienter.",
                  std::pair{std::string("Install\xC3\xA9"), running},
                  {"Install\xC3\xA9", running}},
             Case{"a title alone",
                  true,
                  false,
                  "Caf%E9%20d%27abord",
                  "",
                  std::pair{std::string("Caf\xC3\xA9 d'abord"), std::string()},
                  {"Caf\xC3\xA9 d'abord", ""}},
             Case{"no console user", false, false, "Install%E9", "Text", std::nullopt, {"", ""}},
             Case{"an offer",
                  false,
                  true,
                  "",
                  "",
                  std::nullopt,
                  {"Offre caf\xC3\xA9", "Offre caf\xC3\xA9"}},
         }) {
        SCOPED_TRACE(c.label);
        // The offer is 44 and the three ordinary cases share 45, each adding a fresh entry.
        const std::uint64_t id = c.offer ? 44 : 45;
        const std::uint32_t index = Add(cLeaf | (c.offer ? MessageFlag::offer : 0), id);
        RelevantActionItem& item = Listed(index);
        // An offer the user accepted.
        if (c.offer) StateOf(index).m_actionFlags |= 0x100;
        services.consoleUser = c.consoleUser;
        services.sent.clear();
        services.evaluate = [&](TakeEvaluation& evaluation) {
            evaluation.data.script = "folder create /var/opt/ZELTest";
            // The name is the same in all cases, but it shows up in the offer's completion strings
            // alone. %E9 is one byte in ISO-8859-1 and becomes the two bytes C3 A9 in UTF-8.
            evaluation.data.actionUIName = "Offre%20caf%E9";
            evaluation.data.actionUIProgressTitle = c.title;
            evaluation.data.actionUIProgressText = c.text;
            evaluation.data.constrained = false;
            evaluation.data.constraintCode = 0;
            return true;
        };
        bool drop = false;
        EXPECT_TRUE(manager.TakeAction(index, true, false, false, 0, 0, &item, drop, false, busy));
        std::optional<std::pair<std::string, std::string>> shown;
        for (const auto& sent : services.sent)
            if (const auto* message = dynamic_cast<const UIMessageData*>(sent.get())) {
                // The user interface gets other items on a start as well, so the message is picked
                // out by its type and tied to the action by its id.
                EXPECT_EQ(message->messageId, id);
                shown = std::pair{message->title, message->message};
            }
        EXPECT_EQ(shown, c.shown);
        // An ordinary action without a console user gets no completion strings even though it has
        // progress texts, while the offer gets its name without one.
        EXPECT_EQ((std::pair{item.completionText, item.completionText2}), c.completion);
        manager.ReleaseActiveAction();
    }
}

// The prompt, the offer and the notice of a first run show the action's texts decoded.
TEST_F(TakingAnActionTest, PromptsOffersAndFirstRunsShowDecodedTexts) {
    const SavedEncodingLabels saved;
    InitializeEncoding("ISO-8859-1", false);
    services.consoleUser = true;
    services.evaluate = [](TakeEvaluation& evaluation) {
        evaluation.data.script = "folder create /var/opt/ZELTest";
        // Stays true for all three takes: the first prompts, the second starts because the user
        // accepted, and the third still goes out as an offer and not as a prompt.
        evaluation.data.needsPrompt = true;
        evaluation.data.actionUIName = "Caf%E9";
        evaluation.data.actionUIShortDescription = "Une%20description";
        evaluation.data.actionUIConfirmationMessage = "S%FBr%3F";
        evaluation.data.actionIssuerName = "op%E9rateur";
        evaluation.data.constrained = false;
        evaluation.data.constraintCode = 0;
        return true;
    };
    // Nothing was accepted yet, so the name, description and confirmation message go out in a
    // prompt, each decoded on its own.
    EXPECT_TRUE(Take());
    ASSERT_EQ(services.sent.size(), 1u);
    const auto* prompt = dynamic_cast<const UIActionData*>(services.sent[0].get());
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->title, "Caf\xC3\xA9");
    EXPECT_EQ(prompt->description, "Une description");
    EXPECT_EQ(prompt->preActionMessage, "S\xC3\xBBr?");

    services.sent.clear();
    EXPECT_TRUE(Take(0, true));
    ASSERT_EQ(services.sent.size(), 2u);
    // The first item of a start is the plain progress data; the notice with the name and issuer
    // follows it.
    const auto* notice =
        dynamic_cast<const UIActionStartActionProgressData*>(services.sent[1].get());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->name, "Caf\xC3\xA9");
    EXPECT_EQ(notice->issuer, "op\xC3\xA9rateur");
    // Clears away the action just started, so the offer is taken with nothing running.
    manager.ReleaseActiveAction();

    const std::uint32_t offer = Add(cLeaf | MessageFlag::offer, 43);
    RelevantActionItem& item = Listed(offer);
    services.sent.clear();
    bool drop = false;
    EXPECT_TRUE(manager.TakeAction(offer, false, false, false, 0, 0, &item, drop, false, busy));
    ASSERT_EQ(services.sent.size(), 1u);
    const auto* sent = dynamic_cast<const UIOfferData*>(services.sent[0].get());
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->title, "Caf\xC3\xA9");
}

// Builds a header set with just the two fields these tests vary. An empty distributor does no harm
// in the prefetch test, because only the distributor test turns the fixture's site into a mailbox.
std::unique_ptr<ActionGroupHeaderSet> Headers(const std::string& distributor,
                                              std::uint32_t duringPrecache = 0) {
    auto headers = std::make_unique<ActionGroupHeaderSet>();
    headers->actionDistributor = distributor;
    headers->actionDownloadDuringPrecachestage = duringPrecache;
    return headers;
}

TEST_F(TakingAnActionTest, AMailboxActionRunsOnlyWhenItsDistributorIsAKnownActionSite) {
    // Turns the site of the fixture's actions into a mailbox, which is what brings in the
    // distributor check; the other tests run without it.
    site->m_siteType = SiteType(false, 0, U8(""), U8(""), true);
    MakeSite("distributor-a");
    // A site the agent knows but that belongs to an operator, so being known is not enough to
    // pass.
    Site* operatorSite = MakeSite("operator-a");
    operatorSite->m_siteType = SiteType(false, 1, U8("operator-a"), U8(""), false);
    services.evaluate = [](TakeEvaluation& evaluation) {
        evaluation.data.constrained = false;
        evaluation.data.constraintCode = 0;
        return true;
    };
    // distributor-a is a plain site made above and passes. operator-a exists but is of the wrong
    // kind, site-b is not made here, and the empty name stands for no distributor.
    struct Case {
        const char* distributor;
        bool runs;
    } const cases[] = {
        {"distributor-a", true}, {"operator-a", false}, {"site-b", false}, {"", false}};
    std::uint64_t id = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distributor);
        const std::uint32_t index = AddWithHeaders(++id, Headers(c.distributor));
        const int evaluations = services.evaluations;
        bool drop = false;
        RelevantActionItem& item = manager.RelevantActions().FindRelevantActionInSet(index, id);
        EXPECT_EQ(manager.TakeAction(index, true, false, false, 0, 0, &item, drop, false, busy),
                  c.runs);
        // The distributor is checked before the evaluation: a refused action adds no evaluation,
        // although this one would have accepted it.
        EXPECT_EQ(services.evaluations - evaluations, c.runs ? 1 : 0);
        const ActionState& state = StateOf(index);
        EXPECT_EQ(state.m_statusCode, c.runs ? 0 : 235);
        EXPECT_EQ((state.m_actionFlags & ActionState::constrained) != 0, !c.runs);
        if (!c.runs) {
            // The refusal is noted in the item as well as in the state, with the id of the action
            // it concerns.
            EXPECT_EQ(item.constraint.reason, 235u);
            EXPECT_EQ(item.constraint.actionId, id);
        }
        manager.ReleaseActiveAction();
    }
    // An action without readable headers names no distributor.
    EXPECT_FALSE(Take(0, true));
    EXPECT_TRUE(Failed(235));
    // Over the whole test one action started: 61, the first case, with distributor-a.
    ASSERT_EQ(services.started, std::vector<std::uint64_t>{61});
}

TEST_F(TakingAnActionTest, ThePrefetchStageServesOnlyActionsThatAskForItWhileItIsOn) {
    // The prefetch stage needs enabled and a header of 1; going on when the disk is limited needs
    // continueWhenLimited on top. In the third case that last setting is on, yet without the stage
    // itself both results are false.
    struct Case {
        bool enabled, continueWhenLimited;
        std::uint32_t header;
        bool prefetch, continues;
    } const cases[] = {
        {true, true, 1, true, true},
        {true, false, 1, true, false},
        {false, true, 1, false, false},
        {true, true, 0, false, false},
    };
    std::uint64_t id = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(id);
        services.prefetchStage = {c.enabled, c.continueWhenLimited};
        const std::uint32_t index = AddWithHeaders(++id, Headers("", c.header));
        // seen guards the two false start values: without it an evaluation that was not reached
        // would look like one that was told false.
        bool seen = false, prefetch = false, continues = false;
        services.evaluate = [&](TakeEvaluation& evaluation) {
            seen = true;
            prefetch = evaluation.prefetch;
            continues = evaluation.continueWhenDiskLimited;
            // Refusing ends the take after the evaluation, so no running action has to be released
            // between the cases.
            return false;
        };
        bool drop = false;
        RelevantActionItem& item = manager.RelevantActions().FindRelevantActionInSet(index, id);
        manager.TakeAction(index, true, false, false, 0, 0, &item, drop, false, busy);
        ASSERT_TRUE(seen);
        EXPECT_EQ(prefetch, c.prefetch);
        EXPECT_EQ(continues, c.continues);
    }
    // An ordinary action has no header set to ask with.
    services.prefetchStage = {true, true};
    // Starts as true, so the false expected below can only come from the evaluation having run and
    // read it.
    bool prefetch = true;
    services.evaluate = [&](TakeEvaluation& evaluation) {
        prefetch = evaluation.prefetch;
        return false;
    };
    Take();
    EXPECT_FALSE(prefetch);
}

TEST_F(TakingAnActionTest, TheDownloadsOfAnActionThatGoesOnAreHandedToThePeerCache) {
    services.evaluate = [](TakeEvaluation& evaluation) {
        evaluation.data.constrained = false;
        evaluation.data.constraintCode = 0;
        evaluation.data.downloadList.Add("http://relay-a/Content1.txt", "4",
                                         "0123456789012345678901234567890123456789");
        return true;
    };
    EXPECT_TRUE(Take(0, true));
    // One call, for action 42 with its one download.
    EXPECT_EQ(services.shared, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{42, 1}}));

    // Without downloads, or when the evaluation refuses, nothing is handed over.
    manager.ReleaseActiveAction();
    services.shared.clear();
    // Accepts the action but lists no download. The take goes on, and the peer cache is not called
    // with an empty list either.
    services.evaluate = [](TakeEvaluation& evaluation) {
        evaluation.data.constrained = false;
        evaluation.data.constraintCode = 0;
        return true;
    };
    EXPECT_TRUE(Take(0, true));
    // Here the list is filled but the evaluation refuses, so the downloads of an action that does
    // not go on stay out of the peer cache.
    services.evaluate = [](TakeEvaluation& evaluation) {
        evaluation.data.downloadList.Add("http://relay-a/Content1.txt", "4",
                                         "0123456789012345678901234567890123456789");
        return false;
    };
    manager.ReleaseActiveAction();
    EXPECT_FALSE(Take(0, true));
    EXPECT_TRUE(services.shared.empty());
}

TEST_F(TakingAnActionTest, AStartIsRecordedInTheHistoryAndAFirstRunShownToTheUser) {
    manager.OpenActionHistory(FileLocation(StdToUTF8Ref(storage.Child("ActionHistory.db"))),
                              services.now, 365);
    ASSERT_NE(manager.GetActionHistory(), nullptr);
    services.evaluate = [](TakeEvaluation& evaluation) {
        evaluation.data.script = "folder create /var/opt/ZELTest";
        evaluation.data.actionUIName = "Work";
        evaluation.data.actionIssuerName = "operator-a";
        evaluation.data.constrained = false;
        evaluation.data.constraintCode = 0;
        return true;
    };
    EXPECT_TRUE(Take(0, true));
    ActionHistoryDetails details;
    // The first run of the first relevance period is kept as instance 1.
    ASSERT_TRUE(manager.GetActionHistory()->ReadActionHistoryDetails(42, 1, details));
    EXPECT_EQ(details.script, "folder create /var/opt/ZELTest");
    ASSERT_EQ(services.sent.size(), 2u);
    const auto* start =
        dynamic_cast<const UIActionStartActionProgressData*>(services.sent[1].get());
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->actionId, 42u);
    // Both notices name the instance the history keeps the run under, as later progress does.
    EXPECT_EQ(start->count, 1u);
    // The cast is unchecked and relies on the order of sending: progress data first, then the
    // start notice.
    EXPECT_EQ(static_cast<const UIActionProgressData&>(*services.sent[0]).count, 1u);
    EXPECT_EQ(start->name, "Work");
    EXPECT_EQ(start->issuer, "operator-a");
    EXPECT_FALSE(start->isGroup);

    // A later run is recorded again, but the user interface knows the action already.
    manager.ReleaseActiveAction();
    services.sent.clear();
    // A count of 1 says that the action has been active before, so both notices are left out even
    // though the run itself is an ordinary start.
    StateOf(action).m_firstActiveCount = 1;
    EXPECT_TRUE(Take(0, true));
    EXPECT_TRUE(services.sent.empty());

    // In the restart phase nothing is recorded.
    manager.ReleaseActiveAction();
    // A fresh database is needed, because the first one already holds instance 1 of action 42 and
    // would hide whether the restart phase wrote anything.
    manager.OpenActionHistory(FileLocation(StdToUTF8Ref(storage.Child("Other.db"))), services.now,
                              365);
    Take(cRestartCommand);
    EXPECT_FALSE(manager.GetActionHistory()->ReadActionHistoryDetails(42, 1, details));
}

// The user who answered for the instance that starts, as the history recorded it, is the
// action's "action end user name" parameter.
TEST_F(TakingAnActionTest, TheEndUserRecordedForTheStartingInstanceIsAnActionParameter) {
    manager.OpenActionHistory(FileLocation(StdToUTF8Ref(storage.Child("ActionHistory.db"))),
                              services.now, 365);
    ActionHistoryIO& history = *manager.GetActionHistory();
    // The name has quotes and a percent sign on purpose: parameters are written with quotes and
    // action texts are percent-decoded, but this value must arrive unchanged.
    history.UpdatePerActionInstantiationUserResponse(42, 1, ActionUserResponse::Accepted,
                                                     "ann \"admin\" 100%");
    // Instance 2 is left without an answer, so a lookup that takes the nearest or latest user
    // instead of the exact instance would fail.
    history.UpdatePerActionInstantiationUserResponse(42, 3, ActionUserResponse::Accepted, "bob");
    // Tells a missing parameter (no value) from one that is present but empty, which is what an
    // instance nobody answered for gives. secure starts as true so that false has to come from
    // Find.
    const auto endUser = [&]() -> std::optional<std::string> {
        std::string_view value;
        bool secure = true;
        if (!services.parameters.Find("action end user name", value, secure)) return std::nullopt;
        EXPECT_FALSE(secure);
        return std::string(value);
    };
    // The instance is firstActiveCount + 1 when activeCount is 0, since a new period begins, and
    // firstActiveCount otherwise. So 0/0 and 1/2 are instance 1, 1/0 is instance 2, and 2/0 and
    // 3/1 are instance 3.
    struct Case {
        std::uint16_t firstActiveCount, activeCount;
        const char* user;
    } const cases[] = {
        // The first run of the first relevance period is instance 1.
        {0, 0, "ann \"admin\" 100%"},
        // A retry within that period is still instance 1.
        {1, 2, "ann \"admin\" 100%"},
        // The first run of the second period is instance 2: nobody answered for it.
        {1, 0, ""},
        // The third period's run.
        {2, 0, "bob"},
        {3, 1, "bob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.firstActiveCount) + "/" + std::to_string(c.activeCount));
        // Each case needs a start of its own, because the double keeps the parameters of the last
        // action started.
        manager.ReleaseActiveAction();
        StateOf(action).m_firstActiveCount = c.firstActiveCount;
        StateOf(action).m_activeCount = c.activeCount;
        ASSERT_TRUE(Take(0, true));
        EXPECT_EQ(endUser(), std::optional<std::string>(c.user));
    }

    // An action that names its end user itself keeps its own value.
    manager.ReleaseActiveAction();
    // Back to instance 1, for which the history does hold a user, so that "own" has to win over a
    // recorded name.
    StateOf(action).m_firstActiveCount = 0;
    StateOf(action).m_activeCount = 0;
    services.evaluate = [](TakeEvaluation& evaluation) {
        evaluation.data.parameters.Add("\"action end user name\"=\"own\"", false);
        return true;
    };
    ASSERT_TRUE(Take(0, true));
    EXPECT_EQ(endUser(), std::optional<std::string>("own"));

    // Without a history the action has no such parameter.
    manager.ReleaseActiveAction();
    // Without a function the double accepts and leaves the evaluation as it is, so the parameter
    // "own" from above is gone too.
    services.evaluate = nullptr;
    // The path is a folder, which cannot be opened as a database, and the manager is left with no
    // history at all.
    manager.OpenActionHistory(FileLocation(StdToUTF8Ref(storage.Path())), services.now, 365);
    ASSERT_EQ(manager.GetActionHistory(), nullptr);
    ASSERT_TRUE(Take(0, true));
    EXPECT_EQ(endUser(), std::nullopt);
}

// Adds an evaluator that notes the ids it evaluates. The advice list keeps a pointer to this
// member, so TearDown takes it out before anything else.
class PreliminaryHistoryTest : public TakingAnActionTest {
protected:
    void SetUp() override {
        TakingAnActionTest::SetUp();
        ContentAdviceList::TheAdviceList().SetEvaluator(&evaluator);
    }
    void TearDown() override {
        ContentAdviceList::TheAdviceList().SetEvaluator(nullptr);
        TakingAnActionTest::TearDown();
    }
    // An action message written as the content file, listed as relevant.
    RelevantActionItem& Written(std::uint64_t id, MessageFlags flags, const std::string& headers,
                                const std::string& script) {
        // The given headers are put directly before content-type, so each has to end with its own
        // line break; an empty string is fine. Each call overwrites the advice file, and the new
        // entry's range runs from 0 to the end of the message.
        const std::string message =
            "Subject: Action\r\nContent-Type: multipart/related; boundary=\"b1\"\r\n\r\n"
            "--b1\r\nContent-Type: application/x-tarnel-ridezevi-action\r\n\r\n" +
            headers + "content-type: application/x-sh\r\n\r\n" + script + "\r\n--b1--\r\n";
        std::ofstream(UTF8ToStd(file->Location().GetDisplayPath()), std::ios::binary) << message;
        const std::uint32_t index = Add(
            flags, id, 0, MessageLocation::Range{0, static_cast<std::uint32_t>(message.size())});
        return Listed(index);
    }
    std::vector<ActionHistoryItem> Recorded(std::uint64_t id) {
        // Only instances with a state are listed: give the first one a state.
        ActionHistoryIO& history = *manager.GetActionHistory();
        // This writes to the history it then reads. A test that must show what the manager itself
        // recorded therefore reads the details first. The state is stamped services.now, the end
        // of the range asked for below.
        history.UpdatePerActionInstantiationState(id, 1, 0, services.now, 0, "accepted");
        std::vector<ActionHistoryItem> items;
        history.ReadActionHistoryItems(Instant(), services.now, items);
        return items;
    }
    CountingEvaluator evaluator;
};

TEST_F(PreliminaryHistoryTest, AnAcceptedActionIsRecordedBeforeItRunsAndItsRelevanceIsTakenAgain) {
    manager.OpenActionHistory(FileLocation(StdToUTF8Ref(storage.Child("ActionHistory.db"))),
                              services.now, 365);
    RelevantActionItem& item =
        Written(77, cLeaf | MessageFlag::offer,
                "action-ui-name: Update%20Tools\r\naction-issuer-name: operator-a\r\n"
                "action-parameter: \"action issue date\"=\"Sat, 19 Dec 2026 10:00:00 +0000\"\r\n",
                "folder create /var/opt/ZELTest");
    manager.CreatePreliminaryActionHistory(item);

    ActionHistoryDetails details;
    // Read before Recorded adds anything, so this record can only come from
    // CreatePreliminaryActionHistory.
    ASSERT_TRUE(manager.GetActionHistory()->ReadActionHistoryDetails(77, 1, details));
    EXPECT_EQ(details.script, "folder create /var/opt/ZELTest");
    const MIMEType shell(
        MIMEType::Lookup(MIMEMajorType::application, ConstData(std::string_view("x-sh"))));
    EXPECT_EQ(details.scriptType, shell.Name());
    const std::vector<ActionHistoryItem> items = Recorded(77);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].actionName, "Update Tools");
    EXPECT_EQ(items[0].issuerName, "operator-a");
    EXPECT_EQ(items[0].issuedTime, Instant(TextToTime(U8("Sat, 19 Dec 2026 10:00:00 +0000"))));
    EXPECT_TRUE(items[0].isOffer);
    EXPECT_FALSE(items[0].isGroup);
    // Its relevance was evaluated again; nothing ran, nothing failed.
    EXPECT_EQ(evaluator.evaluated, std::vector<std::uint64_t>{77});
    EXPECT_TRUE(services.started.empty());
    EXPECT_FALSE(List()[item.index].HasFlag(MessageFlag::failed));
}

// An accepted group is recorded as a group naming its members; no member has run, so none of
// them has a record yet.
TEST_F(PreliminaryHistoryTest, AnAcceptedGroupIsRecordedWithItsMembers) {
    manager.OpenActionHistory(FileLocation(StdToUTF8Ref(storage.Child("ActionHistory.db"))),
                              services.now, 365);
    // Each member names its own id in a header of its action part, and these ids come back as the
    // record's subIds, "21,22".
    const auto member = [](const std::string& id) {
        return "Subject: Member\r\nContent-Type: multipart/related; boundary=\"b1\"\r\n\r\n"
               "--b1\r\nContent-Type: application/x-tarnel-ridezevi-action\r\n\r\n"
               "dravin-context: " +
               id + "\r\ncontent-type: application/x-sh\r\n\r\nwait true\r\n--b1--\r\n";
    };
    const std::uint32_t leader = AddGroupFile(20, 21, {member("21"), member("22")});
    RelevantActionItem& item = Listed(leader, 0);
    // The group's names are set in the listed entry's header set, not in the file, and must come
    // out of it decoded.
    item.headers->actionUIName = "Two%20Steps";
    item.headers->actionIssuerName = "operator-a";
    manager.CreatePreliminaryActionHistory(item);

    const std::vector<ActionHistoryItem> items = Recorded(20);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].isGroup);
    EXPECT_EQ(items[0].subIds, "21,22");
    EXPECT_EQ(items[0].actionName, "Two Steps");
    EXPECT_EQ(items[0].issuerName, "operator-a");
    ActionHistoryDetails details;
    // Recorded gave a state to group 20 alone, so a record for member 21 could only have been
    // written with the group's.
    EXPECT_FALSE(manager.GetActionHistory()->ReadActionHistoryDetails(21, 1, details));
    // The group is evaluated under its own id; its members are not evaluated one by one.
    EXPECT_EQ(evaluator.evaluated, std::vector<std::uint64_t>{20});
    EXPECT_TRUE(services.started.empty());
}

TEST_F(PreliminaryHistoryTest, WithoutAHistoryOrReadableActionOnlyTheRelevanceIsTakenAgain) {
    RelevantActionItem& item = Written(78, cLeaf, "", "folder create /var/opt/ZELTest");
    ASSERT_EQ(manager.GetActionHistory(), nullptr);
    manager.CreatePreliminaryActionHistory(item);
    // The relevance is taken again even with no history to write to.
    EXPECT_EQ(evaluator.evaluated, std::vector<std::uint64_t>{78});

    // A relevance that cannot be evaluated leaves the record written and raises nothing: the
    // caller goes on with the users' other answers.
    ContentAdviceList::TheAdviceList().SetEvaluator(nullptr);
    manager.OpenActionHistory(FileLocation(StdToUTF8Ref(storage.Child("ActionHistory.db"))),
                              services.now, 365);
    EXPECT_NO_THROW(manager.CreatePreliminaryActionHistory(item));
    ActionHistoryDetails recorded;
    EXPECT_TRUE(manager.GetActionHistory()->ReadActionHistoryDetails(78, 1, recorded));
    ContentAdviceList::TheAdviceList().SetEvaluator(&evaluator);

    // A message that is no action records nothing.
    manager.OpenActionHistory(FileLocation(StdToUTF8Ref(storage.Child("Other.db"))), services.now,
                              365);
    // Replaces the message beneath the listed entry, so the same item now leads to a text without
    // an action part.
    std::ofstream(UTF8ToStd(file->Location().GetDisplayPath()), std::ios::binary)
        << "Subject: Plain\r\nContent-Type: text/plain\r\n\r\nno action\r\n";
    manager.CreatePreliminaryActionHistory(item);
    ActionHistoryDetails details;
    EXPECT_FALSE(manager.GetActionHistory()->ReadActionHistoryDetails(78, 1, details));
}

} // namespace

// What a prompt tells the user-interface manager about when the action must run: the deadline
// text of the action, else the run-at instant fixed at an earlier prompt; the seconds to wait
// when there is no deadline; whether the deadline forces the action.
TEST_F(TakingAnActionTest, APromptCarriesTheDeadlineAndDefaultDelayOfTheActionsHeaders) {
    const Instant named(1797847200LL * 1000000); // Mon, 21 Dec 2026 10:00:00 +0000
    // Fifteen minutes after the double's clock, which stands at 1700000000 seconds.
    const Instant fixed(1700000900LL * 1000000);
    // A readable text wins over the run-at instant as the deadline, and autorun over postpone as
    // the delay: 600 and 3600 give 600. A readable text or autorun forces the action; a postpone
    // time or a run-at instant alone does not. 05:00 at -0500 is the same moment as 10:00 at
    // +0000.
    struct Case {
        const char* what;
        std::string deadlineText;
        std::uint32_t autorun;
        std::uint32_t postpone;
        Instant runAt;
        std::optional<Instant> deadline;
        std::uint32_t delay;
        bool forced;
    };
    const std::vector<Case> cases = {
        {"nothing", "", 0, 0, Instant(), std::nullopt, 0, false},
        {"a deadline text", "Mon, 21 Dec 2026 10:00:00 +0000", 0, 0, Instant(), named, 0, true},
        {"the same moment in another zone", "Mon, 21 Dec 2026 05:00:00 -0500", 0, 0, Instant(),
         named, 0, true},
        {"autorun seconds", "", 600, 0, Instant(), std::nullopt, 600, true},
        {"postpone seconds", "", 0, 3600, Instant(), std::nullopt, 3600, false},
        {"autorun before postpone", "", 600, 3600, Instant(), std::nullopt, 600, true},
        {"a text and autorun", "Mon, 21 Dec 2026 10:00:00 +0000", 600, 0, Instant(), named, 600,
         true},
        {"an unreadable text", "soon", 0, 0, Instant(), std::nullopt, 0, false},
        {"a fixed run-at instant", "", 0, 3600, fixed, fixed, 3600, false},
        {"a text before the run-at instant", "Mon, 21 Dec 2026 10:00:00 +0000", 0, 0, fixed, named,
         0, true},
    };
    services.consoleUser = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services.sent.clear();
        Item().checked = false;
        // Written for each case, also where it is empty, so that no instant from a former prompt
        // reaches the next case.
        StateOf(action).m_runAtTime = c.runAt;
        services.evaluate = [&c](TakeEvaluation& evaluation) {
            evaluation.data.needsPrompt = true;
            evaluation.data.actionUIDeadlineToRun = c.deadlineText;
            evaluation.data.actionUIAutorunSeconds = c.autorun;
            evaluation.data.actionUIAllowPostponeSeconds = c.postpone;
            return true;
        };
        ASSERT_TRUE(Take());
        ASSERT_EQ(services.sent.size(), 1u);
        const auto* prompt = dynamic_cast<const UIActionData*>(services.sent[0].get());
        ASSERT_NE(prompt, nullptr);
        // Must hold before the deadline is read below, since an empty one may not be dereferenced.
        ASSERT_EQ(prompt->deadline.has_value(), c.deadline.has_value());
        if (c.deadline) {
            EXPECT_EQ(Instant(*prompt->deadline), *c.deadline);
        }
        EXPECT_EQ(prompt->defaultDeadlineDelay, c.delay);
        EXPECT_EQ(prompt->hasDeadline, c.forced);
        // deadlineWord has to agree with hasDeadline: not 0 exactly when the action is forced.
        EXPECT_EQ(prompt->deadlineWord != 0, c.forced);
        EXPECT_FALSE(prompt->run);
    }
    // The unreadable text does not hold back the prompt; it goes out without a deadline and leaves
    // this line in the log.
    EXPECT_NE(AgentLog().find("ActionLogMessage: (action:42) Unreadable deadline: soon"),
              std::string::npos);
}

// A restart prompt waits the restart's postpone time and shows the action's deadline too; a
// repeated one offers no postponement.
TEST_F(TakingAnActionTest, ARestartPromptWaitsItsPostponeTimeAndShowsTheDeadline) {
    const Instant named(1797847200LL * 1000000);
    services.consoleUser = true;
    services.evaluate = [](TakeEvaluation& evaluation) {
        // needsPrompt is not set: with a console user the restart command alone brings up the
        // prompt, and its wait comes from this field and not from the action's own postpone time.
        evaluation.data.postActionUIShutdownPostponeSeconds = 900;
        evaluation.data.actionUIDeadlineToRun = "Mon, 21 Dec 2026 10:00:00 +0000";
        return true;
    };
    for (const bool rePrompt : {false, true}) {
        SCOPED_TRACE(rePrompt);
        services.sent.clear();
        Item().checked = false;
        bool drop = false;
        ASSERT_TRUE(manager.TakeAction(action, false, rePrompt, false, 0, cRestartCommand, &Item(),
                                       drop, false, busy));
        ASSERT_EQ(services.sent.size(), 1u);
        const auto* prompt = dynamic_cast<const UIActionData*>(services.sent[0].get());
        ASSERT_NE(prompt, nullptr);
        // The first prompt waits 900 seconds and the repeated one 0, while the deadline is shown
        // in both.
        EXPECT_EQ(prompt->defaultDeadlineDelay, rePrompt ? 0u : 900u);
        ASSERT_TRUE(prompt->deadline.has_value());
        EXPECT_EQ(Instant(*prompt->deadline), named);
        EXPECT_TRUE(prompt->hasDeadline);
    }
}

// A deadline text without a zone is read in local time, or in UTC when the action says so.
TEST_F(TakingAnActionTest, AZonelessDeadlineIsLocalUnlessTheActionUsesUTC) {
    const char* before = std::getenv("TZ");
    // Copied into a string, because the pointer from getenv may no longer be valid once the
    // variable is changed.
    const std::optional<std::string> saved =
        before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("TZ", "EST5", 1);
    // The time zone is held apart from the variable, so it is read again after each change of TZ,
    // here and when the old value is put back.
    RefreshTimeZoneInfo();
    const Instant named(1797847200LL * 1000000); // Mon, 21 Dec 2026 10:00:00 +0000
    services.consoleUser = true;
    services.evaluate = [](TakeEvaluation& evaluation) {
        evaluation.data.needsPrompt = true;
        evaluation.data.actionUIDeadlineToRun = "Mon, 21 Dec 2026 10:00:00";
        return true;
    };
    // The results are gathered first and checked at the end: a failing ASSERT leaves the function
    // at once and would keep the test's zone for the tests that follow. For the same reason a
    // missing prompt is stored as no value.
    std::vector<std::optional<Instant>> deadlines;
    for (const std::uint32_t utc : {0u, 1u}) {
        auto headers = std::make_unique<ActionGroupHeaderSet>();
        headers->actionUseUTC = utc;
        const std::uint64_t id = 60 + utc;
        const std::uint32_t index = AddWithHeaders(id, std::move(headers));
        services.sent.clear();
        bool drop = false;
        manager.TakeAction(index, false, false, false, 0, 0,
                           &manager.RelevantActions().FindRelevantActionInSet(index, id), drop,
                           false, busy);
        const auto* prompt = services.sent.size() == 1
                                 ? dynamic_cast<const UIActionData*>(services.sent[0].get())
                                 : nullptr;
        deadlines.push_back(prompt && prompt->deadline ? std::optional(Instant(*prompt->deadline))
                                                       : std::nullopt);
    }
    // A TZ that was not set is removed again, since an empty one would not mean the same.
    if (saved)
        ::setenv("TZ", saved->c_str(), 1);
    else
        ::unsetenv("TZ");
    RefreshTimeZoneInfo();
    ASSERT_EQ(deadlines.size(), 2u);
    // EST5 is five hours behind UTC without summer time, so 10:00 local is 15:00 UTC, 5 * 3600 =
    // 18000 seconds after the same text read as UTC.
    EXPECT_EQ(deadlines[0], named + TimeInterval::Second() * (5 * 3600));
    EXPECT_EQ(deadlines[1], named);
}
