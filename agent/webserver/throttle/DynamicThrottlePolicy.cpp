// Pricing bursts from the peer's arrival reports.
#include "agent/webserver/throttle/DynamicThrottlePolicy.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::size_t cRememberedBursts = 1024;
constexpr std::uint64_t cGranule = 64;
constexpr std::size_t cInitialGranules = 128;
// The least capacity beyond the best-case measurement: one small packet.
constexpr std::uint64_t cLeastCapacity = 552;
constexpr TimeInterval cUnknownLatency(3600000000LL);

TimeInterval Half(TimeInterval interval) {
    return TimeInterval(interval.Microseconds() / 2);
}

} // namespace

void DataBurstQueue::Push(const DataBurst& burst) {
    if (bursts_.size() >= limit_ && !bursts_.empty()) bursts_.pop_front();
    bursts_.push_back(burst);
}

DataBurst DataBurstQueue::FindBurstContaining(const DataBurst& report) {
    if (bursts_.empty()) return DataBurst{};
    const auto end = [](const DataBurst& burst) { return burst.position + burst.size; };
    if (report.position >= end(bursts_.back())) return DataBurst{};
    while (report.position >= end(bursts_.front()))
        bursts_.pop_front();
    const DataBurst& front = bursts_.front();
    if (front.position <= report.position && end(front) >= report.position + report.size)
        return front;
    return DataBurst{};
}

TimeInterval operator-(const TransitTime& a, const TransitTime& b) {
    return (a.arrival - b.arrival) - (a.departure - b.departure);
}

bool IsBetter(const TransitTime& candidate, const TransitTime& incumbent) {
    if (incumbent.IsEmpty()) return true;
    if (candidate.IsEmpty()) return false;
    const TimeInterval allowance((incumbent.arrival - candidate.arrival).Microseconds() / 1000);
    return incumbent.Transit() - candidate.Transit() >= allowance;
}

TransitHistory::TransitHistory(std::uint64_t granule) : granule_(granule) {
    bestByGranules_.reserve(cInitialGranules);
}

void TransitHistory::Clear() {
    bestInbound_ = bestOutbound_ = partialBest_ = TransitTime{};
    bestOutboundBytes_ = 0;
    largestPartialBytes_ = 0;
    bestByGranules_.clear();
}

TimeInterval TransitHistory::RecordOutboundTransit(std::uint64_t bytes,
                                                   const TransitTime& transit) {
    const std::size_t i = std::size_t(bytes / granule_);
    const bool partial = bytes % granule_ != 0;
    if (bestByGranules_.size() <= i) bestByGranules_.resize(i + 1);
    if (partial && bytes > largestPartialBytes_) {
        largestPartialBytes_ = bytes;
        partialBest_ = transit;
    }
    if (IsBetter(transit, bestOutbound_)) {
        bestOutbound_ = transit;
        bestOutboundBytes_ = bytes;
    }
    for (std::size_t j = i + 1; j-- > 0;) {
        if (!IsBetter(transit, bestByGranules_[j])) break;
        bestByGranules_[j] = transit;
    }
    if (bytes >= largestPartialBytes_ && IsBetter(transit, partialBest_)) partialBest_ = transit;

    if (!partial) return transit - bestByGranules_[i];
    const std::size_t k = i + 1;
    const TransitTime& best = k < bestByGranules_.size() && k * granule_ <= largestPartialBytes_
                                  ? bestByGranules_[k]
                                  : partialBest_;
    return std::max(transit - best, TimeInterval());
}

TimeInterval TransitHistory::RecordInboundTransit(const TransitTime& transit) {
    if (IsBetter(transit, bestInbound_)) bestInbound_ = transit;
    return transit - bestInbound_;
}

TimeInterval TransitHistory::RoundTripLatencyBound() const {
    if (bestOutbound_.IsEmpty() || bestInbound_.IsEmpty()) return cUnknownLatency;
    const TimeInterval bound = (bestInbound_.arrival - bestOutbound_.departure) -
                               (bestInbound_.departure - bestOutbound_.arrival);
    return std::max(bound, TimeInterval(1));
}

DynamicThrottlePolicy::DynamicThrottlePolicy(DataReceiver* logSink, ThrottleClock clock)
    : clock_(clock), startMark(clock()), bursts(cRememberedBursts), transits(cGranule),
      maximumBandwidth(Bandwidth(18446744073709551615ull, TimeInterval::Second())), log(logSink) {}

void DynamicThrottlePolicy::SetMaximumBandwidth(Bandwidth bandwidth) {
    const Bandwidth least(LeastPlausibleBandwidth().BytesPerMicrosecond() / 10);
    maximumBandwidth = std::max(bandwidth, least);
}

void DynamicThrottlePolicy::SetTargetLoad(double load) {
    if (std::isnan(load)) load = 0.001;
    targetLoad = std::clamp(load, 0.001, 1.0);
}

Bandwidth DynamicThrottlePolicy::TargetBandwidth() const {
    if (bytesAcknowledged == 0) return maximumBandwidth;
    return std::min(maximumBandwidth,
                    Bandwidth(bandwidthEstimate.BytesPerMicrosecond() * targetLoad));
}

std::uint64_t DynamicThrottlePolicy::TargetFullness() const {
    const double bytes = (double(capacityEstimate) + double(largestReport)) * targetLoad;
    return bytes < 18446744073709551616.0 ? std::uint64_t(bytes) : ~0ull;
}

