// The GET engine: one logical request with its challenges and redirects, each exchange under a
// watchdog, and the exchange itself: connect, TLS, request, and the reading of the answer.
#include "agent/net/http/get/HttpGet.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/textview/StdTextViews.h"

#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/handlers/HttpHandlerBase.h"
#include "agent/net/http/request/RequestText.h"
#include "agent/net/http/response/GetEngineResponseReading.h"
#include "agent/net/http/tls/TlsClientSession.h"
#include "agent/net/peers/WatchdogThread.h"
#include "agent/net/relayio/SocketReaderWriter.h"
#include "agent/net/sockets/SocketBuilder.h"
#include "foundation/formats/url/IsUSAscii.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/formats/url/URLBuilder.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/formats/url/URLPathRewriting.h"
#include "foundation/io/errorfamily/HttpErrors.h"
#include "foundation/io/errorfamily/Http_err_SSL.h"
#include "foundation/io/net/HostAddressResolver.h"
#include "foundation/io/net/SocketHelpers.h"
#include "foundation/text/messages/MessageWriter.h"
#include "foundation/text/streams/LineFlattener.h"
#include "foundation/text/streams/StringReceiver.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// The host to connect to. A URL escapes the '%' before an IPv6 literal's zone ("[fe80::1%25eth0]");
// the resolver takes the zone as it stands.
std::string ConnectionHost(const URLInfo& info) {
    std::string host = UTF8ToStd(info.UnbracketedHost());
    // Only a bracketed host is decoded, so "fe80::1%25eth0" becomes "fe80::1%eth0", while a
    // percent sign in an ordinary host name stays as written.
    if (info.HasBracketedHost()) host = PercentDecode(ConstData(host));
    return host;
}

// The size of the one buffer that Get2 reads into. A head may be longer than this, because its
// text gathers in head across reads.
constexpr int receiveBufferSize = 4096;
// Used for each shutdown in the engine. The same socket object may be connected again on the next
// round of a logical request.
constexpr SocketUnified::SocketCloseBehavior reopenableClose{-2300};

bool EqualsIgnoringCase(UStringRef<UTF8> text, std::string_view word) {
    return Ascii::EqualIgnoringCase(ConstData(text.begin(), text.SizeInUnits()), ConstData(word));
}

// Where the request goes: changed by redirects.
struct GetTarget {
    std::string host;
    std::uint16_t port = 80;
    std::string path = "/";
    bool tls = false;
};

// The path of a URL with its query: what the request line names.
std::string PathAndQuery(const URLInfo& info) {
    if (!info.HasPath()) return "/";
    const URLPath path = info.Path();
    const UStringRef<UTF8> whole = info.UTextWithoutFragment();
    return UTF8ToStd(UStringRef<UTF8>(path.begin(), whole.end()));
}

// The URL's port; one beyond 65535 names no server.
std::uint16_t PortOf(const URLInfo& info) {
    const std::uint32_t port = info.Port();
    if (port > 65535) throw Http_err_BAD_URL();
    return static_cast<std::uint16_t>(port);
}

// The state of one logical request: the answers to challenges and the redirect budget.
struct LogicalRequest {
    CopiedUString<UTF8> serverAuthorization, proxyAuthorization;
    // The challenges are emptied by Get2 before it reads an answer, and the location by
    // FollowRedirect once used, so none is mistaken for part of a later answer.
    CopiedUString<UTF8> serverChallenge, proxyChallenge, location;
    CopiedUString<UTF8> serverRealm, proxyRealm;
    // Passed as true for the first challenge of its kind and as false for later ones in the same
    // logical request.
    bool allowBasicServer = true;
    bool allowBasicProxy = true;
    // Five redirects bring this to zero; a sixth makes FollowRedirect throw.
    unsigned redirects = 5;
};

// Run picks the target and owns the socket, GetHttpInternal repeats exchanges until an answer is
// final, Get puts one exchange under the watchdog, and Get2 performs it. They share target_, which
// redirects and the proxy tunnel change between exchanges, so an exchange must read it afresh. The
// handler, the authentication handler and the trust data are borrowed and must outlive the engine.
class GetEngine {
public:
    GetEngine(HttpHandlerBase& handler, AuthenticationHandler& auth, TimeInterval timeout,
              bool downloadAction, const DownloadTrust* trust)
        : handler_(handler), auth_(auth), timeout_(timeout), downloadAction_(downloadAction),
          trust_(trust) {}

