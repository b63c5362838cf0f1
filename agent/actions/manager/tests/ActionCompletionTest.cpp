// Completion of an action: the log line of an action and a sub-action, the completion message of
// an action only, the exit code kept in the action's state, the running action released, an
// action missing after the agent's restart, and the start-up's clean-up of restart flags with and
// without a restart still to come.
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/manager/tests/CountingEvaluator.h"
#include "agent/actions/manager/tests/ManagerWorld.h"
#include "agent/actions/restarts/PendingRestarts.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/actions/running/RunningActionServices.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/reports/ReportManager.h"
#include "agent/sites/advice/DravinRelevance.h"

#include <cctype>
#include <fstream>

namespace {

using namespace ManagerTesting;

// Answers every advice index with the one site a test sets, has no site map, reports no stop
// request and ignores every notification. What a test observes therefore comes from the log, the
// UI queue, the options store and the action states, not from this stub.
struct CompletionRunningServices : RunningActionServices {
    void ActionStarted(std::uint32_t) override {}
    void ActionLine(std::uint32_t, std::uint16_t) override {}
    void MarkFailed(std::uint32_t) override {}
    void ActionEnded(std::uint32_t, std::uint8_t) override {}
    void SetActiveAction(std::uint64_t, std::uint8_t) override {}
    void OffersChanged() override {}
    bool StopRequested() override { return false; }
    void BalanceCpu() override {}
    void SiteLogEntry(const Site*, std::string_view) override {}
    void DebugMessage(std::string_view) override {}
    FileLocation SiteFolder(const Site*) override { return FileLocation(); }
    const SiteMap* SiteMapOf(const Site*) override { return nullptr; }
    Site* SiteOfAdviceIndex(std::uint32_t) override { return site; }
    // Not owned, and null until the fixture's SetUp fills it in.
    Site* site = nullptr;
};

// Each completion test either places an ended action with Running and calls Complete, or fills the
// options store and calls ProcessActionCompletion itself as after a restart of the agent. It then
// reads the traces that are left.
class ActionCompletionTest : public ManagerWorld {
protected:
    void SetUp() override {
        ManagerWorld::SetUp();
        // The base SetUp has to come first, because it provides the site that is handed on here.
        running.site = site;
        RunningActionServices::Install(&running);
        List().SetEvaluator(&evaluator);
    }
    void TearDown() override {
        // The evaluator and the services are members of the fixture, installed by address. They
        // are withdrawn here, before the fixture is destroyed, so that neither slot keeps a
        // pointer to a dead object.
        List().SetEvaluator(nullptr);
        RunningActionServices::Install(nullptr);
        ManagerWorld::TearDown();
    }
    // A running action at `index` that has ended.
    ActiveAction& Running(std::uint64_t id, std::uint32_t index) {
        auto action = std::make_unique<ActiveAction>(id, index, 0, 0);
        // The reference is taken before the move, which leaves `action` null. The object stays at
        // the same address under the manager's ownership, so tests may adjust it until Complete,
        // which releases it, and not afterwards.
        ActiveAction& made = *action;
        made.completed = true;
        manager.SetActiveActionForTesting(std::move(action));
        return made;
    }
    // The ordinary path: false means the agent did not restart, and the id can be 0 because the
    // manager works from the running action it already holds.
    void Complete() { manager.ProcessActionCompletion(false, 0, 0, nullptr); }
    // The search resumes one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa". An empty `what` would give the text's length plus one.
    static std::size_t Count(const std::string& text, const std::string& what) {
        std::size_t count = 0;
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + 1))
            ++count;
        return count;
    }

    CountingEvaluator evaluator;
    CompletionRunningServices running;
};

TEST_F(ActionCompletionTest, AnActionEndsWithItsCompletionMessageASubActionWithout) {
    const std::uint32_t leaf = Add(cLeaf, 42);
    Listed(leaf).SetCompletionStrings("Done", "All of it");
    const std::uint32_t group = AddGroup(50, {51, 52});
    // The advice index of sub-action 51, the first member of the group.
    const std::uint32_t member = groups.subActions[group][0];
    StateOf(group).SetGroupActive();
    // The result is dropped on purpose: messages queued by the preparation must not be mistaken
    // for ones sent by the completion.
    SentToUI();

    Running(51, member);
    Complete();
    std::string log = AgentLog();
    EXPECT_EQ(Count(log, "ending sub action"), 1u) << log;
    // "ending sub action" does not contain "ending action", so the two counts cannot stand in for
    // each other.
    EXPECT_EQ(Count(log, "ending action"), 0u) << log;
    EXPECT_TRUE(SentToUI().empty()) << "a sub-action sends no completion message";
    EXPECT_FALSE(manager.IsActiveAction());

    Running(42, leaf);
    Complete();
    log = AgentLog();
    EXPECT_EQ(Count(log, "ActionLogMessage: (action:42) ending action"), 1u) << log;
    const auto sent = SentToUI();
    // Asserted rather than expected, since the next step reads sent[0].
    ASSERT_EQ(sent.size(), 1u);
    const auto* shown = dynamic_cast<const UIMessageData*>(sent[0].get());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->messageId, 42u);
    EXPECT_EQ(shown->title, "Done");
    EXPECT_TRUE(shown->completion);
    EXPECT_FALSE(manager.IsActiveAction());
    EXPECT_EQ(manager.CreateDeleteCount(), 2u) << "one per completion";
    EXPECT_EQ(OptionsManager::The().GetActiveActionId(), 0u);
}

