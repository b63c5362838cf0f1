// The failures of the service loop's passes, kept so that none makes the loop spin or fill the
// logs: each distinct failure (its diagnostic text) is told once when it first comes; a pass that
// fails a way already told waits before the next pass, the wait doubling with each return of that
// failure from the loop's interval up to a minute; and once a failure has stayed away for a
// minute it is settled: told once more with the number of times it came, and forgotten. Main
// thread only.
#pragma once

#include "foundation/core/time/Instant.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class LoopFailures {
public:
    // The longest wait after a failing pass, and how long a failure must stay away to be settled.
    static constexpr std::uint32_t cLongestWaitMilliseconds = 60000;
    // How many distinct failures are kept; further ones are told, and wait as returns do.
    static constexpr std::size_t cKeptFailures = 16;

    // A pass failed with `text` at `now`: the line to log, or an empty text when the failure was
    // told and has not been settled since.
    std::string Failed(const std::string& text, Instant now);
    // The pass that began the failures since the last call ended at `now`: the milliseconds to
    // wait before the next pass (0 unless it failed a way already told); `interval` is the
    // loop's interval in milliseconds. The lines of the failures settled now go to `lines`.
    std::uint32_t PassEnded(std::uint32_t interval, Instant now, std::vector<std::string>& lines);
    // The loop ends: the lines of every failure not yet settled.
    std::vector<std::string> Settle();

private:
    struct Kept {
        std::string text;
        std::uint64_t count = 0;
        Instant last;
        // How many times the failure came back since it was told.
        std::uint32_t returns = 0;
    };
    static std::string CountLine(const Kept& kept);
    static std::uint32_t Wait(std::uint32_t interval, std::uint32_t returns);

    std::vector<Kept> kept;
    // The returns of failures that found no room among the kept ones.
    std::uint32_t overflowReturns = 0;
    // The most returns of one failure in the pass now running (0: none came back).
    std::uint32_t passReturns = 0;
};