    void Run();

private:
    int GetHttpInternal(SocketUnified& socket, bool connect, bool& reconnect);
    int Get(SocketUnified& socket, bool connect, LogicalRequest& request, bool& keepAlive);
    int Get2(SocketUnified& socket, bool connect, LogicalRequest& request, WatchdogThread& watchdog,
             bool& keepAlive);
    void Connect(SocketUnified& socket, const std::string& host, std::uint16_t port);
    std::unique_ptr<TlsClientSession> StartTls(bool connect);
    void FollowRedirect(LogicalRequest& request);
    [[noreturn]] void ThrowSsl(const TlsClientSession& session);
    // Asks the handler first, so if GetStop throws, that exception is reported and not the network
    // error. Otherwise Error is thrown; control never comes back to the caller.
    template <class Error>
    [[noreturn]] void StopOrThrow() {
        handler_.GetStop();
        throw Error();
    }

    HttpHandlerBase& handler_;
    AuthenticationHandler& auth_;
    TimeInterval timeout_;
    bool downloadAction_;
    // May be null; StartTls copies it into the exchange only when present.
    const DownloadTrust* trust_;
    GetTarget target_;
    // True while forced HTTPS applies to target_. Run clears it for the CONNECT exchange and then
    // puts it back.
    bool forced_ = false;
};

// Fills target_ from the handler's URL, then makes passes over new sockets until one ends without
// asking to reconnect. A scheme other than http or https, or none, is refused before any socket is
// made.
void GetEngine::Run() {
    const URL url = handler_.GetURL();
    const URLInfo info(url);
    if (!info.HasScheme()) throw Http_err_PROTOCOL();
    if (EqualsIgnoringCase(info.Scheme(), "http")) {
        target_.port = 80;
    } else if (EqualsIgnoringCase(info.Scheme(), "https")) {
        target_.port = 443;
        target_.tls = true;
    } else {
        throw Http_err_PROTOCOL();
    }
    if (info.HasAuthority()) target_.host = ConnectionHost(info);
    // An explicit port replaces the default of the scheme, so this has to come after the scheme is
    // handled.
    if (info.HasPort()) target_.port = PortOf(info);
    // Turns TLS on even for an http URL, but not for a download. The port chosen above is left
    // alone.
    if (auth_.ClientCredentials().forceHttps && !downloadAction_) {
        target_.tls = true;
        forced_ = true;
    }
    // Without a path the default "/" from GetTarget stands. With one, the path is taken from the
    // encoded URL, and the check below rejects it if a byte outside ASCII is still there, since it
    // goes into the request line as it is.
    if (info.HasPath()) {
        const URL encoded = PercentEncodeURL(url);
        const URLInfo encodedInfo(encoded);
        target_.path = PathAndQuery(encodedInfo);
        const auto* bytes = reinterpret_cast<const unsigned char*>(target_.path.data());
        if (!IsUSAscii(bytes, bytes + target_.path.size())) throw URLPathNonAscii();
    }
    // A further pass is needed when a redirect leads to a TLS target behind the proxy, because
    // that needs a new tunnel and only this loop builds one.
    for (bool reconnect = true; reconnect;) {
        std::unique_ptr<SocketUnified> socket = SocketBuilder()
                                                    .IPv4()
                                                    .Timeout(timeout_)
                                                    .Stream()
                                                    .UseCombinedStack(true)
                                                    .CloseBehavior({})
                                                    .Finish();
        reconnect = false;
        // TLS to a host that is not local has to go through the proxy inside a CONNECT tunnel.
        // Plain requests need none: Get2 sends those to the proxy directly.
        const bool tunnel = target_.tls && !auth_.ProxyHost().IsEmpty() &&
                            !SocketHelpers::IsLocalAddress(StdToUTF8Ref(target_.host));
        if (tunnel) {
            // The CONNECT exchange must run without TLS, as Get2 starts a handshake whenever
            // target_.tls is set. The saved copy brings back the real target afterwards and drops
            // changes that the exchange made to it.
            const GetTarget requested = target_;
            const bool forced = forced_;
            target_.tls = false;
            forced_ = false;
            int status = 0;
            bool unused = false;
            try {
                status = GetHttpInternal(*socket, true, unused);
            } catch (...) {
                throw Http_err_PROXY_CONNECT();
            }
            target_ = requested;
            forced_ = forced;
            // Exactly 200 is required. Get leaves the connection open after a 200, and the request
            // below depends on that open connection.
            if (status != 200) throw Http_err_PROXY_CONNECT();
        }
        // After a tunnel the socket is still connected, so Get2 skips connecting and starts its
        // TLS handshake with the real host through the proxy.
        GetHttpInternal(*socket, false, reconnect);
        socket->ShutdownSocket(reopenableClose, false);
    }
}

