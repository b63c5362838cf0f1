// Address changes and connection events, from the control manager.
#include "agent/client/AgentLoopServices.h"

#include "agent/control/ControlManager.h"

namespace {

class AgentConnectivity final : public Connectivity {
public:
    Instant IPChanged(Instant now) override { return ControlManager::The().IPChanged(now); }
    void TriggerConnectionEvent(AuthenticationHandler& authentication) override {
        ControlManager::The().TriggerConnectionEvent(&authentication);
    }
    void GetConnectedToZELNetwork(AuthenticationHandler& authentication) override {
        ControlManager::The().GetConnectedToZELNetwork(&authentication);
    }
    IPAddressUnified GetConnectedAddress() override {
        return ControlManager::The().GetConnectedAddress();
    }
};

} // namespace

std::unique_ptr<Connectivity> MakeAgentConnectivity() {
    return std::make_unique<AgentConnectivity>();
}
