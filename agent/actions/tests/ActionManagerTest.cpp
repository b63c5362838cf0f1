// The action manager's first form: the master action site it holds (the one the sites layer
// loaded, or none), the answers "no action" to every question about the running action, the
// settings it keeps, a replacement installed for tests, and the advice list's seam that reaches
// whichever manager is installed.
#include "agent/actions/ActionManager.h"
#include "agent/actions/restarts/tests/PendingRestartStorage.h"

#include "agent/actions/tests/RecordingActionManager.h"

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/relevant/PendingList.h"
#include "agent/reports/ReportManager.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"

#include "agent/actions/context/tests/RecordingEvaluationContext.h"
#include "agent/control/ClientBusyTracker.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/settings/power/tests/PowerHistoryFakes.h"
#include "agent/sites/advice/ManagerServices.h"
#include "agent/sites/advice/tests/QuietManagerServices.h"
#include "agent/sites/content/tests/QuietMessageFileOwner.h"
#include "agent/sites/subscription/tests/SubscriptionFixture.h"
#include "agent/ui/UIMain.h"
#include "agent/ui/UISettingData.h"

#include <filesystem>
#include <map>

namespace {

using namespace SubscriptionTesting;

// Restores the agent's own manager, without site or settings, around each test.
class OwnManager : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        ActionManager::Install(nullptr);
        InstallQuietActionManager();
        ActionManager::The().SetActionSite(nullptr);
        ActionManager::The().SetCompletionDialogTimeoutSeconds(0);
        ActionManager::The().SetSuppressCompletionDialog(false);
        ActionManager::The().ForgetPowerHistory();
    }
};

TEST_F(OwnManager, WithoutASiteTheActionSiteIsNullAndNoActionIsActive) {
    ActionManager& manager = ActionManager::The();
    EXPECT_EQ(&manager, &ActionManager::The());
    EXPECT_EQ(manager.GetActionSite(), nullptr);
    EXPECT_FALSE(manager.IsActionSite(nullptr));
    EXPECT_FALSE(manager.IsActiveAction());
    EXPECT_FALSE(manager.IsActionOriginSite(nullptr));
    EXPECT_FALSE(manager.AnyActionSiteIsOriginSite());
    std::uint32_t index = 41;
    EXPECT_FALSE(manager.GetActionOfInterestIndex(index));
    EXPECT_EQ(index, 41u);
    EXPECT_EQ(manager.CreateDeleteCount(), 0u);
    manager.ResetCreateDeleteCount();
    EXPECT_EQ(manager.CreateDeleteCount(), 0u);
}

TEST_F(OwnManager, TheSettingsSettersKeepTheirValues) {
    ActionManager& manager = ActionManager::The();
    EXPECT_EQ(manager.GetCompletionDialogTimeoutSeconds(), 0u);
    EXPECT_FALSE(manager.GetSuppressCompletionDialog());
    EXPECT_EQ(manager.GetPowerHistory(), nullptr);

    manager.SetCompletionDialogTimeoutSeconds(15);
    manager.SetSuppressCompletionDialog(true);
    powertests::FakeEnvironment environment;
    AgentPowerHistoryLogger logger;
    PowerHistory history(logger, environment);
    manager.SetPowerHistory(history);
    EXPECT_EQ(ActionManager::The().GetCompletionDialogTimeoutSeconds(), 15u);
    EXPECT_TRUE(ActionManager::The().GetSuppressCompletionDialog());
    EXPECT_EQ(ActionManager::The().GetPowerHistory(), &history);

    manager.SetCompletionDialogTimeoutSeconds(4294967295u);
    manager.SetSuppressCompletionDialog(false);
    EXPECT_EQ(ActionManager::The().GetCompletionDialogTimeoutSeconds(), 4294967295u);
    EXPECT_FALSE(ActionManager::The().GetSuppressCompletionDialog());
}

// The items queued toward the user-interface processes, as "type:value", emptying the queue.
std::vector<std::string> SentToUI() {
    UIDataList items;
    GetUIMainToIOManQueue().ReadMessages(items);
    std::vector<std::string> out;
    for (const auto& item : items) {
        std::string value = "?";
        if (auto* flag = dynamic_cast<const UIPowerHistoryEnable*>(item.get()))
            value = std::to_string(flag->value);
        else if (auto* main = dynamic_cast<const UIMainDialogEnable*>(item.get()))
            value = std::to_string(main->value);
        else if (auto* tray = dynamic_cast<const UIActionRunningTray*>(item.get()))
            value = std::to_string(tray->value);
        else if (auto* top = dynamic_cast<const UIActionRunningTopmost*>(item.get()))
            value = std::to_string(top->value);
        else if (auto* mode = dynamic_cast<const UITrayModeMessage*>(item.get()))
            value = std::to_string(mode->value);
        else if (auto* balloon = dynamic_cast<const UIBalloonModeMessage*>(item.get()))
            value = std::to_string(balloon->value);
        else if (auto* idle = dynamic_cast<const UIUpdatePowerHistoryIdleThreshold*>(item.get()))
            value = std::to_string(idle->value.Microseconds());
        out.push_back(std::to_string(item->Type()) + ":" + value);
    }
    return out;
}

