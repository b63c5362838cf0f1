// The failures of the loop's passes: told once, waited on when they come back, settled with
// their count once they stay away.
#include "agent/client/LoopFailures.h"

#include "foundation/core/time/TimeInterval.h"

#include <algorithm>

namespace {

const std::string cFailureLine = "Unexpected error: ";

TimeInterval SettleTime() {
    return TimeInterval::Millisecond() * LoopFailures::cLongestWaitMilliseconds;
}

} // namespace

std::string LoopFailures::Failed(const std::string& text, Instant now) {
    const auto found =
        std::find_if(kept.begin(), kept.end(), [&](const Kept& k) { return k.text == text; });
    if (found != kept.end()) {
        ++found->count;
        ++found->returns;
        found->last = now;
        passReturns = std::max(passReturns, found->returns);
        return {};
    }
    if (kept.size() < cKeptFailures) {
        kept.push_back({text, 1, now, 0});
    } else {
        // No room to tell it apart: it is told, and waits as a failure that came back.
        ++overflowReturns;
        passReturns = std::max(passReturns, overflowReturns);
    }
    return cFailureLine + text;
}

std::uint32_t LoopFailures::PassEnded(std::uint32_t interval, Instant now,
                                      std::vector<std::string>& lines) {
    const std::uint32_t wait = passReturns == 0 ? 0 : Wait(interval, passReturns);
    passReturns = 0;
    const auto settled = std::stable_partition(kept.begin(), kept.end(), [&](const Kept& k) {
        // A clock set back settles every failure: how long it stayed away is unknown.
        return !(now < k.last) && now - k.last < SettleTime();
    });
    for (auto at = settled; at != kept.end(); ++at)
        if (at->count > 1) lines.push_back(CountLine(*at));
    kept.erase(settled, kept.end());
    if (kept.size() < cKeptFailures) overflowReturns = 0;
    return wait;
}

std::vector<std::string> LoopFailures::Settle() {
    std::vector<std::string> lines;
    for (const Kept& k : kept)
        if (k.count > 1) lines.push_back(CountLine(k));
    kept.clear();
    overflowReturns = 0;
    passReturns = 0;
    return lines;
}

std::string LoopFailures::CountLine(const Kept& kept) {
    return "Unexpected error (" + std::to_string(kept.count) + " times): " + kept.text;
}

std::uint32_t LoopFailures::Wait(std::uint32_t interval, std::uint32_t returns) {
    // The first return waits the interval; each further one twice the wait before it.
    const std::uint64_t base = std::max<std::uint32_t>(interval, 1);
    const std::uint32_t doublings = std::min<std::uint32_t>(returns - 1, 32);
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(base << doublings, cLongestWaitMilliseconds));
}
