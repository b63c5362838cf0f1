// ConnectFlood: TCP connects that never send a byte, from many source addresses of the loopback
// range, each opened again as soon as it ends (the server closed it, or its connect failed), as a
// host that wants to keep a server's connections busy would; or each closed by the flood as soon
// as it is established, as a host that wants the server to work for every connect would. Its own
// thread drives every socket without blocking, optionally inside a network namespace
// (/run/netns/NAME, entered by that thread alone), until it is stopped or its time limit has
// passed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace Testing {

struct ConnectFloodOptions {
    // Where to connect, an IPv4 address in the namespace the flood runs in.
    std::string destination = "127.0.0.1";
    std::uint16_t port = 0;
    // Source addresses: `addresses` of them, 127.1.0.1 onwards (skipping host numbers 0 and 255),
    // each holding `perAddress` connects.
    int addresses = 1000;
    int perAddress = 1;
    // The network namespace to connect from; this process's own when empty.
    std::string networkNamespace;
    // Each connect is held until the server ends it; when false, the flood closes it as soon as
    // it is established and opens it again.
    bool hold = true;
    // The flood stops by itself after this long.
    std::chrono::seconds limit{300};
};

class ConnectFlood {
public:
    // Starts the thread; the descriptor limit of this process must leave room for every connect.
    explicit ConnectFlood(const ConnectFloodOptions& options);
    // Stops and closes every socket.
    ~ConnectFlood();
    ConnectFlood(const ConnectFlood&) = delete;
    ConnectFlood& operator=(const ConnectFlood&) = delete;

    void Stop();

    // Connects that were established, in all.
    std::size_t Established() const { return established_; }
    // Established connects that the other side ended, in all.
    std::size_t EndedByServer() const { return ended_; }
    // Waits until EndedByServer() reaches `count`, at most `timeout`; false when it did not.
    bool WaitForEnded(std::size_t count, std::chrono::milliseconds timeout) const;
    // The first failure of the flood itself (a socket it could not make, a namespace it could not
    // enter); empty when none.
    std::string Failure() const;

private:
    void Run();
    void Fail(const std::string& what);

    ConnectFloodOptions options_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> established_{0};
    std::atomic<std::size_t> ended_{0};
    mutable std::mutex lock_;
    std::string failure_;
    std::thread thread_;
};

// The n-th source address of a flood (0 based): 127.1.0.1, 127.1.0.2, ... 127.1.0.254, 127.1.1.1,
// ...
std::string FloodSourceAddress(int n);

} // namespace Testing
