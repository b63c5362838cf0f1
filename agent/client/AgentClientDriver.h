// The agent's real driver for the process entry: the one-shot commands of the command line and
// the service run of ClientMain.
#pragma once

#include "agent/main/entry/ClientEntry.h"

class AgentClientDriver : public ClientDriver {
public:
    bool ProcessClientCommands(int argc, char** argv, int& exitCode) override;
    std::string CommandsUsage() const override;
    std::unique_ptr<PowerHistory> CreatePowerHistory(PowerHistoryLogger& logger,
                                                     PowerHistoryEnvironment& environment) override;
    StopReason ClientMain(void* context, std::string& message, PowerHistory& powerHistory) override;
};
