// LoopbackTlsServer: an HTTPS server on 127.0.0.1 (ephemeral port; on every address for a port
// the options name) that gives every request one fixed answer, byte for byte, under the test
// CA's relay certificate and its chain, and then ends the TLS stream: with TLS's closing message,
// as an orderly server does, or cut, the TCP connection closed without that message, as anyone on
// the path can do to a stream; or a byte at a time, as a peer that holds its client does.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

struct ssl_ctx_st;
struct ssl_st;

namespace Testing {

struct LoopbackTlsServerOptions {
    // The test CA role whose chain and key the server presents.
    std::string role = "relay-tls";
    // When not 0, the server listens on this port of every address of the network it is made
    // in, instead of an ephemeral port of 127.0.0.1.
    std::uint16_t port = 0;
    // When above 0, the answer goes out a byte at a time, this far apart, until it is all sent,
    // the client goes away or the server stops.
    std::chrono::milliseconds trickle{0};
};

class LoopbackTlsServer {
public:
    enum class Ending { CloseNotify, Cut };

    // `answer` is sent whole after the request's head (up to its empty line) has arrived. The
    // server presents the chain and key of the test CA's `role` (the relay's by default; a peer
    // agent's, for instance). Throws std::runtime_error when the certificate, the key or the
    // socket cannot be set up.
    LoopbackTlsServer(std::string answer, Ending ending, const std::string& role = "relay-tls");
    LoopbackTlsServer(std::string answer, Ending ending, const LoopbackTlsServerOptions& options);
    // Stops accepting, ends the connection being served and joins the thread.
    ~LoopbackTlsServer();
    LoopbackTlsServer(const LoopbackTlsServer&) = delete;
    LoopbackTlsServer& operator=(const LoopbackTlsServer&) = delete;

    std::uint16_t Port() const { return port_; }
    // "https://127.0.0.1:PORT" followed by `path`.
    std::string Url(std::string_view path) const;
    // Connections whose handshake succeeded and whose request was answered.
    int Answered() const;
    // Connections whose handshake succeeded and whose request's head arrived.
    int Asked() const;

private:
    void AcceptLoop();
    void Serve(int descriptor);
    bool Answer(ssl_st* ssl);

    const std::string answer_;
    const Ending ending_;
    const std::chrono::milliseconds trickle_;
    ssl_ctx_st* context_ = nullptr;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex lock_;
    bool stop_ = false;
    int serving_ = -1;
    int answered_ = 0;
    int asked_ = 0;
    std::thread acceptor_;
};

} // namespace Testing
