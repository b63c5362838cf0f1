// Sockets: the thin wrappers through which the HTTPS server makes every socket call. Each calls
// the system function of its name and turns a failure (-1) into the socket error family
// (SocketErrors.h: SocketBusyError for EINTR and EINPROGRESS, SocketAddrInUse, SocketFileLimit,
// else SocketError with the number). AutoSOCKET owns one descriptor.
//
// Every descriptor is made close-on-exec, accepted ones included, so that no peer connection
// leaks into the programs the agent starts.
#pragma once

#include "foundation/core/bytes/Buffer.h"

#include <poll.h>
#include <sys/socket.h>

#include <utility>

class AutoSOCKET {
public:
    AutoSOCKET() noexcept = default;
    explicit AutoSOCKET(int descriptor) noexcept : descriptor_(descriptor) {}
    AutoSOCKET(AutoSOCKET&& other) noexcept : descriptor_(other.Release()) {}
    AutoSOCKET& operator=(AutoSOCKET&& other) noexcept {
        if (this != &other) {
            DisposeSOCKET(descriptor_);
            descriptor_ = other.Release();
        }
        return *this;
    }
    AutoSOCKET(const AutoSOCKET&) = delete;
    AutoSOCKET& operator=(const AutoSOCKET&) = delete;
    ~AutoSOCKET() { DisposeSOCKET(descriptor_); }

    int Get() const noexcept { return descriptor_; }
    // Gives the descriptor up without closing it; -1 afterwards.
    int Release() noexcept { return std::exchange(descriptor_, -1); }

    // Closes the descriptor unless it is -1. A failing close is not reported: the descriptor is
    // gone either way.
    static void DisposeSOCKET(int descriptor) noexcept;

private:
    int descriptor_ = -1;
};

namespace Sockets {

enum class ShutdownType { Receive, Send, Both };

// Nothing to set up on this platform.
inline void StartupOnce() {}
AutoSOCKET socket(int family, int type, int protocol);
void closesocket(int descriptor);
void setsockopt(int descriptor, int level, int name, const char* value, int length);
void setsockopt(int descriptor, int level, int name, int value);
void connect(int descriptor, const sockaddr* address, int length);
void bind(int descriptor, const sockaddr* address, int length);
void listen(int descriptor, int backlog);
AutoSOCKET accept(int descriptor, sockaddr* address, unsigned* length);
// Into the window's room, advancing its cursor.
unsigned recv(int descriptor, Buffer& window, int flags);
// The window's unread bytes, advancing its cursor.
unsigned send(int descriptor, ConstBuffer& window, int flags);
// The count of ready entries is not used.
void poll(pollfd* entries, unsigned long count, int timeoutMs);
void shutdown(int descriptor, ShutdownType type);
void SetNonBlocking(int descriptor);
// A close then discards unsent data and resets the connection.
void DisableLinger(int descriptor);
// Close-on-exec; the result is not examined.
void DisableInheritance(int descriptor);

} // namespace Sockets
