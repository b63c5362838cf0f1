// Stopwatch: accumulating elapsed-time meter.
#include "foundation/core/time/Stopwatch.h"

#include <utility>

// Spans are differences between readings of one clock, added to the total only by Stop, so Start
// on a running stopwatch and Reset both discard the span under way.
Stopwatch::Stopwatch(Clock clock) : clock(std::move(clock)) {}

TimeMark Stopwatch::Now() const {
    return clock ? clock() : TimeMark::Now();
}

void Stopwatch::Start() {
    startMark = Now();
    running = true;
}

void Stopwatch::Stop() {
    if (!running) return;
    accumulated += Now() - startMark;
    running = false;
}

void Stopwatch::Reset() {
    accumulated = TimeInterval::Zero();
    running = false;
}

TimeInterval Stopwatch::ElapsedTime() const {
    return running ? accumulated + (Now() - startMark) : accumulated;
}
