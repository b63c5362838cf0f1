// Events counted in minutes and drops told of at most once per interval.
#include "foundation/core/time/EventCounts.h"

std::uint64_t MinuteCount::Count(Instant now) {
    if (!minuteStart_ || now < *minuteStart_ || now - *minuteStart_ >= TimeInterval::Minute()) {
        minuteStart_ = now;
        counted_ = 0;
    }
    return ++counted_;
}

std::optional<std::uint64_t> DropTally::Count(Instant now) {
    ++dropped_;
    if (lastTold_ && !(now < *lastTold_) && now - *lastTold_ < interval_) return std::nullopt;
    lastTold_ = now;
    const std::uint64_t told = dropped_;
    dropped_ = 0;
    return told;
}
