// The commands for the loop: the one an action set, the control manager's (queued from the
// relay's notifications) and the command poll's.
#include "agent/client/AgentLoopServices.h"

#include "agent/control/ControlManager.h"
#include "agent/control/polling/CommandPollingManager.h"
#include "agent/main/driver/DriverServices.h"
#include "agent/main/loop/MainLoopHelpers.h"

namespace {

class AgentCommandIntake final : public CommandIntake {
public:
    ControlCommand TakeActionCommand() override { return ::TakeActionCommand(); }
    ControlCommand GetPendingCommand() override {
        return ControlManager::The().GetPendingCommand();
    }
    ControlCommand GetPolledCommand() override {
        return CommandPollingManager::The().GetPendingCommand();
    }
    void LogNetworkCommandLine(std::string_view text) override {
        ControlManager::The().LogNetworkCommandLine(text);
    }
    void PollForCommands(AuthenticationHandler& authentication, bool logIt) override {
        CommandPollingManager::The().PollForCommands(authentication, logIt);
    }
};

} // namespace

std::unique_ptr<CommandIntake> MakeAgentCommandIntake() {
    return std::make_unique<AgentCommandIntake>();
}
