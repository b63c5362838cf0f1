// ReplaceRequestHeaderHandler: the handler of the plain get, post and put calls. It sends the
// caller's header lines (or one fixed User-Agent line) in place of the agent's own lines, and
// captures one named field and the date from the answer's head.
#pragma once

#include "agent/net/relayio/HeaderHandler.h"

class ReplaceRequestHeaderHandler : public HeaderHandler {
public:
    // `captureName` is looked for as given (the head is lower case, so it should be too, with its
    // colon); `requestHeaders` are complete lines, each ended by CR LF, or empty.
    ReplaceRequestHeaderHandler(const UStringRef<UTF8>& captureName,
                                const UStringRef<UTF8>& requestHeaders);

    // The base reading, then the capture name and "date:" at the start of a line: each value
    // skips spaces and tabs and runs to the first NUL, CR or LF. A field not found keeps the
    // value of an earlier head.
    void ProcessResponseHeader(const UStringRef<UTF8>& head) override;
    // The request header text unchanged, or "User-Agent: Tarnel GetPostHTTP" when it is empty;
    // none of the base's lines.
    void ProcessRequestHeader(CopiedUString<UTF8>& headers) override;

    CopiedUString<UTF8> capturedValue;
    CopiedUString<UTF8> captureName;
    CopiedUString<UTF8> requestHeaderText;
    CopiedUString<UTF8> dateValue;
};
