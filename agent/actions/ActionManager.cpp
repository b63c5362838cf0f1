// The action manager's singleton, the installation of a replacement, the settings it hands on to
// the power history and the user-interface processes, and the advice list's seam over whichever
// manager is installed.
#include "agent/actions/ActionManager.h"

#include "agent/settings/options/OptionCache.h"
#include "agent/settings/power/PowerHistory.h"
#include "agent/sites/advice/ManagerServices.h"
#include "agent/ui/UIMain.h"
#include "agent/ui/UISettingData.h"

namespace {

constexpr StringOptionId cSelfServiceAppOption = 32;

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
    void LocationRelevant(const MessageLocation& location, bool relevant) override {
        ActionManager::The().LocationRelevant(location, relevant);
    }
    bool GetActionOfInterestIndex(std::uint32_t& index) override {
        return ActionManager::The().GetActionOfInterestIndex(index);
    }
    Site* GetActionSite() override { return ActionManager::The().GetActionSite(); }
};

} // namespace

ActionManager::~ActionManager() {
    actionSite = nullptr;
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

void ActionManager::SetClientUITrayMode(std::uint32_t mode) {
    SendToUI<UITrayModeMessage>(mode);
}

void ActionManager::SetClientUIBalloonMode(std::uint32_t mode) {
    SendToUI<UIBalloonModeMessage>(mode);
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

void InstallActionManagerServices() {
    static ActionManagerAdviceServices services;
    ActionManagerServices::Install(&services);
}
