// The running action's debug-log entries, apart from the rest of its services: the debug log's
// declarations share names with the control manager's stop reasons.
#include "agent/actions/running/AgentRunningActionServices.h"

#include "agent/control/log/EMsg.h"

void AgentRunningActionServices::DebugMessage(std::string_view text) {
    ::DebugMessage(text);
}
