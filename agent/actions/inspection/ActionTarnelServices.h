// ActionTarnelServices: the agent's inspector context's services, registration's share included,
// with the action subsystems' share added: the prefetch plug-ins banned in this run and the
// restarts that actions declared pending. The current action stays "none" until the action manager
// runs actions.
#pragma once

#include "agent/registration/RegistrationTarnelServices.h"

#include <list>
#include <string>
#include <vector>

class ActionTarnelServices : public RegistrationTarnelServices {
public:
    void GetBlackListedPlugins(std::list<CopiedUString<UTF8>>& plugins) override;
    bool IsAnyRestartPending() override;
    std::vector<std::string> PendingRestartNames() override;
};

// Installs ActionTarnelServices as the services of the agent's inspector context, in place of the
// ones InstallAgentInspectorContext installed.
void InstallActionTarnelServices();
