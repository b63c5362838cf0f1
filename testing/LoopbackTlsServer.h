// LoopbackTlsServer: an HTTPS server on 127.0.0.1 (ephemeral port) that gives every request one
// fixed answer, byte for byte, under the test CA's relay certificate and its chain, and then ends
// the TLS stream: with TLS's closing message, as an orderly server does, or cut, the TCP
// connection closed without that message, as anyone on the path can do to a stream.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

struct ssl_ctx_st;

namespace Testing {

class LoopbackTlsServer {
public:
    enum class Ending { CloseNotify, Cut };

    // `answer` is sent whole after the request's head (up to its empty line) has arrived. The
    // server presents the chain and key of the test CA's `role` (the relay's by default; a peer
    // agent's, for instance). Throws std::runtime_error when the certificate, the key or the
    // socket cannot be set up.
    LoopbackTlsServer(std::string answer, Ending ending, const std::string& role = "relay-tls");
    // Stops accepting, ends the connection being served and joins the thread.
    ~LoopbackTlsServer();
    LoopbackTlsServer(const LoopbackTlsServer&) = delete;
    LoopbackTlsServer& operator=(const LoopbackTlsServer&) = delete;

    std::uint16_t Port() const { return port_; }
    // "https://127.0.0.1:PORT" followed by `path`.
    std::string Url(std::string_view path) const;
    // Connections whose handshake succeeded and whose request was answered.
    int Answered() const;

private:
    void AcceptLoop();
    void Serve(int descriptor);

    const std::string answer_;
    const Ending ending_;
    ssl_ctx_st* context_ = nullptr;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex lock_;
    bool stop_ = false;
    int serving_ = -1;
    int answered_ = 0;
    std::thread acceptor_;
};

} // namespace Testing
