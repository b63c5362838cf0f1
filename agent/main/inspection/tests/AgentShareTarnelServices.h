// The control loop's and the driver's share of the agent's inspector-context services, made
// whole for tests of that share alone: what the higher parts answer (the action manager, client
// authentication, the prefetch plug-ins) has nothing to tell here.
#pragma once

#include "agent/crypto/certificates/Certificates.h"
#include "agent/main/inspection/AgentTarnelServices.h"

namespace Testing {

class AgentShareTarnelServices : public AgentTarnelServices {
public:
    bool GetCurrentActionData(InspectorActionData&) override { return false; }
    bool GetEvaluatedActionData(InspectorActionData&) override { return false; }
    bool GetActionDataById(std::uint64_t, InspectorActionData&, void (*)()) override {
        return false;
    }
    bool IsAnyRestartPending() override { return false; }
    std::vector<std::string> PendingRestartNames() override { return {}; }
    bool IsAuthenticating() override { return false; }
    bool HasCertificate() override { return false; }
    AutoX509 AuthenticationCertificate() override { return CreateX509(); }
    void GetBlackListedPlugins(std::list<CopiedUString<UTF8>>& plugins) override {
        plugins.clear();
    }
    void GetDeploymentData(InspectorDeploymentData*) override {}
};

// Installs one AgentShareTarnelServices for the rest of the test (until services are removed).
inline void InstallAgentShareTarnelServices() {
    static AgentShareTarnelServices services;
    TarnelServices::Install(&services);
}

} // namespace Testing
