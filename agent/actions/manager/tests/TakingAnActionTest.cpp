// Taking an action over a double of its services: the restart phase with and without a console
// user, the signature check before a prompt and before the start, the action group filter's
// grace, the start itself, and how failures while starting end the action.
#include "agent/actions/manager/TakingAnAction.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/manager/DistributionPeriod.h"
#include "agent/actions/manager/tests/ManagerWorld.h"
#include "agent/actions/restarts/PendingRestarts.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/actions/running/RunningActionServices.h"
#include "agent/actions/script/ActionSyntaxError.h"
#include "agent/control/ClientBusyTracker.h"

#include <functional>
#include <stdexcept>

namespace {

using namespace ManagerTesting;

constexpr std::uint8_t cRestartCommand = 28;
constexpr std::uint8_t cShutdownCommand = 29;

// Records what TakeAction asks of the world; the evaluation is a function the test sets.
struct RecordingTakeServices : TakeActionServices {
    bool EvaluateAction(TakeEvaluation& evaluation) override {
        ++evaluations;
        return evaluate ? evaluate(evaluation) : true;
    }
    bool EvaluateGroup(TakeEvaluation&, GroupOutcome&) override { return false; }
    bool ActionFileSignatureValid(const MessageLocation&) override {
        ++signatureChecks;
        return signatureValid;
    }
    bool ConsoleUserPresent() override { return consoleUser; }
    bool IsLockedSite(const Site&) override { return lockedSite; }
    bool EmptyDownloadFolder(const Site&) override { return emptyFolder; }
    bool MoveDownloads(std::uint64_t, const Site&) override { return moveDownloads; }
    void CancelDownloads(std::uint64_t id, const Site&) override { cancelled.push_back(id); }
    void EnsureDownloadFolder(const Site&) override {}
    void SendToUI(std::unique_ptr<UIData> item) override { sent.push_back(std::move(item)); }
    Instant Now() override { return now; }
    std::unique_ptr<ActiveAction> StartAction(RunningActionRequest& request) override {
        started.push_back(request.actionId);
        script = request.script;
        delete request.parameters;
        return std::make_unique<ActiveAction>(request.actionId, request.adviceIndex, 0, 0);
    }
    void GoNormal() override {}
    void ProcessingAction() override { ++processing; }
    void SaveChangedSites() override {}

    std::function<bool(TakeEvaluation&)> evaluate;
    int evaluations = 0;
    int signatureChecks = 0;
    bool signatureValid = true;
    bool consoleUser = false;
    bool lockedSite = false;
    bool emptyFolder = true;
    bool moveDownloads = true;
    Instant now = Instant(1700000000LL * 1000000);
    std::vector<std::uint64_t> cancelled;
    std::vector<std::unique_ptr<UIData>> sent;
    std::vector<std::uint64_t> started;
    std::string script;
    int processing = 0;
};

// The running action's view of the world, doing nothing.
struct QuietRunningServices : RunningActionServices {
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
    Site* SiteOfAdviceIndex(std::uint32_t) override { return nullptr; }
};

class TakingAnActionTest : public ManagerWorld {
protected:
    void SetUp() override {
        ManagerWorld::SetUp();
        TakeActionServices::Install(&services);
        RunningActionServices::Install(&running);
        ClearPendingRestarts();
        action = Add(cLeaf, 42);
        Listed(action);
    }
    void TearDown() override {
        manager.ReleaseActiveAction();
        ClearPendingRestarts();
        RunningActionServices::Install(nullptr);
        TakeActionServices::Install(nullptr);
        ManagerWorld::TearDown();
    }
    RelevantActionItem& Item() {
        return manager.RelevantActions().FindRelevantActionInSet(action, 42);
    }
    bool Take(ActionShellParser::CommandType restartType = 0, bool userAccepted = false,
              bool hasDelay = false) {
        bool drop = false;
        return manager.TakeAction(action, userAccepted, false, hasDelay, 0, restartType, &Item(),
                                  drop, false, busy);
    }
    bool Failed(std::uint8_t code) {
        const ActionState& state = StateOf(action);
        return (state.m_actionFlags & ActionState::constrained) != 0 && state.m_statusCode == code;
    }

