// The agent's power-history logger: nothing is stored.
#include "agent/settings/power/PowerHistoryLogger.h"

// Stores nothing between agent starts: each read appends one start-of-tracking event at `now`,
// whatever the window, so a history begins afresh, while inserts, cleans and the emptying of the
// store do nothing.
void PowerHistoryLogger::Initialize(const FileLocation&) {}

void PowerHistoryLogger::ReadSystemEvents(Instant now, TimeInterval,
                                          std::list<PowerEvent>& events) {
    events.push_back(PowerEvent{StartOfTrackingEvent, now});
}

void PowerHistoryLogger::ReadMonitorEvents(Instant now, TimeInterval,
                                           NullOr<std::uint32_t> monitorCount,
                                           std::list<MonitorPowerEvent>& events) {
    // The count is passed through as given, so an absent count stays absent in the event.
    events.push_back(MonitorPowerEvent{StartOfTrackingEvent, now, monitorCount});
}

void PowerHistoryLogger::InsertSystemEvent(Instant, PowerEventType) {}

void PowerHistoryLogger::InsertMonitorEvent(Instant, PowerEventType, NullOr<std::uint32_t>) {}

void PowerHistoryLogger::CleanSystemEvents(Instant, bool) {}

void PowerHistoryLogger::CleanMonitorEvents(Instant, bool) {}

void PowerHistoryLogger::DisableLogging() {}

// The answer ends up in the agent log when an initialisation is retried.
std::string PowerHistoryLogger::BackupLog(Instant) {
    return "NOT IMPLEMENTED";
}
