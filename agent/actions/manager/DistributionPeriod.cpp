// The distribution delay of an action.
#include "agent/actions/manager/DistributionPeriod.h"

std::uint64_t DistributionDelaySeconds(std::uint32_t periodMinutes, std::uint32_t random) {
    constexpr std::uint64_t cRandomRange = 4294967295u;
    // random × span overflows 64 bits for long periods; with span = whole × range + rest, the
    // quotient is random × whole plus random × rest / range, and rest is below the range.
    const std::uint64_t span = std::uint64_t{periodMinutes} * 60;
    const std::uint64_t whole = span / cRandomRange;
    const std::uint64_t rest = span % cRandomRange;
    return random * whole + random * rest / cRandomRange;
}
