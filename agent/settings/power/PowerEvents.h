// The events of the power history: a computer power or global activity event, a session's
// activity event and a monitor event, each with its type and the instant it happened.
#pragma once

#include "foundation/core/containers/NullOr.h"
#include "foundation/core/time/Instant.h"

#include <cstdint>

enum PowerEventType : std::uint32_t {
    // Nothing is known before this instant.
    StartOfTrackingEvent = 1,
    MonitorOnEvent = 2,
    // The agent shut down (system list) or the monitor went off (monitor list).
    OffEvent = 3,
    SuspendEvent = 5,
    ResumeEvent = 7,
    ActiveEvent = 101,
    IdleEvent = 102,
    LogOnEvent = 103,
    LogOffEvent = 104,
};

struct PowerEvent {
    PowerEventType type{};
    Instant instant;

    friend bool operator==(const PowerEvent&, const PowerEvent&) = default;
};

struct ActivityPowerEvent {
    PowerEventType type{};
    Instant instant;
    std::uint32_t session = 0;
};

struct MonitorPowerEvent {
    PowerEventType type{};
    Instant instant;
    // Absent when the number of monitors is not available.
    NullOr<std::uint32_t> monitorCount;

    // The same monitor state: equal counts, and equal types or neither of them off (start of
    // tracking and monitor on are one state).
    bool SameTypeAndCountAs(const MonitorPowerEvent& other) const {
        if (!(monitorCount == other.monitorCount)) return false;
        return type == other.type || (type != OffEvent && other.type != OffEvent);
    }

    friend bool operator==(const MonitorPowerEvent&, const MonitorPowerEvent&) = default;
};
