// TimingInspectorInterrupterPort: pacing by CPU or elapsed time, time-outs and interruptions.
#include "agent/eval/evaluator/TimingInspectorInterrupterPort.h"

#include <algorithm>
#include <limits>

namespace {

TimeInterval Clamp(TimeInterval value) {
    return std::clamp(value, TimingInspectorInterrupterPort::shortestAdaptive,
                      TimingInspectorInterrupterPort::longestAdaptive);
}

std::uint32_t WholeMilliseconds(TimeInterval interval) {
    const std::int64_t ms = interval.Microseconds() / 1000;
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(ms, 0, std::numeric_limits<std::uint32_t>::max()));
}

// used × sleep ÷ work − idle, with a product too large for 64 bits taken as the longest pause.
TimeInterval CpuPause(TimeInterval used, TimeInterval sleep, TimeInterval work, TimeInterval idle) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(used.Microseconds(), sleep.Microseconds(), &product))
        return TimingInspectorInterrupterPort::longestCpuPause;
    return TimeInterval(product / work.Microseconds()) - idle;
}

} // namespace

TimingInspectorInterrupterPort::TimingInspectorInterrupterPort(
    TimingInspectorInterrupterPortHelper& helper, InterrupterClock& clock)
    : PacingInspectorInterrupterPort(clock), helper(helper), timeoutStopwatch(MakeStopwatch()) {}

bool TimingInspectorInterrupterPort::TooSoon() const {
    if (helper.GetStopRequest()) return false;
    SleepIfNeeded();
    const bool tooSoon = tooSoonStopwatch.ElapsedTime() < interruptInterval;
    if (timeout != TimeInterval::Zero() && timeoutStopwatch.ElapsedTime() >= timeout)
        helper.ThrowControlAction();
    return tooSoon;
}

void TimingInspectorInterrupterPort::ThrowInterruptingEvent() const {
    tooSoonStopwatch.Reset();
    tooSoonStopwatch.Start();
    helper.ThrowIfMessage();
}

void TimingInspectorInterrupterPort::Sleep(std::uint32_t milliseconds) const {
    const TimeMark before = clock.Now();
    helper.DoSleep(milliseconds);
    totalSleep += clock.Now() - before;
}

void TimingInspectorInterrupterPort::SleepIfNeeded() const {
    if (useCpuTime)
        PaceByCpuTime();
    else
        PaceByElapsedTime();
}

void TimingInspectorInterrupterPort::PaceByCpuTime() const {
    // Without a work slice there is no proportion to keep.
    if (workTime <= TimeInterval::Zero()) return;
    const TimeInterval now = runStopwatch.ElapsedTime();
    if (!clock.HasCpuWorkStart()) clock.SetCpuWorkStart(ReadCpuTime(now));
    if (!cpuTimeUnavailable && CertainlyWithinSlice(now)) return;
    TimeInterval cpuReading;
    TimeInterval used;
    if (cpuTimeUnavailable) {
        used = now - lastSleepEnd;
    } else {
        cpuReading = ReadCpuTime(now);
        used = cpuReading - clock.CpuWorkStart();
    }
    if (used >= TimeInterval::Zero() && used <= workTime) return;
    const TimeInterval idle = std::max(now - lastSleepEnd - used, TimeInterval::Zero());
    const TimeInterval pause = CpuPause(used, sleepTime, workTime, idle);
    if (pause > TimeInterval::Zero())
        helper.DoSleep(WholeMilliseconds(std::min(pause, longestCpuPause)));
    const TimeInterval after = runStopwatch.ElapsedTime();
    lastSleepEnd = after;
    totalSleep += after - now;
    clock.SetCpuWorkStart(cpuReading);
}

TimeInterval TimingInspectorInterrupterPort::ReadCpuTime(TimeInterval now) const {
    lastReading = GetCpuTime();
    lastReadingAt = now;
    haveReading = !cpuTimeUnavailable;
    return lastReading;
}

// The CPU time never runs backwards and grows by at most the clock's processors times the elapsed
// time, so the last reading bounds what the slice can have used since.
bool TimingInspectorInterrupterPort::CertainlyWithinSlice(TimeInterval now) const {
    const std::uint32_t processors = clock.Processors();
    if (processors == 0 || !haveReading) return false;
    const TimeInterval start = clock.CpuWorkStart();
    if (lastReading < start || now < lastReadingAt) return false;
    const std::int64_t usedAtReading = (lastReading - start).Microseconds();
    std::int64_t growth = 0;
    if (__builtin_mul_overflow((now - lastReadingAt).Microseconds(),
                               static_cast<std::int64_t>(processors), &growth))
        return false;
    return usedAtReading + growth <= workTime.Microseconds();
}

void TimingInspectorInterrupterPort::PaceByElapsedTime() const {
    const TimeInterval now = runStopwatch.ElapsedTime();
    const TimeInterval ran = now - lastSleepEnd;
    if (ran >= TimeInterval::Zero() && ran <= adaptiveWork) return;
    adaptiveWork = Clamp(adaptiveWork + workTime - ran);
    helper.DoSleep(WholeMilliseconds(adaptiveSleep));
    const TimeInterval after = runStopwatch.ElapsedTime();
    lastSleepEnd = after;
    adaptiveSleep = Clamp(adaptiveSleep + sleepTime - (after - now));
    totalSleep += after - now;
}

TimeInterval TimingInspectorInterrupterPort::GetCpuTime() const {
    const std::optional<TimeInterval> cpu = clock.ThreadCpuTime();
    if (cpu) return *cpu;
    cpuTimeUnavailable = true;
    return TimeInterval::Zero();
}

void TimingInspectorInterrupterPort::ResetTooSoonTimer() {
    if (!tooSoonStopwatch.IsRunning()) return;
    tooSoonStopwatch.Reset();
    tooSoonStopwatch.Start();
}

void TimingInspectorInterrupterPort::SetTimeout(TimeInterval newTimeout) {
    timeoutStopwatch.Reset();
    timeout = newTimeout;
    if (timeout != TimeInterval::Zero()) timeoutStopwatch.Start();
}
