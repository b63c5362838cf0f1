// Registration's share of the agent's inspector-context services with the control loop's, made
// whole for tests of those shares: what the action subsystems answer (the action manager, the
// pending restarts, the prefetch plug-ins) has nothing to tell here.
#pragma once

#include "agent/registration/RegistrationTarnelServices.h"

namespace Testing {

class RegistrationShareTarnelServices : public RegistrationTarnelServices {
public:
    bool GetCurrentActionData(InspectorActionData&) override { return false; }
    bool GetEvaluatedActionData(InspectorActionData&) override { return false; }
    bool GetActionDataById(std::uint64_t, InspectorActionData&, void (*)()) override {
        return false;
    }
    bool IsAnyRestartPending() override { return false; }
    std::vector<std::string> PendingRestartNames() override { return {}; }
    void GetBlackListedPlugins(std::list<CopiedUString<UTF8>>& plugins) override {
        plugins.clear();
    }
};

// Installs one RegistrationShareTarnelServices for the rest of the test.
inline void InstallRegistrationShareTarnelServices() {
    static RegistrationShareTarnelServices services;
    TarnelServices::Install(&services);
}

} // namespace Testing
