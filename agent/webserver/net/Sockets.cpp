// The socket wrappers.
#include "agent/webserver/net/Sockets.h"

#include "agent/net/relayio/SocketErrors.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Skipping -1 lets emptied owners be destroyed without a failing close that would overwrite errno.
void AutoSOCKET::DisposeSOCKET(int descriptor) noexcept {
    if (descriptor != -1) ::close(descriptor);
}

namespace Sockets {

AutoSOCKET socket(int family, int type, int protocol) {
    const int descriptor = ::socket(family, type, protocol);
    // Checked before anything else makes a system call, which could replace the errno of the
    // failure.
    ThrowLastSocketError(descriptor);
    DisableInheritance(descriptor);
    return AutoSOCKET(descriptor);
}

// Unlike DisposeSOCKET this reports a failing close. The descriptor must not still belong to an
// AutoSOCKET, which would close the number a second time, perhaps after it went to another socket.
void closesocket(int descriptor) {
    ThrowLastSocketError(::close(descriptor));
}

void setsockopt(int descriptor, int level, int name, const char* value, int length) {
    ThrowLastSocketError(::setsockopt(descriptor, level, name, value, socklen_t(length)));
}

void setsockopt(int descriptor, int level, int name, int value) {
    ThrowLastSocketError(::setsockopt(descriptor, level, name, &value, sizeof value));
}

void connect(int descriptor, const sockaddr* address, int length) {
    // On a non-blocking socket a connect that is merely under way also throws, as SocketBusyError;
    // the descriptor stays open and the attempt goes on.
    ThrowLastSocketError(::connect(descriptor, address, socklen_t(length)));
}

void bind(int descriptor, const sockaddr* address, int length) {
    ThrowLastSocketError(::bind(descriptor, address, socklen_t(length)));
}

void listen(int descriptor, int backlog) {
    ThrowLastSocketError(::listen(descriptor, backlog));
}

AutoSOCKET accept(int descriptor, sockaddr* address, unsigned* length) {
    socklen_t size = *length;
    // Close-on-exec from the start: a child started between accept and a later fcntl would keep
    // the peer's connection open.
    const int accepted = ::accept4(descriptor, address, &size, SOCK_CLOEXEC);
    // A failure leaves here, so the caller's length is changed only when a connection was
    // accepted.
    ThrowLastSocketError(accepted);
    *length = size;
    return AutoSOCKET(accepted);
}

// A result of 0 is no error: on a stream the peer has ended its side, or the window had no room
// left.
unsigned recv(int descriptor, Buffer& window, int flags) {
    const ssize_t received = ::recv(descriptor, window.Cursor(), window.RoomSize(), flags);
    ThrowLastSocketError(received < 0 ? -1 : 0);
    // Must follow the check: a -1 cast to 32 bits would advance the cursor by 4294967295.
    window.Advance(static_cast<std::uint32_t>(received));
    return static_cast<unsigned>(received);
}

unsigned send(int descriptor, ConstBuffer& window, int flags) {
    // No signal for a peer that has gone: the error comes back as EPIPE.
    const ssize_t sent = ::send(descriptor, window.Cursor(), window.Size(), flags | MSG_NOSIGNAL);
    ThrowLastSocketError(sent < 0 ? -1 : 0);
    // The system may take only part: if 600 of 1000 bytes are sent, the window keeps the remaining
    // 400 for the next call.
    window.Skip(static_cast<std::uint32_t>(sent));
    return static_cast<unsigned>(sent);
}

void poll(pollfd* entries, unsigned long count, int timeoutMs) {
    // A timeout gives 0 and does not throw, so callers have to look at the returned events of the
    // entries.
    ThrowLastSocketError(::poll(entries, nfds_t(count), timeoutMs));
}

void shutdown(int descriptor, ShutdownType type) {
    const int how = type == ShutdownType::Receive ? SHUT_RD
                    : type == ShutdownType::Send  ? SHUT_WR
                                                  : SHUT_RDWR;
    // Ends the chosen direction of the connection only; the descriptor stays open and still has to
    // be closed.
    ThrowLastSocketError(::shutdown(descriptor, how));
}

void SetNonBlocking(int descriptor) {
    int on = 1;
    ThrowLastSocketError(::ioctl(descriptor, FIONBIO, &on));
}

void DisableLinger(int descriptor) {
    // Lingering is switched on with a time of zero, and that pair causes the reset. With {0, 0} a
    // close would return at once while the system went on sending what was queued.
    const linger off{1, 0};
    setsockopt(descriptor, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&off),
               int(sizeof off));
}

void DisableInheritance(int descriptor) {
    ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
}

} // namespace Sockets
