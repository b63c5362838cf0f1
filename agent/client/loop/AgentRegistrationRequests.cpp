// What the other steps ask of registration, through the control manager and the relay selector.
#include "agent/client/AgentLoopServices.h"

#include "agent/control/ControlManager.h"
#include "agent/registration/RelaySelector.h"

namespace {

class AgentRegistrationRequests final : public RegistrationRequests {
public:
    void RunUnregistered() override { ControlManager::The().RunUnregistered(false); }
    void ForceRegister(RegisterOrRelaySelectReason reason) override {
        ControlManager::The().ForceRegister(reason);
    }
    void ForceRelaySelect(RegisterOrRelaySelectReason reason) override {
        ControlManager::The().ForceRelaySelect(reason);
    }
    void ClearSelectedRelay() override { ControlManager::The().ClearSelectedRelay(); }
    void UninitializeRelaySelector() override { RelaySelector::The().Uninitialize(); }
};

} // namespace

std::unique_ptr<RegistrationRequests> MakeAgentRegistrationRequests() {
    return std::make_unique<AgentRegistrationRequests>();
}
