// Pacing by time debt.
#include "agent/webserver/throttle/TimeDebtDataThrottle.h"

#include <algorithm>
#include <cmath>

namespace {

// Short writes of the largest size, and quick whole bursts, that change the burst size.
constexpr std::uint32_t cCountToResize = 20;
// An iteration of the payment that moves the wait by less than this ends it, in microseconds.
constexpr double cPaymentPrecision = 10.0;

} // namespace

TimeDebtDataThrottle::TimeDebtDataThrottle(double stretchLimit, TimeInterval halfLife,
                                           ThrottleRange<std::uint32_t> burstSizes,
                                           ThrottleRange<TimeInterval> pauses)
    : decayConstant(DecayConstant(halfLife)),
      maximumDecayingDebt(MaximumDebt(stretchLimit, decayConstant)), burstSizeRange(burstSizes),
      pauseRange(pauses) {}

void TimeDebtDataThrottle::StartThrottle() {
    debt = TimeDebt{};
    burstSize = burstSizeRange.min;
    lastBurstTime = clock_();
    largestWrite = 0;
    shrinkCount = 0;
    growCount = 0;
    nextBurstTime = lastBurstTime;
    burstRemaining = burstSize;
    if (policy) policy->StartDebt();
}

void TimeDebtDataThrottle::StopThrottle() {
    if (policy) policy->EndDebt();
}

void TimeDebtDataThrottle::AddDebt(TimeDebt added) {
    debt += added;
    if (debt.fixed < TimeInterval()) {
        debt.decaying += debt.fixed;
        debt.fixed = TimeInterval();
    }
    if (debt.fixed > pauseRange.max) debt.fixed = pauseRange.max;
    if (debt.decaying > maximumDecayingDebt) debt.decaying = maximumDecayingDebt;
    if (debt.decaying < TimeInterval()) debt.decaying = TimeInterval();
}

TimeInterval TimeDebtDataThrottle::DebtPayment() const {
    const double fixed = double(debt.fixed.Microseconds());
    if (!decayingDebtEnabled) return TimeInterval(std::uint32_t(fixed));
    const double decaying = double(debt.decaying.Microseconds());
    double wait = fixed;
    double next = fixed;
    for (;;) {
        next = fixed + decaying - decaying * std::exp(decayConstant * wait);
        if (next - wait < cPaymentPrecision) break;
        wait = next;
    }
    return TimeInterval(std::uint32_t(std::min(next, fixed + decaying)));
}

void TimeDebtDataThrottle::IncreaseBurstSize() {
    if (std::uint64_t(burstSize) * 2 <= burstSizeRange.max) burstSize *= 2;
}

void TimeDebtDataThrottle::DecreaseBurstSize() {
    if (burstSize / 2 >= burstSizeRange.min) burstSize /= 2;
}

void TimeDebtDataThrottle::RecordBurst(TimeMark when, std::uint32_t sent, std::uint32_t offered) {
    AddDebt(TimeDebt{lastBurstTime - when, TimeInterval()});
    lastBurstTime = when;
    if (policy) AddDebt(policy->DebtIncurred(when, sent, offered));
    const TimeInterval pay = DebtPayment();

    if (sent > largestWrite) {
        largestWrite = sent;
        shrinkCount = 0;
    }
    if (sent < burstRemaining && sent == largestWrite && ++shrinkCount == cCountToResize) {
        DecreaseBurstSize();
        burstSizeRange.max = burstSize;
        shrinkCount = 0;
    }
    if (pay < pauseRange.min && sent == burstSize && ++growCount == cCountToResize) {
        IncreaseBurstSize();
        growCount = 0;
    }

    if (sent < burstRemaining) {
        burstRemaining -= sent;
        nextBurstTime = Later(when, std::max(pay, pauseRange.min));
        return;
    }
    burstRemaining = burstSize;
    TimeInterval wait = pay;
    if (sent < minimumBandwidth * pay) wait = std::uint64_t(sent) / minimumBandwidth;
    nextBurstTime = Later(when, wait);
}
