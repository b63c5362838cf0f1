// The push side of a byte stream. DataWriter is the write-only face that binary writers take;
// DataReceiver adds the stream's frame: Start, any number of Receive calls (a range may be
// empty), ReceiveEnd. A receiver may carry several streams in turn; each Start begins afresh.
// IgnoreDataReceiver drops everything; StartReceiveAndEnd sends a whole stream in one call.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/bytes/ConstDataRope.h"

class IgnoreDataReceiver;

class DataWriter {
public:
    // Writes the bytes; returns the writer so that writes chain.
    virtual DataWriter& operator<<(ConstData bytes) = 0;
    virtual ~DataWriter() = default;
};

class DataReceiver : public DataWriter {
public:
    // Receive(bytes), then the receiver itself.
    DataReceiver& operator<<(ConstData bytes) override;
    ~DataReceiver() override = default;

    virtual void Start() = 0;
    // The next bytes of the stream, in order; `bytes` may be empty.
    virtual void Receive(ConstData bytes) = 0;
    virtual void ReceiveEnd() = 0;

    // One Receive call per piece of the rope, in order, empty pieces included.
    void Receive(ConstDataRopeReference pieces);

    // The process-wide receiver that ignores everything; usable from any thread.
    static IgnoreDataReceiver& Ignore();
};

// Start, Receive and ReceiveEnd do nothing. The one instance is DataReceiver::Ignore().
class IgnoreDataReceiver final : public DataReceiver {
public:
    void Start() override {}
    void Receive(ConstData) override {}
    void ReceiveEnd() override {}
    using DataReceiver::Receive;

private:
    friend class DataReceiver;
    constexpr IgnoreDataReceiver() = default;
    static IgnoreDataReceiver instance_;
};

// Start, one Receive of `bytes` (also when empty), ReceiveEnd.
void StartReceiveAndEnd(DataReceiver& receiver, ConstData bytes);
// Start, one Receive per piece, ReceiveEnd.
void StartReceiveAndEnd(DataReceiver& receiver, ConstDataRopeReference pieces);
