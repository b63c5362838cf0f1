// InspectorEvaluationManagerContext: what the host's evaluation manager remembers of its own
// cycles and of its traffic with upstream. A record of optional operations; an empty one counts
// as "never" (or nothing measured).
#pragma once

#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"

#include <cstdint>
#include <string>

// One of the slowest evaluation phases of the host's current usage-profile cycle.
struct TrackingLogEntry {
    TimeInterval elapsed;
    std::string description;
};

class InspectorEvaluationManagerContext {
public:
    virtual ~InspectorEvaluationManagerContext() = default;

    // The longest evaluation cycle measured so far; 0 before the first.
    TimeInterval (*GetMaxCycleTimeInterval)() = nullptr;
    // The mean of the last (up to) 10 cycles; 0 before the first.
    TimeInterval (*GetAvgCycleTimeInterval)() = nullptr;
    // The host's 13 accumulated evaluation times: element 0 the total, the others one kind of
    // work each.
    const TimeInterval* (*GetEvaluationTimeIntervals)() = nullptr;
    // When a command from upstream was last read, by the server's clock; 0 when never.
    Instant (*GetLastCommandTime)() = nullptr;
    // The ranked list of the slowest phases and its length; null (count untouched) while the
    // host does not track them.
    const TrackingLogEntry* (*GetTrackingLog)(std::uint32_t& count) = nullptr;
    // When a report was last posted, by the local clock; 0 when never.
    Instant (*GetLastReportTime)() = nullptr;
};
