// DynamicThrottlePolicy: prices each burst the pacer writes in time debt, and learns from the
// peer's reports of when bytes arrived (the back channel). From them it estimates the path's
// bandwidth, a bound of its return-trip latency and how much data it holds in flight, and it
// charges debt so that the transfer uses only the target share of the bandwidth, keeps no more
// than the target amount in flight, and backs off when data arrives late or the peer stops
// reporting. Without reports it is plain rate limiting at the connection's maximum bandwidth.
//
// DataBurstQueue keeps the recent bursts to match reports to; TransitHistory the best transit
// times seen, per amount of data.
#pragma once

#include "agent/net/relayio/ArrivalTimeWriter.h"
#include "agent/webserver/throttle/DataThrottle.h"
#include "agent/webserver/throttle/DynamicThrottleLog.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class DataBurstQueue {
public:
    explicit DataBurstQueue(std::size_t limit) : limit_(limit) {}

    void Clear() { bursts_.clear(); }
    // Drops the oldest burst first when the queue is full.
    void Push(const DataBurst& burst);
    // The remembered burst that holds the whole report (position and size), or the null burst.
    // Bursts that end at or before the report's position are dropped: no later report matches
    // them.
    DataBurst FindBurstContaining(const DataBurst& report);
    std::size_t Size() const { return bursts_.size(); }
    const DataBurst& Oldest() const { return bursts_.front(); }

private:
    std::size_t limit_;
    std::deque<DataBurst> bursts_;
};

// A departure on the sender's clock and an arrival on the receiver's. The clocks are unrelated:
// only differences of transit times mean anything. (0, 0) is the empty transit time.
struct TransitTime {
    TimeInterval departure;
    TimeInterval arrival;

    bool IsEmpty() const { return departure == TimeInterval() && arrival == TimeInterval(); }
    TimeInterval Transit() const { return arrival - departure; }
    friend bool operator==(const TransitTime&, const TransitTime&) = default;
};

// transit(a) - transit(b), the clock offset cancelled.
TimeInterval operator-(const TransitTime& a, const TransitTime& b);
// Whether the candidate may replace the incumbent: a later candidate wins even with a longer
// transit, by up to a thousandth of the time between the two arrivals.
bool IsBetter(const TransitTime& candidate, const TransitTime& incumbent);

class TransitHistory {
public:
    explicit TransitHistory(std::uint64_t granule);

    void Clear();
    // Records the transit of `bytes` of one burst; gives its lateness against the best transit of
    // that amount.
    TimeInterval RecordOutboundTransit(std::uint64_t bytes, const TransitTime& transit);
    // Records the transit of a report; gives its lateness against the best.
    TimeInterval RecordInboundTransit(const TransitTime& transit);
    // The two best transits together (at least 1 microsecond); one hour until both are known.
    TimeInterval RoundTripLatencyBound() const;

    std::uint64_t BestOutboundBytes() const { return bestOutboundBytes_; }
    std::size_t Granules() const { return bestByGranules_.size(); }

private:
    std::uint64_t granule_;
    TransitTime bestInbound_;
    TransitTime bestOutbound_;
    std::uint64_t bestOutboundBytes_ = 0;
    std::uint64_t largestPartialBytes_ = 0;
    TransitTime partialBest_;
    std::vector<TransitTime> bestByGranules_;
};

class DynamicThrottlePolicy : public TimeDebtPolicy, public ArrivalTimeReceiver {
public:
    // `logSink` receives the trace of the policy's decisions; null for none.
    explicit DynamicThrottlePolicy(DataReceiver* logSink, ThrottleClock clock = &TimeMark::Now);

    static Bandwidth LeastPlausibleBandwidth() { return Bandwidth(1024, TimeInterval::Second()); }
    static std::uint64_t LargestPlausibleCapacity() { return 1073741824; }

    void SetClock(ThrottleClock clock) { clock_ = clock; }
    // Never below a tenth of the least plausible bandwidth.
    void SetMaximumBandwidth(Bandwidth bandwidth);
    // Within 0.001 .. 1.0; NaN gives 0.001.
    void SetTargetLoad(double load);
    Bandwidth TargetBandwidth() const;
    std::uint64_t TargetFullness() const;
    std::uint64_t BytesAcknowledged() const { return bytesAcknowledged; }

    void StartDebt() override;
    TimeDebt DebtIncurred(TimeMark when, std::uint32_t sent, std::uint32_t offered) override;
    void EndDebt() override;

    void Start() override;
    void ReceiveArrivalTime(std::uint64_t position, std::uint64_t size,
                            TimeInterval arrival) override;
    // optional: the connection stops the pacer before the reports end, so no burst is left to
    // match to a report and the estimates stay as the last report left them.
    void ReceiveEnd() override {}

    TimeDebt DebtForSentData(std::uint64_t bytes);
    TimeDebt DebtForUnsentData(std::uint64_t sent, std::uint64_t unsent);
    TimeDebt DebtForDataInTransit(std::uint64_t bytes);
    TimeDebt DebtForStalling();
    TimeDebt DebtForLateData(std::uint64_t bytes, TimeInterval lateness);

    Bandwidth MaximumBandwidth() const { return maximumBandwidth; }
    double TargetLoad() const { return targetLoad; }
    Bandwidth BandwidthEstimate() const { return bandwidthEstimate; }
    std::uint64_t CapacityEstimate() const { return capacityEstimate; }
    const TimeDebt& PendingDebt() const { return pendingDebt; }
    const TimeDebt& LateDebt() const { return lateDebt; }
    const DataBurstQueue& Bursts() const { return bursts; }
    const TransitHistory& Transits() const { return transits; }

private:
    // The time the data in flight beyond the target fullness takes at the estimated bandwidth.
    TimeInterval ExcessTime(std::uint64_t inFlight) const;
    TimeInterval Now() const { return clock_() - startMark; }

    ThrottleClock clock_;
    TimeMark startMark;
    DataBurstQueue bursts;
    TransitHistory transits;
    double targetLoad = 1.0;
    Bandwidth maximumBandwidth;
    Bandwidth bandwidthEstimate;
    std::uint64_t capacityEstimate = 0;
    TimeDebt pendingDebt;
    std::uint64_t largestReport = 0;
    std::uint64_t largestBurst = 0;
    std::uint64_t bytesSent = 0;
    std::uint64_t bytesAcknowledged = 0;
    std::uint64_t lateBurstPosition = 0;
    TimeDebt lateDebt;
    TimeInterval lastReportTime;
    TimeInterval lastSendTime;
    DynamicThrottleLog log;
};
