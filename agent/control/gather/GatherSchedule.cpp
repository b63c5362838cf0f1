/*
 * Computes on the values passed in and keeps no state, so the same inputs give the same answer.
 * Settings arrive in seconds while Instant counts microseconds, hence the scaling before instants
 * are compared or built. GatherInterval yields the seconds that GatherDue and NewGatherBase take.
 */
#include "agent/control/gather/GatherSchedule.h"

namespace {

constexpr std::int64_t cMicrosecondsPerSecond = 1000000;
constexpr std::int64_t cMinimumRunSpacing = 60 * cMicrosecondsPerSecond;
constexpr std::int64_t cNotBeforeLimit = 1800 * cMicrosecondsPerSecond;
constexpr std::uint64_t cMostMissedPeriods = 5;

} // namespace

bool GatherTimeAllows(const GatherGateInputs& inputs) {
    if (inputs.force) return true;
    if (inputs.manualOnly) return false;
    if (inputs.onlyDuringUserPeriod && (inputs.secondsOfDay < inputs.userPeriodStart ||
                                        inputs.secondsOfDay > inputs.userPeriodEnd))
        return false;
    // Without the now >= lastGatherCheck test, a clock set back would give a negative difference,
    // which is below 60 s and would refuse runs until the clock caught up.
    if (!inputs.ignoreInterval && inputs.now >= inputs.lastGatherCheck &&
        (inputs.now - inputs.lastGatherCheck).Microseconds() < cMinimumRunSpacing)
        return false;
    return true;
}

std::optional<std::uint32_t> GatherInterval(const SiteScheduleView& site, bool force) {
    switch (site.scheduleOption) {
    case 0:
        return site.publisherRepeat;
    case 1:
        return site.userRepeat;
    case 2:
        if (force) return 1u;
        return std::nullopt;
    default:
        if (site.actionSite) return site.publisherRepeat;
        return std::nullopt;
    }
}

Instant PulledBackNotBefore(Instant notBefore, Instant now) {
    // With now at 1000 s, a not-before of 2800 s is kept, as 1800 s is not over the limit; 2801 s
    // becomes 1001 s.
    if (notBefore > now && (notBefore - now).Microseconds() > cNotBeforeLimit)
        return Instant(now.Microseconds() + cMicrosecondsPerSecond);
    return notBefore;
}

bool HeldByNotBefore(const SiteScheduleView& site, Instant now) {
    return now < site.notBefore && !site.nonTimerRetry;
}

bool GatherDue(const SiteScheduleView& site, std::uint32_t intervalSeconds, Instant now) {
    // Widened before the + 1, so the largest multiplier does not wrap to 0. Multiplier 2 with 300
    // s waits 3 x 300 = 900 s.
    const std::int64_t wait = (static_cast<std::int64_t>(site.intervalMultiplier) + 1) *
                              static_cast<std::int64_t>(intervalSeconds) * cMicrosecondsPerSecond;
    return Instant(site.lastGatherBase.Microseconds() + wait) <= now;
}

Instant NewGatherBase(Instant lastBase, std::uint32_t intervalSeconds, Instant now) {
    // Keeps a zero out of the division below and a negative difference out of the unsigned cast.
    if (intervalSeconds == 0 || now < lastBase) return now;
    const std::uint64_t seconds =
        static_cast<std::uint64_t>((now - lastBase).Microseconds() / cMicrosecondsPerSecond);
    const std::uint64_t periods = seconds / intervalSeconds;
    if (periods > cMostMissedPeriods) return now;
    // Base 1000 s, interval 300 s, now 1950 s: 950 / 300 gives 3 whole periods, so the base
    // becomes 1900 s and stays on the grid.
    return Instant(lastBase.Microseconds() +
                   static_cast<std::int64_t>(periods * intervalSeconds) * cMicrosecondsPerSecond);
}

std::uint32_t FailureDelaySeconds(std::uint32_t failureCount) {
    if (failureCount <= 1) return 60;
    if (failureCount == 2) return 300;
    return 1800;
}
