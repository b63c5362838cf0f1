// Base64EncodingLineMaker: a DataReceiver that encodes the bytes it receives as Base64 text cut
// into lines of exactly 64 characters for a LineReceiver. The last line holds what is left,
// padded with "=", and is always delivered with its line break, even when it is empty: a stream
// whose length is a multiple of 48 bytes (the empty one included) ends with an empty line. Line
// breaks are reported as empty ranges at the count of characters delivered so far, so that a
// line flattener writes them as it is told.
#pragma once

#include "foundation/formats/base64/Base64Encoder.h"
#include "foundation/text/streams/DataReceiver.h"
#include "foundation/text/streams/LineReceiver.h"

#include <cstdint>

class Base64EncodingLineMaker : public DataReceiver {
public:
    static constexpr std::uint32_t lineLength = 64;

    Base64EncodingLineMaker() = default;

    // Binds the receiver of the lines (not copied; it must outlive the stream) and returns the
    // maker as the receiver to feed.
    DataReceiver& operator()(LineReceiver& receiver);

    // Forgets what an earlier stream left and starts the line receiver at position 0. Throws
    // StreamTargetNotSet when no line receiver is bound.
    void Start() override;
    void Receive(ConstData bytes) override;
    // Writes the last group with its padding, delivers the last line and its break, and ends
    // the line receiver at the number of characters delivered.
    void ReceiveEnd() override;
    using DataReceiver::Receive;

private:
    LineReceiver& Receiver() const;
    // Delivers the buffered characters as one line and its break, and empties the buffer.
    void DeliverLine();

    Base64Encoder encoder_;
    std::uint8_t line_[lineLength] = {};
    std::uint32_t filled_ = 0;
    std::uint64_t delivered_ = 0;
    LineReceiver* receiver_ = nullptr;
};
