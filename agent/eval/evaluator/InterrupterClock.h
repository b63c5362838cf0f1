// InterrupterClock: the clocks that pace an evaluation: elapsed time (TimeMark::Now) and the
// process's CPU time (getrusage: user plus system time). It also keeps the CPU work start, the
// CPU time at which the current work slice began, which every port pacing by this clock shares:
// System() is one per process, so all real ports share one value. Tests give ports a clock of
// their own.
//
// A clock may also know how many processors the process can keep busy at once: the CPU time can
// then grow by at most that many times the elapsed time, which lets a port know that a work slice
// is not used up yet without reading the CPU time (a system call). 0 means no such bound.
#pragma once

#include "foundation/core/time/TimeInterval.h"
#include "foundation/core/time/TimeMark.h"

#include <atomic>
#include <cstdint>
#include <optional>

class InterrupterClock {
public:
    explicit InterrupterClock(std::uint32_t processors = 0) : processors(processors) {}
    virtual ~InterrupterClock() = default;
    InterrupterClock(const InterrupterClock&) = delete;
    InterrupterClock& operator=(const InterrupterClock&) = delete;

    virtual TimeMark Now() const;
    // The process's CPU time, or none when it cannot be read.
    virtual std::optional<TimeInterval> ProcessCpuTime() const;

    // The most CPU time per elapsed time the process can use, in processors; 0 when unknown.
    std::uint32_t Processors() const { return processors; }

    // The shared CPU work start; a port sets it on its first CPU-time check when no port has yet.
    bool HasCpuWorkStart() const { return started.load(); }
    void SetCpuWorkStart(TimeInterval start);
    TimeInterval CpuWorkStart() const { return TimeInterval(workStart.load()); }

    // The process's clock.
    static InterrupterClock& System();

private:
    const std::uint32_t processors;
    std::atomic<std::int64_t> workStart{0};
    std::atomic<bool> started{false};
};