TEST_F(ActionCompletionTest, AValidExitCodeIsKeptInTheActionsState) {
    const std::uint32_t kept = Add(cLeaf, 42);
    const std::uint32_t without = Add(cLeaf, 43);
    // A value set beforehand that differs from the 5 reported below, so a wrong store would show
    // as 5 and a reset as something other than 9.
    StateOf(without).m_exitCode = 9;

    ActiveAction& first = Running(42, kept);
    first.exitCode = 3;
    first.exitCodeValid = true;
    Complete();
    EXPECT_EQ(StateOf(kept).m_exitCode, 3);
    EXPECT_NE(StateOf(kept).m_actionFlags & ActionState::exitCodeValid, 0u);

    ActiveAction& second = Running(43, without);
    second.exitCode = 5;
    second.exitCodeValid = false;
    Complete();
    EXPECT_EQ(StateOf(without).m_exitCode, 9) << "an exit code that is not valid is not stored";
    EXPECT_EQ(StateOf(without).m_actionFlags & ActionState::exitCodeValid, 0u);
}

TEST_F(ActionCompletionTest, TheActionAndItsOriginAreEvaluatedAgainAndAFailureIsKept) {
    const std::uint32_t leaf = Add(cLeaf, 42);
    ActiveAction& action = Running(42, leaf);
    // `completed` is already set by Running; the failure is a separate mark and has to reach the
    // options store by itself.
    action.failed = true;
    Complete();
    EXPECT_EQ(evaluator.evaluated, std::vector<std::uint64_t>{42})
        << "the action in its own site; its origin is not known here";
    EXPECT_TRUE(ReportManager::The().IsReportPending());
    EXPECT_TRUE(OptionsManager::The().GetActiveActionFailedState());
}

TEST_F(ActionCompletionTest, AnActionMissingAfterTheAgentsRestartEndsQuietly) {
    // No action with id 77 is added, so the lookup by id finds nothing, while the store still
    // names it as active.
    OptionsManager::The().SetActiveActionId(77, 233);
    manager.ProcessActionCompletion(true, 77, 0, nullptr);
    EXPECT_EQ(OptionsManager::The().GetActiveActionId(), 0u) << "cleared all the same";
    EXPECT_EQ(Count(AgentLog(), "ending"), 0u);
    EXPECT_EQ(manager.CreateDeleteCount(), 0u);
}

// The action that ran while the agent restarted is found again by its id, its origin by its
// header fields, and its outcome taken from what the options store kept of it.
TEST_F(ActionCompletionTest, AnActionEndedByTheAgentsRestartIsCompletedFromTheOptionsStore) {
    // The inner header block names the origin: its site and, in dravin-context, id 41. The blank
    // line after content-type ends that block and starts the script.
    const std::string message =
        "Subject: Action\r\nContent-Type: multipart/related; boundary=\"b1\"\r\n\r\n"
        "--b1\r\nContent-Type: application/x-tarnel-ridezevi-action\r\n\r\n"
        "site-context: http://relay:52311/cgi-bin/actionsite\r\ndravin-context: 41\r\n"
        "content-type: application/x-sh\r\n\r\nclient restart\r\n--b1--\r\n";
    // Binary mode keeps each line ending as written. A text stream may expand them on Windows, and
    // the range from 0 to message.size() would then stop short of the end of the file.
    std::ofstream(UTF8ToStd(file->Location().GetDisplayPath()), std::ios::binary) << message;
    // Has the id given in dravin-context, so the origin can be found and evaluated.
    Add(cLeaf, 41);
    const std::uint32_t leaf =
        Add(cLeaf, 42, 0, MessageLocation::Range{0, static_cast<std::uint32_t>(message.size())});
    OptionsManager& options = OptionsManager::The();
    options.SetActiveActionId(42, 233);
    options.SetActiveActionComplete(true);
    options.SetActiveActionLastWaitExitCode(7, true);

    // No running action was placed in the manager, so id 42 is all it has to start from.
    manager.ProcessActionCompletion(true, 42, 0, nullptr);

    EXPECT_EQ(Count(AgentLog(), "ActionLogMessage: (action:42) ending action (client restarted)"),
              1u)
        << AgentLog();
    EXPECT_EQ(evaluator.evaluated, (std::vector<std::uint64_t>{41, 42}))
        << "the content it came from, then the action";
    EXPECT_EQ(StateOf(leaf).m_exitCode, 7);
    EXPECT_NE(StateOf(leaf).m_actionFlags & ActionState::exitCodeValid, 0u);
    EXPECT_FALSE(options.GetActiveActionFailedState()) << "it had run to its end";
    EXPECT_EQ(options.GetActiveActionId(), 0u);
    EXPECT_EQ(manager.CreateDeleteCount(), 1u);
}

