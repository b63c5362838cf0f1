// The agent's evaluation context: each command handler's result, echo line and effect on the
// agent (control commands, subscriptions, schedules, parameters, restarts and logins, archives,
// the clock), the administrator commands, the quarantine exchanges and the services the runner
// reads, over real settings files and a site database in temporary folders, under the C and
// C.UTF-8 locales.
#include "agent/actions/context/ClientEvaluationContext.h"
#include "agent/actions/restarts/tests/PendingRestartStorage.h"

#include "agent/actions/context/tests/ClientContextFixture.h"
#include "agent/actions/manager/ActionInspectorData.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/actions/running/RunningActionServices.h"
#include "agent/actions/script/ActionParameterTable.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/eval/fastquery/FastEvaluationManager.h"
#include "agent/registration/RelaySelector.h"
#include "agent/reports/ReportManager.h"
#include "agent/reports/ReportManagerServices.h"
#include "agent/reports/tests/ReportServicesBase.h"
#include "agent/sites/advice/AdvicePool.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/content/NotationFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ClientContextTesting;
using testing::ElementsAre;
using testing::IsEmpty;

class ClientContextTest : public ClientContextFixture {};

// ---- notify client ----

TEST_P(ClientContextTest, NotifyClientQueuesAForceRefreshOfTheActionSitesVersion) {
    struct Case {
        const char* text;
        std::function<void()> prepare;
        bool result;
        std::string line;
    };
    const auto none = [] {};
    const std::vector<Case> cases = {
        {"forcerefresh", none, true, Succeeded("forcerefresh")},
        {" ForceRefresh\t", none, true, Succeeded(" ForceRefresh\t")},
        {"Force{\"Refresh\"}", none, true, Succeeded("ForceRefresh")},
        {"ForceRefresh x", none, false, Failed("Invalid notify client command.", "ForceRefresh x")},
        {"", none, false, Failed("Invalid notify client command.", "")},
        {"ForceRefresh", [] { ControlManager::The().RunUnregistered(true); }, false,
         Failed("Not registered.", "ForceRefresh")},
        {"ForceRefresh", [this] { actions.SetActionSite(nullptr); }, false,
         Failed("No action site.", "ForceRefresh")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        log->lines.clear();
        ResetControl();
        actions.SetActionSite(actionSite);
        c.prepare();
        EXPECT_EQ(context->NotifyClientCommand(c.text, index, 9, cType, cState), c.result);
        EXPECT_THAT(Lines(), ElementsAre(c.line));
        const ControlCommand queued = TakeActionCommand();
        if (c.result) {
            EXPECT_EQ(queued.type, ClientCommandID::ForceRefresh);
            EXPECT_EQ(queued.argument1, 12u);
            EXPECT_EQ(queued.argument2, 0u);
        } else {
            EXPECT_EQ(queued.type, ClientCommandID::NoCommand);
            EXPECT_EQ(context->GetLastErrorMessage(), c.line.substr(16, c.line.find(')') - 16));
        }
    }
}

TEST_P(ClientContextTest, ASubstitutionFailureEchoesTheUnsubstitutedText) {
    EXPECT_FALSE(context->NotifyClientCommand("{no such thing (", index, 9, cType, cState));
    EXPECT_THAT(Lines(), ElementsAre("Relevance substitution failed|{no such thing (|3|53|1"));
    EXPECT_TRUE(context->IsSubstitutionFailure());
    EXPECT_EQ(TakeActionCommand().type, ClientCommandID::NoCommand);
}

// ---- subscribe and unsubscribe ----

TEST_P(ClientContextTest, SubscribeFindsTheQuotedPathWithABlankAndMarksTheSiteForGathering) {
    const FileLocation masthead = SiteMasthead("site-a", "site a.azqm");
    EvaluationManager::The().m_cycleDisturbed = false;
    const std::string text = "\"" + PathOf(masthead) + "\"";
    EXPECT_TRUE(context->SubscribeCommand(text, index, 9, cType, cState));
    EXPECT_THAT(agent.calls, ElementsAre("add-site:" + PathOf(masthead)));
    EXPECT_THAT(Lines(), ElementsAre(Succeeded(text)));
    Site* site = Site::FindSiteWithName(U8("site-a"));
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->m_afterGatherActions & 1u, 1u);
    EXPECT_TRUE(ControlManager::The().gatherSelectedPending);
    EXPECT_TRUE(EvaluationManager::The().m_cycleDisturbed);
}

