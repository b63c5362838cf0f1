// InterrupterClock: elapsed and CPU time of the process.
#include "agent/eval/evaluator/InterrupterClock.h"

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

std::int64_t Microseconds(const timeval& value) {
    return static_cast<std::int64_t>(value.tv_sec) * 1000000 + value.tv_usec;
}

// Every processor the system is configured with, online or not: the process can use no more.
std::uint32_t ConfiguredProcessors() {
    const long count = ::sysconf(_SC_NPROCESSORS_CONF);
    return count > 0 ? static_cast<std::uint32_t>(count) : 0;
}

} // namespace

TimeMark InterrupterClock::Now() const {
    return TimeMark::Now();
}

std::optional<TimeInterval> InterrupterClock::ProcessCpuTime() const {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return std::nullopt;
    return TimeInterval(Microseconds(usage.ru_utime) + Microseconds(usage.ru_stime));
}

void InterrupterClock::SetCpuWorkStart(TimeInterval start) {
    workStart.store(start.Microseconds());
    started.store(true);
}

InterrupterClock& InterrupterClock::System() {
    static InterrupterClock clock(ConfiguredProcessors());
    return clock;
}
