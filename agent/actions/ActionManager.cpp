// The action manager's singleton, the installation of a replacement, the settings it hands on to
// the power history and the user-interface processes, the action history it opens at start-up,
// and the advice list's seam over whichever manager is installed.
#include "agent/actions/ActionManager.h"

#include "agent/actions/MainThreadActionHistoryLogger.h"
#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/manager/ActionMessages.h"
#include "agent/actions/relevant/PendingList.h"
#include "agent/actions/relevant/RelevantActionQueries.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/log/EMsg.h"
#include "agent/eval/history/ActionHistoryIO.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/reports/ReportManager.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/settings/power/PowerHistory.h"
#include "agent/sites/Site.h"
#include "agent/sites/advice/ManagerServices.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/notation/Notation.h"
#include "agent/sites/notation/NotationStore.h"
#include "agent/ui/UIData.h"
#include "agent/ui/UIMain.h"
#include "agent/ui/UISettingData.h"
#include "files/storage/ReservedNames.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/textview/StdTextViews.h"

#include <exception>

namespace {

constexpr StringOptionId cSelfServiceAppOption = 32;
// How long StartBlockActionTimer holds actions back.
const TimeInterval cBlockActionInterval = TimeInterval::Second() * 60;

// Hands `item` to the user-interface manager, which sends it to every user-interface process.
template <class Item, class Value>
void SendToUI(Value value) {
    WriteToIOMan(std::make_unique<Item>(value));
}

ActionManager*& InstalledActionManager() {
    static ActionManager* manager = nullptr;
    return manager;
}

// The advice list's view of the action manager: every call goes to the manager installed at the
// time of the call.
class ActionManagerAdviceServices : public ActionManagerServices {
public:
    void RemoveAdviceIndices(std::uint32_t first, std::uint32_t end) override {
        ActionManager::The().RemoveAdviceIndices(first, end);
    }
    void AddRelevantAction(MessageLocation& location, std::uint32_t index,
                           bool relevanceChanged) override {
        ActionManager::The().AddRelevantAction(location, index, relevanceChanged);
    }
    void PurgeActivationConstraintOptimization(std::uint32_t index) override {
        ActionManager::The().PurgeActivationConstraintOptimization(index);
    }
    void ClearRelevantActionList() override { ActionManager::The().ClearRelevantActionList(); }
    void LocationRelevant(const MessageLocation& location, bool relevant) override {
        ActionManager::The().LocationRelevant(location, relevant);
    }
    bool GetActionOfInterestIndex(std::uint32_t& index) override {
        return ActionManager::The().GetActionOfInterestIndex(index);
    }
    Site* GetActionSite() override { return ActionManager::The().GetActionSite(); }
    std::uint32_t FindSubActionAdviceListIndex(std::uint32_t groupIndex, std::uint16_t n) override {
        return ActionManager::The().FindSubActionAdviceListIndex(groupIndex, n);
    }
    void UpdatePerActionInstantiationState(std::uint64_t id, std::uint16_t count,
                                           std::uint16_t activeCount, const Instant& time,
                                           std::uint16_t line, std::string_view results) override {
        ActionManager::The().UpdatePerActionInstantiationState(id, count, activeCount, time, line,
                                                               results);
    }
};

// _ZELClient_Download_PreCacheStageEnabled.
constexpr BooleanOptionId cPreCacheStageEnabledOption = 18;

// _ZELClient_ActionManager_HistoryKeepDays.
constexpr NumericOptionId cHistoryKeepDaysOption = 0;

std::string MessageOf(const std::exception& failure) {
    if (const auto* own = dynamic_cast<const DebuggableException*>(&failure))
        return UTF8ToStd(own->uwhat());
    return failure.what();
}

} // namespace

ActionManager::ActionManager() {
    relevantActions.SetStopRequest(
        [] { return AdviceControlServices::Current().GetStopRequest(); });
}

ActionManager::~ActionManager() {
    actionSite = nullptr;
}

