// The registration's log lines: the agent log and the debug log.
#include "agent/client/registration/AgentRegistrationServices.h"

#include "agent/control/log/AgentLog.h"
#include "agent/control/log/EMsg.h"

void AgentRegistrationServices::LogEntry(std::string_view text) {
    Log::MakeEntry(text);
}

void AgentRegistrationServices::DebugMessage(std::string_view text) {
    ::DebugMessage(text);
}

void AgentRegistrationServices::RelaySelectMessage(std::string_view text) {
    ::RelaySelect(text);
}

std::uint32_t AgentRegistrationServices::LogDetail() {
    return EMsg::GetLogDetail();
}

void AgentRegistrationServices::MissingRegistrationUrlMessage() {
    ::MissingRegistrationUrl();
}

void AgentRegistrationServices::UnregisteredMessage() {
    ::Unregistered();
}

void AgentRegistrationServices::RegistrationFailedMessage() {
    ::RegistrationFailed();
}
