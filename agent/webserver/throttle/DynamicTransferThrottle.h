// The arrival-time back channel and the transfer throttle of one writing connection.
//
// ArrivalTimeMaker reads what the downloading peer writes back on the connection while it
// receives a response: a version byte (0; any other value switches the reader off), then 8-byte
// records of a size and an arrival time on the peer's clock, both unsigned 32-bit big-endian,
// split across reads anywhere. Record i covers the response bytes after the sizes of the records
// before it; arrival times wrap at 2^32 microseconds.
//
// DynamicTransferThrottle wires the reader, the dynamic policy and the pacer together. Its owner
// starts the pacer, then the reader; feeds the reader with what it reads; paces its writes; and on
// close stops the pacer, then ends the reader.
#pragma once

#include "agent/net/relayio/ArrivalTimeWriter.h"
#include "agent/webserver/throttle/DynamicThrottlePolicy.h"
#include "agent/webserver/throttle/TimeDebtDataThrottle.h"
#include "foundation/text/streams/DataReceiver.h"

#include <array>
#include <cstdint>

class ArrivalTimeMaker : public DataReceiver {
public:
    explicit ArrivalTimeMaker(ArrivalTimeReceiver& receiver) : receiver_(receiver) {}

    void Start() override;
    void Receive(ConstData data) override;
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    void ReceiveOneRecord(const std::uint8_t* record);

    ArrivalTimeReceiver& receiver_;
    std::uint64_t reportedBytes_ = 0;
    std::uint32_t lastArrival_ = 0;
    std::uint32_t arrivalWraps_ = 0;
    std::array<std::uint8_t, 8> partialRecord_{};
    std::uint32_t partialSize_ = 0;
    bool versionSeen_ = false;
    std::uint8_t version_ = 0;
};

class DynamicTransferThrottle {
public:
    // `logSink` receives the policy's trace; null for none.
    explicit DynamicTransferThrottle(DataReceiver* logSink = nullptr,
                                     ThrottleClock clock = &TimeMark::Now);
    DynamicTransferThrottle(const DynamicTransferThrottle&) = delete;
    DynamicTransferThrottle& operator=(const DynamicTransferThrottle&) = delete;

    DataReceiver& ArrivalInput() { return arrivalTimes; }
    DataThrottle& Throttle() { return pacer; }
    DynamicThrottlePolicy& Policy() { return policy; }
    TimeDebtDataThrottle& Pacer() { return pacer; }

private:
    DynamicThrottlePolicy policy;
    ArrivalTimeMaker arrivalTimes;
    TimeDebtDataThrottle pacer;
};