void ActionManager::InitializeActionHistory(const FileLocation& location) {
    OpenActionHistory(location, RegistrationManager::The().GetApparentServerDate(),
                      OptionCache::The().GetValueNumeric(cHistoryKeepDaysOption));
}

void ActionManager::OpenActionHistory(const FileLocation& location, Instant serverDate,
                                      std::uint32_t keepDays) {
    actionHistory.reset();
    MainThreadActionHistoryLogger logger;
    try {
        actionHistory = std::make_unique<ActionHistoryIO>(location, logger);
    } catch (const std::exception& failure) {
        Log::MakeEntry("ActionHistoryIO failed to initialize: " + MessageOf(failure));
        return;
    }
    try {
        actionHistory->PurgeActionHistoryItems(ActionHistoryCutoff(serverDate, keepDays));
    } catch (const std::exception& failure) {
        // The history stays open with what it held.
        Log::MakeEntry("Action history purge failed: " + MessageOf(failure));
    }
}

void ActionManager::RemoveAdviceIndices(std::uint32_t first, std::uint32_t end) {
    // The running action's entry goes: the action stops; behind the range it moves down.
    if (activeAction && activeAction->RemoveAdviceIndices(first, end)) StopActiveAction(false);
    relevantActions.RemoveAdviceIndices(first, end, [](const RelevantActionItem& item) {
        WriteToIOMan(std::make_unique<UIRemoveAllData>(item.actionId));
        VornhiveDownloadCache::The().DeleteActionFromCache(item.actionId);
    });
    OfferManagerServices::Current().RemoveAdviceIndices(first, end);
}

void ActionManager::AddRelevantAction(MessageLocation& location, std::uint32_t index, bool reset) {
    relevantActions.AddRelevantAction(location, index, reset);
}

void ActionManager::TriggerDownloadsBlockedByBusy() {
    PendingList::TriggerBlockedByBusy();
}

void ActionManager::RemoveFromDownloadPendingList(std::uint64_t actionId) {
    PendingList::RemoveFromList(actionId);
}

void ActionManager::ReceivedDownloadPing(std::uint64_t actionId) {
    PendingList::SetReceivedPing(actionId);
}

void ActionManager::ReceivedDownloadCRCPing(std::uint32_t crc) {
    PendingList::SetReceivedCRCPing(crc);
}

void ActionManager::NonTimerTriggerPendingDownloads() {
    nonTimerTrigger = true;
    PendingList::TriggerRetries();
}

bool ActionManager::HasReceivedDownloadPing() const {
    return PendingList::HasRecievedPing();
}

bool ActionManager::HasRunnableAction() const {
    AdviceList& list = AdviceList::TheAdviceList();
    return relevantActions.HasRunnableAction([&list](const RelevantActionItem& item) {
        if (item.index >= list.Count()) return true;
        BufferedNotationReference notation(list[item.index]);
        return (notation->GetActionState().m_actionFlags & ActionState::constrained) != 0;
    });
}

DownloadManager::Status ActionManager::DownloadStatus(std::uint64_t actionId) const {
    return PendingList::GetStatus(actionId);
}

bool ActionManager::IsRelevantAction(std::uint64_t actionId) {
    return ::IsRelevantAction(relevantActions, AdviceList::TheAdviceList(), actionId);
}

void ActionManager::PurgeNonRelevantPreCacheDownloads() {
    ::PurgeNonRelevantPreCacheDownloads(
        StoragePath::GetGlobalLocation().Child(cRESERVED_DIRECTORY_DOWNLOAD),
        OptionCache::The().GetValueBoolean(cPreCacheStageEnabledOption),
        [this](std::uint64_t id) { return IsRelevantAction(id); });
}

void ActionManager::UpdatePerActionInstantiationState(std::uint64_t actionId, std::uint16_t count,
                                                      std::uint16_t activeCount,
                                                      const Instant& time, std::uint16_t line,
                                                      std::string_view results) {
    if (!actionHistory) return;
    const auto total = static_cast<std::uint16_t>(activeCount == 0 ? count + 1 : count);
    actionHistory->UpdatePerActionInstantiationState(actionId, total, activeCount, time, line,
                                                     results);
}

