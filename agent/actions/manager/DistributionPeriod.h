// The temporal distribution of actions: an action with a distribution period waits a random part
// of it before it may run, so that not every agent starts it at once.
#pragma once

#include "foundation/core/time/Instant.h"

#include <cstdint>

class ActionState;
struct ActionLogID;

// The delay, in seconds, that the random number `random` draws from a distribution period of
// `periodMinutes` minutes: random × 60 × period / 4294967295, rounded down, which lies in
// [0, 60 × period] for every input.
std::uint64_t DistributionDelaySeconds(std::uint32_t periodMinutes, std::uint32_t random);

// Starts the action's distribution: its distribution time becomes `now` plus the delay drawn,
// and the action log says "Action temporal distribution - delay for {n} seconds.". Returns the
// delay. The caller writes the notation back.
std::uint64_t StartDistribution(std::uint32_t periodMinutes, std::uint32_t random, Instant now,
                                ActionState& state, const ActionLogID& id);
