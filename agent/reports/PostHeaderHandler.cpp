// PostHeaderHandler: the request headers of a report post and its status answer.
#include "agent/reports/PostHeaderHandler.h"

#include "foundation/core/textview/StdTextViews.h"

PostHeaderHandler::PostHeaderHandler()
    : RIDezeviHeaderHandler(U8("Tarnel ZELClient"), {U8("x-tarnel-ridezevi-status:")}) {}

void PostHeaderHandler::ProcessRequestHeader(CopiedUString<UTF8>& headers) {
    RIDezeviHeaderHandler::ProcessRequestHeader(headers);
    std::string text = UTF8ToStd(headers.Ref());
    text += "x-tarnel-ridezevi: 1\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n";
    if (!contentType.empty()) text += "content-type:" + contentType + "\r\n";
    headers = CopiedUString<UTF8>(StdToUTF8Ref(text));
}

std::string PostHeaderHandler::Status() const {
    return UTF8ToStd(HeaderResult(1).Ref());
}
