// The agent's services over the subscription fixture's storage and a signed action masthead:
// this computer's mailbox site made from the masthead, and the gather it asks of the loop, alone
// and through the gather manager's mailbox creation; the commands and log lines queued toward the
// main thread, as the control manager takes them, and the setting that lets a waiting command end
// a sleep; the offer manager's mode following its setting; under the C and C.UTF-8 locales.
#include "agent/client/AgentServices.h"

#include "agent/actions/offers/VUPOfferManager.h"
#include "agent/client/AgentInitialisationServices.h"
#include "agent/client/FastQueryClientServices.h"
#include "agent/client/InitialisationServices.h"
#include "agent/client/commands/AgentControlCommandServices.h"
#include "agent/client/registration/AgentRegistrationServices.h"
#include "agent/client/tests/ClientFixture.h"
#include "agent/control/ClientBusyTracker.h"
#include "agent/control/ControlServices.h"
#include "agent/control/commands/ControlCommandServices.h"
#include "agent/control/gather/GatherManager.h"
#include "agent/control/polling/CommandPollingManager.h"
#include "agent/eval/fastquery/FastEvaluationManager.h"
#include "agent/main/loop/SkipForChildUI.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/relaycontrol/CommandPollHeaderHandler.h"
#include "agent/reports/ReportManagerServices.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/ui/UIData.h"
#include "agent/ui/UIMain.h"
#include "foundation/threads/WakeSignal.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ClientTesting;

class AgentGatherServicesTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        init.control->gatherMailboxPending = false;
        gathering = MakeAgentGatherServices(*init.control);
    }

    std::unique_ptr<GatherServices> gathering;
};

TEST_P(AgentGatherServicesTest, TheMailboxSiteOfThisComputerComesFromTheActionMasthead) {
    UseMasthead(PathOf(SignedMasthead()));
    ASSERT_TRUE(gathering->AddMailboxSiteFromMasthead());
    Site* mailbox = Site::FindMailboxSite();
    ASSERT_NE(mailbox, nullptr);
    EXPECT_TRUE(mailbox->m_siteType.IsMailboxSite());
    EXPECT_EQ(Text(mailbox->m_siteLocator.UText()),
              "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/mailboxsite12345");
    // A second request finds the same site.
    EXPECT_TRUE(gathering->AddMailboxSiteFromMasthead());
    EXPECT_EQ(Site::FindMailboxSite(), mailbox);
    EXPECT_EQ(Site::Count(), 1u);
    // Making the site asks for no gather by itself.
    EXPECT_FALSE(init.control->gatherMailboxPending);
    gathering->RequestMailboxGather();
    EXPECT_TRUE(init.control->gatherMailboxPending);
}

TEST_P(AgentGatherServicesTest, WithoutAUsableMastheadNoMailboxSiteIsMade) {
    std::remove(init.masthead.c_str());
    EXPECT_FALSE(gathering->AddMailboxSiteFromMasthead());
    WriteFile(init.masthead, "not a masthead");
    EXPECT_FALSE(gathering->AddMailboxSiteFromMasthead());
    EXPECT_EQ(Site::FindMailboxSite(), nullptr);
    EXPECT_EQ(Site::Count(), 0u);
}

// The gather manager's mailbox creation over the agent's services: the site is made and the
// loop's next gather step is asked to gather it; a failure is logged and asks for nothing.
TEST_P(AgentGatherServicesTest, TheGatherManagerMakesTheMailboxAndMarksItForTheLoop) {
    // A server and a relay that know mailbox sites.
    OptionsManager::The().SetRegistrationServerVersionString("10.0.0.0");
    OptionsManager::The().SetLastRelayVersionString("10.0.0.0");
    GatherManager manager(gathering.get());
    manager.CreateMailbox();
    EXPECT_TRUE(Has(AgentLog(), "Error creating mailboxsite")) << AgentLog();
    EXPECT_FALSE(init.control->gatherMailboxPending);
    EXPECT_EQ(Site::FindMailboxSite(), nullptr);

    UseMasthead(PathOf(SignedMasthead()));
    manager.CreateMailbox();
    EXPECT_TRUE(Has(AgentLog(), "Created mailboxsite and marking to gather")) << AgentLog();
    EXPECT_TRUE(init.control->gatherMailboxPending);
    EXPECT_NE(Site::FindMailboxSite(), nullptr);
}

