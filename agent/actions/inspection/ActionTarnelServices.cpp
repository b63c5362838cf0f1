// The agent's inspector context over the banned prefetch plug-ins.
#include "agent/actions/inspection/ActionTarnelServices.h"

#include "agent/actions/PluginBlackList.h"

void ActionTarnelServices::GetBlackListedPlugins(std::list<CopiedUString<UTF8>>& plugins) {
    ::GetBlackListedPlugins(plugins);
}

void InstallActionTarnelServices() {
    static ActionTarnelServices services;
    TarnelServices::Install(&services);
}
