// The transport benchmark's loopback server: one thread per connection, plain or TLS (a
// certificate and key in PEM files), a GET answered with 1 GiB of a repeated pattern streamed
// from memory (from N with 206 for "Range: bytes=N-"), a POST body read and dropped. It uses
// the TLS library directly, apart from the agent's own crypto binding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

inline constexpr std::uint64_t fileSize = 1ULL << 30;
inline constexpr std::size_t blockSize = 1 << 20;

class TransportBenchServer {
public:
    TransportBenchServer(const std::string& certificate, const std::string& key, bool tls);
    ~TransportBenchServer();
    TransportBenchServer(const TransportBenchServer&) = delete;
    TransportBenchServer& operator=(const TransportBenchServer&) = delete;
    // "http://127.0.0.1:PORT" (https with TLS) followed by `path`.
    std::string Url(const std::string& path) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
