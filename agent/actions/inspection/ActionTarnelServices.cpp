// The agent's inspector context over the banned prefetch plug-ins, the pending restarts and the
// action manager's action data.
#include "agent/actions/inspection/ActionTarnelServices.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/PluginBlackList.h"
#include "agent/actions/restarts/PendingRestarts.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

bool ActionTarnelServices::GetCurrentActionData(InspectorActionData& data) {
    return ActionManager::The().GetActiveActionData(&data);
}

bool ActionTarnelServices::GetEvaluatedActionData(InspectorActionData& data) {
    return ActionManager::The().GetCurrentActionData(&data);
}

bool ActionTarnelServices::GetActionDataById(std::uint64_t id, InspectorActionData& data,
                                             void (*progress)()) {
    return ActionManager::The().GetActionDataById(id, &data, progress);
}

void ActionTarnelServices::GetBlackListedPlugins(std::list<CopiedUString<UTF8>>& plugins) {
    ::GetBlackListedPlugins(plugins);
}

bool ActionTarnelServices::IsAnyRestartPending() {
    return ::IsAnyRestartPending();
}

std::vector<std::string> ActionTarnelServices::PendingRestartNames() {
    std::vector<std::string> names;
    for (std::size_t index = 0;; ++index) {
        try {
            names.push_back(GetPendingRestartName(index));
        } catch (const std::out_of_range&) {
            return names;
        }
    }
}

void InstallActionTarnelServices() {
    static ActionTarnelServices services;
    TarnelServices::Install(&services);
}