TEST_P(ClientContextTest, SubscribeFailures) {
    const std::string garbage = scratch.WriteFile("garbage.azqm", "not a masthead\n");
    struct Case {
        std::string text;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {scratch.Child("absent.azqm"), "Masthead not found"},
             {garbage, "Failed reading masthead"},
         }) {
        SCOPED_TRACE(c.text);
        log->lines.clear();
        EXPECT_FALSE(context->SubscribeCommand(c.text, index, 9, cType, cState));
        EXPECT_THAT(Lines(), ElementsAre(Failed(c.message, c.text)));
        EXPECT_EQ(context->GetLastErrorMessage(), c.message);
    }
    EXPECT_FALSE(ControlManager::The().gatherSelectedPending);
}

TEST_P(ClientContextTest, OnlyTheMasterActionSiteSubscribesAndTheOthersSayNothing) {
    const FileLocation masthead = SiteMasthead("site-a", "site-a.azqm");
    Site* operatorSite = MakeSite(SiteType(true, 2, U8("operator-a"), U8(""), false),
                                  std::string(cActionSiteURL) + "_2", "opsite2");
    Site* mailbox = MakeSite(SiteType(false, 0, U8(""), U8(""), true),
                             std::string(cActionSiteURL) + "_mailbox", "mailboxsite");
    Site* custom = MakeSite(CustomType("custom-a"), std::string(cActionSiteURL) + "_c", "custom-a");
    for (Site* site : {operatorSite, mailbox, custom, static_cast<Site*>(nullptr)}) {
        context->SetCurrentSite(site);
        EXPECT_FALSE(context->SubscribeCommand(PathOf(masthead), index, 9, cType, cState));
    }
    EXPECT_THAT(Lines(), IsEmpty());
    EXPECT_FALSE(context->HasError());
    EXPECT_EQ(context->GetLastErrorMessage(), "");
    EXPECT_THAT(agent.calls, IsEmpty());
}

// Reports as the agent's report services see the sites: the action site's folders, and the site
// of a content file's owner.
class SiteReporting : public ReportServicesBase {
public:
    class View : public ReportedSite {
    public:
        explicit View(Site& site) : site(site) {}
        std::string Name() const override { return UTF8ToStd(site.Name()); }
        ReportSiteHeader Header() const override {
            ReportSiteHeader header;
            header.name = Name();
            return header;
        }
        MessageFileOwner& Files() override { return site; }
        bool IsActionType() const override { return site.m_siteType.IsActionSite(); }
        bool IsOperator() const override { return false; }
        bool IsCustom() const override { return false; }
        FileLocation DeletedStore() const override { return {}; }
        FileLocation DataFolder() const override { return dataFolder; }
        FileLocation ContentFolder() const override { return site.StorageFolder(); }
        bool IsChanged() const override { return false; }
        void Save(std::uint64_t) override {}
        Site& site;
        FileLocation dataFolder = site.DataFolder();
    };
    ReportedSite* ActionSite() override { return actionSite.get(); }
    ReportedSite* SiteOf(const MessageFileOwner& owner) override {
        unsubscribed.push_back(UTF8ToStd(static_cast<const Site&>(owner).Name()));
        if (!other || &other->site != &owner)
            other = std::make_unique<View>(const_cast<Site&>(static_cast<const Site&>(owner)));
        return other.get();
    }
    std::unique_ptr<View> actionSite;
    std::unique_ptr<View> other;
    std::vector<std::string> unsubscribed;
};

class UnsubscribeTest : public ClientContextTest {
protected:
    void SetUp() override {
        ClientContextTest::SetUp();
        if (HasFatalFailure()) return;
        reporting.actionSite = std::make_unique<SiteReporting::View>(*actionSite);
        SetReportManagerServices(&reporting);
        site = MakeSite(SiteType(), std::string(cActionSiteURL) + "/../site-b", "site-b");
        ASSERT_NE(site, nullptr);
    }
    void TearDown() override {
        SetReportManagerServices(nullptr);
        ClientContextTest::TearDown();
    }
    SiteReporting reporting;
    Site* site = nullptr;
};