    RecordingTakeServices services;
    QuietRunningServices running;
    ClientBusyTracker busy;
    std::uint32_t action = 0;
};

TEST_F(TakingAnActionTest, TheRestartPhaseWithoutAConsoleUserEntersTheRestartOnlyStateUnasked) {
    for (const std::uint8_t type : {cRestartCommand, cShutdownCommand}) {
        SCOPED_TRACE(int(type));
        ClearPendingRestarts();
        manager.SetRestartOnlyState(false);
        EXPECT_TRUE(Take(type, false, true));
        EXPECT_TRUE(manager.InRestartOnlyState());
        EXPECT_EQ(manager.RestartActionId(), 42u);
        EXPECT_EQ(manager.RestartCommandType(), type);
        EXPECT_TRUE(manager.RestartForced());
        EXPECT_TRUE(Failed(220));
        const std::uint16_t flags = StateOf(action).m_actionFlags;
        EXPECT_NE(flags & 0x1000, 0);
        EXPECT_EQ((flags & 0x2000) != 0, type == cRestartCommand);
        EXPECT_TRUE(IsAnyRestartPending());
        EXPECT_TRUE(services.sent.empty());
        EXPECT_EQ(services.signatureChecks, 0);
        EXPECT_FALSE(manager.IsActiveAction());
    }
}

TEST_F(TakingAnActionTest, TheRestartPhaseWithAConsoleUserPromptsAfterTheSignatureCheck) {
    services.consoleUser = true;
    EXPECT_TRUE(Take(cRestartCommand));
    EXPECT_FALSE(manager.InRestartOnlyState());
    ASSERT_EQ(services.sent.size(), 1u);
    const auto* prompt = dynamic_cast<const UIActionData*>(services.sent[0].get());
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->actionId, 42u);
    EXPECT_EQ(prompt->postActionCommand, cRestartCommand);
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
        Item().flag3 = false;
        services.signatureValid = false;
        services.consoleUser = c.consoleUser;
        services.evaluate = [&](TakeEvaluation& evaluation) {
            evaluation.data.needsUserPrompt = c.needsPrompt;
            return true;
        };
        StateOf(action).m_activeLineNumber = 5;
        EXPECT_FALSE(Take(c.restartType));
        EXPECT_TRUE(Failed(222));
        EXPECT_EQ(StateOf(action).m_activeLineNumber, 0);
        EXPECT_TRUE(services.started.empty());
        EXPECT_TRUE(services.sent.empty());
        EXPECT_FALSE(manager.IsActiveAction());
        EXPECT_FALSE(manager.InRestartOnlyState());
        EXPECT_NE(AgentLog().find(std::string("ActionLogMessage: (action:42) action failed "
                                              "signature verification for ") +
                                  c.purpose),
                  std::string::npos);
    }
}

