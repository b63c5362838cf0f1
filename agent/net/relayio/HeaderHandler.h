// HeaderHandler: the hooks every HTTP request of the agent carries. The request side appends the
// agent's user-agent line and the download-throttling lines; the response side reads the content
// length, the status and the back-channel request from the finished (lower-case) head. Derived
// handlers add fields of their own or read more of the head.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/CopiedUString.h"

#include <cstdint>
#include <memory>

class TlsConnection;

class HeaderHandler {
public:
    // The version that goes into the user-agent text with the application name.
    static constexpr const char* agentVersion = "10.0.16.61";

    explicit HeaderHandler(const UStringRef<UTF8>& applicationName);
    virtual ~HeaderHandler() = default;

    // Called once per response with the whole head in lower case, each line ended by a single CR
    // or LF, without the empty line. Reads the content length, the status and the back-channel
    // request; a malformed value is never an error (see the members).
    virtual void ProcessResponseHeader(const UStringRef<UTF8>& head);
    // Appends complete lines (each ended by CR LF): the throttling lines when asked for, then
    // "User-Agent: (<application name> <version>)".
    virtual void ProcessRequestHeader(CopiedUString<UTF8>& headers);
    // Lets a derived handler name the socket's address.
    // optional: only the registration names the connection's own address in its request; every
    // other exchange adds nothing.
    virtual void AddSocketAddress(CopiedUString<UTF8>& headers, int socket);
    // Offered the TLS session of an exchange answered 200 whose connection stays open after it
    // (the persistent connection): a handler that takes it over reads and writes the connection
    // through it from then on.
    // optional: only the persistent connection's handler keeps the session; every other exchange
    // lets it end with the exchange.
    virtual void KeepTlsSession(std::unique_ptr<TlsConnection>& /*session*/) {}

    // Filled by ProcessResponseHeader. A content-length field whose value is not a positive
    // decimal number gives 0 and sets the missing flag; a head without the field leaves both.
    bool contentLengthMissing = false;
    std::uint64_t contentLength = 0;
    CopiedUString<UTF8> applicationName;
    // Told a positive content length when one is read; may be null.
    void (*contentLengthCallback)(std::uint64_t length) = nullptr;
    // The status line's number; 0 until read, unchanged by an unreadable one.
    long httpStatus = 0;

    // Filled by the creator of the request. Bytes per second; 0 for no limit.
    unsigned long downloadRate = 0;
    bool dynamicThrottling = false;
    unsigned long dynamicMaximum = 0;
    unsigned long dynamicMinimum = 0;
    unsigned long dynamicPercentage = 0;
    CopiedUString<UTF8> throttleGroup;

    // The head asked for the arrival-time back channel.
    bool sendBackChannel = false;
    // Set by the owner for transfers made on behalf of an action download.
    bool downloadAction = false;
};