TEST_P(UnsubscribeTest, TheActionSiteAndAnUnlistedSiteAreRefused) {
    EXPECT_FALSE(context->UnsubscribeCommand("", index, cType, cState));
    {
        Unlisted unlisted(*site);
        context->SetCurrentSite(site);
        EXPECT_FALSE(context->UnsubscribeCommand("x", index, cType, cState));
    }
    context->SetCurrentSite(nullptr);
    EXPECT_FALSE(context->UnsubscribeCommand("y", index, cType, cState));
    EXPECT_THAT(Lines(), ElementsAre(Failed("Cannot unsubscribe from action site", ""),
                                     Failed("Site not found", "x"), Failed("Site not found", "y")));
    EXPECT_THAT(reporting.unsubscribed, IsEmpty());
}

TEST_P(UnsubscribeTest, ASiteGoesWithoutAnEchoLine) {
    AdvicePool::The().SetModified(false);
    EvaluationManager::The().m_cycleDisturbed = false;
    context->SetCurrentSite(site);
    EXPECT_TRUE(context->UnsubscribeCommand("", index, cType, cState));
    EXPECT_THAT(Lines(), IsEmpty());
    EXPECT_THAT(reporting.unsubscribed, ElementsAre("site-b"));
    EXPECT_EQ(Site::FindSiteWithName(U8("site-b")), nullptr);
    EXPECT_EQ(context->GetCurrentSite(), nullptr);
    EXPECT_TRUE(AdvicePool::The().Modified());
    EXPECT_TRUE(EvaluationManager::The().m_cycleDisturbed);
    EXPECT_FALSE(AdvicePool::The().BackGroundAdviceEvaluationStopped());
}

TEST_P(UnsubscribeTest, AFailingNoticeLeavesBackgroundEvaluationRunning) {
    // The unsubscription notice cannot be placed: the action site's data folder is gone.
    reporting.actionSite->dataFolder = FileLocation(StdToUTF8Ref(scratch.Child("gone/deeper")));
    context->SetCurrentSite(site);
    EXPECT_ANY_THROW(context->UnsubscribeCommand("", index, cType, cState));
    EXPECT_FALSE(AdvicePool::The().BackGroundAdviceEvaluationStopped());
    EXPECT_NE(Site::FindSiteWithName(U8("site-b")), nullptr);
}

// ---- schedules, re-evaluation, archive and clock ----

TEST_P(ClientContextTest, CustomScheduleSecondsWithinThirtyTwoBits) {
    struct Case {
        const char* text;
        bool result;
    };
    for (const Case& c : std::vector<Case>{{"3600", true},
                                           {"4294967295", true},
                                           {"4294967296", false},
                                           {"-1", false},
                                           {"", false},
                                           {"36 00", false},
                                           {"0x10", false}}) {
        SCOPED_TRACE(c.text);
        log->lines.clear();
        actionSite->SetScheduleOption(publisherSchedule);
        actionSite->SetUserRepeat(86400);
        EXPECT_EQ(context->CustomScheduleCommand(c.text, index, cType, cState), c.result);
        if (c.result) {
            EXPECT_THAT(Lines(), ElementsAre(Succeeded(c.text)));
            EXPECT_EQ(actionSite->m_scheduleOption, customSchedule);
            EXPECT_EQ(std::to_string(actionSite->m_userRepeat), c.text);
        } else {
            EXPECT_THAT(Lines(), ElementsAre(Failed("Invalid numerical parameter", c.text)));
            EXPECT_EQ(actionSite->m_scheduleOption, publisherSchedule);
            EXPECT_EQ(actionSite->m_userRepeat, 86400u);
        }
    }
}

TEST_P(ClientContextTest, TheOtherSchedulesSetTheirOption) {
    for (const ScheduleOption option : {manualSchedule, disabledSchedule, publisherSchedule}) {
        context->SetScheduleOption(option, "", index, cType, cState);
        EXPECT_EQ(actionSite->m_scheduleOption, option);
    }
    EXPECT_THAT(Lines(), ElementsAre(Succeeded(""), Succeeded(""), Succeeded("")));
}

TEST_P(ClientContextTest, ReevaluationResetsTheEvaluationPeriodOfEveryFileOfAListedSite) {
    MessageFile* first = actionSite->AddMessageFile(
        FileLocation(StdToUTF8Ref(scratch.WriteFile("Content1.txt", ""))));
    MessageFile* second = actionSite->AddMessageFile(
        FileLocation(StdToUTF8Ref(scratch.WriteFile("Content2.txt", ""))));
    EXPECT_TRUE(context->ReevaluateCommand());
    EXPECT_TRUE(first->m_resetPeriod);
    EXPECT_TRUE(second->m_resetPeriod);
    Unlisted unlisted(*actionSite);
    EXPECT_FALSE(context->ReevaluateCommand());
    EXPECT_THAT(Lines(), IsEmpty());
}

