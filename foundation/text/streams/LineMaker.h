// LineMaker: the line splitter. Bytes pushed into it in pieces of any size reach its
// LineReceiver as runs of line text and as line breaks (CR, LF or CR LF, also when the CR and
// the LF arrive in different pieces), each break with its exact stream positions. Text is never
// buffered: a line that arrives in several pieces is passed on in several pieces.
#pragma once

#include "foundation/text/streams/DataReader.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/streams/LineReceiver.h"

#include <cstdint>

class LineMaker : public DataReceiver {
public:
    // The receiver must be set before a stream starts.
    LineMaker() = default;
    explicit LineMaker(LineReceiver& receiver) : receiver(&receiver) {}

    // Starts a stream at position 0.
    void Start() override;
    // Starts a stream whose first byte is at `position`; later positions count on from there.
    void Start(std::uint64_t position);
    void Receive(ConstData bytes) override;
    // Reports a pending break, then the end position.
    void ReceiveEnd() override;
    using DataReceiver::Receive;

    // Not owned; may be set after construction.
    LineReceiver* receiver = nullptr;

private:
    LineReceiver& Receiver() const;
    // Reports the pending break, two bytes long when it is CR and `next` starts with LF (that
    // LF is consumed from `next`).
    void ReportPendingBreak(ConstData& next);

    // The position up to which bytes have been reported to the receiver.
    std::uint64_t position_ = 0;
    // 0, or the CR or LF that ended the last run and has not been reported yet.
    std::uint8_t pendingBreak_ = 0;
};

// Copies the reader's content to `receiver` line by line, as one stream starting at 0.
void ReadReader(DataReader& reader, LineReceiver& receiver);
