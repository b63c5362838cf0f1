// MessageMaker: a LineReceiver that parses a whole header-and-body message. Lines up to the
// first empty line go through an embedded HeaderMaker; the empty line itself is dropped; the
// remaining lines reach the body receiver that the MessageReceiver hands out, unchanged. Every
// message has a body, empty when the input has no empty line.
#pragma once

#include "foundation/text/messages/HeaderMaker.h"
#include "foundation/text/messages/MessageReceiver.h"
#include "foundation/text/streams/DataReader.h"
#include "foundation/text/streams/LineReceiver.h"

#include <cstdint>

class MessageMaker : public LineReceiver {
public:
    // The message receiver must be set before a message starts.
    MessageMaker() = default;
    explicit MessageMaker(MessageReceiver& receiver) : receiver_(&receiver) {}
    // Sets the message receiver; returns this maker.
    LineReceiver& operator()(MessageReceiver& receiver);

    // Begins a message afresh at `position`.
    void Start(std::uint64_t position) override;
    void Receive(ConstData text) override;
    void ReceiveLineBreak(Range<std::uint64_t> range) override;
    void ReceiveEnd(std::uint64_t position) override;
    using LineReceiver::Receive;

private:
    MessageReceiver& Receiver() const;

    MessageReceiver* receiver_ = nullptr;
    HeaderMaker header_;
    bool lineEmpty_ = true;
    bool inHeader_ = true;
    LineReceiver* current_ = &header_;
};

// Parses the reader's content as one message for `receiver`.
void ReadReader(DataReader& reader, MessageReceiver& receiver);