TEST_P(ClientContextTest, SetClockAsksForARegistrationThatSyncsTheServerTime) {
    EXPECT_TRUE(context->SyncToServerTime("", index, cType, cState));
    EXPECT_THAT(Lines(), ElementsAre(Succeeded("")));
    EXPECT_TRUE(ControlManager::The().IsForceRegister());
    EXPECT_EQ(ControlManager::The().GetRegistrationReason(),
              RegisterOrRelaySelectReason::ServerTimeSync);
}

TEST_P(ClientContextTest, ArchiveNowEchoesTheArchiveManagersText) {
    // A computer that has no id yet cannot archive.
    EXPECT_FALSE(context->ArchiveCommand("", index, cType, cState));
    EXPECT_THAT(Lines(), ElementsAre(Failed("No valid computer id", "")));
    EXPECT_EQ(context->GetLastErrorMessage(), "No valid computer id");
}

// ---- parameters ----

TEST_P(ClientContextTest, ParameterAddsToTheActionsTable) {
    ActionParameterTable table;
    context->SetActionParameterTable(&table);
    struct Case {
        const char* text;
        bool result;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"\"name-a\"=\"{1+1}\"", true, Succeeded("\"name-a\"=\"2\"")},
        {"name-a", false, Failed("parameter add syntax", "name-a")},
        {"\"NAME-A\"=\"3\"", false, Failed("parameter add exists", "\"NAME-A\"=\"3\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        log->lines.clear();
        EXPECT_EQ(context->ParameterCommand(c.text, index, cType, cState), c.result);
        EXPECT_THAT(Lines(), ElementsAre(c.line));
    }
    ASSERT_EQ(table.Count(), 1u);
    EXPECT_EQ(table.Item(0).value, "2");
}

// The running action's view of the world, doing nothing; its site's folder is a temporary one.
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
    FileLocation SiteFolder(const Site*) override {
        return FileLocation(StdToUTF8Ref(folder.Path()));
    }
    const SiteMap* SiteMapOf(const Site*) override { return nullptr; }
    Site* SiteOfAdviceIndex(std::uint32_t) override { return nullptr; }
    Testing::TemporaryFolder folder;
};

// While an action runs, "parameter" adds to the running action's own table, the one its later
// lines read back, whether or not the context's slot holds a table of its own.
TEST_P(ClientContextTest, ParameterAddsToTheRunningActionsTable) {
    QuietRunningServices running;
    RunningActionServices::Install(&running);
    auto parameters = std::make_unique<ActionParameterTable>();
    ASSERT_EQ(parameters->Add("\"given\"=\"from the message\"", false),
              ActionParameterTable::added);
    const MIMEType script(
        MIMEType::Lookup(MIMEMajorType::application, ConstData("x-dravin-windows-shell")));
    actions.SetActiveAction(std::make_unique<ActiveAction>(
        8, index, "// x\n", script, actionSite, 44, parameters.release(), DownloadConfiguration(),
        0, false, 0, false, DownloadList(), context.get()));
    ActionParameterTable prepared;
    for (ActionParameterTable* slot : {static_cast<ActionParameterTable*>(nullptr), &prepared}) {
        SCOPED_TRACE(slot == nullptr ? "no slot" : "a prepared table in the slot");
        context->SetActionParameterTable(slot);
        const std::string name = slot == nullptr ? "p" : "q";
        struct Case {
            std::string text;
            bool result;
            std::string line;
        };
        const std::vector<Case> cases = {
            {"\"" + name + "\" = \"{2-1}\"", true, Succeeded("\"" + name + "\" = \"1\"")},
            {"\"" + name + "\"=\"two\"", false,
             Failed("parameter add exists", "\"" + name + "\"=\"two\"")},
            {"\"GIVEN\"=\"again\"", false, Failed("parameter add exists", "\"GIVEN\"=\"again\"")},
            {"\"" + name + "-x\"", false, Failed("parameter add syntax", "\"" + name + "-x\"")},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            log->lines.clear();
            EXPECT_EQ(context->ParameterCommand(c.text, index, cType, cState), c.result);
            EXPECT_THAT(Lines(), ElementsAre(c.line));
        }
        std::string value;
        EXPECT_TRUE(ActionParameterFind(name, value));
        EXPECT_EQ(value, "1");
        EXPECT_TRUE(ActionParameterFind("given", value));
        EXPECT_EQ(value, "from the message");
    }
    EXPECT_EQ(prepared.Count(), 0u);
    EXPECT_EQ(actions.GetActiveAction()->Parameters()->Count(), 3u);
    actions.SetActiveAction(nullptr);
    context->SetActionParameterTable(nullptr);
    RunningActionServices::Install(nullptr);
}

