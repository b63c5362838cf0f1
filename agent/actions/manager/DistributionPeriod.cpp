// The distribution delay of an action and the start of its distribution.
#include "agent/actions/manager/DistributionPeriod.h"

#include "agent/actions/manager/ActionLog.h"
#include "agent/sites/notation/Notation.h"
#include "foundation/core/time/TimeInterval.h"

#include <string>

std::uint64_t DistributionDelaySeconds(std::uint32_t periodMinutes, std::uint32_t random) {
    constexpr std::uint64_t cRandomRange = 4294967295u;
    // random × span overflows 64 bits for long periods; with span = whole × range + rest, the
    // quotient is random × whole plus random × rest / range, and rest is below the range.
    const std::uint64_t span = std::uint64_t{periodMinutes} * 60;
    const std::uint64_t whole = span / cRandomRange;
    const std::uint64_t rest = span % cRandomRange;
    return random * whole + random * rest / cRandomRange;
}

std::uint64_t StartDistribution(std::uint32_t periodMinutes, std::uint32_t random, Instant now,
                                ActionState& state, const ActionLogID& id) {
    const std::uint64_t delay = DistributionDelaySeconds(periodMinutes, random);
    state.m_distributionTime = now + TimeInterval(static_cast<std::int64_t>(delay) * 1'000'000);
    LogActionMessage(id, "Action temporal distribution - delay for " + std::to_string(delay) +
                             " seconds.");
    return delay;
}
