// Events counted in minutes, drops told of at most once per interval, and what is given out at
// a pace.
#include "foundation/core/time/EventCounts.h"

// Each of the three keeps the instant it measures from, takes the present time from its caller,
// and starts again from that time when the clock went back.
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

void PacedAllowance::Refill(Instant now) {
    // While full, the starting point follows the clock, so idle time is not saved up beyond the
    // limit.
    if (!since_ || now < *since_ || left_ >= atOnce_) {
        if (!since_) left_ = atOnce_;
        since_ = now;
        return;
    }
    const std::int64_t earned = (now - *since_).Microseconds() / spacing_.Microseconds();
    if (earned >= static_cast<std::int64_t>(atOnce_ - left_)) {
        left_ = atOnce_;
        since_ = now;
        return;
    }
    // Only whole spacings are used up: with a 10 s spacing, 25 s earn two and the remaining 5 s
    // count towards the next.
    left_ += static_cast<std::uint32_t>(earned);
    *since_ += spacing_ * earned;
}

bool PacedAllowance::Take(Instant now) {
    Refill(now);
    if (left_ == 0) return false;
    --left_;
    return true;
}
