// The agent's inspector context over the banned prefetch plug-ins and the pending restarts.
#include "agent/actions/inspection/ActionTarnelServices.h"

#include "agent/actions/PluginBlackList.h"
#include "agent/actions/restarts/PendingRestarts.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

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
