// ActionTarnelServices: the agent's inspector context's services, registration's share included,
// with the action subsystems' share added: the prefetch plug-ins banned in this run and the
// restarts that actions declared pending, and the action manager's action data.
#pragma once

#include "agent/registration/RegistrationTarnelServices.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class ActionTarnelServices : public RegistrationTarnelServices {
public:
    // The action manager's answers: the running action, the action being evaluated and any
    // action by id.
    bool GetCurrentActionData(InspectorActionData& data) override;
    bool GetEvaluatedActionData(InspectorActionData& data) override;
    bool GetActionDataById(std::uint64_t id, InspectorActionData& data,
                           void (*progress)()) override;
    void GetBlackListedPlugins(std::list<CopiedUString<UTF8>>& plugins) override;
    bool IsAnyRestartPending() override;
    std::vector<std::string> PendingRestartNames() override;
};

// Installs ActionTarnelServices as the services of the agent's inspector context, in place of the
// ones InstallAgentInspectorContext installed.
void InstallActionTarnelServices();
