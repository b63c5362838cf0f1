// The trace of a transfer.
#include "agent/webserver/throttle/DynamicThrottleLog.h"

#include "foundation/core/bytes/ConstDataRope.h"
#include "foundation/text/streams/DataReceiver.h"

#include <cstdlib>
#include <iterator>

namespace {

// Turns the events of one transfer into text for a sink, and returns early from the public
// handlers when there is no sink. LogStart resets the state and must come first; after that,
// estimates overwrite one another while penalties add up. Sending drives the output: a burst that
// comes late enough prints a summary and begins a new interval. Penalties also get a line of their
// own when they are large. LogEnd writes the total and ends the sink's stream.
constexpr std::int64_t cSignificant = 1000000;
// In microseconds. It is the least distance between summaries, not a fixed grid, because only a
// send can trigger one.
constexpr std::int64_t cSummaryInterval = 5000000;

// The result points into the text and does not own it, so the string must live until Send()
// returns. Callers therefore keep their numbers in named strings instead of passing temporaries to
// this function.
ConstData Piece(const std::string& text) {
    return ConstData(text);
}

ConstData Piece(const char* text) {
    return ConstData(ConstCString(text));
}

template <std::size_t N>
void Send(DataReceiver& sink, const ConstData (&pieces)[N]) {
    sink.Receive(ConstDataRopeReference(std::begin(pieces), std::end(pieces)));
}

} // namespace

// Charges and credits are summed apart so that they do not cancel out in the summary. Adding 5
// with +7 and then 1 with -2 gives fixed 6, charged 7, credited -2. The fixed parts are summed
// with their signs.
AccumulatedTimeDebt& AccumulatedTimeDebt::operator+=(const TimeDebt& debt) {
    fixed += debt.fixed.Microseconds();
    if (debt.decaying.Microseconds() >= 0)
        charged += debt.decaying.Microseconds();
    else
        credited += debt.decaying.Microseconds();
    return *this;
}

std::string TimeToString(TimeInterval interval) {
    return std::to_string(interval.Microseconds());
}

std::string SizeToString(std::uint64_t bytes) {
    return std::to_string(bytes);
}

std::string BandwidthToString(Bandwidth bandwidth) {
    return std::to_string(bandwidth * TimeInterval::Second());
}

// A positive decaying part needs its plus sign written out, while a negative one brings its own
// minus; zero is left out.
std::string TimeDebtToString(const TimeDebt& debt) {
    std::string text = TimeToString(debt.fixed);
    if (debt.decaying > TimeInterval()) text += " +" + TimeToString(debt.decaying);
    if (debt.decaying < TimeInterval()) text += " " + TimeToString(debt.decaying);
    return text;
}

std::string AccumulatedTimeDebtToString(const AccumulatedTimeDebt& debt) {
    std::string text = std::to_string(debt.fixed);
    // A credit alone still prints the charged sum as +0, so the second number is always the
    // charges and the third the credits.
    if (debt.charged != 0 || debt.credited != 0) text += " +" + std::to_string(debt.charged);
    if (debt.credited != 0) text += " " + std::to_string(debt.credited);
    return text;
}

// Each part is tested on its own: 600000 fixed and 600000 decaying are not significant, although
// together they exceed a second. Testing both bounds avoids taking an absolute value, which would
// overflow for the least 64-bit number.
bool IsSignificantPenalty(const TimeDebt& debt) {
    const auto large = [](TimeInterval part) {
        const std::int64_t count = part.Microseconds();
        return count >= cSignificant || count <= -cSignificant;
    };
    return large(debt.fixed) || large(debt.decaying);
}

void DynamicThrottleLog::LogStart() {
    if (!sink_) return;
    sink_->Start();
    sink_->Receive(ConstData(ConstCString("\n---Transfer started---\n")));
    summaryStartTime_ = TimeInterval();
    summaryStartPosition_ = 0;
    // The summary divides by this estimate, so it starts at one byte per second rather than zero
    // until a real estimate arrives.
    lastBandwidth_ = Bandwidth(1, TimeInterval::Second());
    lastCapacity_ = 0;
    lastLatency_ = TimeInterval();
    sending_ = notSending_ = fullness_ = lateness_ = stalling_ = AccumulatedTimeDebt();
    bytesSent_ = 0;
    bytesReceived_ = 0;
}

void DynamicThrottleLog::LogSend(const DataBurst& burst) {
    if (!sink_) return;
    // Counted before the summary, so a burst that triggers one is already among its outstanding
    // bytes.
    bytesSent_ += burst.size;
    // The next interval starts at this burst's time. If a summary falls at 5.3 s, the next comes
    // with the first burst at 10.3 s or later.
    if (burst.time >= summaryStartTime_ + TimeInterval(cSummaryInterval)) {
        LogSummary(burst.time, burst.position);
        ClearSummary(burst.time, burst.position);
    }
}

void DynamicThrottleLog::LogReceive(TimeInterval, const DataBurst& report, const DataBurst&) {
    if (!sink_) return;
    // Only the size is used; it lowers the outstanding bytes that the next summary shows.
    bytesReceived_ += report.size;
}

void DynamicThrottleLog::LogBandwidthChange(Bandwidth bandwidth) {
    // Nothing is printed here. If the estimate changes several times between summaries, only the
    // last value shows, as with capacity and latency.
    if (sink_) lastBandwidth_ = bandwidth;
}

void DynamicThrottleLog::LogCapacityChange(std::uint64_t capacity) {
    if (sink_) lastCapacity_ = capacity;
}

void DynamicThrottleLog::LogLatencyChange(TimeInterval latency) {
    if (sink_) lastLatency_ = latency;
}

void DynamicThrottleLog::LogLateness(const DataBurst&, const DataBurst&, TimeInterval,
                                     TimeInterval) {}

// Uses the sink without testing it, so callers must do that first. They also add the debt to its
// total beforehand, which is why a debt too small for a line still counts in the summary. A debt
// of 1500000 with -200000 for 4096 bytes reads "penalty 1500000 -200000 for 4096 sent".
void DynamicThrottleLog::LogPenalty(const TimeDebt& debt, const std::string& bytes,
                                    const char* what, const std::string& after) {
    if (!IsSignificantPenalty(debt)) return;
    const std::string amount = TimeDebtToString(debt);
    const ConstData pieces[] = {Piece("\t\t\t\t\tpenalty "),
                                Piece(amount),
                                Piece(" for "),
                                Piece(bytes),
                                Piece(what),
                                Piece(after),
                                Piece("\n")};
    Send(*sink_, pieces);
}

void DynamicThrottleLog::LogSendPenalty(const TimeDebt& debt, std::uint64_t bytes) {
    if (!sink_) return;
    sending_ += debt;
    LogPenalty(debt, SizeToString(bytes), " sent", "");
}

void DynamicThrottleLog::LogUnsentPenalty(const TimeDebt& debt, std::uint64_t bytes) {
    if (!sink_) return;
    notSending_ += debt;
    LogPenalty(debt, SizeToString(bytes), " left unsent", "");
}

void DynamicThrottleLog::LogInTransitPenalty(const TimeDebt& debt, std::uint64_t bytes) {
    if (!sink_) return;
    fullness_ += debt;
    LogPenalty(debt, SizeToString(bytes), " still in transit", "");
}

void DynamicThrottleLog::LogLatenessPenalty(const TimeDebt& debt, std::uint64_t bytes,
                                            TimeInterval lateness) {
    if (!sink_) return;
    lateness_ += debt;
    // The lateness is appended after the wording, as in "2048 late by 300000", in microseconds.
    LogPenalty(debt, SizeToString(bytes), " late by ", TimeToString(lateness));
}

void DynamicThrottleLog::LogStallingPenalty(const TimeDebt& debt) {
    if (!sink_) return;
    stalling_ += debt;
    // No byte count belongs to a stall, so the empty text makes the line end in "for stalling".
    LogPenalty(debt, "", "stalling", "");
}

void DynamicThrottleLog::LogSummary(TimeInterval now, std::uint64_t position) {
    if (!sink_) return;
    // The rate covers this interval only, from the position and time that ClearSummary or LogStart
    // stored. Through LogSend the interval is at least 5 s.
    const Bandwidth rate(position - summaryStartPosition_, now - summaryStartTime_);
    const double share = rate.BytesPerMicrosecond() / lastBandwidth_.BytesPerMicrosecond() * 100.0;
    // Converting a double outside the range of the integer type is undefined, so the value is
    // bounded first: NaN, zero and negative give 0, and 2^64 or more gives the maximum. 500000
    // bytes in 5 s against an estimate of 400000 bytes per second gives 25; fractions are dropped.
    const std::uint64_t percent =
        share > 0.0 ? (share < 18446744073709551616.0 ? std::uint64_t(share) : ~0ull) : 0;
    // Taken over the whole transfer, since these two counters are not reset between summaries.
    const std::uint64_t outstanding = bytesSent_ - bytesReceived_;
    // The pieces below point into these strings and pick them by index, so the order here must
    // match. Stalling is at 11 and lateness at 12. The fifth text is the time the outstanding
    // bytes need at the estimated bandwidth: 200000 bytes at 400000 per second give 500000
    // microseconds.
    const std::string texts[] = {TimeToString(now),
                                 BandwidthToString(rate),
                                 std::to_string(percent),
                                 SizeToString(outstanding),
                                 TimeToString(outstanding / lastBandwidth_),
                                 BandwidthToString(lastBandwidth_),
                                 TimeToString(lastLatency_),
                                 SizeToString(lastCapacity_),
                                 AccumulatedTimeDebtToString(sending_),
                                 AccumulatedTimeDebtToString(notSending_),
                                 AccumulatedTimeDebtToString(fullness_),
                                 AccumulatedTimeDebtToString(stalling_),
                                 AccumulatedTimeDebtToString(lateness_)};
    const ConstData pieces[] = {Piece(texts[0]),
                                Piece("\n\tOutput rate: "),
                                Piece(texts[1]),
                                Piece(" Bps ("),
                                Piece(texts[2]),
                                Piece("%)"),
                                Piece("\n\tBytes outstanding: "),
                                Piece(texts[3]),
                                Piece(" ("),
                                Piece(texts[4]),
                                Piece(" microseconds)"),
                                Piece("\n\tBandwidth estimate: "),
                                Piece(texts[5]),
                                Piece(" Bps"),
                                Piece("\n\tLatency estimate:   "),
                                Piece(texts[6]),
                                Piece(" microseconds"),
                                Piece("\n\tCapacity estimate:  "),
                                Piece(texts[7]),
                                Piece(" bytes"),
                                Piece("\n\tPenalty for sending:     "),
                                Piece(texts[8]),
                                Piece("\n\t            not sending: "),
                                Piece(texts[9]),
                                Piece("\n\t            fullness:    "),
                                Piece(texts[10]),
                                Piece("\n\t            stalling:    "),
                                Piece(texts[11]),
                                Piece("\n\t            lateness:    "),
                                Piece(texts[12]),
                                Piece("\n")};
    Send(*sink_, pieces);
}

// Must follow LogSummary, which still needs the old start and totals. Estimates and byte counters
// carry over into the next interval.
void DynamicThrottleLog::ClearSummary(TimeInterval now, std::uint64_t position) {
    if (!sink_) return;
    summaryStartTime_ = now;
    summaryStartPosition_ = position;
    sending_ = notSending_ = fullness_ = lateness_ = stalling_ = AccumulatedTimeDebt();
}

void DynamicThrottleLog::LogEnd() {
    if (!sink_) return;
    // Units of 2^20 bytes, rounded down: 1572864 bytes are reported as 1, and anything less than
    // 1048576 as 0.
    const std::string megabytes = std::to_string(bytesSent_ >> 20);
    const ConstData pieces[] = {Piece("\n---Transfer ended.  "), Piece(megabytes),
                                Piece(" megabytes sent.---\n")};
    Send(*sink_, pieces);
    // Comes after the closing text, as it ends the stream that LogStart opened.
    sink_->ReceiveEnd();
}