// ---- restarts and logins ----

// One action message in the advice list, with its notation kept in memory.
class NotationTest : public ClientContextTest {
protected:
    void SetUp() override {
        ClientContextTest::SetUp();
        if (HasFatalFailure()) return;
        // A pending restart is kept on disk, under a boot-time mark in the option store.
        Testing::PendingRestartStorage::Reset();
        file = actionSite->AddMessageFile(
            FileLocation(StdToUTF8Ref(scratch.WriteFile("Content1.txt", "body"))));
        index = advice->StartFile(*file);
        NewAdvice message;
        message.range = {0, 4};
        message.id = 77;
        advice->AdviceStart(*file, index, index, message);
        advice->AdviceEnd(index, 4, MessageFlag::leaf);
    }
    void TearDown() override {
        Testing::PendingRestartStorage::Release();
        ClientContextTest::TearDown();
    }
    std::uint16_t Flags() {
        NotationReference notation((*advice)[index]);
        return notation->GetActionState().m_actionFlags;
    }

    MessageFile* file = nullptr;
};

TEST_P(NotationTest, ARestartIsMarkedOnceAndNamedWhenItHasAName) {
    EXPECT_TRUE(context->ActionRequiresRestartCommand("restart-{\"a\"} more", index, 9, arguments,
                                                      cType, cState));
    EXPECT_TRUE(
        context->ActionRequiresRestartCommand("RESTART-A", index, 9, arguments, cType, cState));
    EXPECT_THAT(Lines(), ElementsAre("Command succeeded|restart-a more|0|53|1",
                                     "Command succeeded|RESTART-A|0|53|1"));
    EXPECT_NE(Flags() & ActionState::pendingRestart, 0);
    EXPECT_TRUE(IsRestartPending("restart-a"));
    EXPECT_EQ(GetPendingRestartName(0), "restart-a");
    EXPECT_THROW(GetPendingRestartName(1), std::out_of_range);
}

TEST_P(NotationTest, ARestartWithoutANameIsGlobal) {
    EXPECT_TRUE(context->ActionRequiresRestartCommand("", index, 9, arguments, cType, cState));
    EXPECT_TRUE(IsAnyRestartPending());
    EXPECT_THROW(GetPendingRestartName(0), std::out_of_range);
}

TEST_P(NotationTest, TheLoginIsSetThenAlreadySet) {
    EXPECT_TRUE(context->ActionRequiresLoginCommand("", index, cType, cState));
    EXPECT_TRUE(context->ActionRequiresLoginCommand("", index, cType, cState));
    EXPECT_THAT(Lines(), ElementsAre("Command succeeded (Pending login set)||0|53|1",
                                     "Command succeeded (Pending login already set)||0|53|1"));
    EXPECT_NE(Flags() & ActionState::pendingLogin, 0);
    EXPECT_THAT(actions.Of("set-pending-login"),
                ElementsAre("set-pending-login", "set-pending-login"));
}

TEST_P(NotationTest, AMessageThatCannotBeReadFailsBothCommands) {
    std::uint32_t beyond = index + 1;
    EXPECT_FALSE(context->ActionRequiresLoginCommand("", beyond, cType, cState));
    EXPECT_FALSE(context->ActionRequiresRestartCommand("r", beyond, 9, arguments, cType, cState));
    EXPECT_THAT(Lines(), ElementsAre("Command failed (Error reading notation.)||1|53|1",
                                     "Command failed (Error reading notation.)|r|1|53|1"));
    EXPECT_FALSE(IsAnyRestartPending());
}

// ---- administrators ----

// A sleep that waits a hundredth of its length, so that the fast-query worker answers its
// controller quickly.
class QuickSleep final : public WorkerSleep {
public:
    void MilliSecondSleep(std::uint32_t milliseconds) override {
        std::this_thread::sleep_for(std::chrono::microseconds(milliseconds * 10));
    }
};

