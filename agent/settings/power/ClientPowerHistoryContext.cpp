// The inspectors' view of the power history.
#include "agent/settings/power/ClientPowerHistoryContext.h"

// Readers go through this check, so an unset history throws instead of being dereferenced. The
// context does not own the history, which must outlive its use here.
PowerHistory& ClientPowerHistoryContext::History() const {
    if (powerHistory_ == nullptr) throw InvalidPowerHistory();
    return *powerHistory_;
}

TimeInterval ClientPowerHistoryContext::GetTrackingWindow() const {
    return History().GetTrackingWindow();
}

Instant ClientPowerHistoryContext::GetCurrentInstant() const {
    return History().GetCurrentInstant();
}

// The sessions share one view, so reading another session overwrites the list returned before.
const std::list<PowerEvent>&
ClientPowerHistoryContext::GetActivityEvents(std::uint32_t session) const {
    return History().GetActivityEvents(session);
}

const std::list<PowerEvent>& ClientPowerHistoryContext::GetSystemPowerEvents() const {
    return History().GetSystemPowerEvents();
}

const std::list<MonitorPowerEvent>& ClientPowerHistoryContext::GetMonitorPowerEvents() const {
    return History().GetMonitorPowerEvents();
}
