// InterrupterClock: elapsed time, and the CPU time of the calling thread.
#include "agent/eval/evaluator/InterrupterClock.h"

#include <sys/resource.h>
#include <sys/time.h>

namespace {

std::int64_t Microseconds(const timeval& value) {
    return static_cast<std::int64_t>(value.tv_sec) * 1000000 + value.tv_usec;
}

} // namespace

TimeMark InterrupterClock::Now() const {
    return TimeMark::Now();
}

std::optional<TimeInterval> InterrupterClock::ThreadCpuTime() const {
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0) return std::nullopt;
    return TimeInterval(Microseconds(usage.ru_utime) + Microseconds(usage.ru_stime));
}

void InterrupterClock::SetCpuWorkStart(TimeInterval start) {
    // The value goes in before the flag, so a thread that sees HasCpuWorkStart true reads a stored
    // start and not the initial 0.
    workStart.store(start.Microseconds());
    started.store(true);
}

InterrupterClock& InterrupterClock::System() {
    // A thread runs on one processor at a time.
    static InterrupterClock clock(1);
    return clock;
}

UnchargedWork::UnchargedWork(InterrupterClock& clock)
    : clock(clock), start(clock.ThreadCpuTime()) {}

UnchargedWork::~UnchargedWork() {
    // Without a work start there is no slice to move.
    if (!start || !clock.HasCpuWorkStart()) return;
    const std::optional<TimeInterval> end = clock.ThreadCpuTime();
    // With a work start of 100 ms and readings of 130 and 150, the start moves to 120, so the
    // slice still counts the 30 ms used before.
    if (end && *start < *end) clock.SetCpuWorkStart(clock.CpuWorkStart() + (*end - *start));
}
