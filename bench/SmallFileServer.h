// The small-downloads benchmark's loopback server: every GET is answered with the same number of
// bytes, plain or TLS (a certificate and key in PEM files). A connection serves requests until
// the client closes it or asks for its close ("Connection: close", or HTTP/1.0 without
// "Connection: Keep-Alive"); one thread per connection, without send delay (TCP_NODELAY). It
// counts the connections it accepted.
// It uses the TLS library directly, apart from the agent's own crypto binding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

inline constexpr std::size_t itemSize = 10000;

class SmallFileServer {
public:
    // Plain when `certificate` is empty. Every answer carries `bodySize` bytes.
    SmallFileServer(const std::string& certificate, const std::string& key, std::size_t bodySize);
    // Waits for the connections still served to end.
    ~SmallFileServer();
    SmallFileServer(const SmallFileServer&) = delete;
    SmallFileServer& operator=(const SmallFileServer&) = delete;

    // "http://127.0.0.1:PORT" (https with TLS) followed by `path`.
    std::string Url(const std::string& path) const;
    // Connections accepted so far.
    std::uint64_t Connections() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