// Repeats the exchange while there is a challenge to answer or a redirect to follow on this
// socket, and returns the last status. It sets reconnect instead of repeating when the caller has
// to build a new tunnel. The other error statuses are returned, not thrown.
int GetEngine::GetHttpInternal(SocketUnified& socket, bool connect, bool& reconnect) {
    LogicalRequest request;
    // A cached proxy answer goes out with the first request, which can save a round of 407.
    if (auth_.BasicOffered()) request.proxyAuthorization = auth_.CachedProxyAuthorization();
    const UStringRef<UTF8> method = connect ? U8("CONNECT") : U8("GET");
    for (;;) {
        bool keepAlive = false;
        const int status = Get(socket, connect, request, keepAlive);
        bool again = false;
        if (status == 401) {
            // The method and path are handed over with the challenge, so the answer can be tied to
            // this request. When no answer can be made, the request fails instead of being
            // repeated unchanged.
            if (!auth_.GetAuthorization(method, request.serverChallenge.Ref(),
                                        StdToUTF8Ref(target_.path), request.serverAuthorization,
                                        request.serverRealm, request.allowBasicServer, status))
                throw Http_err_AuthenticationFailed();
            request.allowBasicServer = false;
            again = true;
        } else if (status == 407) {
            if (!auth_.GetAuthorization(method, request.proxyChallenge.Ref(),
                                        StdToUTF8Ref(target_.path), request.proxyAuthorization,
                                        request.proxyRealm, request.allowBasicProxy, status))
                throw Http_err_AuthenticationFailed();
            request.allowBasicProxy = false;
            again = true;
        } else if (isRedirect(status)) {
            FollowRedirect(request);
            // Sending the request on this socket would bypass the CONNECT step, so the loop ends
            // here and Run starts over with the new target_.
            if (target_.tls && !auth_.ProxyHost().IsEmpty())
                reconnect = true;
            else
                again = true;
        }
        if (again) continue;
        // The proxy answer is cached only after a 2xx status has shown that it works. Another
        // final status empties the cache, so a refused answer is not sent first next time.
        if (status >= 200 && status <= 299) {
            if (auth_.BasicOffered() && !request.proxyAuthorization.IsEmpty())
                auth_.SetCachedProxyAuthorization(request.proxyAuthorization.Ref());
        } else {
            auth_.SetCachedProxyAuthorization(UStringRef<UTF8>());
        }
        return status;
    }
}

// Rewrites target_ from the Location text and takes one from the redirect budget. It throws when
// the answer named no location or the budget is used up.
void GetEngine::FollowRedirect(LogicalRequest& request) {
    if (request.location.IsEmpty() || request.redirects == 0) throw Http_err_URL_REDIRECTION();
    --request.redirects;
    const std::string location = UTF8ToStd(request.location.Ref());
    const URLInfo info(StdToUTF8Ref(location));
    // Kept so that the end of the method can tell whether host, port or TLS changed.
    const GetTarget before = target_;
    if (info.HasScheme() && EqualsIgnoringCase(info.Scheme(), "http")) {
        target_.tls = false;
        target_.port = 80;
    } else if (info.HasScheme() && EqualsIgnoringCase(info.Scheme(), "https")) {
        target_.tls = true;
        target_.port = 443;
    }
    target_.host = info.HasAuthority() ? ConnectionHost(info) : std::string();
    if (info.HasPort()) target_.port = PortOf(info);
    target_.path = PathAndQuery(info);
    // Without this, a later redirect that lacks a Location would follow the old one again instead
    // of failing.
    request.location = UStringRef<UTF8>();
    // The server's credentials are for the server that asked for them.
    if (target_.host != before.host || target_.port != before.port || target_.tls != before.tls)
        request.serverAuthorization = UStringRef<UTF8>();
}

