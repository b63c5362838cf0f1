// PeerClient: a peer agent for the tests of the agent's HTTPS server. It connects to 127.0.0.1
// (from a chosen source address), speaks TLS 1.2 with a role's client certificate and chain from
// the test CA (or none), keeps the connection alive across requests, and sends built requests
// (with ranges and throttle headers) or raw bytes. Each response comes whole, with its head, its
// body and the body's SHA-256.
#pragma once

#include "testing/TlsTestClient.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Testing {

struct PeerResponse {
    // Empty when nothing whole came before the deadline or the end of the connection.
    std::string statusLine;
    std::string head;
    std::string body;
    // Lower-case hexadecimal.
    std::string sha256;
    // The connection ended after (or instead of) the response.
    bool ended = false;

    // The value of the first header line of that name (case-insensitive), or empty.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

struct PeerClientOptions {
    // The test CA role whose "<role>-chain.pem" and key are presented; empty: no certificate.
    std::string role;
    // Only the role's own certificate, without its chain.
    bool certificateAlone = false;
    // The source address to bind, such as "127.0.0.2"; empty: any.
    std::string sourceAddress;
    std::chrono::milliseconds timeout{10000};
};

class PeerClient {
public:
    // Connects and completes the handshake; Connected() tells whether it did.
    PeerClient(std::uint16_t port, const PeerClientOptions& options);
    ~PeerClient();
    PeerClient(const PeerClient&) = delete;
    PeerClient& operator=(const PeerClient&) = delete;

    bool Connected() const { return connected_; }

    // "METHOD path HTTP/1.1", "Host", the extra header lines (each without its line end), the
    // blank line; then the response.
    PeerResponse Request(const std::string& method, const std::string& path,
                         const std::vector<std::string>& headers = {});
    PeerResponse Get(const std::string& path, const std::vector<std::string>& headers = {});
    // Sends the bytes as they are and reads one response.
    PeerResponse Raw(const std::string& bytes);
    // Reads one response without sending anything.
    PeerResponse Read();
    bool Send(const std::string& bytes);

private:
    int descriptor_ = -1;
    std::unique_ptr<TlsTestClient> client_;
    std::string pending_;
    std::chrono::milliseconds timeout_;
    bool connected_ = false;
};

// The SHA-256 of the bytes, lower-case hexadecimal.
std::string Sha256Hex(const std::string& bytes);

} // namespace Testing
