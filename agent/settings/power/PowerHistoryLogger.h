// PowerHistoryLogger: where the power history keeps its events between agent starts. A logger may
// throw; the history catches what it throws. The agent's own logger is AgentPowerHistoryLogger.
#pragma once

#include "agent/settings/power/PowerEvents.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <list>
#include <string>

class PowerHistoryLogger {
public:
    virtual ~PowerHistoryLogger() = default;
    // Opens the store at `location`.
    virtual void Initialize(const FileLocation& location) = 0;
    // Appends the stored events of the last `window` before `now`.
    virtual void ReadSystemEvents(Instant now, TimeInterval window,
                                  std::list<PowerEvent>& events) = 0;
    virtual void ReadMonitorEvents(Instant now, TimeInterval window,
                                   NullOr<std::uint32_t> monitorCount,
                                   std::list<MonitorPowerEvent>& events) = 0;
    virtual void InsertSystemEvent(Instant instant, PowerEventType type) = 0;
    virtual void InsertMonitorEvent(Instant instant, PowerEventType type,
                                    NullOr<std::uint32_t> monitorCount) = 0;
    // Drop the stored events older than `instant`; the flag is unused by the history.
    virtual void CleanSystemEvents(Instant instant, bool flag) = 0;
    virtual void CleanMonitorEvents(Instant instant, bool flag) = 0;
    // Empties the store.
    virtual void DisableLogging() = 0;
    // Sets the current store aside; says what was done.
    virtual std::string BackupLog(Instant now) = 0;
};
