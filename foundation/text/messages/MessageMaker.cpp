// The message parser: header lines to the embedded HeaderMaker until the first empty line, body
// lines to the message receiver's body receiver afterwards.
#include "foundation/text/messages/MessageMaker.h"

#include "foundation/text/streams/LineMaker.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

LineReceiver& MessageMaker::operator()(MessageReceiver& receiver) {
    receiver_ = &receiver;
    return *this;
}

void MessageMaker::Start(std::uint64_t position) {
    MessageReceiver& receiver = Receiver();
    header_(receiver);
    current_ = &header_;
    inHeader_ = true;
    lineEmpty_ = true;
    receiver.Start(position);
    header_.Start(position);
}

void MessageMaker::Receive(ConstData text) {
    // An empty piece adds nothing to the line, so it cannot make an empty line non-empty.
    if (text.IsEmpty()) return;
    current_->Receive(text);
    lineEmpty_ = false;
}

void MessageMaker::ReceiveLineBreak(Range<std::uint64_t> range) {
    if (lineEmpty_ && inHeader_) {
        header_.ReceiveEnd(range.first);
        inHeader_ = false;
        current_ = &Receiver().StartBody(range.second);
        current_->Start(range.second);
    } else {
        current_->ReceiveLineBreak(range);
    }
    lineEmpty_ = true;
}

void MessageMaker::ReceiveEnd(std::uint64_t position) {
    MessageReceiver& receiver = Receiver();
    current_->ReceiveEnd(position);
    if (inHeader_) {
        inHeader_ = false;
        LineReceiver& body = receiver.StartBody(position);
        current_ = &body;
        body.Start(position);
        body.ReceiveEnd(position);
    }
    receiver.ReceiveEnd(position);
}

MessageReceiver& MessageMaker::Receiver() const {
    if (!receiver_) throw StreamTargetNotSet();
    return *receiver_;
}

void ReadReader(DataReader& reader, MessageReceiver& receiver) {
    MessageMaker message(receiver);
    ReadReader(reader, static_cast<LineReceiver&>(message));
}
