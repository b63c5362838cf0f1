// The agent's command services and command-poll services, made and installed.
#include "agent/client/AgentManagerServices.h"
#include "agent/client/AgentServices.h"
#include "agent/client/commands/AgentControlCommandServices.h"

#include "agent/client/AgentOptionValues.h"
#include "agent/control/ControlManager.h"
#include "agent/control/polling/CommandPollingManager.h"

std::unique_ptr<ControlCommandServices> MakeAgentControlCommandServices() {
    return MakeAgentControlCommandServices(InstalledAgentOptionValues());
}

std::unique_ptr<ControlCommandServices> MakeAgentControlCommandServices(OptionValues& values) {
    return std::make_unique<AgentControlCommandServices>(values);
}

void InstallAgentCommandServices(ControlManager& control) {
    SetCommandPollingServices(&TheAgentCommandPollingServices());
    static AgentControlCommandServices commands(InstalledAgentOptionValues());
    control.SetCommandServices(&commands);
}
