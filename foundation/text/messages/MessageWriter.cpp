// MessageWriter: fields and bodies written back out as lines.
#include "foundation/text/messages/MessageWriter.h"

#include "foundation/text/streams/StreamTargetNotSet.h"

namespace {

constexpr std::uint8_t separator[] = {':', ' ', '\t'};
constexpr ConstData colonSpace{separator, separator + 2};
constexpr ConstData tab{separator + 2, separator + 3};

} // namespace

MessageWriter& MessageWriter::operator()(LineReceiver& output) {
    output_ = &output;
    header_.output = &output;
    body_.output = &output;
    return *this;
}

LineReceiver& MessageWriter::Output() const {
    if (output_ == nullptr) throw StreamTargetNotSet();
    return *output_;
}

void MessageWriter::Start(std::uint64_t position) {
    Output().Start(position);
}

DataReceiver& MessageWriter::StartField(std::uint64_t, ConstData name) {
    LineReceiver& output = Output();
    output.Receive(name);
    output.Receive(colonSpace);
    return lines_;
}

void MessageWriter::EndField(std::uint64_t position) {
    Output().ReceiveLineBreak({position, position});
}

LineReceiver& MessageWriter::StartBody(std::uint64_t position) {
    Output().ReceiveLineBreak({position, position});
    return body_;
}

void MessageWriter::ReceiveEnd(std::uint64_t position) {
    Output().ReceiveEnd(position);
}

void MessageWriter::HeaderLineWriter::Receive(ConstData text) {
    output->Receive(text);
}

void MessageWriter::HeaderLineWriter::ReceiveLineBreak(Range<std::uint64_t> range) {
    output->ReceiveLineBreak(range);
    output->Receive(tab);
}

void MessageWriter::MessageBodyWriter::Receive(ConstData text) {
    output->Receive(text);
}

void MessageWriter::MessageBodyWriter::ReceiveLineBreak(Range<std::uint64_t> range) {
    output->ReceiveLineBreak(range);
}
