// SocketDescriptor: owns one open socket (or any file) descriptor and closes it on destruction.
#pragma once

#include <unistd.h>

#include <utility>

namespace UnixPlatform {

class SocketDescriptor {
public:
    // Takes `descriptor` over; -1 holds nothing.
    explicit SocketDescriptor(int descriptor = -1) noexcept : descriptor_(descriptor) {}
    SocketDescriptor(SocketDescriptor&& other) noexcept : descriptor_(other.Release()) {}
    SocketDescriptor& operator=(SocketDescriptor&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    SocketDescriptor(const SocketDescriptor&) = delete;
    SocketDescriptor& operator=(const SocketDescriptor&) = delete;
    ~SocketDescriptor() { Reset(); }

    int Get() const noexcept { return descriptor_; }
    bool IsOpen() const noexcept { return descriptor_ >= 0; }
    // Gives the descriptor up without closing it.
    int Release() noexcept { return std::exchange(descriptor_, -1); }
    // Closes the held descriptor and takes `descriptor` over.
    void Reset(int descriptor = -1) noexcept {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = descriptor;
    }

private:
    int descriptor_;
};

} // namespace UnixPlatform