// The gather manager's epoch check keeps the last seen epoch in the global option store, and its
// client reset and quarantine hold are the control manager's.
TEST_P(AgentGatherServicesTest, TheEpochAndTheControlManagersFlagsReachTheGatherManager) {
    ClientSettings({});
    EXPECT_EQ(gathering->ReadStoredEpoch(), std::nullopt);
    gathering->StoreEpoch("Mon, 01 Jan 2024 00:00:00 +0000\r");
    EXPECT_EQ(gathering->ReadStoredEpoch(), "Mon, 01 Jan 2024 00:00:00 +0000\r");
    EXPECT_FALSE(gathering->QuarantinePending());
    init.control->a2aQuarantinePending = true;
    EXPECT_TRUE(gathering->QuarantinePending());
    EXPECT_FALSE(init.control->GetClientResetPending());
    gathering->SoftClientReset();
    EXPECT_TRUE(init.control->GetClientResetPending());
}

// A changed epoch is a new deployment: besides the soft client reset the agent forgets its
// computer id and registration count and selects its relay afresh, so that it registers anew.
TEST_P(AgentGatherServicesTest, AnEpochResetRegistersTheAgentAfresh) {
    ClientSettings({});
    OptionsManager& options = OptionsManager::The();
    options.SetComputerId(12345);
    options.SetRegistrationCount(7);
    ASSERT_FALSE(init.control->IsForceRelaySelect());
    gathering->SoftClientReset();
    EXPECT_TRUE(init.control->GetClientResetPending());
    EXPECT_EQ(options.ComputerId(), 0u);
    EXPECT_EQ(options.GetRegistrationCount(), 0u);
    EXPECT_TRUE(init.control->IsForceRelaySelect());
    EXPECT_EQ(init.control->GetRelaySelectReason(), RegisterOrRelaySelectReason::EpochChanged);
}

// A site's gather holds the loop's busy flag: set, it answers whether it was set already, and
// clearing it clears the loop's flag. Without a tracker the services refuse to run.
TEST_P(AgentGatherServicesTest, TheBusyFlagIsTheLoopsTracker) {
    EXPECT_THROW(gathering->SetBusy(), MissingGatherServices);
    ClientBusyTracker busy;
    InstallGatherBusyTracker(&busy);
    EXPECT_FALSE(gathering->SetBusy());
    EXPECT_TRUE(busy.busy);
    EXPECT_TRUE(gathering->SetBusy());
    gathering->ClearBusy();
    EXPECT_FALSE(busy.busy);
    InstallGatherBusyTracker(nullptr);
}

// The gather step's child-UI throttle is a "gather" throttle of 5 skips: it skips at once, and
// it is one of the throttles that the end of an acceleration resets.
TEST_P(AgentGatherServicesTest, TheGatherThrottleSkipsAndIsResetWithTheOthers) {
    std::vector<std::string> lines;
    static std::vector<std::string>* sink = nullptr;
    sink = &lines;
    SkipForChildUI::SetDebugWriter(
        [](std::string_view text, std::uint32_t) { sink->emplace_back(text); });
    for (int skip = 0; skip < 5; ++skip)
        EXPECT_TRUE(gathering->SkipForChildUI()) << skip;
    SkipForChildUI::ResetAll();
    gathering->ResetSkipForChildUI();
    SkipForChildUI::SetDebugWriter(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Skipping gather processing for child UI acceleration.",
                         "Resuming normal gather processing (child UI acceleration ended)."}));
}

// Transfers run over TLS exactly when the credentials force HTTPS.
TEST_P(AgentGatherServicesTest, TransfersAreSecureWhenTheCredentialsForceHttps) {
    AuthenticationHandler auth;
    EXPECT_FALSE(gathering->SecureTransfers(auth));
    auth.ClientCredentials().forceHttps = true;
    EXPECT_TRUE(gathering->SecureTransfers(auth));
}

INSTANTIATE_TEST_SUITE_P(Locales, AgentGatherServicesTest, testing::Values("C", "C.UTF-8"));

class AgentCommandServicesTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        SetCommandPollingServices(&TheAgentCommandPollingServices());
    }
    void TearDown() override {
        CommandPollingManager::The().Reset();
        SetCommandPollingServices(nullptr);
        ClientFixture::TearDown();
    }
    static void Post(std::unique_ptr<UIData> item) {
        ASSERT_TRUE(GetIOManToCtrlManQueue().WriteMessage(item));
    }
};

// A force refresh that came by UDP, behind a worker's log line: the control manager hands it out
// once, the line reaches the agent log on the way, and the command poll then passes over the same
// command when the relay repeats it.
TEST_P(AgentCommandServicesTest, TheControlManagerTakesTheQueuedCommandAndItsLogLines) {
    const std::unique_ptr<ControlCommandServices> commands = MakeAgentControlCommandServices();
    ControlManager& control = *init.control;
    control.SetCommandServices(commands.get());
    Post(std::make_unique<UILogData>(TimeObject(), "Upload of 3 files finished", false));
    Post(std::make_unique<UICommandData>(ClientCommandID::ForceRefresh, 0, 0, 9));

    const ControlCommand taken = control.GetPendingCommand();
    EXPECT_EQ(taken.type, ClientCommandID::ForceRefresh);
    EXPECT_EQ(taken.argument3, 9u);
    EXPECT_EQ(control.GetPendingCommand().type, ClientCommandID::NoCommand);
    EXPECT_TRUE(Has(AgentLog(), "] Upload of 3 files finished")) << AgentLog();
    EXPECT_FALSE(GetIOManToCtrlManQueue().PeekPendingMessage());

    std::list<GatherCommand> gathers;
    CommandPollHeaderHandler poll(gathers);
    poll.ProcessResponseHeader(U8("x-zel-command-forcerefresh: 9 0\r\n"));
    CommandPollingManager::The().TakeCommands(poll, gathers, true);
    EXPECT_EQ(CommandPollingManager::The().GetPendingCommand().type, ClientCommandID::NoCommand);
    control.SetCommandServices(nullptr);
}

