// What the relay the agent registered with can serve, as the registration manager recorded it.
#include "agent/client/AgentLoopServices.h"

#include "agent/registration/RegistrationManager.h"

namespace {

class AgentServerCapabilities final : public ServerCapabilities {
public:
    bool IsUploadCompatible() override { return RegistrationManager::The().IsUploadCompatible(); }
    bool IsFastEvalCompatible() override {
        return RegistrationManager::The().IsFastEvalCompatible();
    }
    bool IsAuthenticationCompatible() override {
        return RegistrationManager::The().IsAuthenticationCompatible();
    }
    bool IsAppLoggingCompatible() override {
        return RegistrationManager::The().IsappLoggingCompatible();
    }
};

} // namespace

std::unique_ptr<ServerCapabilities> MakeAgentServerCapabilities() {
    return std::make_unique<AgentServerCapabilities>();
}
