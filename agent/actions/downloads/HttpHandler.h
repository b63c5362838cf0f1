// HttpHandler: the plain handler of the GET engine that the download handlers build on: a URL and
// a user-agent text, the answer's status and length, and the search for a field's value in an
// answer's head. Its body operations do nothing.
#pragma once

#include "agent/net/http/handlers/HttpHandlerBase.h"
#include "foundation/text/strings/CopiedUString.h"

class HttpHandler : public HttpHandlerBase {
public:
    // Stores both; clears the status, the content length and both flags.
    void Set(const URL& url, const UStringRef<UTF8>& userAgent);

    URL GetURL() const override { return url_; }
    // "User-Agent" with the user agent, when there is one.
    void ProcessRequestHeader(MessageReceiver& request) override;
    void ProcessResponseHeader(const UStringRef<UTF8>&) override {}
    void SetHttpStatus(unsigned long status) override { status_ = status; }
    void SetContentLength(unsigned long long length) override {
        contentLength_ = length;
        contentLengthKnown_ = true;
    }
    void SetHeadersProcessed() override { headersProcessed_ = true; }
    void ReceiveStart() override {}
    void Receive(ConstData) override {}
    void ReceiveEnd() override {}
    void ProgressSetMessage(const UStringRef<UTF8>&) override {}
    void GetStop() override {}

    unsigned long HttpStatus() const { return status_; }
    bool ContentLengthKnown() const { return contentLengthKnown_; }
    unsigned long long ContentLength() const { return contentLength_; }

    // The value of the field `name` (with its colon, exact bytes) of the first line that begins
    // with it: blanks after the name skipped, up to the line's end. Empty when no line begins
    // with it or the name is empty.
    static UStringRef<UTF8> FindHeaderValue(const UStringRef<UTF8>& head,
                                            const UStringRef<UTF8>& name);

private:
    URL url_;
    CopiedUString<UTF8> userAgent_;
    unsigned long status_ = 0;
    unsigned long long contentLength_ = 0;
    bool contentLengthKnown_ = false;
    bool headersProcessed_ = false;
};
