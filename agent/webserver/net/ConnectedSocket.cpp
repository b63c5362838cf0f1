// One connection: starting it, moving its bytes and closing it.
#include "agent/webserver/net/ConnectedSocket.h"

#include "agent/net/http/tls/TlsLibrary.h"
#include "agent/webserver/config/HTTPServerLogger.h"
#include "agent/webserver/config/ServerLogText.h"
#include "agent/webserver/net/SSLErrors.h"
#include "foundation/text/errors/DiagnosticMessage.h"

#include <cstring>

namespace {

// The first letters of the HTTP methods: a plain request's first byte.
bool StartsHTTPMethod(std::uint8_t byte) {
    // strchr also finds the terminating zero of its string, so without the first test a zero byte
    // would pass for a method. A TLS handshake record begins with byte 22, which is not among the
    // letters.
    return byte != 0 && std::strchr("CDGHOPT", byte) != nullptr;
}

} // namespace

ConnectedSocket::ConnectedSocket(AutoSOCKET socket, std::shared_ptr<ssl_ctx_st> context,
                                 const IPAddressUnified& clientAddress,
                                 const HTTPServerConfiguration& configuration)
    : socket(std::move(socket)), sslContext(std::move(context)), clientAddress(clientAddress),
      allowPlainHTTP(configuration.allowPlainHTTP) {}

ConnectedSocket& ConnectedSocket::operator=(ConnectedSocket&& other) noexcept {
    if (this != &other) {
        // The connection held so far is closed before the members are overwritten. Without the
        // test above, assigning an object to itself would close its own connection.
        Reset();
        socket = std::move(other.socket);
        ssl = std::move(other.ssl);
        sslContext = std::move(other.sslContext);
        clientAddress = other.clientAddress;
        initialized = other.initialized;
        allowPlainHTTP = other.allowPlainHTTP;
        clientCertificateState = other.clientCertificateState;
    }
    return *this;
}

ConnectedSocket::~ConnectedSocket() {
    Reset();
}

void ConnectedSocket::Start() {
    if (sslContext && allowPlainHTTP) {
        std::uint8_t first = 0;
        Buffer one(Data(&first, 1));
        // MSG_PEEK leaves the byte in the socket, so the handshake or the plain read that follows
        // still sees the whole stream. If this throws, initialized stays false and the next Read
        // decides afresh.
        if (Sockets::recv(socket.Get(), one, MSG_PEEK) == 0) throw SocketClosedError();
        if (StartsHTTPMethod(first)) {
            // ssl stays empty, and that is what sends later reads, writes and peeks straight to
            // the socket.
            initialized = true;
            return;
        }
    }
    if (sslContext) {
        AutoSSL started = CreateSSL(sslContext.get());
        SSLSetFD(started.Get(), socket.Get());
        ssl = std::move(started);
        // A normal return may leave the handshake unfinished. The connection counts as started all
        // the same, and InHandshake asks the library about the rest.
        SSLAccept(ssl.Get());
    }
    initialized = true;
}

unsigned ConnectedSocket::Read(Buffer& window) {
    // A receive into no room returns 0, which further down would be taken for a peer that has
    // closed.
    if (window.IsFull()) return 0;
    if (!initialized) Start();
    if (ssl) return SSLRead(ssl.Get(), window);
    const unsigned received = Sockets::recv(socket.Get(), window, 0);
    if (received == 0) throw SocketClosedError();
    return received;
}

unsigned ConnectedSocket::Write(ConstBuffer& window) {
    // SSL_write has no defined behaviour for zero bytes, so an empty window must not reach it.
    if (window.IsEmpty()) return 0;
    if (ssl) return SSLWrite(ssl.Get(), window);
    return Sockets::send(socket.Get(), window, 0);
}

unsigned ConnectedSocket::Peek(Buffer& window) {
    if (window.IsFull()) return 0;
    if (ssl) return SSLPeek(ssl.Get(), window);
    return Sockets::recv(socket.Get(), window, MSG_PEEK);
}

bool ConnectedSocket::InHandshake() const {
    return !initialized || (ssl && !TlsLibrary::HandshakeDone(ssl.Get()));
}

bool ConnectedSocket::IsSSLPending() const {
    return ssl && TlsLibrary::Pending(ssl.Get()) > 0;
}

// The certificate comes with a reference of its own, which AutoX509 releases, so it may outlive
// the connection. The chain below is only borrowed and ends with the TLS object in Reset.
AutoX509 ConnectedSocket::GetClientCertificate() const {
    return AutoX509(ssl ? TlsLibrary::PeerCertificate(ssl.Get()) : nullptr);
}

OPENSSL_STACK* ConnectedSocket::GetClientCertificateChain() const {
    return ssl ? TlsLibrary::PeerCertificateChain(ssl.Get()) : nullptr;
}

void ConnectedSocket::Reset() {
    // Both members are emptied before anything is closed, so a second call finds nothing to do.
    AutoSOCKET descriptor = std::move(socket);
    AutoSSL tls = std::move(ssl);
    // The closing message needs an open sending side, so it goes out before the half-close.
    if (tls) TlsLibrary::ShutDown(tls.Get());
    if (descriptor.Get() != -1) {
        // Reset runs in the destructor and in the noexcept move assignment, where an escaping
        // exception would end the process.
        try {
            Sockets::shutdown(descriptor.Get(), Sockets::ShutdownType::Send);
        } catch (...) {
            // The peer may have gone already; nothing is lost by saying so.
            if (HTTPServerLogger::s_logger)
                HTTPServerLogger::s_logger->Debug(
                    LogText(U8("Socket shutdown error: {msg}"), MakeDiagnosticMessage()));
        }
    }
    // The TLS object first, then the descriptor (declared in that order above).
}
