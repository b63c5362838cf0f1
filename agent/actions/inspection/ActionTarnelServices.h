// ActionTarnelServices: the agent's inspector context's services with the action subsystems'
// share added: the prefetch plug-ins banned in this run. The current action stays "none" until
// the action manager runs actions.
#pragma once

#include "agent/main/inspection/AgentTarnelServices.h"

class ActionTarnelServices : public AgentTarnelServices {
public:
    void GetBlackListedPlugins(std::list<CopiedUString<UTF8>>& plugins) override;
};

// Installs ActionTarnelServices as the services of the agent's inspector context, in place of the
// ones InstallAgentInspectorContext installed.
void InstallActionTarnelServices();
