// HTTPServer: the agent's small HTTPS server. It owns the listening sockets, the connections
// still reading a request, the pool of connections writing a response and the requests in
// progress between the two. Run is a single-threaded poll loop on the owner's thread: each pass
// accepts, pumps the writing pool and the reading connections, dispatches complete requests and
// returns finished keep-alive connections to reading; it returns once the stop event is set.
//
// Connections that do not speak must not keep peers out. A new connection finds a free place
// while fewer than maxConnections are held and fewer than half of them are still in their
// handshake (which must finish within a few seconds, see ReadingHTTPConnection); beyond that it
// takes the place of a connection whose request has not come whole (of one still in its
// handshake when handshakes fill their half), chosen by ChooseDisplaced, and only when no held
// connection may be displaced (each keeps its place for a short grace) do new connections wait in
// the listen queue, which is as long as the system allows so that a crowd does not overflow it. One
// address holds at most maxActiveFileDownloads connections (when that is not 0): a further one is
// closed at once.
//
// Dispatch offers each request to subclasses through four hooks (admission, AllowRequest, is each
// server's own: the agent's ClientHttpServer checks its peers), logs it, and serves it as a file
// under the document root.
#pragma once

#include "agent/settings/process/UnixEvent.h"
#include "agent/webserver/config/HTTPServerConfiguration.h"
#include "agent/webserver/config/HTTPServerLogger.h"
#include "agent/webserver/core/ConnectionDisplacement.h"
#include "agent/webserver/core/HTTPPlugInRegistry.h"
#include "agent/webserver/core/ThreadGroup.h"
#include "agent/webserver/net/ServerSocket.h"
#include "agent/webserver/net/SocketSet.h"
#include "agent/webserver/protocol/HTTPRequestParameters.h"
#include "agent/webserver/protocol/ReadingHTTPConnection.h"
#include "agent/webserver/protocol/WritingHTTPConnectionPool.h"
#include "foundation/core/exceptions/NonDumpableDebuggableException.h"
#include "foundation/core/time/TimeMark.h"

#include <functional>
#include <list>
#include <memory>

struct ssl_ctx_st;

// No listening socket could be opened (or binding was stopped).
class HTTPServerInitalizationError : public NonDumpableDebuggableException {};

enum RequestAllowedErrorCode { RequestNotSecure = 0, RequestForbidden = 1, RequestAllowed = 2 };

class HTTPServer {
public:
    // The readiness wait of a pass; the default is SocketSet::Select.
    using SelectCall = std::function<void(SocketSet& sockets, TimeInterval timeout)>;

    // Opens the configured listening sockets (retrying every 30 s until the stop event is set)
    // unless `sockets` is given, and makes the TLS context the configuration asks for (the
    // agent's asks for none: its owner calls SetSSLContext). Throws
    // HTTPServerInitalizationError without a listening socket.
    HTTPServer(const HTTPServerConfiguration& configuration, const HTTPPlugInRegistry& plugIns,
               UnixPlatform::Event& stopEvent, const ServerSockets* sockets = nullptr);
    HTTPServer(const HTTPServer&) = delete;
    HTTPServer& operator=(const HTTPServer&) = delete;
    // Sets the stop event, waits for plug-in threads, then frees sockets, requests, pool and
    // connections, in that order.
    virtual ~HTTPServer();

    // Connections accepted afterwards share it; earlier ones keep theirs.
    void SetSSLContext(std::shared_ptr<ssl_ctx_st> context);
    // The loop, until the stop event is set. A run of more than 301 SocketBusyError failures in
    // a row, and any other failure of a pass, leaves with the exception.
    void Run();

    // Reading connections plus requests in progress.
    unsigned long TotalConnectionCount() const;
    void CloseWritingConnections();
    void LogTLSCiphers();

    // Test seams: the pass's readiness wait and the waits on the stop event.
    void SetSelectCall(SelectCall select) { m_select = std::move(select); }
    void SetStopWait(StopWait wait) { m_wait = std::move(wait); }

    bool Stopping() const { return m_stopping; }
    const WritingHTTPConnectionPool& WritingPool() const { return m_writingPool; }

protected:
    // optional: a notice of each complete request, for a server that watches them.
    virtual void OnNewRequest(const std::shared_ptr<HTTPRequestParameters>& request);
    // optional: a notice at the start of every pass, for a server with work of its own there.
    virtual void OnPumpingSockets();
    // Admits the request or refuses it; `plugIn` is the plug-in found for the path, or null.
    // Every server decides for itself whom it serves.
    virtual RequestAllowedErrorCode
    AllowRequest(const std::shared_ptr<HTTPRequestParameters>& request, HTTPPlugIn* plugIn) = 0;
    // True takes the request over entirely; the server then does nothing more with it.
    // optional: a server that serves every request as a file takes none over.
    virtual bool ProcessExternalRequest(const std::shared_ptr<HTTPRequestParameters>& request,
                                        const bool& stopping,
                                        const HTTPServerConfiguration& configuration);

    void ProcessRequest(const std::shared_ptr<HTTPRequestParameters>& request);
    void ProcessFileRequest(const std::shared_ptr<HTTPRequestParameters>& request);

    void AddSocketsForSelect(SocketSet& sockets);
    void PumpSockets(SocketSet& sockets);
    void PumpReadingConnections(SocketSet& sockets, const TimeMark& now);
    void PumpReadingConnection(ReadingHTTPConnection& connection, const TimeMark& now,
                               bool readable);
    void PumpWritingConnections(SocketSet& sockets, const TimeMark& now);

    const HTTPServerConfiguration& m_configuration;
    HTTPServerLogger& m_logger;
    const HTTPPlugInRegistry& m_plugInRegistry;
    UnixPlatform::Event& m_stopEvent;
    bool m_stopping = false;
    std::shared_ptr<ssl_ctx_st> m_sslContext;
    std::list<std::unique_ptr<ReadingHTTPConnection>> m_readingConnections;
    WritingHTTPConnectionPool m_writingPool;
    std::list<std::shared_ptr<HTTPRequestParameters>> m_requestsInProgress;
    ServerSockets m_ownSockets;
    const ServerSockets* m_sockets = nullptr;
    ThreadGroup m_threadGroup;
    // The kernel's interest list behind every pass's set.
    EpollReadiness m_readiness;

private:
    void MakeConfiguredContext();
    void Accept(const ServerSocket& listener, const TimeMark& now);
    bool AcceptsMore() const;
    unsigned long HandshakeCap() const;
    // Half the places or more are held by connections still in their handshake.
    bool HandshakesFull() const;
    // The reading connection as the displacement sees it.
    static HeldConnection Held(const ReadingHTTPConnection& connection, bool handshakesOnly);
    // Whether Displaced would find a connection, without choosing it.
    bool AnyDisplaceable(TimeMark now) const;
    // The reading connection a new one displaces at `now` when no place is free; the end when
    // none may.
    std::list<std::unique_ptr<ReadingHTTPConnection>>::iterator Displaced(TimeMark now);
    // Reading connections whose socket has not finished its handshake.
    unsigned long HandshakeCount() const;
    // Reading connections plus requests in progress of the peer at `address`.
    unsigned long ConnectionCountFrom(const IPAddressUnified& address) const;
    void RecycleFinishedRequests(const TimeMark& now);
    bool WaitForStop(TimeInterval interval) const;

    SelectCall m_select;
    StopWait m_wait;
};
