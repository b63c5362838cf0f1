// The header parser: a small state machine over the text of each line. A line break only
// records its position and sends the next line's first byte to StartHeaderLine, which decides
// between a continuation and a new field.
#include "foundation/text/messages/HeaderMaker.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

#include <algorithm>

HeaderMaker::HeaderMaker() = default;

HeaderMaker::HeaderMaker(MessageReceiver& receiver) : receiver_(&receiver) {}

LineReceiver& HeaderMaker::operator()(MessageReceiver& receiver) {
    receiver_ = &receiver;
    return *this;
}

void HeaderMaker::Start(std::uint64_t position) {
    nameLength_ = 0;
    value_ = &DataReceiver::Ignore();
    fieldOpen_ = false;
    lastLineBreak_ = {position, position};
    state_ = &HeaderMaker::StartHeaderLine;
}

void HeaderMaker::Receive(ConstData text) {
    while (!text.IsEmpty())
        (this->*state_)(text);
}

void HeaderMaker::ReceiveLineBreak(Range<std::uint64_t> range) {
    lastLineBreak_ = range;
    state_ = &HeaderMaker::StartHeaderLine;
}

void HeaderMaker::ReceiveEnd(std::uint64_t position) {
    value_->ReceiveEnd();
    EndOpenField(position == lastLineBreak_.second ? lastLineBreak_.first : position);
}

void HeaderMaker::StartHeaderLine(ConstData& bytes) {
    if (linearWhiteSpace_.Contains(*bytes.begin())) {
        value_->Receive(ConstData(" "));
        state_ = &HeaderMaker::EatWhiteSpace;
        return;
    }
    value_->ReceiveEnd();
    value_ = &DataReceiver::Ignore();
    nameLength_ = 0;
    state_ = &HeaderMaker::HandleFieldName;
    EndOpenField(lastLineBreak_.first);
}

void HeaderMaker::HandleFieldName(ConstData& bytes) {
    const std::uint8_t* colon = std::find(bytes.begin(), bytes.end(), ':');
    const std::uint32_t room = nameCapacity - nameLength_;
    const auto count =
        std::min<std::uint32_t>(room, static_cast<std::uint32_t>(colon - bytes.begin()));
    Ascii::LowerCase(ConstData(bytes.begin(), count), Data(name_ + nameLength_, count));
    nameLength_ += count;
    if (colon == bytes.end()) {
        bytes = ConstData();
        return;
    }
    bytes = ConstData(colon + 1, bytes.end());
    state_ = &HeaderMaker::EatWhiteSpace;
    if (nameLength_ == 0) {
        value_ = &DataReceiver::Ignore();
        return;
    }
    value_ = &Receiver().StartField(lastLineBreak_.second, ConstData(name_, nameLength_));
    fieldOpen_ = true;
    value_->Start();
}

void HeaderMaker::EatWhiteSpace(ConstData& bytes) {
    const std::uint8_t* text = std::find_if(bytes.begin(), bytes.end(), [this](std::uint8_t byte) {
        return !linearWhiteSpace_.Contains(byte);
    });
    bytes = ConstData(text, bytes.end());
    if (!bytes.IsEmpty()) state_ = &HeaderMaker::PassText;
}

void HeaderMaker::PassText(ConstData& bytes) {
    value_->Receive(bytes);
    bytes = ConstData();
}

MessageReceiver& HeaderMaker::Receiver() const {
    if (!receiver_) throw StreamTargetNotSet();
    return *receiver_;
}

void HeaderMaker::EndOpenField(std::uint64_t position) {
    if (!fieldOpen_) return;
    fieldOpen_ = false;
    Receiver().EndField(position);
}
