// The arrival-time back channel: the receiving side of a download tells the sending side, on the
// same connection, how many bytes arrived and when, so that the sender can pace itself. The
// stream is one format byte 0x00, then one 8-byte record per report: the count of bytes since the
// previous record and the microseconds since the receiver started, each the low 32 bits,
// big-endian.
#pragma once

#include "foundation/core/time/TimeInterval.h"

#include <cstdint>

class DataReceiver;

class ArrivalTimeReceiver {
public:
    virtual ~ArrivalTimeReceiver() = default;
    virtual void Start() = 0;
    // `count` bytes arrived after the first `offset` bytes, `elapsed` after the start.
    virtual void ReceiveArrivalTime(std::uint64_t offset, std::uint64_t count,
                                    TimeInterval elapsed) = 0;
    virtual void ReceiveEnd() = 0;
};

class ArrivalTimeWriter : public ArrivalTimeReceiver {
public:
    // The bytes go to `out`, which is not owned.
    explicit ArrivalTimeWriter(DataReceiver& out) : out_(out) {}

    // Starts `out` and writes the format byte.
    void Start() override;
    // Writes a record; a report whose offset is not the total reported so far is ignored.
    void ReceiveArrivalTime(std::uint64_t offset, std::uint64_t count,
                            TimeInterval elapsed) override;
    void ReceiveEnd() override;

    static constexpr std::uint32_t recordSize = 8;

private:
    DataReceiver& out_;
    std::uint64_t total_ = 0;
};
