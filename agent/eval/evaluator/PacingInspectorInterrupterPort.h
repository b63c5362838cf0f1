// PacingInspectorInterrupterPort: the state and configuration shared by the interrupters that
// pace relevance evaluation: how long to work and sleep per slice, how often an evaluation may
// be interrupted, the clocks and the running totals. TimingInspectorInterrupterPort implements
// the pacing itself. File readers poll the bare InspectorInterrupterPort interface; this class is
// the configurable port the evaluation contexts carry.
#pragma once

#include "agent/eval/evaluator/InterrupterClock.h"
#include "foundation/core/time/Stopwatch.h"
#include "foundation/core/time/TimeInterval.h"
#include "relevance/engine/registry/InspectorContext.h"

#include <cstdint>

class PacingInspectorInterrupterPort : public InspectorInterrupter {
public:
    static constexpr std::uint32_t defaultCpuShare = 100;

    explicit PacingInspectorInterrupterPort(InterrupterClock& clock = InterrupterClock::System());

    // Configures the pacing: work slices of workMs, followed by sleeps that give the evaluation
    // sharePercent of the time (0 counts as 100) on top of sleepMs per slice; interruptions at
    // most every interruptMs; measured in CPU time or elapsed time. The pacing state is kept.
    void SetInterruptSleepTimes(std::uint32_t sleepMs, std::uint32_t workMs,
                                std::uint32_t interruptMs, std::uint32_t sharePercent,
                                bool useCpuTime);
    // Starts a new slice of reading: total sleep 0, the too-soon timer restarted.
    void ResetInterruptionTimer();
    // Restarts the too-soon timer (a guard receiver starts a question).
    void StartTooSoonTimer();
    // All time slept through this port since construction or ResetInterruptionTimer.
    const TimeInterval& SleepTime() const { return totalSleep; }

    virtual void Sleep(std::uint32_t milliseconds) const = 0;

    bool Trickle() const { return trickle; }
    void SetTrickle(bool on) { trickle = on; }
    TimeInterval SlowTrickleSleep() const { return slowTrickleSleep; }
    void SetSlowTrickleSleep(TimeInterval sleep) { slowTrickleSleep = sleep; }
    TimeInterval YieldSleep() const { return yieldSleep; }
    void SetYieldSleep(TimeInterval sleep) { yieldSleep = sleep; }

    bool UsesCpuTime() const { return useCpuTime; }
    // Reading the process's CPU time failed; pacing goes on by elapsed time.
    bool CpuTimeUnavailable() const { return cpuTimeUnavailable; }
    TimeInterval SleepPerSlice() const { return sleepTime; }
    TimeInterval WorkPerSlice() const { return workTime; }
    TimeInterval InterruptInterval() const { return interruptInterval; }
    TimeInterval AdaptiveWork() const { return adaptiveWork; }
    TimeInterval AdaptiveSleep() const { return adaptiveSleep; }

protected:
    Stopwatch MakeStopwatch() const;

    InterrupterClock& clock;
    bool trickle = false;
    bool useCpuTime = true;
    TimeInterval slowTrickleSleep = TimeInterval(125000);
    TimeInterval yieldSleep = TimeInterval(10000);
    TimeInterval sleepTime = TimeInterval(480000);
    TimeInterval workTime = TimeInterval(10000);
    TimeInterval interruptInterval = TimeInterval(5000000);
    mutable Stopwatch tooSoonStopwatch;
    Stopwatch sleepStopwatch;
    Stopwatch runStopwatch;
    mutable TimeInterval totalSleep;
    mutable TimeInterval lastSleepEnd;
    mutable TimeInterval adaptiveWork;
    mutable TimeInterval adaptiveSleep;
    mutable bool cpuTimeUnavailable = false;
};
