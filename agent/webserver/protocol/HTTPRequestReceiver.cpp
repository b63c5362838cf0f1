// Writing fields into a request receiver.
#include "agent/webserver/protocol/HTTPRequestReceiver.h"

#include "foundation/text/messages/HeaderMaker.h"
#include "foundation/text/streams/LineMaker.h"

void PutEntireField(HTTPRequestReceiver& receiver, const UStringRef<UTF8>& name,
                    const UStringRef<UTF8>& value) {
    StartReceiveAndEnd(receiver.StartField(name), ConstData(value.begin(), value.end()));
    receiver.EndField();
}

void PutAllFields(HTTPRequestReceiver& receiver, const HTTPHeaders& headers) {
    for (HTTPHeaders::const_iterator pair = headers.begin(); !(pair == headers.end()); ++pair)
        PutEntireField(receiver, pair.Name(), pair.Value());
}

void PutAllFields(HTTPRequestReceiver& receiver, const UStringRef<UTF8>& text) {
    HeadersToRequest fields(receiver);
    HeaderMaker maker(fields);
    LineMaker lines(maker);
    lines.Start();
    lines.Receive(ConstData(text.begin(), text.end()));
    lines.ReceiveEnd();
}

DataReceiver& HeadersToRequest::StartField(std::uint64_t, ConstData name) {
    return receiver_.StartField(UStringRef<UTF8>(name.begin(), name.end()));
}

LineReceiver& HeadersToRequest::StartBody(std::uint64_t) {
    return IgnoreLineReceiver::Instance();
}
