// TimeDebtDataThrottle: the pacer of a transfer. Every burst makes the connection owe waiting time
// (priced by its policy); elapsed time pays it off. The fixed part of the debt is waited off in
// full, the decaying part lengthens waits but is forgiven with a half-life while the connection
// waits. The burst size adapts to what the socket takes: it halves (and its ceiling with it) when
// writes keep coming back short at the largest size seen, and doubles after quick whole bursts.
#pragma once

#include "agent/webserver/throttle/DataThrottle.h"

#include <cstdint>

class TimeDebtDataThrottle : public DataThrottle {
public:
    explicit TimeDebtDataThrottle(double stretchLimit = 10.0,
                                  TimeInterval halfLife = TimeInterval(15000000),
                                  ThrottleRange<std::uint32_t> burstSizeRange = {2048, 1048576},
                                  ThrottleRange<TimeInterval> pauseRange = {
                                      TimeInterval(50000), TimeInterval(10000000)});

    void SetMinimumBandwidth(Bandwidth floor) { minimumBandwidth = floor; }
    void SetDecayingDebtEnabled(bool enabled) { decayingDebtEnabled = enabled; }
    void SetPolicy(TimeDebtPolicy* owner) { policy = owner; }
    void SetClock(ThrottleClock clock) { clock_ = clock; }

    void StartThrottle() override;
    TimeMark TimeForBurst() override { return nextBurstTime; }
    std::uint32_t SizeOfBurst() override { return burstRemaining; }
    void RecordBurst(TimeMark when, std::uint32_t sent, std::uint32_t offered) override;
    void StopThrottle() override;

    // Adds the debt, then keeps the fixed part within 0 .. the longest pause (a fixed credit
    // moves to the decaying part) and the decaying part within 0 .. maximumDecayingDebt.
    void AddDebt(TimeDebt added);
    // The wait that settles the debt: the fixed part plus the share of the decaying part that
    // does not decay away during the wait itself.
    TimeInterval DebtPayment() const;
    void IncreaseBurstSize();
    void DecreaseBurstSize();

    const TimeDebt& Debt() const { return debt; }
    std::uint32_t BurstSize() const { return burstSize; }
    std::uint32_t LargestBurstSize() const { return burstSizeRange.max; }

private:
    double decayConstant;
    TimeInterval maximumDecayingDebt;
    ThrottleRange<std::uint32_t> burstSizeRange;
    ThrottleRange<TimeInterval> pauseRange;
    Bandwidth minimumBandwidth;
    bool decayingDebtEnabled = true;
    TimeDebtPolicy* policy = nullptr;
    TimeDebt debt;
    std::uint32_t burstSize = 0;
    TimeMark lastBurstTime;
    TimeMark nextBurstTime;
    std::uint32_t burstRemaining = 0;
    std::uint32_t largestWrite = 0;
    std::uint32_t shrinkCount = 0;
    std::uint32_t growCount = 0;
    ThrottleClock clock_ = &TimeMark::Now;
};
