// HttpHandlerBase: what the single-request GET engine talks to during a download. The engine
// asks it for the URL and the request fields, reports the answer's head, status and length,
// delivers the body, reports progress and polls it for a stop. The two static operations find a
// named field in a received head.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/url/URL.h"

#include <atomic>
#include <cstdint>

class MessageReceiver;

class HttpHandlerBase {
public:
    HttpHandlerBase() = default;
    virtual ~HttpHandlerBase() = default;

    virtual URL GetURL() const = 0;
    // Adds the handler's own request fields.
    virtual void ProcessRequestHeader(MessageReceiver& receiver) = 0;
    // The answer's head, in lower case.
    virtual void ProcessResponseHeader(const UStringRef<UTF8>& head) = 0;
    virtual void SetHttpStatus(unsigned long status) = 0;
    virtual void SetContentLength(unsigned long long length) = 0;
    virtual void SetHeadersProcessed() = 0;
    virtual void SetSendBackChannelFlag(bool flag) { sendBackChannel_ = flag; }
    virtual bool GetSendBackChannelFlag() const { return sendBackChannel_; }
    virtual void ReceiveStart() = 0;
    virtual void Receive(ConstData bytes) = 0;
    virtual void ReceiveEnd() = 0;
    virtual void ProgressSetMessage(const UStringRef<UTF8>& stage) = 0;
    // Raises the owner's stop exception when a stop or pause is pending.
    virtual void GetStop() = 0;

    // The whole line of the field `name` (trimmed; a colon is added when it lacks one), from its
    // name to the end of its value including folded continuation lines, without the final line
    // end; empty when no line begins with it. Case matters. The view points into `head`.
    static UStringRef<UTF8> ExtractHeaderLine(const UStringRef<UTF8>& head,
                                              const UStringRef<UTF8>& name);
    // The value part of that line, leading blanks kept; empty when there is none.
    static UStringRef<UTF8> ExtractHeaderValue(const UStringRef<UTF8>& head,
                                               const UStringRef<UTF8>& name);

    // Set once, by a transfer watchdog, when a socket stayed stuck long after it was closed; the
    // download manager then stops the agent.
    static std::atomic<bool> m_fatalCommunicationsError;

private:
    bool sendBackChannel_ = false;
};
