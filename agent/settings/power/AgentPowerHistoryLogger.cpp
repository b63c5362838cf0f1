// The agent's power-history logger: nothing is stored.
#include "agent/settings/power/AgentPowerHistoryLogger.h"

// The two reads append one event to the caller's list without emptying it first, so a caller that
// reads again has to clear the list itself; the other methods ignore their arguments.
void AgentPowerHistoryLogger::Initialize(const FileLocation&) {}

void AgentPowerHistoryLogger::ReadSystemEvents(Instant now, TimeInterval,
                                               std::list<PowerEvent>& events) {
    events.push_back(PowerEvent{StartOfTrackingEvent, now});
}

void AgentPowerHistoryLogger::ReadMonitorEvents(Instant now, TimeInterval,
                                                NullOr<std::uint32_t> monitorCount,
                                                std::list<MonitorPowerEvent>& events) {
    // The count is passed on as given, absent included, so later monitor events have something to
    // be compared with.
    events.push_back(MonitorPowerEvent{StartOfTrackingEvent, now, monitorCount});
}

void AgentPowerHistoryLogger::InsertSystemEvent(Instant, PowerEventType) {}

void AgentPowerHistoryLogger::InsertMonitorEvent(Instant, PowerEventType, NullOr<std::uint32_t>) {}

void AgentPowerHistoryLogger::CleanSystemEvents(Instant, bool) {}

void AgentPowerHistoryLogger::CleanMonitorEvents(Instant, bool) {}

void AgentPowerHistoryLogger::DisableLogging() {}

std::string AgentPowerHistoryLogger::BackupLog(Instant) {
    // The caller puts this text into its log entry.
    return "NOT IMPLEMENTED";
}