// Runs one exchange with a watchdog over the socket. On failure as on success the thread is
// stopped before the socket is shut down here, and an exception passes on unchanged.
int GetEngine::Get(SocketUnified& socket, bool connect, LogicalRequest& request, bool& keepAlive) {
    handler_.ProgressSetMessage(U8("Looking up server"));
    WatchdogThread watchdog(socket);
    watchdog.Start();
    int status = 0;
    try {
        status = Get2(socket, connect, request, watchdog, keepAlive);
    } catch (...) {
        watchdog.StopThread();
        socket.ShutdownSocket(reopenableClose, false);
        throw;
    }
    watchdog.StopThread();
    // A 200 leaves the socket open whatever keepAlive says: a tunnel goes on using it, and
    // otherwise Run shuts it. After another status it stays open only if the server keeps the
    // connection, and Get2 then reuses it.
    if (status != 200 && !keepAlive) socket.ShutdownSocket(reopenableClose, false);
    return status;
}

// Tries the addresses of one family after another and returns at the first connection. A return
// therefore means a connected socket; running out of families throws.
void GetEngine::Connect(SocketUnified& socket, const std::string& host, std::uint16_t port) {
    HostAddressResolver resolver(StdToUTF8Ref(host), port, auth_.AddressOrdering(),
                                 SocketHelpers::IsCombinedIPV6AndIPV4Stack(), 0, IPPROTO_TCP,
                                 SOCK_STREAM);
    SocketIPAddressList* addresses = nullptr;
    bool resolved = false;
    // A family of zero ends the loop.
    while (const int family = resolver.GetAddressesForIPAddressFamily(addresses, true)) {
        if (!addresses || !addresses->FirstNode()) continue;
        const std::uint16_t first = addresses->FirstNode()->Family();
        if (first != AF_INET && first != AF_INET6) continue;
        // Records that the name gave at least one usable address, which decides between a connect
        // error and a bad server name below.
        resolved = true;
        handler_.ProgressSetMessage(U8("Connecting to server"));
        handler_.GetStop();
        // The socket must match the family before its addresses are tried. If it cannot be
        // reopened, the next family gets its turn.
        if (!socket.ReopenSocketWithNewFamily(static_cast<std::uint16_t>(family))) continue;
        for (SocketIPAddressNode* node = addresses->FirstNode(); node; node = node->NextNode())
            if (socket.ConnectSocket(*node)) return;
    }
    if (resolved) StopOrThrow<Http_err_SOCKET_CONNECT>();
    StopOrThrow<Http_err_BAD_SERVERNAME>();
}

// Reports the most telling cause first: a stop from the handler, then the stored certificate
// verification exception, then the step that failed. The handshake error code goes only into the
// default case.
void GetEngine::ThrowSsl(const TlsClientSession& session) {
    handler_.GetStop();
    if (session.VerificationError()) std::rethrow_exception(session.VerificationError());
    switch (session.FailedStep()) {
    case TlsFailedStep::ConnectionObject:
        throw Http_err_SSL(U8("SSL failed to initialize internal structure"));
    case TlsFailedStep::ServerName:
        throw Http_err_SSL(U8("SSL failed to set SNI"));
    default:
        throw Http_err_SSL(static_cast<std::uint32_t>(session.HandshakeError()),
                           U8("SSL failed to complete the handshake"));
    }
}

// Prepares the session without touching the network, so a bad TLS setup fails before a connection
// is made.
std::unique_ptr<TlsClientSession> GetEngine::StartTls(bool connect) {
    TlsExchange exchange;
    exchange.engine = HttpsEngine::GetEngine;
    exchange.credentials = &auth_.ClientCredentials();
    exchange.downloadAction = downloadAction_;
    if (trust_) exchange.downloadTrust = *trust_;
    exchange.requireTls12 = auth_.RequireTLS12();
    exchange.forcedHttps = forced_;
    exchange.proxyConnect = connect;
    // This is the target and not the proxy, even when the bytes travel through a tunnel.
    exchange.hostName = target_.host;
    auto session = std::make_unique<TlsClientSession>(std::move(exchange));
    if (session->Prepare() != TlsSucceeded) throw Http_err_SSL(U8("SSL failed to set context"));
    return session;
}