TEST_P(ClientContextTest, AdministratorAddWritesTheNameWithItsDate) {
    EvaluationManager::The().m_cycleDisturbed = false;
    QuickSleep sleep;
    const auto fastQueries = FastEvaluationManager::Init(nullptr, "", false, sleep);
    ASSERT_FALSE(fastQueries->IsPaused());
    const std::string text = std::string("admin-a on \"") + cLater + "\"";
    EXPECT_TRUE(context->AdministratorAdd(text, arguments, index, cType, cState,
                                          DravinSourceEncoding::utf8));
    EXPECT_THAT(Lines(), ElementsAre(Succeeded(text)));
    EXPECT_EQ(Stored("Administrators", "admin-a"), "allow");
    EXPECT_THAT(agent.calls, ElementsAre("resolve-operator-sites"));
    EXPECT_TRUE(EvaluationManager::The().m_cycleDisturbed);
    EXPECT_TRUE(ReportManager::The().IsForceColumnUpdate());
    EXPECT_TRUE(fastQueries->IsPaused());

    // An older write changes nothing and still succeeds.
    const std::string older = std::string("admin-a on \"") + cEarlier + "\"";
    EXPECT_TRUE(context->AdministratorDelete(older, arguments, index, cType, cState,
                                             DravinSourceEncoding::utf8));
    EXPECT_EQ(Stored("Administrators", "admin-a"), "allow");
    EXPECT_TRUE(context->AdministratorDelete(text, arguments, index, cType, cState,
                                             DravinSourceEncoding::utf8));
    EXPECT_EQ(Stored("Administrators", "admin-a"), "<none>");
}

TEST_P(ClientContextTest, AdministratorFailures) {
    struct Case {
        std::string text;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {"admin-a On \"" + std::string(cLater) + "\"", "Missing 'on' keyword"},
             {"admin-a", "Missing 'on' keyword"},
             {"admin-a on", "Missing effective date"},
             {"admin-a on \"not a date\"", "Error writing setting"},
         }) {
        SCOPED_TRACE(c.text);
        log->lines.clear();
        EXPECT_FALSE(context->AdministratorAdd(c.text, arguments, index, cType, cState,
                                               DravinSourceEncoding::utf8));
        EXPECT_THAT(Lines(), ElementsAre(Failed(c.message, c.text)));
    }
    log->lines.clear();
    EXPECT_FALSE(
        context->AdministratorAdd("", arguments, index, cType, cState, DravinSourceEncoding::utf8));
    EXPECT_FALSE(context->AdministratorDelete("  ", arguments, index, cType, cState,
                                              DravinSourceEncoding::utf8));
    EXPECT_THAT(Lines(), IsEmpty());
    FailingStore failing;
    context->SetSettingWriters(failing, failing);
    const std::string text = std::string("admin-a on \"") + cLater + "\"";
    EXPECT_FALSE(context->AdministratorAdd(text, arguments, index, cType, cState,
                                           DravinSourceEncoding::utf8));
    EXPECT_THAT(Lines(), ElementsAre(Failed("Error writing setting", text)));
    EXPECT_EQ(Stored("Administrators", "admin-a"), "<none>");
    EXPECT_THAT(agent.calls, IsEmpty());
}

TEST_P(ClientContextTest, AnAdministratorNameIsPercentDecoded) {
    const std::string text = std::string("admin%20b on \"") + cLater + "\"";
    EXPECT_TRUE(context->AdministratorAdd(text, arguments, index, cType, cState,
                                          DravinSourceEncoding::utf8));
    EXPECT_EQ(Stored("Administrators", "admin b"), "allow");
}

TEST(ValidSiteTagTest, LettersDigitsAndHyphensUpToSixtyFourBytes) {
    RecordingAgent agent;
    A2AServer a2a;
    UnixPlatform::ZELSettingStore();
    ClientEvaluationContext context(agent, a2a, nullptr);
    const std::string sixtyFour = std::string(62, 'a') + "-9";
    EXPECT_TRUE(context.ValidSiteTag(sixtyFour));
    EXPECT_TRUE(context.ValidSiteTag("A"));
    EXPECT_FALSE(context.ValidSiteTag(sixtyFour + "b"));
    EXPECT_FALSE(context.ValidSiteTag(""));
    EXPECT_FALSE(context.ValidSiteTag("site_a"));
    EXPECT_FALSE(context.ValidSiteTag("site a"));
    EXPECT_FALSE(context.ValidSiteTag("sit\xC3\xA9"));
    EXPECT_FALSE(context.ValidSiteTag(std::string_view("site\0a", 6)));
    EXPECT_FALSE(context.ValidSiteTag(std::string_view("\0", 1)));
    EXPECT_FALSE(context.ValidSiteTag(std::string(100000, 'a')));
}