// The setting that lets a waiting command end a sleep that may be woken: without it the sleep runs
// its course; with it the sleep ends at once and the command is there to take.
TEST_P(AgentCommandServicesTest, AWaitingCommandEndsTheSleepOnlyWhenTheSettingSaysSo) {
    const std::unique_ptr<ControlCommandServices> commands = MakeAgentControlCommandServices();
    const std::unique_ptr<ControlServices> services = MakeAgentControlServices();
    ControlManager& control = *init.control;
    control.SetCommandServices(commands.get());
    control.SetServices(services.get());
    const auto reachabilityPing = static_cast<ClientCommandID>(25);
    // The service loop's wake, which a finished job or wait of an earlier test may have left
    // raised, would end the sleeps too.
    MainLoopWake().Clear();
    Post(std::make_unique<UICommandData>(reachabilityPing, 0, 0, 3));

    control.UpdateAccelerateForPendingMessage();
    EXPECT_EQ(control.Sleep(300, 100, true), 0u);
    ClientSettings({{"_ZELClient_Resource_AccelerateForPendingMessage", "1"}});
    control.UpdateAccelerateForPendingMessage();
    EXPECT_EQ(control.Sleep(3000, 100, true), 3000u);
    const ControlCommand taken = control.GetPendingCommand();
    EXPECT_EQ(taken.type, reachabilityPing);
    EXPECT_EQ(taken.argument3, 3u);

    control.SetServices(nullptr);
    control.SetCommandServices(nullptr);
}

// A fast-query notice ends a sleep that may be woken only while a worker takes it: with no worker,
// or a worker that is paused, the notice waits, and a sleep that it ended would end again at once
// in every pass of the loop.
TEST_P(AgentCommandServicesTest, AFastQueryNoticeEndsNoSleepWhileNoWorkerTakesIt) {
    const std::unique_ptr<ControlCommandServices> commands = MakeAgentControlCommandServices();
    const std::unique_ptr<ControlServices> services = MakeAgentControlServices();
    ControlManager& control = *init.control;
    control.SetCommandServices(commands.get());
    control.SetServices(services.get());
    MainLoopWake().Clear();
    ClientSettings({{"_ZELClient_Resource_AccelerateForPendingMessage", "1"}});
    control.UpdateAccelerateForPendingMessage();
    std::unique_ptr<UIData> notice =
        std::make_unique<UICommandData>(static_cast<ClientCommandID>(23), 7, 0);
    GetIOManToFastQManQueue().WriteMessage(notice);
    ASSERT_TRUE(PeekPendingFastQMessage());

    EXPECT_FALSE(services->PeekPendingFastQMessage()) << "no worker";
    EXPECT_EQ(control.Sleep(300, 100, true), 0u);
    {
        const std::unique_ptr<FastEvaluationManager> paused = FastEvaluationManager::Init(
            std::make_unique<ClientFastEvaluationLog>(GetIOManToCtrlManQueue()), "", true);
        EXPECT_FALSE(services->PeekPendingFastQMessage()) << "a paused worker";
        EXPECT_EQ(control.Sleep(300, 100, true), 0u);
    }
    EXPECT_TRUE(PeekPendingFastQMessage()) << "the notice still waits";
    UIDataList taken;
    GetIOManToFastQManQueue().ReadMessages(taken);
    control.SetServices(nullptr);
    control.SetCommandServices(nullptr);
}

// The end of a child user interface's acceleration ends every throttle's run of skips, so that
// the next acceleration may skip again.
TEST_P(AgentCommandServicesTest, TheEndOfAChildUIAccelerationResetsEveryThrottle) {
    static std::vector<std::string> lines;
    lines.clear();
    SkipForChildUI::SetDebugWriter(
        [](std::string_view text, std::uint32_t) { lines.emplace_back(text); });
    const std::unique_ptr<ControlServices> services = MakeAgentControlServices();
    ControlManager& control = *init.control;
    control.SetServices(services.get());
    {
        SkipForChildUI throttle("test-a", 1, 0);
        control.SetAccelerateForUI(true);
        EXPECT_TRUE(throttle.Skip());
        EXPECT_FALSE(throttle.Skip());
        control.SetAccelerateForUI(false);
        control.SetAccelerateForUI(true);
        EXPECT_TRUE(throttle.Skip());
        control.SetAccelerateForUI(false);
    }
    SkipForChildUI::SetDebugWriter(nullptr);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Resuming normal test-a processing (child UI acceleration ended)."),
              lines.end());
}

