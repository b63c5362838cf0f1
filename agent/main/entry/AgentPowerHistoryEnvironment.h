// What the agent's power history reads from the agent around it: the agent's clock (the apparent
// server date once registration has set the clock hook, and the monotonic time mark), the agent
// log and the logged-on console sessions.
#pragma once

#include "agent/settings/power/PowerHistory.h"

class AgentPowerHistoryEnvironment : public PowerHistoryEnvironment {
public:
    // The agent's clock hook (ProcessTableClock).
    Instant ApparentServerDate() override;
    // The monotonic clock's mark.
    TimeMark CurrentMark() override;
    // Log::MakeEntry: main thread only, as the history's processing is.
    void LogEntry(std::string_view text) override;
    // The session ids of UnixPlatform::GetLoggedOnSessions.
    std::list<std::uint32_t> LoggedOnSessions() override;
};