TEST_F(TakingAnActionTest, AnAcceptedActionStartsAsTheRunningAction) {
    services.evaluate = [](TakeEvaluation& evaluation) {
        evaluation.data.scriptText = "folder create /var/opt/ZELTest";
        evaluation.data.needsUserPrompt = true;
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
    EXPECT_TRUE(services.sent.empty());
    EXPECT_FALSE(Failed(StateOf(action).m_statusCode));
    const std::string log = AgentLog();
    EXPECT_NE(log.find("ActionLogMessage: (action:42) Action signature verified for Execution"),
              std::string::npos);
    EXPECT_NE(log.find("ActionLogMessage: (action:42) starting action"), std::string::npos);
}

TEST_F(TakingAnActionTest, AnUnacceptedActionThatNeedsTheUserIsPromptedNotStarted) {
    services.consoleUser = true;
    services.evaluate = [](TakeEvaluation& evaluation) {
        evaluation.data.needsUserPrompt = true;
        evaluation.data.actionUIName = "Action One";
        return true;
    };
    EXPECT_TRUE(Take());
    EXPECT_TRUE(services.started.empty());
    ASSERT_EQ(services.sent.size(), 1u);
    const auto* prompt = dynamic_cast<const UIActionData*>(services.sent[0].get());
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->title, "Action One");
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
    for (const Case& c : {Case{29, true}, Case{-29, true}, Case{31, false}, Case{30, false}}) {
        SCOPED_TRACE(c.minutesAgo);
        manager.ReleaseActiveAction();
        services.started.clear();
        services.sent.clear();
        Item().checked = false;
        Item().workFlag2 = true;
        Item().workValue = static_cast<std::uint64_t>(
            (services.now - TimeInterval::Second() * (60 * c.minutesAgo)).Microseconds());
        const bool stop = Take();
        if (c.starts) {
            EXPECT_TRUE(stop);
            EXPECT_EQ(services.started.size(), 1u);
            EXPECT_TRUE(services.sent.empty());
        } else {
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
        manager.ReleaseActiveAction();
        services.evaluate = [&](TakeEvaluation&) -> bool {
            c.raise();
            return true;
        };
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
    services.evaluate = [](TakeEvaluation&) -> bool { throw std::runtime_error("other"); };
    EXPECT_THROW(Take(), std::runtime_error);
    EXPECT_FALSE(manager.IsActiveAction());
    EXPECT_NE(AgentLog().find("ActionLogMessage: (action:42) Unspecified action exception"),
              std::string::npos);
}

TEST_F(TakingAnActionTest, AFailedMoveOfTheDownloadsCancelsThemAndFailsAsADownload) {
    services.evaluate = [](TakeEvaluation& evaluation) {
        evaluation.data.contentType = MIMEType(MIMEType::Lookup(
            MIMEMajorType::application, ConstData(std::string_view("x-dravin-windows-shell"))));
        return true;
    };
    services.moveDownloads = false;
    EXPECT_THROW(Take(), DownloadJobFailed);
    EXPECT_EQ(services.cancelled, std::vector<std::uint64_t>{42});
    ASSERT_TRUE(manager.IsActiveAction());
    EXPECT_EQ(manager.GetActiveAction()->failureReason, 213);
    EXPECT_NE(AgentLog().find("MoveFiles before running action failed"), std::string::npos);

    manager.ReleaseActiveAction();
    services.emptyFolder = false;
    EXPECT_FALSE(Take());
    EXPECT_FALSE(manager.IsActiveAction());
    EXPECT_TRUE(Failed(227));
    EXPECT_NE(AgentLog().find("Cannot empty _Download directory"), std::string::npos);
}

TEST_F(TakingAnActionTest, ARefusedActionKeepsTheEvaluationsVerdictAndALockedSiteSays245) {
    services.evaluate = [](TakeEvaluation& evaluation) {
        evaluation.data.constrained = true;
        evaluation.data.constraintCode = 7;
        return false;
    };
    EXPECT_FALSE(Take());
    EXPECT_TRUE(Failed(7));
    services.lockedSite = true;
    EXPECT_FALSE(Take());
    EXPECT_TRUE(Failed(245));
    EXPECT_EQ(services.signatureChecks, 0);
}

TEST_F(TakingAnActionTest, APendingOfferGoesToTheUserAndLeavesTheStateAsItWas) {
    StateOf(action).m_actionFlags = ActionState::constrained;
    StateOf(action).m_statusCode = 3;
    const std::uint32_t offer = Add(cLeaf | MessageFlag::offer, 43);
    Listed(offer);
    services.evaluate = [](TakeEvaluation& evaluation) {
        EXPECT_TRUE(evaluation.offerPending);
        evaluation.data.constrained = false;
        evaluation.data.constraintCode = 0;
        evaluation.data.actionUIName = "Offer";
        return true;
    };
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

} // namespace
