// DynamicThrottleLog: the dynamic policy's trace of one transfer, as text to a sink: a start
// line, a line for every penalty of a second or more, a summary every 5 seconds of transfer time
// and an end line. It keeps the latest estimates and the penalties of the summary's interval.
// Without a sink it does nothing at all.
#pragma once

#include "agent/webserver/throttle/ThrottleValues.h"

#include <cstdint>
#include <string>

class DataReceiver;

// Sums of penalties: the fixed parts, the decaying parts charged (≥ 0) and credited (< 0).
struct AccumulatedTimeDebt {
    std::int64_t fixed = 0;
    std::int64_t charged = 0;
    std::int64_t credited = 0;

    AccumulatedTimeDebt& operator+=(const TimeDebt& debt);
};

std::string TimeToString(TimeInterval interval);
std::string SizeToString(std::uint64_t bytes);
// Whole bytes per second.
std::string BandwidthToString(Bandwidth bandwidth);
// "5", "5 +7", "5 -7".
std::string TimeDebtToString(const TimeDebt& debt);
// "1", "1 +3", "1 +0 -2".
std::string AccumulatedTimeDebtToString(const AccumulatedTimeDebt& debt);
// A part of a second or more either way.
bool IsSignificantPenalty(const TimeDebt& debt);

class DynamicThrottleLog {
public:
    explicit DynamicThrottleLog(DataReceiver* sink) : sink_(sink) {}

    void LogStart();
    void LogSend(const DataBurst& burst);
    // `report` is the arrival report (position, size, arrival) and `burst` the burst it matched.
    void LogReceive(TimeInterval now, const DataBurst& report, const DataBurst& burst);
    void LogBandwidthChange(Bandwidth bandwidth);
    void LogCapacityChange(std::uint64_t capacity);
    void LogLatencyChange(TimeInterval latency);
    void LogLateness(const DataBurst& burst, const DataBurst& report, TimeInterval now,
                     TimeInterval lateness);
    void LogSendPenalty(const TimeDebt& debt, std::uint64_t bytes);
    void LogUnsentPenalty(const TimeDebt& debt, std::uint64_t bytes);
    void LogInTransitPenalty(const TimeDebt& debt, std::uint64_t bytes);
    void LogLatenessPenalty(const TimeDebt& debt, std::uint64_t bytes, TimeInterval lateness);
    void LogStallingPenalty(const TimeDebt& debt);
    void LogSummary(TimeInterval now, std::uint64_t position);
    void ClearSummary(TimeInterval now, std::uint64_t position);
    void LogEnd();

    Bandwidth LastBandwidth() const { return lastBandwidth_; }
    std::uint64_t LastCapacity() const { return lastCapacity_; }
    TimeInterval LastLatency() const { return lastLatency_; }
    const AccumulatedTimeDebt& Sending() const { return sending_; }
    std::uint64_t BytesSent() const { return bytesSent_; }
    std::uint64_t BytesReceived() const { return bytesReceived_; }

private:
    void LogPenalty(const TimeDebt& debt, const std::string& bytes, const char* what,
                    const std::string& after);

    DataReceiver* sink_;
    TimeInterval summaryStartTime_;
    std::uint64_t summaryStartPosition_ = 0;
    Bandwidth lastBandwidth_;
    std::uint64_t lastCapacity_ = 0;
    TimeInterval lastLatency_;
    AccumulatedTimeDebt sending_;
    AccumulatedTimeDebt notSending_;
    AccumulatedTimeDebt fullness_;
    AccumulatedTimeDebt lateness_;
    AccumulatedTimeDebt stalling_;
    std::uint64_t bytesSent_ = 0;
    std::uint64_t bytesReceived_ = 0;
};
