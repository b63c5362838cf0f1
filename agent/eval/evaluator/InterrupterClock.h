// InterrupterClock: the clocks that pace an evaluation: elapsed time (TimeMark::Now) and the CPU
// time of the thread that paces (getrusage: user plus system time). It also keeps the CPU work
// start, the CPU time at which the current work slice began, which every port pacing by this
// clock shares: System() is one per process, so all real ports share one value; they all pace
// the one thread that evaluates. Tests give ports a clock of their own.
//
// The CPU time is the pacing thread's own, not the process's: a pacing sleep holds back only the
// thread that sleeps, so the work of other threads (the peer server answering every host that
// connects, the user-interface channel, transfers) must not be charged to it, or whoever keeps
// those threads busy would hold the evaluating thread asleep without lowering what they use.
//
// A clock may also know how many processors the measured CPU time can keep busy at once: the CPU
// time can then grow by at most that many times the elapsed time, which lets a port know that a
// work slice is not used up yet without reading the CPU time (a system call). 0 means no such
// bound; one thread's CPU time grows by at most the elapsed time.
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
    // The calling thread's CPU time, or none when it cannot be read.
    virtual std::optional<TimeInterval> ThreadCpuTime() const;

    // The most CPU time per elapsed time the measured time can grow by, in processors; 0 when
    // unknown.
    std::uint32_t Processors() const { return processors; }

    // The shared CPU work start; a port sets it on its first CPU-time check when no port has yet.
    bool HasCpuWorkStart() const { return started.load(); }
    void SetCpuWorkStart(TimeInterval start);
    TimeInterval CpuWorkStart() const { return TimeInterval(workStart.load()); }

    // The process's clock, measuring the calling thread's CPU time.
    static InterrupterClock& System();

private:
    const std::uint32_t processors;
    std::atomic<std::int64_t> workStart{0};
    std::atomic<bool> started{false};
};

// UnchargedWork: while it lives, the CPU time the calling thread uses is not charged to the work
// slice of the ports pacing by `clock` (the slice's start moves on by that much), as for work the
// evaluating thread does on behalf of other threads: writing the log lines they queued for it.
// Such work is bounded where it is queued; charging it would let whoever makes the lines (a peer
// that connects again and again) hold the evaluating thread asleep.
class UnchargedWork {
public:
    explicit UnchargedWork(InterrupterClock& clock = InterrupterClock::System());
    ~UnchargedWork();
    UnchargedWork(const UnchargedWork&) = delete;
    UnchargedWork& operator=(const UnchargedWork&) = delete;

private:
    InterrupterClock& clock;
    const std::optional<TimeInterval> start;
};
