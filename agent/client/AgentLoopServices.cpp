// The service loop's services on the agent's real managers, and the installed-services switch.
#include "agent/client/AgentLoopServices.h"

namespace {

LoopServices* installedLoopServices = nullptr;

} // namespace

LoopServices& TheLoopServices() {
    static AgentLoopServices agentServices;
    return installedLoopServices != nullptr ? *installedLoopServices : agentServices;
}

void SetLoopServices(LoopServices* services) {
    installedLoopServices = services;
}
