// The command services' log lines: the agent log, the debug log with its relay-selection and UDP
// message switches, and its named messages for a command handed to the loop and a connection
// event.
#include "agent/client/commands/AgentControlCommandServices.h"

#include "agent/client/ClientDebugMessages.h"
#include "agent/control/log/AgentLog.h"

void AgentControlCommandServices::AgentLog(std::string_view text) {
    Log::MakeEntry(text);
}

void AgentControlCommandServices::DebugLog(std::string_view text) {
    ClientDebug::Message(text);
}

void AgentControlCommandServices::RelaySelectLog(std::string_view text) {
    ClientDebug::RelaySelect(text, "");
}

bool AgentControlCommandServices::RelaySelectMessagesEnabled() {
    return ClientDebug::RelaySelectMessagesEnabled();
}

bool AgentControlCommandServices::UDPMessagesEnabled() {
    return ClientDebug::UDPMessagesEnabled();
}

void AgentControlCommandServices::NewCommandUsed(std::uint32_t type, std::uint32_t argument1,
                                                 std::uint32_t argument2) {
    ClientDebug::NewCommandUsed(type, argument1, argument2);
}

void AgentControlCommandServices::ConnectionEventMessage() {
    ClientDebug::ConnectionEvent();
}