void ActionManager::PurgeActivationConstraintOptimization(std::uint32_t index) {
    relevantActions.PurgeActivationConstraintOptimization(index);
}

void ActionManager::ClearRelevantActionList() {
    relevantActions.ClearRelevantActionList();
}

ActionManager& ActionManager::The() {
    static ActionManager own;
    ActionManager* installed = InstalledActionManager();
    return installed != nullptr ? *installed : own;
}

void ActionManager::Install(ActionManager* manager) {
    InstalledActionManager() = manager;
}

void ActionManager::SetPowerHistorySlidingWindow(TimeInterval window) {
    if (powerHistory) powerHistory->SetTrackingWindowTriggered(window);
}

void ActionManager::SetPowerHistoryIdleThreshold(TimeInterval threshold) {
    if (powerHistory) powerHistory->SetIdleThresholdTriggered(threshold);
    SendToUI<UIUpdatePowerHistoryIdleThreshold>(threshold);
}

void ActionManager::SetPowerHistoryMonitorPollPeriod(TimeInterval period) {
    if (powerHistory) powerHistory->SetMonitorPollPeriodTriggered(period);
}

void ActionManager::SetPowerHistoryForcedCleanupPeriod(TimeInterval period) {
    if (powerHistory) powerHistory->SetForcedCleanupPeriodTriggered(period);
}

void ActionManager::SetPowerHistoryMaximumNumberOfEvents(std::uint32_t maximum) {
    if (powerHistory) powerHistory->SetMaximumNumberOfEventsTriggered(maximum);
}

void ActionManager::SetPowerHistoryEnable(bool enable) {
    if (powerHistory) {
        if (enable)
            powerHistory->EnablePowerHistoryTriggered();
        else
            powerHistory->DisablePowerHistoryTriggered();
    }
    SendToUI<UIPowerHistoryEnable>(enable);
}

void ActionManager::SetClientUITrayMode(TrayMode mode) {
    SendToUI<UITrayModeMessage>(static_cast<std::uint32_t>(mode));
}

void ActionManager::SetClientUIBalloonMode(BalloonMode mode) {
    SendToUI<UIBalloonModeMessage>(static_cast<std::uint32_t>(mode));
}

void ActionManager::SetClientUIHasMainDialog(bool hasMainDialog) {
    SetCanDisplayOffers(hasMainDialog || !GetOptionValueString(cSelfServiceAppOption).IsEmpty());
    SendToUI<UIMainDialogEnable>(hasMainDialog);
}

void ActionManager::SetActionRunningTray(bool tray) {
    SendToUI<UIActionRunningTray>(tray);
}

void ActionManager::SetActionRunningTopmost(bool topmost) {
    SendToUI<UIActionRunningTopmost>(topmost);
}

void ActionManager::SetScanForHighPriorityActions() {
    relevantActions.Position() = relevantActions.Begin();
    relevantActions.SavedPosition() = relevantActions.Begin();
    scanningHighPriority = true;
}

void ActionManager::StartBlockActionTimer() {
    blockAction = true;
    blockActionTimer = Instant::Now() + cBlockActionInterval;
}

RelevantActionItem* ActionManager::FindRelevantActionInSet(std::uint64_t actionId) {
    return FindRelevantLeafOrLeader(relevantActions, actionId);
}

void InstallActionManagerServices() {
    static ActionManagerAdviceServices services;
    ActionManagerServices::Install(&services);
}

void ActionManager::LocationRelevant(const MessageLocation& location, bool relevant) {
    if (!relevant && location.File().Owner().IsActionSite()) {
        if (PendingList::RemoveFromList(location.DravinID()))
            ActionDebugMessage(location.DravinID(),
                               "removed from pending list (no longer relevant)");
        VornhiveDownloadCache::The().DeleteActionFromCache(location.DravinID());
    }
    ReportManager::The().SetReportPending();
}

void ActionManager::NotifyDeletionAction(std::uint64_t messageId, Site& site) {
    ClientDownloadManager::The().Cancel(messageId, UTF8ToStd(site.Name()));
}
