// RetryTimer: the delays, the marking of attempts and the repairs after clock changes.
#include "agent/sites/RetryTimer.h"

#include "foundation/formats/hashing/SecureRandom.h"

#include <cstdlib>
#include <utility>

RetryTimer::RetryTimer(TimeInterval minRetry, TimeInterval maxRetry, TimeInterval interval,
                       Instant lastAttempt, Instant lastSuccess, Clock clock, RandomSource random)
    : minRetry(minRetry), maxRetry(maxRetry), interval(interval), lastAttempt(lastAttempt),
      lastSuccess(lastSuccess), clock(std::move(clock)), random(std::move(random)) {
    nextTry =
        IsFailing() ? lastAttempt + DelayAfterFirstFailure() : lastSuccess + DelayAfterSuccess();
}

Instant RetryTimer::Now() const {
    return clock ? clock() : Instant::Now();
}

TimeInterval RetryTimer::Skew(TimeInterval x) const {
    double fraction = 0;
    try {
        const std::uint32_t r = random ? random() : SecureRandom32();
        fraction = r / 4294967296.0;
    } catch (...) {
        auto seed = static_cast<unsigned>(Now().Microseconds() % 32767);
        fraction = rand_r(&seed) % 32768 / 32768.0;
    }
    return TimeInterval(
        static_cast<std::int64_t>(static_cast<double>(x.Microseconds()) * fraction));
}

TimeInterval RetryTimer::DelayAfterSuccess() const {
    return interval - Skew(TimeInterval(interval.Microseconds() / 16));
}

TimeInterval RetryTimer::DelayAfterFirstFailure() const {
    TimeInterval half(minRetry.Microseconds() / 2);
    if (minRetry + half > maxRetry) half = maxRetry - minRetry;
    return minRetry + Skew(half);
}

TimeInterval RetryTimer::DelayAfterSubsequentFailure(TimeInterval previous) const {
    const std::int64_t p = previous.Microseconds();
    TimeInterval low(p + p / 4);
    TimeInterval high = low + TimeInterval(p / 2);
    if (low < minRetry) low = minRetry;
    if (high < minRetry) high = minRetry;
    if (high > maxRetry) high = maxRetry;
    if (low > maxRetry) low = maxRetry;
    return low + Skew(high - low);
}

void RetryTimer::MarkFailure(Instant now) {
    if (now < lastAttempt) return;
    const TimeInterval delay =
        IsFailing() ? DelayAfterSubsequentFailure(now - lastAttempt) : DelayAfterFirstFailure();
    nextTry = now + delay;
    lastAttempt = now;
}

void RetryTimer::MarkSuccess(Instant now) {
    if (now > lastSuccess) lastSuccess = now;
    if (now < lastAttempt) return;
    nextTry = lastSuccess + DelayAfterSuccess();
    lastAttempt = now;
}

void RetryTimer::BumpNextTryToFuture(Instant now) {
    if (nextTry < now) nextTry = now + Skew(minRetry);
}

void RetryTimer::ValidateNextTry() {
    const Instant now = Now();
    if (now < lastAttempt || now < lastSuccess) lastAttempt = lastSuccess = Instant::First();
    if (now + minRetry >= nextTry) return;
    if (IsFailing()) {
        if (NextTryWithin(lastAttempt + minRetry, lastAttempt + maxRetry)) return;
        nextTry = lastAttempt + DelayAfterFirstFailure();
    } else {
        if (NextTryWithin(lastSuccess, lastSuccess + interval)) return;
        nextTry = lastSuccess + DelayAfterSuccess();
    }
    BumpNextTryToFuture(now);
}

void RetryTimer::SetRetryTimes(TimeInterval newMinRetry, TimeInterval newMaxRetry,
                               TimeInterval newInterval) {
    minRetry = newMinRetry;
    maxRetry = newMaxRetry;
    interval = newInterval;
    if (IsFailing()) {
        if (!NextTryWithin(lastAttempt + minRetry, lastAttempt + maxRetry))
            nextTry = lastAttempt + DelayAfterFirstFailure();
    } else if (nextTry > lastSuccess + interval) {
        nextTry = lastSuccess + DelayAfterSuccess();
    }
}
