// Counting events that someone else decides the number of, so that what is done for each (a log
// line, mostly) stays within a number a minute. MinuteCount counts events in minutes: a minute
// starts with the first event after the last minute ended, or at once when the clock went back
// before the minute's start. DropTally counts what was dropped and says when to tell of it: at
// once for the first drop, then at most once per interval, with every drop since the last
// telling. PacedAllowance gives out what is asked for at a pace: a few at once, then one more
// every so often.
#pragma once

#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"

#include <cstdint>
#include <optional>

class MinuteCount {
public:
    // Counts one event at `now`; answers how many the minute holds, this one included.
    std::uint64_t Count(Instant now);

private:
    std::optional<Instant> minuteStart_;
    std::uint64_t counted_ = 0;
};

class DropTally {
public:
    explicit DropTally(TimeInterval interval = TimeInterval::Minute()) : interval_(interval) {}

    // Counts one drop at `now`. When it is time to tell (nothing was told yet, the interval has
    // passed since the last telling, or that lies in the future: the clock went back), answers
    // the drops since the last telling, this one included, and starts a new count; otherwise
    // nothing.
    std::optional<std::uint64_t> Count(Instant now);

private:
    TimeInterval interval_;
    std::uint64_t dropped_ = 0;
    std::optional<Instant> lastTold_;
};

class PacedAllowance {
public:
    // As many as `atOnce` at once, then one more every `spacing` (more than zero), never more
    // than `atOnce` kept: in any `window`, at most atOnce + window / spacing.
    constexpr PacedAllowance(std::uint32_t atOnce, TimeInterval spacing)
        : atOnce_(atOnce), spacing_(spacing) {}

    // Takes one at `now` when one is there. The first call finds `atOnce`; a clock that went
    // back gives nothing until the spacing has passed again from where it went.
    bool Take(Instant now);

private:
    void Refill(Instant now);

    std::uint32_t atOnce_;
    TimeInterval spacing_;
    std::uint32_t left_ = 0;
    // From when the next one is earned.
    std::optional<Instant> since_;
};