// Performs one exchange on a socket that may already be connected. It returns the status and
// leaves challenges, location and keepAlive for the callers to act on. Bodies of challenges,
// redirects and CONNECT answers are read but not passed to the handler.
int GetEngine::Get2(SocketUnified& socket, bool connect, LogicalRequest& request,
                    WatchdogThread& watchdog, bool& keepAlive) {
    // Declared before readerWriter, which gets a raw pointer to it, so the session is destroyed
    // last.
    std::unique_ptr<TlsClientSession> tls;
    if (target_.tls) tls = StartTls(connect);
    const bool viaProxy =
        !auth_.ProxyHost().IsEmpty() && !SocketHelpers::IsLocalAddress(StdToUTF8Ref(target_.host));
    const std::string host = viaProxy ? UTF8ToStd(auth_.ProxyHost()) : target_.host;
    const std::uint16_t port = viaProxy ? auth_.ProxyPort() : target_.port;
    if (host.empty()) throw Http_err_BAD_SERVERNAME();
    // An open tunnel or a kept connection is used again; connecting anew would lose it.
    if (socket.Descriptor() == -1 || !socket.IsConnected()) Connect(socket, host, port);
    watchdog.Progressed();

    SocketReaderWriter readerWriter;
    if (tls) {
        int result;
        {
            SocketUnified::OwnerCall call(socket);
            result = tls->Connect(call.Descriptor());
        }
        if (result != TlsSucceeded) ThrowSsl(*tls);
        readerWriter.SetTlsConnection(tls.get());
    }
    const bool useTls = tls != nullptr;

    std::string fieldLines;
    StringReceiver headSink(fieldLines);
    // Fields written to the MessageWriter pass through the flattener, which is given CRLF as line
    // end, and collect in fieldLines. The request line is returned separately and put in front of
    // them below.
    LineFlattener crlfLines;
    MessageWriter fields(crlfLines(LineFlattener::crlf, headSink));
    fields.Start(0);
    const AutoUString<UTF8> line = prepareRequestCommandWithReceiver(
        false, StdToUTF8Ref(target_.host), target_.port, URLPath(StdToUTF8Ref(target_.path)),
        target_.tls, viaProxy, connect, request.serverAuthorization.Ref(),
        request.proxyAuthorization.Ref(), 0, fields);
    // The handler gets its turn after the engine's own fields and before StartBody closes the
    // head, so fields it adds still belong to the head.
    handler_.ProcessRequestHeader(fields);
    fields.StartBody(0);
    fields.ReceiveEnd(0);
    const std::string text = UTF8ToStd(line.Ref()) + fieldLines;
    handler_.ProgressSetMessage(U8("Sending request"));
    handler_.GetStop();
    int written;
    {
        SocketUnified::OwnerCall call(socket);
        written = readerWriter.Write(useTls, call.Descriptor(), text.data(), text.size());
    }
    // A partial write counts as a failure; the rest is not sent again.
    if (written != static_cast<int>(text.size())) StopOrThrow<Http_err_SOCKET_SEND>();
    watchdog.Progressed();
    keepAlive = false;
    // Old challenges go before the new answer is read, so a 401 or 407 is answered from its own
    // header fields.
    request.serverChallenge = UStringRef<UTF8>();
    request.proxyChallenge = UStringRef<UTF8>();

    // HeadComplete means the head has ended but no byte after it has been seen; BodyStarted means
    // one has. The tests that end the loop early wait for BodyStarted.
    enum class Reading { HeadIncomplete, HeadComplete, BodyStarted };
    Reading state = Reading::HeadIncomplete;
    char buffer[receiveBufferSize];
    GetEngineHeadText head;
    int lineStart = 0, lineCount = 0;
    char lastChar = 0;
    int status = 0;
    unsigned long long length = 0, remaining = 0;
    bool hasLength = false, chunked = false, receiveStarted = false, backChannel = false;
    // Captures by reference, so it judges the status known at the time of the call. It is asked
    // again after the head and for each piece of body.
    const auto delivered = [&] {
        return !connect && status != 401 && status != 407 && !isRedirect(status);
    };
    for (;;) {
        int count = 0;
        bool more;
        {
            SocketUnified::OwnerCall call(socket);
            more = Read(handler_, readerWriter, call.Descriptor(), buffer, receiveBufferSize,
                        &count, useTls, backChannel);
        }
        watchdog.Progressed();
        if (!more) {
            // With a length of 1000 and only 400 bytes read, 600 remain and the answer is short.
            // Without a length, the end of the connection is the normal end of the body.
            if (state != Reading::HeadIncomplete && hasLength && remaining > 0)
                StopOrThrow<Http_err_SHORT_RESPONSE>();
            // A timeout also shows up as the end of reading, so without this check a body of
            // unknown length would seem complete.
            if (watchdog.TimedOut()) StopOrThrow<Http_err_SOCKET_TIMEOUT>();
            break;
        }
        char* bytes = buffer;
        int size = count;
        if (state == Reading::HeadIncomplete) {
            char* rest = nullptr;
            int restLength = 0;
            // Takes up the head where the last read stopped: head, lineStart, lineCount and
            // lastChar carry the position over. When the head ends, rest and restLength describe
            // the bytes behind it in the buffer.
            const int ended = CheckHeaders(
                bytes, size, &rest, &restLength, &lastChar, head.used, &head.text, head.capacity,
                lineStart, lineCount, &status, &length, &hasLength, &request.serverChallenge,
                &request.proxyChallenge, &request.location, chunked, keepAlive);
            // A head that goes on past the longest one either engine reads fails the transfer
            // (and closes the connection) instead of growing as long as the server sends.
            if (ended == HeadTooLong) StopOrThrow<Http_err_SOCKET_RECEIVE>();
            if (ended == HeadEnded) {
                state = Reading::HeadComplete;
                // From here on remaining counts down, while length keeps the announced value.
                remaining = length;
                if (delivered()) {
                    handler_.SetHttpStatus(static_cast<unsigned long>(status));
                    if (hasLength) handler_.SetContentLength(length);
                    const auto* text = reinterpret_cast<const UTF8::Unit*>(head.text);
                    handler_.ProcessResponseHeader(
                        head.text ? UStringRef<UTF8>(text, text + head.used - 1)
                                  : UStringRef<UTF8>());
                    handler_.SetHeadersProcessed();
                }
            }
            handler_.GetStop();
            // The whole buffer belonged to the head, so there is no body to look at yet.
            if (ended == HeadIncomplete) continue;
            bytes = rest;
            size = restLength;
        }
        if (state == Reading::HeadComplete) {
            // Asked only once the head is complete; the value applies to the reads that follow.
            backChannel = handler_.GetSendBackChannelFlag();
            if (size > 0) {
                // The head can end on the CR of its blank line, with the LF next in the buffer or
                // first in the next read. That LF is not body. Even if it is the only byte, the
                // state becomes BodyStarted, so an answer with length 0 ends below without another
                // read.
                if (lastChar == '\r' && bytes[0] == '\n') {
                    ++bytes;
                    --size;
                }
                state = Reading::BodyStarted;
            }
        }
        if (size > 0) {
            if (chunked) {
                // A chunked body is accepted only with a 407, where it is read to clear the
                // connection and not delivered.
                if (status != 407) StopOrThrow<Http_err_CHUNKED_TRANSFER>();
                SocketUnified::OwnerCall call(socket);
                // Takes over with the bytes already in the buffer and reads the rest itself, so
                // the loop is done afterwards.
                ReadChunkedData(handler_, readerWriter, call.Descriptor(), buffer,
                                receiveBufferSize, bytes, size, useTls, backChannel);
                break;
            }
            if (delivered()) {
                if (!receiveStarted) handler_.ReceiveStart();
                receiveStarted = true;
                handler_.Receive(ConstData(bytes, static_cast<std::size_t>(size)));
            }
            handler_.GetStop();
            // Stops at zero, as the unsigned count would wrap: with 100 remaining and 150 bytes
            // read the result is 0, not a huge number.
            remaining -= std::min<unsigned long long>(remaining, static_cast<unsigned>(size));
        }
        if (state == Reading::BodyStarted && hasLength && remaining == 0) break;
        // Once a tunnel stands, the bytes that follow belong to the TLS handshake, so reading must
        // stop here.
        if (connect && state == Reading::BodyStarted && status == 200) break;
    }
    if (delivered()) {
        // An answer without a body still gets its ReceiveStart, so the handler sees start and end
        // as a pair.
        if (!receiveStarted) handler_.ReceiveStart();
        handler_.ReceiveEnd();
    }
    handler_.GetStop();
    return status;
}

} // namespace

// Runs the whole request on the calling thread and reports failure by exception. The engine lives
// only for this call, so nothing but what handler and auth keep carries over to the next one.
void HttpGet(HttpHandlerBase& handler, AuthenticationHandler& auth, const TimeInterval& timeout,
             const bool downloadAction, const DownloadTrust* trust) {
    GetEngine(handler, auth, timeout, downloadAction, trust).Run();
}
