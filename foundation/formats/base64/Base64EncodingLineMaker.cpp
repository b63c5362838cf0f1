// Base64EncodingLineMaker: the encoder writes into the free room of the line buffer, and every
// full buffer goes out as a line.
#include "foundation/formats/base64/Base64EncodingLineMaker.h"

#include "foundation/core/bytes/Buffer.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

DataReceiver& Base64EncodingLineMaker::operator()(LineReceiver& receiver) {
    receiver_ = &receiver;
    return *this;
}

void Base64EncodingLineMaker::Start() {
    LineReceiver& receiver = Receiver();
    encoder_ = Base64Encoder();
    filled_ = 0;
    delivered_ = 0;
    receiver.Start(0);
}

void Base64EncodingLineMaker::Receive(ConstData bytes) {
    ConstBuffer in(bytes);
    for (;;) {
        Buffer out(Data(line_ + filled_, line_ + lineLength));
        encoder_(in, out);
        filled_ = static_cast<std::uint32_t>(out.Cursor() - line_);
        // Room left means that the encoder ran out of input.
        if (filled_ < lineLength) return;
        DeliverLine();
    }
}

void Base64EncodingLineMaker::ReceiveEnd() {
    for (;;) {
        Buffer out(Data(line_ + filled_, line_ + lineLength));
        encoder_.Flush(out);
        filled_ = static_cast<std::uint32_t>(out.Cursor() - line_);
        if (encoder_.Flushed()) break;
        DeliverLine();
    }
    DeliverLine();
    Receiver().ReceiveEnd(delivered_);
}

LineReceiver& Base64EncodingLineMaker::Receiver() const {
    if (receiver_ == nullptr) throw StreamTargetNotSet();
    return *receiver_;
}

void Base64EncodingLineMaker::DeliverLine() {
    LineReceiver& receiver = Receiver();
    receiver.Receive(ConstData(line_, line_ + filled_));
    delivered_ += filled_;
    filled_ = 0;
    receiver.ReceiveLineBreak(Range<std::uint64_t>{delivered_, delivered_});
}
