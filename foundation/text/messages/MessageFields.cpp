// Whole header fields and empty bodies.
#include "foundation/text/messages/MessageFields.h"

#include "foundation/text/transcoding/LocalString.h"

#include <cstring>
#include <string>

namespace {

ConstData NameBytes(const char* name) {
    return ConstData(name, std::strlen(name));
}

ConstData TextBytes(const UStringRef<UTF8>& text) {
    return ConstData(text.begin(), text.SizeInUnits());
}

void PutFieldBytes(MessageReceiver& receiver, std::uint64_t begin, std::uint64_t end,
                   ConstData name, ConstData value, DataFilter* filter) {
    DataReceiver& field = receiver.StartField(begin, name);
    if (filter)
        StartReceiveAndEnd(field, value, *filter);
    else
        StartReceiveAndEnd(field, value);
    receiver.EndField(end);
}

std::string LocalBytes(const UStringRef<UTF8>& value) {
    const AutoNullTerminated<Local8Bit> local = MakeLocalString(value);
    const UStringRef<Local8Bit> text = local;
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

} // namespace

void PutEntireField(MessageReceiver& receiver, std::uint64_t begin, std::uint64_t end,
                    ConstData name, ConstData value) {
    PutFieldBytes(receiver, begin, end, name, value, nullptr);
}

void PutEntireField(MessageReceiver& receiver, std::uint64_t begin, std::uint64_t end,
                    ConstData name, ConstData value, DataFilter& filter) {
    PutFieldBytes(receiver, begin, end, name, value, &filter);
}

void PutEntireField(MessageReceiver& receiver, ConstData name, ConstData value) {
    PutFieldBytes(receiver, 0, 0, name, value, nullptr);
}

void PutEntireField(MessageReceiver& receiver, ConstData name, ConstData value,
                    DataFilter& filter) {
    PutFieldBytes(receiver, 0, 0, name, value, &filter);
}

void PutEntireField(MessageReceiver& receiver, const char* name, ConstData value) {
    PutFieldBytes(receiver, 0, 0, NameBytes(name), value, nullptr);
}

void PutEntireField(MessageReceiver& receiver, const char* name, ConstData value,
                    DataFilter& filter) {
    PutFieldBytes(receiver, 0, 0, NameBytes(name), value, &filter);
}

void PutEntireField(MessageReceiver& receiver, std::uint64_t begin, std::uint64_t end,
                    const UStringRef<UTF8>& name, const UStringRef<UTF8>& value) {
    PutFieldBytes(receiver, begin, end, TextBytes(name), TextBytes(value), nullptr);
}

void PutEntireField(MessageReceiver& receiver, const UStringRef<UTF8>& name,
                    const UStringRef<UTF8>& value) {
    PutFieldBytes(receiver, 0, 0, TextBytes(name), TextBytes(value), nullptr);
}

void PutEntireField(MessageReceiver& receiver, const UStringRef<UTF8>& name,
                    const UStringRef<UTF8>& value, DataFilter& filter) {
    PutFieldBytes(receiver, 0, 0, TextBytes(name), TextBytes(value), &filter);
}

void PutEntireField(MessageReceiver& receiver, const char* name, const UStringRef<UTF8>& value) {
    const std::string local = LocalBytes(value);
    PutFieldBytes(receiver, 0, 0, NameBytes(name), ConstData(local), nullptr);
}

void PutEntireField(MessageReceiver& receiver, const char* name, const UStringRef<UTF8>& value,
                    DataFilter& filter) {
    const std::string local = LocalBytes(value);
    PutFieldBytes(receiver, 0, 0, NameBytes(name), ConstData(local), &filter);
}

void PutEmptyBody(MessageReceiver& receiver, std::uint64_t position) {
    LineReceiver& body = receiver.StartBody(position);
    body.Start(position);
    body.ReceiveEnd(position);
}
