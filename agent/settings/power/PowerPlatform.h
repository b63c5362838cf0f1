// The hooks through which the operating system would report power events, monitor state and
// user activity to the power history. This platform reports none of them: the history learns of
// the agent's own start and stop, of console sessions from the action manager and of user
// activity from the user-interface processes.
#pragma once

#include "agent/settings/power/PowerEvents.h"
#include "foundation/core/time/TimeInterval.h"

#include <cstdint>

class PowerHistory;

namespace UnixPlatform {

// Always false: nothing here reports suspend, resume or shutdown.
bool RegisterForSystemPowerEvents(PowerHistory& history);
void HandleSystemPowerEvents();
void CheckUserActivity(PowerHistory& history, TimeInterval& idleThreshold);
void ForceActive();
// Always absent.
NullOr<MonitorPowerEvent> GetCurrentMonitorEvent(Instant now);
NullOr<std::uint32_t> GetMonitorCount();

} // namespace UnixPlatform

bool RegisterForSystemPowerEvents(PowerHistory& history);
void HandleSystemPowerEvents();
void CheckUserActivity(PowerHistory& history, TimeInterval& idleThreshold);
void ForceActive();
NullOr<MonitorPowerEvent> GetCurrentMonitorEvent(Instant now);
NullOr<std::uint32_t> GetMonitorCount();

// Whether an event may describe the state at the start of a list: every type but suspend and
// resume.
bool ImportantTypeForActivityTracking(PowerEventType type);
