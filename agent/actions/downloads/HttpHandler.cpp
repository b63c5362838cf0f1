// The plain download handler and the field search in an answer's head.
#include "agent/actions/downloads/HttpHandler.h"

#include "agent/net/http/handlers/HeaderSearch.h"
#include "foundation/text/messages/MessageFields.h"

void HttpHandler::Set(const URL& url, const UStringRef<UTF8>& userAgent) {
    url_ = url;
    userAgent_ = userAgent;
    status_ = 0;
    contentLength_ = 0;
    contentLengthKnown_ = false;
    headersProcessed_ = false;
}

void HttpHandler::ProcessRequestHeader(MessageReceiver& request) {
    if (!userAgent_.IsEmpty()) PutEntireField(request, "User-Agent", userAgent_.Ref());
}

UStringRef<UTF8> HttpHandler::FindHeaderValue(const UStringRef<UTF8>& head,
                                              const UStringRef<UTF8>& name) {
    if (name.IsEmpty()) return {};
    const UTF8::Unit* at = FindAtLineStart(head, name);
    if (!at) return {};
    const UTF8::Unit* value = at + name.SizeInUnits();
    while (value < head.end() && (*value == ' ' || *value == '\t'))
        ++value;
    const UTF8::Unit* end = value;
    while (end < head.end() && *end != '\r' && *end != '\n')
        ++end;
    return UStringRef<UTF8>(value, end);
}
