// The events beside the A2A endpoint: one pipe, written to wake a wait, with the two flags that
// say why.
#include "platform/a2a/UnixA2AIpcServer.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace UnixPlatform {

A2AWaitEvents::A2AWaitEvents() {
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) pipe_[0] = pipe_[1] = -1;
}

A2AWaitEvents::~A2AWaitEvents() {
    for (int fd : pipe_)
        if (fd != -1) close(fd);
}

void A2AWaitEvents::Wake() {
    if (pipe_[1] == -1) return;
    const char byte = 1;
    // A full pipe already wakes the waiter.
    (void)!write(pipe_[1], &byte, 1);
}

void A2AWaitEvents::Drain() {
    char bytes[64];
    while (pipe_[0] != -1 && read(pipe_[0], bytes, sizeof bytes) > 0) {
    }
}

void A2AWaitEvents::SignalStop() {
    stop_ = true;
    Wake();
}

void A2AWaitEvents::SignalInput() {
    input_ = true;
    Wake();
}

A2AResultStatus A2AWaitEvents::Wait(int fd, std::int64_t timeoutMicroseconds) {
    for (;;) {
        if (stop_) return ResultStopSignalled;
        if (input_.exchange(false)) return ResultInputQueued;
        pollfd entries[2] = {{pipe_[0], POLLIN, 0}, {fd, POLLIN, 0}};
        const int timeout =
            timeoutMicroseconds < 0 ? -1 : static_cast<int>((timeoutMicroseconds + 999) / 1000);
        const int result = poll(entries, fd == -1 ? 1 : 2, timeout);
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) return ResultTimedOut;
        if (entries[0].revents != 0) {
            Drain();
            continue;
        }
        return ResultIoCompleted;
    }
}

bool A2AWaitEvents::WaitForStop(std::int64_t timeoutMicroseconds) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::microseconds(timeoutMicroseconds);
    while (!stop_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd entry{pipe_[0], POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(left.count()) + 1) > 0) Drain();
    }
    return true;
}

} // namespace UnixPlatform
