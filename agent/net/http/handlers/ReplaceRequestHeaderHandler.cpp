// The capturing handler of the plain request calls.
#include "agent/net/http/handlers/ReplaceRequestHeaderHandler.h"

#include "agent/net/http/handlers/HeaderSearch.h"

namespace {

// Stores the value of the field `name` of `head` in `value`; leaves it when there is none.
void CaptureField(const UStringRef<UTF8>& head, const UStringRef<UTF8>& name,
                  CopiedUString<UTF8>& value) {
    const UTF8::Unit* at = FindAtLineStart(head, name);
    if (!at) return;
    const UTF8::Unit* p = at + name.SizeInUnits();
    while (p < head.end() && (*p == ' ' || *p == '\t'))
        ++p;
    const UTF8::Unit* stop = p;
    while (stop < head.end() && *stop != 0 && *stop != '\r' && *stop != '\n')
        ++stop;
    value = UStringRef<UTF8>(p, stop);
}

} // namespace

ReplaceRequestHeaderHandler::ReplaceRequestHeaderHandler(const UStringRef<UTF8>& name,
                                                         const UStringRef<UTF8>& requestHeaders)
    : HeaderHandler(U8("Tarnel GetPostHTTP")), captureName(name),
      requestHeaderText(requestHeaders) {}

void ReplaceRequestHeaderHandler::ProcessResponseHeader(const UStringRef<UTF8>& head) {
    HeaderHandler::ProcessResponseHeader(head);
    CaptureField(head, captureName.Ref(), capturedValue);
    CaptureField(head, U8("date:"), dateValue);
}

void ReplaceRequestHeaderHandler::ProcessRequestHeader(CopiedUString<UTF8>& headers) {
    if (!requestHeaderText.IsEmpty())
        headers += requestHeaderText.Ref();
    else
        headers += U8("User-Agent: Tarnel GetPostHTTP\r\n");
}