// ---- the companion agent ----

TEST_P(ClientContextTest, TheQuarantineStateComesFromTheResponseText) {
    struct Case {
        const char* response;
        int state;
    };
    for (const Case& c : std::vector<Case>{{"quarantine ALL", 2},
                                           {"All traffic but off", 0},
                                           {"Tarnel only", 1},
                                           {"tarnel and all", 1},
                                           {"", 0},
                                           {"something else", 0}}) {
        SCOPED_TRACE(c.response);
        a2a.response = c.response;
        a2a.agentStatus = 7;
        int status = 0, state = -1;
        EXPECT_EQ(context->DoGetQuarantineResponse(status, state), A2AServer::StatusOk);
        EXPECT_EQ(status, 7);
        EXPECT_EQ(state, c.state);
    }
}

TEST_P(ClientContextTest, WithQuarantineDisabledANoticeIsNotSentAndTheRelayQuarantineIsNotApplied) {
    std::int32_t notice[] = {2, 0};
    a2a.quarantineEnabled = false;
    EXPECT_EQ(context->DoSendQuarantineNotice(notice, nullptr, "quarantine on"),
              A2AServer::StatusNotEnabled);
    EXPECT_THAT(a2a.sent, IsEmpty());
    EXPECT_FALSE(OptionsManager::The().GetIsQuarantined());

    // An answer applies what the notice prepared.
    a2a.quarantineEnabled = true;
    EXPECT_EQ(context->DoSendQuarantineNotice(notice, nullptr, "quarantine on"),
              A2AServer::StatusOk);
    EXPECT_THAT(a2a.sent, ElementsAre("quarantine on"));
    int status = 0, state = 0;
    a2a.response = "quarantine all";
    EXPECT_EQ(context->DoGetQuarantineResponse(status, state), A2AServer::StatusOk);
    EXPECT_TRUE(OptionsManager::The().GetIsQuarantined());

    notice[0] = 0;
    EXPECT_EQ(context->DoSendQuarantineNotice(notice, nullptr, "quarantine off"),
              A2AServer::StatusOk);
    EXPECT_EQ(context->DoGetQuarantineResponse(status, state), A2AServer::StatusOk);
    EXPECT_FALSE(OptionsManager::The().GetIsQuarantined());
}

TEST_P(ClientContextTest, TheOtherExchangesAnswerAsTheChannelDoes) {
    A2AServer none;
    ClientEvaluationContext bare(agent, none, nullptr);
    int status = 4;
    std::string text = "kept";
    EXPECT_EQ(bare.ResetA2AAgent(), A2AServer::StatusNoSession);
    EXPECT_EQ(bare.SendSyncRemediationNotice({1}), A2AServer::StatusNoSession);
    EXPECT_EQ(bare.GetSyncRemediationResponse(status), A2AServer::StatusNoSession);
    EXPECT_EQ(bare.GetPassthroughResponse(status, text), A2AServer::StatusNoSession);
    EXPECT_FALSE(bare.FoundMatchedSession("product-a"));
    EXPECT_EQ(bare.GetEffectiveInterfaceVersionMin(), 0u);
    EXPECT_EQ(bare.GetEffectiveInterfaceVersionMax(), 0u);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(text, "kept");
}

// ---- services ----

TEST_P(ClientContextTest, TheParameterTableSlot) {
    EXPECT_FALSE(context->GetActionParameterTable(nullptr));
    ActionParameterTable* out = reinterpret_cast<ActionParameterTable*>(1);
    EXPECT_FALSE(context->GetActionParameterTable(&out));
    EXPECT_EQ(out, nullptr);
    ActionParameterTable table;
    context->SetActionParameterTable(&table);
    EXPECT_FALSE(context->GetActionParameterTable(nullptr));
    EXPECT_TRUE(context->GetActionParameterTable(&out));
    EXPECT_EQ(out, &table);
}

