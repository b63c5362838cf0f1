// The action manager's singleton, the installation of a replacement, and the advice list's seam
// over whichever manager is installed.
#include "agent/actions/ActionManager.h"

#include "agent/sites/advice/ManagerServices.h"

namespace {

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

void InstallActionManagerServices() {
    static ActionManagerAdviceServices services;
    ActionManagerServices::Install(&services);
}
