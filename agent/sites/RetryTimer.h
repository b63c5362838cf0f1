// RetryTimer: when a repeated operation (relay selection, registration, report posting, ...)
// should be tried next. After a success the next try comes a little before the normal interval
// (between 15/16 of it and all of it); after a first failure between min retry and 1.5 times min
// retry; after further failures the delay grows by a random factor between 1.25 and 1.75 up to
// max retry. The timer is failing while its last success lies before its last attempt. The
// smallest Instant stands for "never". The clock and the random source can be replaced (tests).
#pragma once

#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeInterval.h"

#include <cstdint>
#include <functional>

class RetryTimer {
public:
    using Clock = std::function<Instant()>;
    // 32 random bits; may throw, in which case a seeded rand_r stands in.
    using RandomSource = std::function<std::uint32_t()>;

    RetryTimer(TimeInterval minRetry, TimeInterval maxRetry, TimeInterval interval,
               Instant lastAttempt = Instant::First(), Instant lastSuccess = Instant::First(),
               Clock clock = {}, RandomSource random = {});

    // Ignored when `now` lies before the last attempt.
    void MarkFailure(Instant now);
    void MarkFailure() { MarkFailure(Now()); }
    void MarkSuccess(Instant now);
    void MarkSuccess() { MarkSuccess(Now()); }
    // Moves a next try in the past to `now` plus a random part of min retry.
    void BumpNextTryToFuture(Instant now);
    // Repairs the next try after the clock went back or the limits changed.
    void ValidateNextTry();
    void SetRetryTimes(TimeInterval minRetry, TimeInterval maxRetry, TimeInterval interval);

    TimeInterval DelayAfterSuccess() const;
    TimeInterval DelayAfterFirstFailure() const;
    TimeInterval DelayAfterSubsequentFailure(TimeInterval previousDelay) const;
    // x times a random fraction in [0, 1), truncated to whole microseconds.
    TimeInterval Skew(TimeInterval x) const;

    bool IsFailing() const { return lastSuccess < lastAttempt; }
    Instant NextTry() const { return nextTry; }
    Instant LastAttempt() const { return lastAttempt; }
    Instant LastSuccess() const { return lastSuccess; }

private:
    Instant Now() const;
    bool NextTryWithin(Instant from, Instant to) const { return from <= nextTry && nextTry <= to; }

    TimeInterval minRetry;
    TimeInterval maxRetry;
    TimeInterval interval;
    Instant lastAttempt;
    Instant lastSuccess;
    Instant nextTry;
    Clock clock;
    RandomSource random;
};
