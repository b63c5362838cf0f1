// TimingInspectorInterrupterPort: the interrupter of the agent's and the query tools' inspector
// contexts. On every TooSoon it spends the evaluation's CPU budget (after each slice of work it
// sleeps so that work and sleep keep the configured proportion, measured in the CPU time of the
// evaluating thread or, when that is not wanted or cannot be read, in elapsed time), ends the
// evaluation when its time-out has passed, and every interrupt interval lets the helper raise when
// something more urgent is pending. The port raises nothing itself: exceptions come from the
// helper.
#pragma once

#include "agent/eval/evaluator/PacingInspectorInterrupterPort.h"

#include <cstdint>

// What the owner of a timing port supplies.
class TimingInspectorInterrupterPortHelper {
public:
    virtual ~TimingInspectorInterrupterPortHelper() = default;
    // Sleeps up to `milliseconds`, may return early; returns the milliseconds not slept.
    virtual std::uint32_t DoSleep(std::uint32_t milliseconds) = 0;
    virtual bool GetStopRequest() const = 0;
    // Raises when something pending must end the current evaluation; returns otherwise.
    virtual void ThrowIfMessage() = 0;
    // Always raises.
    [[noreturn]] virtual void ThrowControlAction() = 0;
};

class TimingInspectorInterrupterPort : public PacingInspectorInterrupterPort {
public:
    // The longest single CPU-time pacing sleep, and the bounds of the adaptive slices.
    static constexpr TimeInterval longestCpuPause = TimeInterval(20000000);
    static constexpr TimeInterval shortestAdaptive = TimeInterval(1000);
    static constexpr TimeInterval longestAdaptive = TimeInterval(1000000);

    explicit TimingInspectorInterrupterPort(TimingInspectorInterrupterPortHelper& helper,
                                            InterrupterClock& clock = InterrupterClock::System());

    // Paces, checks the time-out (the helper's ThrowControlAction) and answers whether it is too
    // soon for an interrupting event. With a stop request pending it answers false at once.
    bool TooSoon() const override;
    // Restarts the too-soon timer and lets the helper raise a pending message.
    void ThrowInterruptingEvent() const override;
    // Sleeps through the helper and counts the time slept.
    void Sleep(std::uint32_t milliseconds) const override;

    // Sleeps when the current work slice has used up its share (the CPU budget calls it).
    void SleepIfNeeded() const;
    // The calling thread's CPU time; 0 (and elapsed-time pacing from then on) when it cannot be
    // read.
    TimeInterval GetCpuTime() const;
    // Restarts the too-soon timer when it runs; a stopped one stays stopped.
    void ResetTooSoonTimer();
    // Limits evaluations to `timeout` from now; 0 removes the limit.
    void SetTimeout(TimeInterval timeout);

private:
    void PaceByCpuTime() const;
    // The CPU time, remembered with the elapsed time at which it was read.
    TimeInterval ReadCpuTime(TimeInterval now) const;
    // Whether the slice cannot be used up at elapsed time `now`, judged from the last reading.
    bool CertainlyWithinSlice(TimeInterval now) const;
    void PaceByElapsedTime() const;

    TimingInspectorInterrupterPortHelper& helper;
    Stopwatch timeoutStopwatch;
    TimeInterval timeout;
    mutable bool haveReading = false;
    mutable TimeInterval lastReading, lastReadingAt;
};
