// AgentPowerHistoryLogger: the agent's power-history logger on this platform, which keeps
// nothing: a read gives one start-of-tracking event at the read instant, every write is dropped,
// and the history starts afresh with every agent start.
#pragma once

#include "agent/settings/power/PowerHistoryLogger.h"

// optional: the agent keeps no store of its power history on this platform: the events live in
// memory only and the history starts afresh at every start, so there is nothing to open, write,
// clean or empty.
class AgentPowerHistoryLogger : public PowerHistoryLogger {
public:
    void Initialize(const FileLocation& location) override;
    void ReadSystemEvents(Instant now, TimeInterval window, std::list<PowerEvent>& events) override;
    void ReadMonitorEvents(Instant now, TimeInterval window, NullOr<std::uint32_t> monitorCount,
                           std::list<MonitorPowerEvent>& events) override;
    void InsertSystemEvent(Instant instant, PowerEventType type) override;
    void InsertMonitorEvent(Instant instant, PowerEventType type,
                            NullOr<std::uint32_t> monitorCount) override;
    void CleanSystemEvents(Instant instant, bool flag) override;
    void CleanMonitorEvents(Instant instant, bool flag) override;
    void DisableLogging() override;
    // Nothing is set aside: "NOT IMPLEMENTED".
    std::string BackupLog(Instant now) override;
};
