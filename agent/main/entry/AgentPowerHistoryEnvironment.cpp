// The agent's services behind the power history.
#include "agent/main/entry/AgentPowerHistoryEnvironment.h"

#include "agent/control/log/AgentLog.h"
#include "agent/main/ProcessTableBuild.h"
#include "relevance/inspectors/sessions/SessionInfo.h"

Instant AgentPowerHistoryEnvironment::ApparentServerDate() {
    return ProcessTableClock();
}

TimeMark AgentPowerHistoryEnvironment::CurrentMark() {
    return TimeMark::Now();
}

void AgentPowerHistoryEnvironment::LogEntry(std::string_view text) {
    Log::MakeEntry(text);
}

std::list<std::uint32_t> AgentPowerHistoryEnvironment::LoggedOnSessions() {
    std::list<std::uint32_t> sessions;
    for (const SessionInfo& session : UnixPlatform::GetLoggedOnSessions())
        sessions.push_back(static_cast<std::uint32_t>(session.SessionId()));
    return sessions;
}
