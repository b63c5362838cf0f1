// PowerHistoryLogger: where the power history keeps its events between agent starts. The agent's
// own logger keeps nothing: a read gives one start-of-tracking event at the read instant, every
// write is dropped, and the history starts afresh with every agent start. Other loggers override
// the operations and may throw; the history catches what they throw.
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
    virtual void Initialize(const FileLocation& location);
    // Appends the stored events of the last `window` before `now`.
    virtual void ReadSystemEvents(Instant now, TimeInterval window, std::list<PowerEvent>& events);
    virtual void ReadMonitorEvents(Instant now, TimeInterval window,
                                   NullOr<std::uint32_t> monitorCount,
                                   std::list<MonitorPowerEvent>& events);
    virtual void InsertSystemEvent(Instant instant, PowerEventType type);
    virtual void InsertMonitorEvent(Instant instant, PowerEventType type,
                                    NullOr<std::uint32_t> monitorCount);
    // Drop the stored events older than `instant`; the flag is unused here.
    virtual void CleanSystemEvents(Instant instant, bool flag);
    virtual void CleanMonitorEvents(Instant instant, bool flag);
    // Empties the store.
    virtual void DisableLogging();
    // Sets the current store aside; says what was done.
    virtual std::string BackupLog(Instant now);
};