TEST_F(OwnManager, PowerHistorySettingsReachThePowerHistoryAndTheUserInterface) {
    SentToUI();
    ActionManager& manager = ActionManager::The();
    // Without a power history only the user interface hears of them.
    manager.SetPowerHistorySlidingWindow(TimeInterval::Day() * 3);
    manager.SetPowerHistoryIdleThreshold(TimeInterval::Second() * 600);
    manager.SetPowerHistoryEnable(false);
    EXPECT_THAT(SentToUI(), testing::ElementsAre("27:600000000", "28:0"));

    powertests::FakeEnvironment environment;
    AgentPowerHistoryLogger logger;
    PowerHistory history(logger, environment);
    manager.SetPowerHistory(history);
    manager.SetPowerHistorySlidingWindow(TimeInterval(259'200'000'000));
    manager.SetPowerHistoryMonitorPollPeriod(TimeInterval::Second() * 30);
    manager.SetPowerHistoryForcedCleanupPeriod(TimeInterval::Minute() * 5);
    manager.SetPowerHistoryMaximumNumberOfEvents(10);
    history.ProcessEventsAndMonitors();
    EXPECT_EQ(history.GetTrackingWindow().Microseconds(), 259'200'000'000);
    EXPECT_THAT(SentToUI(), testing::IsEmpty());
    manager.ForgetPowerHistory();
}

TEST_F(OwnManager, UserInterfaceSettingsGoToEveryUserInterfaceProcess) {
    SentToUI();
    ActionManager& manager = ActionManager::The();
    manager.SetClientUITrayMode(TrayMode::AlwaysTray);
    manager.SetClientUIBalloonMode(BalloonMode::AlwaysBalloon);
    manager.SetActionRunningTray(true);
    manager.SetActionRunningTopmost(false);
    EXPECT_THAT(SentToUI(), testing::ElementsAre("30:3", "31:2", "36:1", "37:0"));
}

TEST_F(OwnManager, TheManagerOwnsTheEvaluationContextItIsGiven) {
    ActionManager& manager = ActionManager::The();
    EXPECT_EQ(manager.GetEvalContext(), nullptr);
    auto context = std::make_unique<RecordingEvaluationContext>();
    RecordingEvaluationContext* given = context.get();
    manager.SetEvalContext(std::move(context));
    EXPECT_EQ(manager.GetEvalContext(), given);
    manager.SetEvalContext(nullptr);
    EXPECT_EQ(manager.GetEvalContext(), nullptr);
}

// The main-dialog setting decides whether offers can be shown, with the self-service application
// setting of the agent's settings file.
class MainDialogTest : public EmptySettingsFixture {
protected:
    void TearDown() override {
        ActionManager::The().SetCanDisplayOffers(true);
        SetOptionChanged(U8("_ZELClient_ActionManager_SelfServiceApp"));
        SentToUI();
    }
};

TEST_P(MainDialogTest, OffersNeedAMainDialogOrASelfServiceApplication) {
    SentToUI();
    ActionManager& manager = ActionManager::The();
    EXPECT_TRUE(manager.CanDisplayOffers());
    SetOptionChanged(U8("_ZELClient_ActionManager_SelfServiceApp"));
    manager.SetClientUIHasMainDialog(false);
    EXPECT_FALSE(manager.CanDisplayOffers());
    manager.SetClientUIHasMainDialog(true);
    EXPECT_TRUE(manager.CanDisplayOffers());

    Replace(paths.client, ClientSettingText("_ZELClient_ActionManager_SelfServiceApp", "app-a"));
    SetConfigFileToReparse();
    ReparseConfigFile();
    SetOptionChanged(U8("_ZELClient_ActionManager_SelfServiceApp"));
    manager.SetClientUIHasMainDialog(false);
    EXPECT_TRUE(manager.CanDisplayOffers());
    EXPECT_THAT(SentToUI(), testing::ElementsAre("29:0", "29:1", "29:0"));
}

INSTANTIATE_TEST_SUITE_P(Locales, MainDialogTest, testing::Values("C", "C.UTF-8"));

TEST_F(OwnManager, TheActionWorkOfThisFormChangesNothing) {
    ActionManager& manager = ActionManager::The();
    ClientBusyTracker busy;
    manager.StopActiveAction(true);
    // The start-up's restart clean-up reads the pending restarts' mark; no action is there.
    Testing::PendingRestartStorage::Reset();
    manager.InitPendingRestart();
    Testing::PendingRestartStorage::Release();
    manager.UpdatePendingLogin();
    manager.SetScanForHighPriorityActions();
    manager.GatherAfterAction();
    manager.RemoveAdviceIndices(0, 5);
    EXPECT_FALSE(manager.IsActiveAction());
    EXPECT_FALSE(busy.busy);
    EXPECT_FALSE(busy.IsActionBusy());
}

TEST_F(OwnManager, AnInstalledManagerAnswersUntilRemoved) {
    RecordingActionManager recording;
    recording.active = true;
    {
        ScopedActionManager installed(recording);
        EXPECT_EQ(&ActionManager::The(), &recording);
        EXPECT_TRUE(ActionManager::The().IsActiveAction());
        ActionManager::The().ProcessActionCompletion(true, 77, 3, nullptr);
        ActionManager::The().InitializeActionHistory(FileLocation(U8("/var/opt/ZEL/history.db")));
        EXPECT_THAT(recording.calls,
                    testing::ElementsAre("completion:1:77:3",
                                         "init-action-history:/var/opt/ZEL/history.db"));
    }
    EXPECT_NE(&ActionManager::The(), &recording);
    EXPECT_FALSE(ActionManager::The().IsActiveAction());
}

TEST_F(OwnManager, TheAdviceListReachesTheManagerInstalledAtTheTimeOfTheCall) {
    EXPECT_EQ(ActionManagerServices::Current().GetActionSite(), nullptr);
    InstallActionManagerServices();
    std::uint32_t index = 9;
    EXPECT_FALSE(ActionManagerServices::Current().GetActionOfInterestIndex(index));
    EXPECT_EQ(index, 9u);

    RecordingActionManager recording;
    recording.active = true;
    recording.activeIndex = 12;
    ActionManager::Install(&recording);
    ActionManagerServices& seam = ActionManagerServices::Current();
    seam.RemoveAdviceIndices(2, 6);
    EXPECT_TRUE(seam.GetActionOfInterestIndex(index));
    EXPECT_EQ(index, 12u);
    EXPECT_TRUE(seam.IsActionOfInterest(12));
    EXPECT_FALSE(seam.IsActionOfInterest(11));
    EXPECT_THAT(recording.calls, testing::ElementsAre("remove-advice-indices:2-6"));
}

// A message file's owner that is or is not an action site.
class OwnerOfKind : public QuietMessageFileOwner {
public:
    explicit OwnerOfKind(bool action) : action(action) {}
    bool IsActionSite() const override { return action; }
    bool action;
};

TEST_F(OwnManager, MessagesNoLongerRelevantLeaveThePendingList) {
    struct Case {
        bool actionSite;
        bool relevant;
        bool stays;
    };
    const Case cases[] = {{true, false, false}, {true, true, true}, {false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.actionSite << c.relevant);
        OwnerOfKind owner(c.actionSite);
        MessageFile file(owner, FileLocation(U8("/nonexistent/Content1.txt")));
        MessageLocation location(file, 0, {0, 10}, 0, InspectionFingerprint::Opaque(), 42);
        RelevantDownloadItem item;
        item.byOrdinal = true;
        PendingList::Add(42, Instant(), TimeInterval(), {item}, DownloadManager::Downloading);
        ReportManager::ResetForTest();
        ASSERT_FALSE(ReportManager::The().IsReportPending());
        ActionManager::The().LocationRelevant(location, c.relevant);
        EXPECT_EQ(PendingList::InList(42), c.stays);
        // A report becomes pending in every case.
        EXPECT_TRUE(ReportManager::The().IsReportPending());
        PendingList::Cleanup();
    }
}

// What the relay announces reaches the pending download list through the manager: a ping of an
// action, a ping of one download by the CRC of its hash, the busy trigger that drops only the
// entries that found no free job slot, and the non-timer trigger.
TEST_F(OwnManager, ThePendingDownloadListFollowsTheRelaysAnnouncements) {
    ActionManager& manager = ActionManager::The();
    RelevantDownloadItem whole;
    whole.byOrdinal = true;
    RelevantDownloadItem hashed;
    hashed.hashValue = "616263";
    const Instant then(1'000'000);
    PendingList::Add(7, then, TimeInterval(5), {whole}, DownloadManager::NoJobSlot);
    PendingList::Add(8, then, TimeInterval(5), {hashed}, DownloadManager::Downloading);
    EXPECT_EQ(manager.DownloadStatus(7), DownloadManager::NoJobSlot);
    EXPECT_EQ(manager.DownloadStatus(9), DownloadManager::ReadyForRequest);
    EXPECT_FALSE(manager.HasReceivedDownloadPing());

    Instant time;
    TimeInterval interval;
    bool retry = false, pinged = false;
    manager.ReceivedDownloadCRCPing(0x648CBB73);
    ASSERT_TRUE(PendingList::InList(8, time, interval, retry, pinged));
    EXPECT_TRUE(pinged);
    EXPECT_EQ(interval, PendingList::pingInterval);
    EXPECT_TRUE(manager.HasReceivedDownloadPing());
    manager.ReceivedDownloadPing(7);
    ASSERT_TRUE(PendingList::InList(7, time, interval, retry, pinged));
    EXPECT_TRUE(pinged);
    EXPECT_FALSE(retry);

    manager.NonTimerTriggerPendingDownloads();
    EXPECT_TRUE(manager.NonTimerTriggered());
    ASSERT_TRUE(PendingList::InList(8, time, interval, retry, pinged));
    EXPECT_TRUE(retry);
    manager.TriggerDownloadsBlockedByBusy();
    EXPECT_FALSE(PendingList::InList(7));
    EXPECT_TRUE(PendingList::InList(8));
    manager.RemoveFromDownloadPendingList(8);
    EXPECT_FALSE(PendingList::InList(8));
    PendingList::Cleanup();
}

TEST_F(OwnManager, TheAdviceListFillsAndEmptiesTheRelevantActionList) {
    InstallActionManagerServices();
    OwnerOfKind owner(true);
    MessageFile file(owner, FileLocation(U8("/nonexistent/Content1.txt")));
    std::vector<std::unique_ptr<MessageLocation>> locations;
    for (const std::uint32_t index : {10u, 12u, 20u}) {
        locations.push_back(std::make_unique<MessageLocation>(
            file, 0, MessageLocation::Range{0, 10}, 0, InspectionFingerprint::Opaque(), index));
        ActionManagerServices::Current().AddRelevantAction(*locations.back(), index, false);
        EXPECT_TRUE(locations.back()->DisplayState() & MessageLocation::relevantActionMark);
    }
    RelevantActionList& list = ActionManager::The().RelevantActions();
    ASSERT_EQ(list.Entries().size(), 3u);
    list.FindRelevantActionInSet(20, 20).constraint.SetConstraint(20, 237, "", "");
    ActionManagerServices::Current().PurgeActivationConstraintOptimization(20);
    EXPECT_FALSE(list.FindRelevantActionInSet(20, 20).constraint.isSet);

    ActionManagerServices::Current().RemoveAdviceIndices(10, 15);
    ASSERT_EQ(list.Entries().size(), 1u);
    EXPECT_EQ(list.Entries().front().index, 15u);
    ActionManagerServices::Current().ClearRelevantActionList();
    EXPECT_TRUE(list.Entries().empty());
}

TEST_F(OwnManager, RemovingAdviceIndicesErasesTheRemovedActionsFromThePeerCache) {
    VornhiveDownloadCache cache;
    PeerCacheSettings settings;
    settings.enabled = true;
    cache.ConfigurePeerCache(settings);
    VornhiveDownloadCache::Install(&cache);
    InstallActionManagerServices();
    OwnerOfKind owner(true);
    MessageFile file(owner, FileLocation(U8("/nonexistent/Content1.txt")));
    std::vector<std::unique_ptr<MessageLocation>> locations;
    for (const std::uint32_t index : {10u, 20u}) {
        locations.push_back(std::make_unique<MessageLocation>(
            file, 0, MessageLocation::Range{0, 10}, 0, InspectionFingerprint::Opaque(), index));
        ActionManagerServices::Current().AddRelevantAction(*locations.back(), index, false);
    }
    RelevantActionList& list = ActionManager::The().RelevantActions();
    ASSERT_EQ(list.Entries().size(), 2u);
    std::map<std::uint32_t, std::uint64_t> ids;
    for (const RelevantActionItem& item : list.Entries())
        ids[item.index] = item.actionId;
    // Distinct ids so that the kept action is told apart from the removed one.
    ASSERT_NE(ids[10], ids[20]);
    for (const std::uint32_t index : {10u, 20u}) {
        cache.AddVornhiveAction(ids[index]);
        cache.SetActionJobStatus(ids[index], JobPeerDownload);
    }
    ASSERT_EQ(cache.GetActionJobStatus(ids[10]), JobPeerDownload);

    ActionManagerServices::Current().RemoveAdviceIndices(10, 15);
    EXPECT_EQ(cache.GetActionJobStatus(ids[10]), JobUnknown);
    EXPECT_EQ(cache.GetActionJobStatus(ids[20]), JobPeerDownload);
    ActionManagerServices::Current().ClearRelevantActionList();
    VornhiveDownloadCache::Install(nullptr);
}

// The action site as the sites layer loads it from the site database.
class ActionManagerSiteTest : public SubscriptionFixture {
protected:
    void TearDown() override {
        ActionManager::The().SetActionSite(nullptr);
        InstallQuietActionManager();
        SubscriptionFixture::TearDown();
    }
};

TEST_P(ActionManagerSiteTest, HoldsTheActionSiteTheSitesLayerLoaded) {
    // Subscribed from its masthead, then loaded back at the next start.
    const FileLocation mastheadFile = SignedMasthead();
    Masthead masthead;
    ASSERT_TRUE(ParseMasthead(mastheadFile, masthead, false));
    Site* subscribed = AddSite(masthead).GetSite(false);
    ASSERT_NE(subscribed, nullptr);
    subscribed->m_siteType.SetMasterActionType();
    subscribed->Save(7);
    std::filesystem::copy_file(PathOf(mastheadFile),
                               PathOf(StoragePath::SiteMastheadLocation(subscribed->m_dataFolder)),
                               std::filesystem::copy_options::overwrite_existing);
    Site::ReleaseAll();
    ASSERT_EQ(Site::m_list, nullptr);
    Site* loaded = Site::Load(U8("actionsite"), nullptr, 7);
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->IsActionSite());

    ActionManager& manager = ActionManager::The();
    manager.SetActionSite(loaded);
    EXPECT_EQ(manager.GetActionSite(), loaded);
    EXPECT_TRUE(manager.IsActionSite(loaded));
    EXPECT_EQ(Text(manager.GetActionSite()->Name()), "actionsite");
    // No action runs, so no site is an action's origin.
    EXPECT_FALSE(manager.IsActionOriginSite(loaded));
    InstallActionManagerServices();
    EXPECT_EQ(ActionManagerServices::Current().GetActionSite(), loaded);

    // The client reset drops the site before it is deleted.
    manager.SetActionSite(nullptr);
    EXPECT_EQ(manager.GetActionSite(), nullptr);
    EXPECT_FALSE(manager.IsActionSite(loaded));
}

TEST_P(ActionManagerSiteTest, ADeletedActionLosesItsDownloadJobFolderUnderItsSite) {
    const FileLocation mastheadFile = SignedMasthead();
    Masthead masthead;
    ASSERT_TRUE(ParseMasthead(mastheadFile, masthead, false));
    Site* site = AddSite(masthead).GetSite(false);
    ASSERT_NE(site, nullptr);
    ASSERT_EQ(Text(site->Name()), "actionsite");

    const std::string data = PathOf(StoragePath::GetDataLocation());
    const FileLocation keptDataLoc = DownloadManager::GetDataLoc();
    const FileLocation keptStorage = ClientDownloadManager::The().GetStoragePath();
    DownloadManager::SetDataLoc(StoragePath::GetDataLocation());
    ClientDownloadManager::The().SetStoragePath(FileLocation(StdToUTF8Ref(data + "/__Download")));
    std::filesystem::create_directories(data + "/__Download/actionsite/41");
    std::filesystem::create_directories(data + "/__Download/actionsite/42");

    ActionManager::The().NotifyDeletionAction(41, *site);
    EXPECT_FALSE(std::filesystem::exists(data + "/__Download/actionsite/41"));
    EXPECT_TRUE(std::filesystem::exists(data + "/__Download/actionsite/42"));

    // Until now no other test had set them.
    if (!keptStorage.IsEmpty()) ClientDownloadManager::The().SetStoragePath(keptStorage);
    if (!keptDataLoc.IsEmpty()) DownloadManager::SetDataLoc(keptDataLoc);
}

INSTANTIATE_TEST_SUITE_P(Locales, ActionManagerSiteTest, testing::Values("C", "C.UTF-8"));

} // namespace