TEST_P(ClientContextTest, TheSiteFolderIsTheCurrentSitesOrTheActionSites) {
    Site* other = MakeSite(SiteType(), std::string(cActionSiteURL) + "/../site-b", "site-b");
    context->SetCurrentSite(other);
    EXPECT_EQ(context->SiteAdviceLocation().Compare(other->StorageFolder()), 0);
    context->SetCurrentSite(nullptr);
    EXPECT_EQ(context->SiteAdviceLocation().Compare(actionSite->StorageFolder()), 0);
    actions.SetActionSite(nullptr);
    EXPECT_TRUE(context->SiteAdviceLocation().IsEmpty());
}

TEST_P(ClientContextTest, TheControlFlagsAndRequests) {
    ControlManager& control = ControlManager::The();
    context->SetGatherAllPending(true);
    context->SetGatherSelectedPending(true);
    context->SetA2aQuarantinePending(true);
    EXPECT_TRUE(control.gatherAllPending && control.gatherSelectedPending &&
                control.a2aQuarantinePending);
    context->SetA2aQuarantinePending(false);
    EXPECT_FALSE(control.a2aQuarantinePending);
    context->ForceRelaySelectCommand();
    EXPECT_TRUE(control.IsForceRelaySelect());
    EXPECT_EQ(control.GetRelaySelectReason(), RegisterOrRelaySelectReason::RelaySelectCommand);
    EXPECT_FALSE(context->IsUnregistered());
    EXPECT_FALSE(context->GetStopFunction()());
    EXPECT_FALSE(context->GetStopRequest());

    context->EvalSetActionCommand(2, 5);
    const ControlCommand queued = TakeActionCommand();
    EXPECT_EQ(queued.type, ClientCommandID::GatherAction);
    EXPECT_EQ(queued.argument1, 12u);
    EXPECT_EQ(queued.argument2, 5u);
    actions.SetActionSite(nullptr);
    context->EvalSetActionCommand(2, 5);
    EXPECT_EQ(TakeActionCommand().type, ClientCommandID::NoCommand);
}

TEST_P(ClientContextTest, TheSubstitutionTimerChargesTheMessageBeingProcessed) {
    const auto makeTimer = context->GetSetupTimerFunction();
    ASSERT_NE(makeTimer, nullptr);
    advice->SetCurrentEvaluationIndex(ContentAdviceList::noIndex);
    const std::unique_ptr<ContentEvaluationTimer> idle = makeTimer();
    EXPECT_EQ(idle->Phase(), "Relevance Substitution");
    auto* plain = dynamic_cast<ClientContentEvaluationTimer*>(idle.get());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Location(), nullptr);

    MessageFile* file = actionSite->AddMessageFile(
        FileLocation(StdToUTF8Ref(scratch.WriteFile("Content1.txt", "body"))));
    const std::uint32_t first = advice->StartFile(*file);
    NewAdvice message;
    message.range = {0, 4};
    advice->AdviceStart(*file, first, first, message);
    advice->AdviceEnd(first, 4, MessageFlag::leaf);
    advice->SetCurrentEvaluationIndex(first);
    const std::unique_ptr<ContentEvaluationTimer> timer = makeTimer();
    auto* charged = dynamic_cast<ClientContentEvaluationTimer*>(timer.get());
    ASSERT_NE(charged, nullptr);
    EXPECT_EQ(charged->Location(), &(*advice)[first]);
    advice->SetCurrentEvaluationIndex(ContentAdviceList::noIndex);
}

TEST_P(ClientContextTest, TheAdvicePoolsFlags) {
    context->SetModified(true);
    EXPECT_TRUE(AdvicePool::The().Modified());
    context->SetModified(false);
    EXPECT_FALSE(AdvicePool::The().Modified());
    context->StopIdle();
    EXPECT_TRUE(AdvicePool::The().BackGroundAdviceEvaluationStopped());
    context->StartIdle();
    EXPECT_FALSE(AdvicePool::The().BackGroundAdviceEvaluationStopped());
}

INSTANTIATE_TEST_SUITE_P(Locales, ClientContextTest, testing::Values("C", "C.UTF-8"));
INSTANTIATE_TEST_SUITE_P(Locales, UnsubscribeTest, testing::Values("C", "C.UTF-8"));
INSTANTIATE_TEST_SUITE_P(Locales, NotationTest, testing::Values("C", "C.UTF-8"));

} // namespace