INSTANTIATE_TEST_SUITE_P(Locales, AgentCommandServicesTest, testing::Values("C", "C.UTF-8"));

class AgentOfferModeTest : public ClientFixture {
protected:
    void TearDown() override {
        VUPOfferManager::The().SetVUPV3(false);
        ClientFixture::TearDown();
    }
    void Setting(const char* value) {
        ClientSettings({{"_ZELClient_ActionManager_VUPv3Enable", value}});
        OptionCache::The().MarkForReload();
        FollowOfferModeSetting();
    }
};

// The version-3 offer mode follows its setting; only a change of the setting switches it, so that
// what the manager tracks stands between changes.
TEST_P(AgentOfferModeTest, TheOfferModeFollowsItsSettingAndOnlyAChangeSwitchesIt) {
    VUPOfferManager& offers = VUPOfferManager::The();
    Setting("0");
    EXPECT_FALSE(offers.VUPV3());
    Setting("1");
    EXPECT_TRUE(offers.VUPV3());
    EXPECT_TRUE(offers.OffersChanged());
    offers.DoWork();
    EXPECT_FALSE(offers.OffersChanged());
    // The same setting again leaves the mode and its work alone.
    Setting("1");
    EXPECT_TRUE(offers.VUPV3());
    EXPECT_FALSE(offers.OffersChanged());
    Setting("0");
    EXPECT_FALSE(offers.VUPV3());
}

INSTANTIATE_TEST_SUITE_P(Locales, AgentOfferModeTest, testing::Values("C", "C.UTF-8"));

// The agent's own relevance evaluation, which registration and the start-up use: in the agent's
// inspector context, every result appended as relevance writes it.
TEST(AgentRelevanceTest, RegistrationAndStartUpEvaluateInTheAgentsContext) {
    std::string out;
    EXPECT_TRUE(EvaluateRelevanceInAgentContext("1 = 1", out));
    EXPECT_EQ(out, "True");
    AgentInitialisationServices& initialisation = TheAgentInitialisationServices();
    out.clear();
    EXPECT_TRUE(initialisation.EvaluateRelevanceAsString("(1;2)", out));
    EXPECT_EQ(out, "12");
    EXPECT_FALSE(initialisation.EvaluateRelevanceAsString("no such inspector zzz", out));

    out.clear();
    EXPECT_TRUE(TheAgentRegistrationServices().EvaluateRelevanceAsString("1 = 1", out));
    EXPECT_EQ(out, "True");
}

} // namespace

namespace {

using namespace ClientTesting;

using AgentReportServicesTest = ClientFixture;

// The report's views of the subscribed sites are kept from one report to the next while their
// sites stay subscribed; with more than one site, and a site added between two reports.
TEST_P(AgentReportServicesTest, EverySubscribedSiteHasOneViewThatOutlivesARefresh) {
    const std::unique_ptr<ReportManagerServices> reports = MakeAgentReportServices(*init.control);
    SiteType master;
    master.SetMasterActionType();
    Site* action = Site::CreateSite(master, URL(U8("http://relay:52311/cgi-bin/actionsite")),
                                    U8("actionsite"), U8("a@b"));
    Site* custom = Site::CreateSite(SiteType(true, 0, U8(""), U8("CustomSite_One"), false),
                                    URL(U8("http://relay:52311/cgi-bin/CustomSite_One")),
                                    U8("CustomSite_One"), U8("a@b"));
    ASSERT_NE(action, nullptr);
    ASSERT_NE(custom, nullptr);
    const std::vector<ReportedSite*> first = reports->Sites();
    ASSERT_EQ(first.size(), 2u);
    const std::vector<ReportedSite*> second = reports->Sites();
    EXPECT_EQ(second, first);
    Site* another = Site::CreateSite(SiteType(true, 0, U8(""), U8("CustomSite_Two"), false),
                                     URL(U8("http://relay:52311/cgi-bin/CustomSite_Two")),
                                     U8("CustomSite_Two"), U8("a@b"));
    ASSERT_NE(another, nullptr);
    std::vector<std::string> names;
    for (ReportedSite* site : reports->Sites())
        names.push_back(site->Name());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"CustomSite_One", "CustomSite_Two", "actionsite"}));
}

INSTANTIATE_TEST_SUITE_P(Locales, AgentReportServicesTest, testing::Values("C", "C.UTF-8"));

} // namespace
