// Support for the tests of the server's sockets and TLS: a listening socket on 127.0.0.1 with an
// ephemeral port, clients connected to it, accepted connections, and the server's side driven
// in turns with a non-blocking test client.
#pragma once

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/webserver/config/HTTPServerConfiguration.h"
#include "agent/webserver/net/ConnectedSocket.h"
#include "agent/webserver/net/ServerSocket.h"
#include "agent/webserver/net/SocketSet.h"
#include "foundation/core/threads/Mutex.h"
#include "foundation/core/time/TimeMark.h"
#include "foundation/io/net/UnifiedSockAddr.h"
#include "testing/TestCertificateAuthority.h"
#include "testing/TlsTestClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

// Also ignores SIGPIPE, as the agent does: the TLS library writes to sockets whose peer may
// have gone.
inline void MarkCryptoInitialised() {
    ::signal(SIGPIPE, SIG_IGN);
    if (IsOpenSSLInitialized()) return;
    AutoMutexAquisition held(CryptoInitialisationState::The().SetUpMutex());
    CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
}

inline FileLocation TestLocation(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

// The local port of a socket.
inline std::uint16_t LocalPort(int descriptor) {
    UnifiedSockAddr address{};
    socklen_t length = sizeof address;
    ::getsockname(descriptor, &address.generic, &length);
    return ntohs(address.generic.sa_family == AF_INET6 ? address.ipv6.sin6_port
                                                       : address.ipv4.sin_port);
}

// A blocking TCP connection to 127.0.0.1:port; the caller owns the descriptor.
inline int ConnectTo(std::uint16_t port) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("connect failed");
    return descriptor;
}

// One listening socket on 127.0.0.1 with an ephemeral port.
class LoopbackListener {
public:
    explicit LoopbackListener(HTTPServerConfiguration& configuration) {
        configuration.port = 0;
        socket_ = std::make_unique<ServerSocket>(IPAddressUnified(127, 0, 0, 1), configuration);
        port_ = LocalPort(socket_->Descriptor());
    }
    std::uint16_t Port() const { return port_; }
    // Waits for the connection to arrive, then accepts it.
    ConnectedSocket Accept(std::shared_ptr<ssl_ctx_st> context = nullptr) {
        if (!SelectReadSocket(socket_->Descriptor(), TimeInterval::Second() * 10))
            throw std::runtime_error("no connection arrived");
        return socket_->Accept(std::move(context));
    }
    ServerSocket& Socket() { return *socket_; }

private:
    std::unique_ptr<ServerSocket> socket_;
    std::uint16_t port_ = 0;
};

// Drives the client's handshake and the server's reads in turns until the client's handshake
// ends or ten seconds have passed; what the server reads is appended to `received`. Exceptions
// of the server's side pass out.
inline Testing::TlsTestClient::Step DriveHandshake(ConnectedSocket& server,
                                                   Testing::TlsTestClient& client,
                                                   std::string* received = nullptr) {
    const TimeMark end = TimeMark(TimeMark::Now().Microseconds() + 10000000);
    for (;;) {
        const Testing::TlsTestClient::Step step = client.Handshake();
        if (step != Testing::TlsTestClient::Step::Waiting) return step;
        if (TimeMark::Now() > end) return step;
        if (SelectReadSocket(server.Descriptor(), TimeInterval::Millisecond() * 10)) {
            std::uint8_t bytes[1024];
            Buffer window(Data(bytes, sizeof bytes));
            server.Read(window);
            if (received)
                received->append(reinterpret_cast<const char*>(bytes), window.Cursor() - bytes);
        }
    }
}

// Reads from the server's side until `until` holds for what arrived or ten seconds passed.
inline std::string ServerReads(ConnectedSocket& server,
                               const std::function<bool(const std::string&)>& until) {
    std::string received;
    const TimeMark end = TimeMark(TimeMark::Now().Microseconds() + 10000000);
    while (!until(received) && TimeMark::Now() < end) {
        if (!SelectReadSocket(server.Descriptor(), TimeInterval::Millisecond() * 10) &&
            !server.IsSSLPending())
            continue;
        std::uint8_t bytes[1024];
        Buffer window(Data(bytes, sizeof bytes));
        server.Read(window);
        received.append(reinterpret_cast<const char*>(bytes), window.Cursor() - bytes);
    }
    return received;
}
