// The arithmetic of gather scheduling, apart from the sites and services it is applied to: the run
// gate, each site's due test, the new base on the publisher's period grid and the back-off after a
// failed synchronisation.
#pragma once

#include "foundation/core/time/Instant.h"

#include <cstdint>
#include <optional>

// What the run gate reads besides the clock.
struct GatherGateInputs {
    bool force = false;
    bool ignoreInterval = false;
    bool manualOnly = false;
    bool onlyDuringUserPeriod = false;
    // Seconds after local midnight of now (0 when the local time is not known).
    std::uint32_t secondsOfDay = 0;
    std::uint32_t userPeriodStart = 21600;
    std::uint32_t userPeriodEnd = 79200;
    Instant now;
    Instant lastGatherCheck;
};

// Whether an automatic run may start as far as the clock and the settings go: a forced run always
// may; otherwise manual-only refuses, a time of day outside the user period (both bounds included)
// refuses, and so does a run less than 60 s after the last one unless the interval is ignored or
// the last check lies after now (a clock set back does not block).
bool GatherTimeAllows(const GatherGateInputs& inputs);

// The schedule of one site as the due test sees it.
struct SiteScheduleView {
    std::uint32_t scheduleOption = 0;
    std::uint32_t userRepeat = 0;
    std::uint32_t publisherRepeat = 0;
    bool actionSite = false;
    Instant lastGatherBase;
    std::uint32_t intervalMultiplier = 0;
    Instant notBefore;
    bool nonTimerRetry = false;
};

// The site's interval in seconds by its schedule option, or nothing when the option does not let
// this run gather it (option 2 only in forced runs, with 1 s; unknown options only for action
// sites, with the publisher's repeat).
std::optional<std::uint32_t> GatherInterval(const SiteScheduleView& site, bool force);

// A not-before time more than 30 minutes after now (the clock moved back) is pulled to now + 1 s;
// any other is kept.
Instant PulledBackNotBefore(Instant notBefore, Instant now);

// Whether the site's not-before time keeps it from this run.
bool HeldByNotBefore(const SiteScheduleView& site, Instant now);

// Whether the site is due: last base + (multiplier + 1) x interval seconds is not after now.
bool GatherDue(const SiteScheduleView& site, std::uint32_t intervalSeconds, Instant now);

// The base after a gather: the last base moved on by the whole periods that have passed, or now
// when more than 5 periods were missed.
Instant NewGatherBase(Instant lastBase, std::uint32_t intervalSeconds, Instant now);

// The wait after a failed synchronisation: 60 s for the first, 300 s for the second and 1800 s
// from the third on.
std::uint32_t FailureDelaySeconds(std::uint32_t failureCount);
