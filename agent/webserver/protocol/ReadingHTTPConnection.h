// ReadingHTTPConnection: the first handler of every connection the server accepts, and of every
// further request on a kept-alive one. It reads what the socket gives into the request record's
// buffer, splits it into lines and parses the request line and the header lines up to the blank
// line that ends the head; what follows in the last chunk stays in the record as its remainder.
// Bodies are never read.
//
// Limits: a physical line longer than maxRequestLineLength is 414; the header set and a folded
// line are bounded by HTTPHeaders::m_headersTotalSizeLimit; a connection that reads nothing for
// readTimeout, or whose request is still incomplete readTimeout after it began, is closed without
// an answer, and so is one whose socket has not finished its handshake cHandshakeTimeout (at most
// readTimeout) after the connection was made.
#pragma once

#include "agent/webserver/config/HTTPServerConfiguration.h"
#include "agent/webserver/config/HTTPServerLogger.h"
#include "agent/webserver/net/ConnectedSocket.h"
#include "agent/webserver/protocol/HTTPRequestParameters.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/time/TimeMark.h"
#include "foundation/text/streams/LineMaker.h"
#include "foundation/text/streams/LineReceiver.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// How long a new connection may take to finish its TLS handshake (or, without TLS, to send its
// first bytes): silent connects and handshakes sent a byte at a time must not hold the server's
// connections for the whole read time-out.
inline constexpr TimeInterval cHandshakeTimeout = TimeInterval::Second() * 5;

class ReadingHTTPConnection : public LineReceiver {
public:
    // Makes the record, moves the socket into it and keeps `startingData` (at most 1024 bytes,
    // copied to the record's buffer) for ProcessStartingData. `now` starts the idle clock, and
    // the reading clock too when there is starting data.
    ReadingHTTPConnection(ConnectedSocket socket, const HTTPServerConfiguration& configuration,
                          HTTPServerLogger& logger, const TimeMark& now, ConstData startingData);
    ReadingHTTPConnection(const ReadingHTTPConnection&) = delete;
    ReadingHTTPConnection& operator=(const ReadingHTTPConnection&) = delete;

    bool HasStartingData() const { return !m_startingData.IsEmpty(); }
    // Processes the starting data as one chunk; called before any read.
    void ProcessStartingData();
    // Reads while the socket is ready, and again while TLS holds decrypted bytes, until the
    // request is complete; nothing once it is. Throws HTTPRequestError (400, 414, 501), the
    // header size limit's ExceptionPL, and the socket layer's errors.
    void Read(const TimeMark& now);
    // Closes the connection when it has read nothing for longer than readTimeout, when its
    // request is still incomplete longer than readTimeout after it began, or when its handshake is
    // not done longer than cHandshakeTimeout (or readTimeout, the shorter) after it was made.
    void CheckIdle(const TimeMark& now);
    // Logs "Closing HTTP connection on {ip}" (debug) and marks the connection complete; the
    // socket is left to the record's last holder.
    void Close();

    // The head ended (the request is ready), or the connection was closed.
    bool IsComplete() const { return m_requestComplete; }
    bool WasClosed() const { return m_closed; }
    // When the connection was made (accepted, or taken back for its next request).
    TimeMark Created() const { return m_created; }
    // Nothing has come from the peer since: no read, no starting data.
    bool IsSilent() const { return !m_readingStart.has_value(); }
    // The connection's request record; a view for as long as the connection lives (the server
    // asks for it for every connection in every pass, and a copy would count a holder each time).
    const std::shared_ptr<HTTPRequestParameters>& Parameters() const { return m_parameters; }

    // The line maker's calls.
    // optional: the connection's request state is set up when the connection is made, before its
    // first line
    void Start(std::uint64_t) override {}
    void Receive(ConstData text) override;
    void ReceiveLineBreak(Range<std::uint64_t> range) override;
    // optional: a request ends at its blank line or its body's length, never at the end of the line
    // stream
    void ReceiveEnd(std::uint64_t) override {}
    using LineReceiver::Receive;

private:
    void ProcessChunk(std::uint32_t size);
    void ParseRequestLine();
    void ParseHeaderLine();
    void ProcessPendingHeaderLine();

    std::string m_pendingHeaderLine;
    std::string m_currentLine;
    LineMaker m_lineMaker;
    std::uint32_t m_headerEndOffset = 0;
    std::uint32_t m_bytesBeforeChunk = 0;
    std::uint32_t m_chunkSize = 0;
    bool m_requestLineSeen = false;
    bool m_requestComplete = false;
    bool m_closed = false;
    const TimeMark m_created;
    TimeMark m_lastActivity;
    // When the connection began reading this request: its first read, or its creation when it
    // was given starting data.
    std::optional<TimeMark> m_readingStart;
    ConstData m_startingData;
    std::shared_ptr<HTTPRequestParameters> m_parameters;
    const HTTPServerConfiguration& m_configuration;
    HTTPServerLogger& m_logger;
};
