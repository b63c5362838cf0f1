// Stopwatch: an accumulating elapsed-time meter. It can be started and stopped any number of
// times and adds up the running spans until it is reset. It reads TimeMark::Now() unless it is
// given another clock (tests and pacing code that must be driven by a clock of their own).
#pragma once

#include "foundation/core/time/TimeInterval.h"
#include "foundation/core/time/TimeMark.h"

#include <functional>

class Stopwatch {
public:
    using Clock = std::function<TimeMark()>;

    // A stopped stopwatch reading 0; an empty clock means TimeMark::Now.
    explicit Stopwatch(Clock clock = {});

    // Marks the start and sets it running (a running stopwatch restarts its current span).
    void Start();
    // Adds the running span to the accumulated time and stops; a stopped one stays as it is.
    void Stop();
    // Accumulated time 0, stopped.
    void Reset();
    // The accumulated time plus, while running, the time since the last start.
    TimeInterval ElapsedTime() const;
    bool IsRunning() const { return running; }

private:
    TimeMark Now() const;

    TimeInterval accumulated;
    TimeMark startMark;
    bool running = false;
    Clock clock;
};
