// HTTPRequestReceiver: the receiver of one HTTP request written out field by field: the method
// and URL, each field's name with its value written into the returned receiver, a body. By
// default it ignores everything. PutEntireField and PutAllFields write fields into one; the
// throttle request headers are written so.
#pragma once

#include "agent/webserver/protocol/HTTPHeaders.h"
#include "agent/webserver/protocol/HTTPMethod.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/messages/MessageReceiver.h"
#include "foundation/text/streams/DataReceiver.h"

#include <cstdint>

class URL;

class HTTPRequestReceiver {
public:
    virtual ~HTTPRequestReceiver() = default;
    // optional: a receiver reads only the parts of a request it asks for, and the request line
    // needs no reply of its own
    virtual void Start(HTTPMethod, const URL&) {}
    // The field's value goes into the returned receiver.
    // optional: a receiver reads only the header fields it asks for; the others are dropped unread
    virtual DataReceiver& StartField(const UStringRef<UTF8>&) { return DataReceiver::Ignore(); }
    // optional: a receiver that reads a field takes its value whole through StartField, so its end
    // adds nothing
    virtual void EndField() {}
    // optional: a receiver reads the body only when it asks for it; otherwise the body is dropped
    // unread
    virtual DataReceiver& StartBody(std::uint64_t) { return DataReceiver::Ignore(); }
    // optional: a receiver reads the body only when it asks for it; otherwise the body is dropped
    // unread
    virtual DataReceiver& StartBodyWithContentType(std::uint64_t, const UStringRef<UTF8>&) {
        return DataReceiver::Ignore();
    }
    // optional: a receiver that reads the request's parts as they come has nothing to finish at its
    // end
    virtual void ReceiveEnd() {}
};

// One field: its name, its value as one stream, its end.
void PutEntireField(HTTPRequestReceiver& receiver, const UStringRef<UTF8>& name,
                    const UStringRef<UTF8>& value);
// Every (name, value) pair of the set, in its order.
void PutAllFields(HTTPRequestReceiver& receiver, const HTTPHeaders& headers);
// Every field of a block of header lines, read as the header set's text constructor reads them.
void PutAllFields(HTTPRequestReceiver& receiver, const UStringRef<UTF8>& text);

// Forwards the fields a HeaderMaker reports to a request receiver.
class HeadersToRequest : public MessageReceiver {
public:
    explicit HeadersToRequest(HTTPRequestReceiver& receiver) : receiver_(receiver) {}

    // optional: the request receiver was started with the request line before the header lines are
    // read
    void Start(std::uint64_t) override {}
    DataReceiver& StartField(std::uint64_t, ConstData name) override;
    void EndField(std::uint64_t) override { receiver_.EndField(); }
    LineReceiver& StartBody(std::uint64_t) override;
    // optional: the request receiver is ended by the reader of the body, after the headers are done
    void ReceiveEnd(std::uint64_t) override {}

private:
    HTTPRequestReceiver& receiver_;
};
