// The agent's real driver: the one-shot commands and the service run.
#include "agent/client/AgentClientDriver.h"

#include "agent/client/AgentServices.h"
#include "agent/client/ClientMain.h"
#include "agent/commands/ClientCommands.h"

#include <memory>

bool AgentClientDriver::ProcessClientCommands(int argc, char** argv, int& exitCode) {
    // The commands read the options and bind the crypto library as the service does.
    InstallControlServices();
    return ::ProcessClientCommands(argc, argv, exitCode);
}

std::string AgentClientDriver::CommandsUsage() const {
    return ClientCommandsUsage();
}

// The agent's power history, over the entry's logger and its clock and server-date services.
std::unique_ptr<PowerHistory>
AgentClientDriver::CreatePowerHistory(PowerHistoryLogger& logger,
                                      PowerHistoryEnvironment& environment) {
    return std::make_unique<PowerHistory>(logger, environment);
}

StopReason AgentClientDriver::ClientMain(void* context, std::string& message,
                                         PowerHistory& powerHistory) {
    return static_cast<StopReason>(::ClientMain(context, message, powerHistory));
}
