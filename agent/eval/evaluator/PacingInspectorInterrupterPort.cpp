// PacingInspectorInterrupterPort: pacing configuration and timers.
#include "agent/eval/evaluator/PacingInspectorInterrupterPort.h"

// Members initialize in declaration order: clock precedes the stopwatches that read it, and
// workTime and sleepTime have their defaults before the adaptive values copy them.
PacingInspectorInterrupterPort::PacingInspectorInterrupterPort(InterrupterClock& clock)
    : clock(clock), tooSoonStopwatch(MakeStopwatch()), sleepStopwatch(MakeStopwatch()),
      runStopwatch(MakeStopwatch()), adaptiveWork(workTime), adaptiveSleep(sleepTime) {
    runStopwatch.Start();
    lastSleepEnd = runStopwatch.ElapsedTime();
}

Stopwatch PacingInspectorInterrupterPort::MakeStopwatch() const {
    // The lambda captures the clock's address and not this port, so the stopwatch depends only on
    // the clock's lifetime.
    InterrupterClock* source = &clock;
    return Stopwatch([source] { return source->Now(); });
}

void PacingInspectorInterrupterPort::SetInterruptSleepTimes(std::uint32_t sleepMs,
                                                            std::uint32_t workMs,
                                                            std::uint32_t interruptMs,
                                                            std::uint32_t sharePercent,
                                                            bool cpuTime) {
    useCpuTime = cpuTime;
    // Mapping 0 to 100 also keeps the division below from dividing by zero.
    const std::int64_t share = sharePercent == 0 ? defaultCpuShare : sharePercent;
    // Milliseconds are 32-bit counts; their sum wraps like one.
    const std::uint32_t slice = sleepMs + workMs;
    // With sleepMs 0, workMs 10 and share 50, the whole cycle is 20000 microseconds; less 10000 of
    // work, 10000 of sleep remain. At share 100 the result is just sleepMs.
    sleepTime = TimeInterval(static_cast<std::int64_t>(slice) * 1000 * 100 / share -
                             static_cast<std::int64_t>(workMs) * 1000);
    workTime = TimeInterval(static_cast<std::int64_t>(workMs) * 1000);
    interruptInterval = TimeInterval(static_cast<std::int64_t>(interruptMs) * 1000);
}

void PacingInspectorInterrupterPort::ResetInterruptionTimer() {
    sleepStopwatch.Reset();
    tooSoonStopwatch.Reset();
    tooSoonStopwatch.Start();
    totalSleep = TimeInterval::Zero();
}

void PacingInspectorInterrupterPort::StartTooSoonTimer() {
    tooSoonStopwatch.Reset();
    // Unlike ResetInterruptionTimer, this leaves totalSleep and sleepStopwatch alone, so a new
    // question keeps the sleep counted so far.
    tooSoonStopwatch.Start();
}