struct StartUpCase {
    const char* what;
    bool globalPending, attempted;
    // True when status 220 must stay on the waiting action. The restart flags stay whole only if,
    // besides this, no restart was attempted.
    bool keepsRestartFlags;
};

class PendingRestartAtStartUpTest : public ActionCompletionTest,
                                    public ::testing::WithParamInterface<StartUpCase> {};

TEST_P(PendingRestartAtStartUpTest, RestartFlagsClearUnlessTheRestartIsStillToCome) {
    const StartUpCase& c = GetParam();
    if (c.globalPending) SetGlobalRestartPending();
    OptionsManager::The().SetRestartAttempted(c.attempted);
    const std::uint32_t needsRestart = Add(cLeaf, 42);
    const std::uint32_t waiting = Add(cLeaf, 43);
    const std::uint32_t other = Add(cLeaf, 44);
    // It declared the restart and is no longer relevant since: its flag goes all the same.
    const std::uint32_t declared = Add(cLeaf & ~MessageFlag::relevant, 45);
    StateOf(needsRestart).m_actionFlags = ActionState::pendingRestart | 0x1000 | 0x2000;
    StateOf(declared).m_actionFlags = ActionState::pendingRestart | 0x1000 | 0x2000;
    StateOf(waiting).m_actionFlags = ActionState::constrained;
    StateOf(waiting).m_statusCode = 220;
    StateOf(other).m_actionFlags = ActionState::constrained;
    // The control: constrained just like `waiting`, but with status 213, which must survive in all
    // four cases.
    StateOf(other).m_statusCode = 213;

    manager.InitPendingRestart();

    for (const std::uint32_t index : {needsRestart, declared}) {
        SCOPED_TRACE(index == declared ? "not relevant" : "relevant");
        // Only "pending, not attempted" comes here. "pending, attempted" takes the next branch and
        // keeps pendingRestart without 0x1000 and 0x2000; both "none pending" cases reach the last
        // one, where no flag remains.
        if (c.keepsRestartFlags && !c.attempted) {
            EXPECT_EQ(StateOf(index).m_actionFlags, ActionState::pendingRestart | 0x1000 | 0x2000)
                << "nothing changes while the restart is still to come";
        } else if (c.globalPending) {
            EXPECT_EQ(StateOf(index).m_actionFlags, ActionState::pendingRestart)
                << "a restart was attempted: only the restart-pending pair goes";
        } else {
            EXPECT_EQ(StateOf(index).m_actionFlags, 0u);
        }
    }
    if (c.keepsRestartFlags) {
        EXPECT_EQ(StateOf(waiting).m_statusCode, 220);
    } else {
        EXPECT_EQ(StateOf(waiting).m_actionFlags & ActionState::constrained, 0u);
        EXPECT_EQ(StateOf(waiting).m_statusCode, 0u);
    }
    EXPECT_EQ(StateOf(other).m_statusCode, 213) << "other failures stay";
    // Holds in every case: start-up uses up the attempted mark, even when it was set.
    EXPECT_FALSE(OptionsManager::The().GetRestartAttempted());
}

INSTANTIATE_TEST_SUITE_P(Cases, PendingRestartAtStartUpTest,
                         ::testing::Values(StartUpCase{"none pending", false, false, false},
                                           StartUpCase{"none pending, attempted", false, true,
                                                       false},
                                           StartUpCase{"pending, not attempted", true, false, true},
                                           StartUpCase{"pending, attempted", true, true, true}),
                         [](const ::testing::TestParamInfo<StartUpCase>& info) {
                             std::string name = info.param.what;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "none pending, attempted" becomes
                             // "none_pending__attempted". Names must also stay distinct after the
                             // replacement. The cast is needed because isalnum is undefined for
                             // negative char values.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace
