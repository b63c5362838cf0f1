// Reading arrival reports, and the throttle of a transfer.
#include "agent/webserver/throttle/DynamicTransferThrottle.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t cRecordSize = 8;

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
           std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]);
}

} // namespace

void ArrivalTimeMaker::Start() {
    versionSeen_ = false;
    reportedBytes_ = 0;
    lastArrival_ = 0;
    arrivalWraps_ = 0;
    partialSize_ = 0;
    receiver_.Start();
}

void ArrivalTimeMaker::Receive(ConstData data) {
    const std::uint8_t* at = data.begin();
    const std::uint8_t* const end = data.end();
    if (!versionSeen_) {
        if (at == end) return;
        version_ = *at++;
        versionSeen_ = true;
    }
    if (version_ != 0) return;
    if (partialSize_ > 0) {
        const std::uint32_t taken =
            std::min<std::uint32_t>(cRecordSize - partialSize_, std::uint32_t(end - at));
        if (taken > 0) std::memcpy(partialRecord_.data() + partialSize_, at, taken);
        partialSize_ += taken;
        at += taken;
        if (partialSize_ < cRecordSize) return;
        ReceiveOneRecord(partialRecord_.data());
        partialSize_ = 0;
    }
    for (; end - at >= std::ptrdiff_t(cRecordSize); at += cRecordSize)
        ReceiveOneRecord(at);
    partialSize_ = std::uint32_t(end - at);
    if (partialSize_ > 0) std::memcpy(partialRecord_.data(), at, partialSize_);
}

void ArrivalTimeMaker::ReceiveEnd() {
    receiver_.ReceiveEnd();
}

void ArrivalTimeMaker::ReceiveOneRecord(const std::uint8_t* record) {
    const std::uint32_t size = BigEndian32(record);
    const std::uint32_t time = BigEndian32(record + 4);
    if (time < lastArrival_) ++arrivalWraps_;
    lastArrival_ = time;
    const std::int64_t arrival = std::int64_t(std::uint64_t(arrivalWraps_) << 32 | time);
    receiver_.ReceiveArrivalTime(reportedBytes_, size, TimeInterval(arrival));
    reportedBytes_ += size;
}

DynamicTransferThrottle::DynamicTransferThrottle(DataReceiver* logSink, ThrottleClock clock)
    : policy(logSink, clock), arrivalTimes(policy),
      pacer(10.0, TimeInterval(15000000), {2048, 1048576},
            {TimeInterval(50000), TimeInterval(10000000)}) {
    pacer.SetPolicy(&policy);
    pacer.SetClock(clock);
}
