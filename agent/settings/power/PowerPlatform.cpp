// The power hooks of this platform: none of them has anything to report.
#include "agent/settings/power/PowerPlatform.h"

namespace UnixPlatform {

bool RegisterForSystemPowerEvents(PowerHistory&) {
    return false;
}

void HandleSystemPowerEvents() {}

// The threshold comes in by reference and is left as it was.
void CheckUserActivity(PowerHistory&, TimeInterval&) {}

void ForceActive() {}

NullOr<MonitorPowerEvent> GetCurrentMonitorEvent(Instant) {
    return {};
}

NullOr<std::uint32_t> GetMonitorCount() {
    return {};
}

} // namespace UnixPlatform

// The qualified name is needed here and in the forwarders below: unqualified, the call would find
// this same function and recurse without end.
bool RegisterForSystemPowerEvents(PowerHistory& history) {
    return UnixPlatform::RegisterForSystemPowerEvents(history);
}

void HandleSystemPowerEvents() {
    UnixPlatform::HandleSystemPowerEvents();
}

void CheckUserActivity(PowerHistory& history, TimeInterval& idleThreshold) {
    UnixPlatform::CheckUserActivity(history, idleThreshold);
}

void ForceActive() {
    UnixPlatform::ForceActive();
}

NullOr<MonitorPowerEvent> GetCurrentMonitorEvent(Instant now) {
    return UnixPlatform::GetCurrentMonitorEvent(now);
}

NullOr<std::uint32_t> GetMonitorCount() {
    return UnixPlatform::GetMonitorCount();
}

// Suspend and resume say nothing about whether a user is active. If a log-on, a suspend and a
// resume all expire, the log-on is the one that can still describe the state.
bool ImportantTypeForActivityTracking(PowerEventType type) {
    return type != SuspendEvent && type != ResumeEvent;
}
