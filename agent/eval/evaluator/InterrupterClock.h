// InterrupterClock: the clocks that pace an evaluation: elapsed time (TimeMark::Now) and the
// process's CPU time (getrusage: user plus system time). It also keeps the CPU work start, the
// CPU time at which the current work slice began, which every port pacing by this clock shares:
// System() is one per process, so all real ports share one value. Tests give ports a clock of
// their own.
#pragma once

#include "foundation/core/time/TimeInterval.h"
#include "foundation/core/time/TimeMark.h"

#include <atomic>
#include <cstdint>
#include <optional>

class InterrupterClock {
public:
    InterrupterClock() = default;
    virtual ~InterrupterClock() = default;
    InterrupterClock(const InterrupterClock&) = delete;
    InterrupterClock& operator=(const InterrupterClock&) = delete;

    virtual TimeMark Now() const;
    // The process's CPU time, or none when it cannot be read.
    virtual std::optional<TimeInterval> ProcessCpuTime() const;

    // The shared CPU work start; a port sets it on its first CPU-time check when no port has yet.
    bool HasCpuWorkStart() const { return started.load(); }
    void SetCpuWorkStart(TimeInterval start);
    TimeInterval CpuWorkStart() const { return TimeInterval(workStart.load()); }

    // The process's clock.
    static InterrupterClock& System();

private:
    std::atomic<std::int64_t> workStart{0};
    std::atomic<bool> started{false};
};
