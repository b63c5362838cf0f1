// The changes of the agent's client certificate credentials, and their reset.
#include "agent/client/AgentLoopServices.h"

#include "agent/control/options/OptionsManager.h"
#include "agent/registration/ClientAuthentication.h"

#include <memory>

namespace {

class AgentClientAuthenticationChanges final : public ClientAuthenticationChanges {
public:
    bool ClientAuthenticationChanged() override {
        return ClientAuthentication::The().ConfigurationChanged(true);
    }
    void ResetClientAuthentication() override {
        ClientAuthentication::The().ResetClientAuthentication(
            OptionsManager::The().KeyStorageLocation());
    }
};

} // namespace

std::unique_ptr<ClientAuthenticationChanges> MakeAgentClientAuthenticationChanges() {
    return std::make_unique<AgentClientAuthenticationChanges>();
}