void DynamicThrottlePolicy::StartDebt() {
    bursts.Clear();
    transits.Clear();
    startMark = clock_();
    lastSendTime = TimeInterval();
    bandwidthEstimate = LeastPlausibleBandwidth();
    capacityEstimate = LargestPlausibleCapacity();
    pendingDebt = TimeDebt{};
    largestBurst = 0;
    bytesSent = 0;
    log.LogStart();
    log.LogBandwidthChange(bandwidthEstimate);
    log.LogCapacityChange(capacityEstimate);
}

void DynamicThrottlePolicy::Start() {
    largestReport = 0;
    bytesAcknowledged = 0;
    lateBurstPosition = 0;
    lateDebt = TimeDebt{};
    lastReportTime = TimeInterval();
}

void DynamicThrottlePolicy::EndDebt() {
    log.LogEnd();
}

TimeDebt DynamicThrottlePolicy::DebtIncurred(TimeMark when, std::uint32_t sent,
                                             std::uint32_t offered) {
    const DataBurst burst{bytesSent, sent, when - startMark};
    bursts.Push(burst);
    bytesSent += sent;
    largestBurst = std::max<std::uint64_t>(largestBurst, sent);
    log.LogSend(burst);

    TimeDebt debt = pendingDebt;
    pendingDebt = TimeDebt{};
    if (lastSendTime > lastReportTime + transits.RoundTripLatencyBound() * 4)
        debt += DebtForStalling();
    lastSendTime = burst.time;
    debt += DebtForSentData(sent);
    debt += DebtForUnsentData(sent, std::uint64_t(offered) - sent);
    debt += DebtForDataInTransit(bytesSent - bytesAcknowledged - sent);
    return debt;
}

TimeDebt DynamicThrottlePolicy::DebtForSentData(std::uint64_t bytes) {
    const TimeDebt debt{bytes / TargetBandwidth(), TimeInterval()};
    log.LogSendPenalty(debt, bytes);
    return debt;
}

TimeDebt DynamicThrottlePolicy::DebtForUnsentData(std::uint64_t sent, std::uint64_t unsent) {
    if (unsent == 0 || sent == largestBurst) return TimeDebt{};
    const Bandwidth target = TargetBandwidth();
    const TimeInterval burstTime = largestBurst / target;
    TimeDebt debt{burstTime, std::min(largestBurst - sent, unsent) / target};
    if (unsent >= sent && sent + unsent <= largestBurst) debt.decaying += burstTime * 100;
    log.LogUnsentPenalty(debt, unsent);
    return debt;
}

TimeInterval DynamicThrottlePolicy::ExcessTime(std::uint64_t inFlight) const {
    const std::uint64_t target = TargetFullness();
    return inFlight > target ? (inFlight - target) / bandwidthEstimate : TimeInterval();
}

TimeDebt DynamicThrottlePolicy::DebtForDataInTransit(std::uint64_t bytes) {
    if (bytesAcknowledged == 0) return TimeDebt{};
    const TimeInterval excess = ExcessTime(bytes);
    const TimeDebt debt{Half(excess), Half(excess)};
    log.LogInTransitPenalty(debt, bytes);
    return debt;
}

TimeDebt DynamicThrottlePolicy::DebtForStalling() {
    if (bytesAcknowledged == 0) return TimeDebt{};
    const TimeDebt debt{Half(ExcessTime(bytesSent - bytesAcknowledged)), TimeInterval()};
    log.LogStallingPenalty(debt);
    return debt;
}

TimeDebt DynamicThrottlePolicy::DebtForLateData(std::uint64_t bytes, TimeInterval lateness) {
    const std::int64_t burstTime =
        std::max<std::int64_t>((bytes / bandwidthEstimate).Microseconds(), 1);
    const std::int64_t n = WrappingMultiply(2, lateness.Microseconds()) / burstTime - 1;
    const std::int64_t m = std::min<std::int64_t>(n, 10);
    if (m <= 0) return TimeDebt{};
    const double factor = double(m) / targetLoad;
    const TimeDebt debt{TimeInterval(),
                        TimeInterval(std::int64_t(factor * factor * double(burstTime)))};
    log.LogLatenessPenalty(debt, bytes, lateness);
    return debt;
}

void DynamicThrottlePolicy::ReceiveArrivalTime(std::uint64_t position, std::uint64_t size,
                                               TimeInterval arrival) {
    const TimeInterval now = Now();
    lastReportTime = now;
    bytesAcknowledged = position + size;
    if (size == 0) return;
    largestReport = std::max(largestReport, size);
    const DataBurst report{position, size, arrival};
    const DataBurst burst = bursts.FindBurstContaining(report);
    log.LogReceive(now, report, burst);
    if (burst.IsNull()) return;

    const std::uint64_t arrived = position + size - burst.position;
    const TimeInterval outLate =
        transits.RecordOutboundTransit(arrived, TransitTime{burst.time, arrival});
    const TimeInterval inLate = transits.RecordInboundTransit(TransitTime{arrival, now});
    const Bandwidth sample(arrived, (now - burst.time) - outLate - inLate);
    if (bandwidthEstimate < sample) {
        bandwidthEstimate = sample;
        log.LogBandwidthChange(bandwidthEstimate);
    }
    const TimeInterval roundTrip = transits.RoundTripLatencyBound();
    log.LogLatencyChange(roundTrip);
    const std::uint64_t best = transits.BestOutboundBytes();
    const std::uint64_t capacity =
        std::max(best + cLeastCapacity, bandwidthEstimate * roundTrip) - best;
    if (capacity != capacityEstimate) {
        capacityEstimate = capacity;
        log.LogCapacityChange(capacityEstimate);
    }
    log.LogLateness(burst, report, now, outLate);
    if (lateBurstPosition != burst.position) {
        pendingDebt += lateDebt;
        lateBurstPosition = burst.position;
    }
    lateDebt = DebtForLateData(arrived, outLate);
}
