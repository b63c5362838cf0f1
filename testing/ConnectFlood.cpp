// The connect flood: one thread, one poll over every socket, each socket opened again once it
// ends.
#include "testing/ConnectFlood.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace Testing {
namespace {

using Clock = std::chrono::steady_clock;

struct Slot {
    int fd = -1;
    bool connected = false;
    sockaddr_in source{};
    // A connect that failed is tried again only after a pause, so that a server that is not
    // listening is not asked in a tight loop.
    Clock::time_point notBefore{};
};

std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

} // namespace

std::string FloodSourceAddress(int n) {
    return "127.1." + std::to_string(n / 254) + "." + std::to_string(n % 254 + 1);
}

ConnectFlood::ConnectFlood(const ConnectFloodOptions& options) : options_(options) {
    thread_ = std::thread([this] { Run(); });
}

ConnectFlood::~ConnectFlood() {
    Stop();
}

void ConnectFlood::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

bool ConnectFlood::WaitForEnded(std::size_t count, std::chrono::milliseconds timeout) const {
    const auto end = Clock::now() + timeout;
    while (ended_ < count && Clock::now() < end && Failure().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return ended_ >= count;
}

std::string ConnectFlood::Failure() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return failure_;
}

void ConnectFlood::Fail(const std::string& what) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (failure_.empty()) failure_ = what;
}

void ConnectFlood::Run() {
    if (!options_.networkNamespace.empty()) {
        const std::string path = "/run/netns/" + options_.networkNamespace;
        const int ns = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const bool entered = ns >= 0 && ::setns(ns, CLONE_NEWNET) == 0;
        if (ns >= 0) ::close(ns);
        if (!entered) return Fail(Errno("entering " + path));
    }
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(options_.port);
    if (::inet_pton(AF_INET, options_.destination.c_str(), &destination.sin_addr) != 1)
        return Fail("not an IPv4 address: " + options_.destination);

    std::vector<Slot> slots(std::size_t(options_.addresses) * std::size_t(options_.perAddress));
    for (std::size_t i = 0; i < slots.size(); ++i) {
        slots[i].source.sin_family = AF_INET;
        ::inet_pton(AF_INET, FloodSourceAddress(int(i) / options_.perAddress).c_str(),
                    &slots[i].source.sin_addr);
    }
    const auto close = [](Slot& slot) {
        if (slot.fd >= 0) ::close(slot.fd);
        slot.fd = -1;
    };
    const auto pause = [&](Slot& slot) {
        close(slot);
        slot.notBefore = Clock::now() + std::chrono::milliseconds(100);
    };
    const auto open = [&](Slot& slot) {
        slot.connected = false;
        slot.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (slot.fd < 0) {
            Fail(Errno("socket"));
            return pause(slot);
        }
        const int on = 1;
        // The port is chosen at connect time, per destination: many connects from one address.
        ::setsockopt(slot.fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
        if (::bind(slot.fd, reinterpret_cast<const sockaddr*>(&slot.source), sizeof slot.source) !=
            0) {
            Fail(Errno("bind"));
            return pause(slot);
        }
        if (::connect(slot.fd, reinterpret_cast<const sockaddr*>(&destination),
                      sizeof destination) != 0 &&
            errno != EINPROGRESS)
            pause(slot);
    };

    const auto end = Clock::now() + options_.limit;
    std::vector<pollfd> entries;
    std::vector<Slot*> polled;
    while (!stop_ && Clock::now() < end) {
        const auto now = Clock::now();
        entries.clear();
        polled.clear();
        for (Slot& slot : slots) {
            if (slot.fd < 0 && now >= slot.notBefore) open(slot);
            if (slot.fd < 0) continue;
            entries.push_back({slot.fd, short(slot.connected ? POLLIN | POLLRDHUP : POLLOUT), 0});
            polled.push_back(&slot);
        }
        if (::poll(entries.data(), entries.size(), 20) <= 0) continue;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            Slot& slot = *polled[i];
            const short events = entries[i].revents;
            if (events == 0) continue;
            if (!slot.connected) {
                int error = 0;
                socklen_t size = sizeof error;
                ::getsockopt(slot.fd, SOL_SOCKET, SO_ERROR, &error, &size);
                if (error == 0 && (events & (POLLERR | POLLHUP)) == 0) {
                    ++established_;
                    if (options_.hold)
                        slot.connected = true;
                    else
                        close(slot);
                    continue;
                }
                pause(slot);
                continue;
            }
            // Whatever the server sent (an alert, an error page) is read and dropped; the end of
            // the connection opens it again.
            char bytes[512];
            const ssize_t got = ::recv(slot.fd, bytes, sizeof bytes, MSG_DONTWAIT);
            if (got > 0 && (events & (POLLERR | POLLHUP | POLLRDHUP)) == 0) continue;
            if (got < 0 && (errno == EAGAIN || errno == EINTR) &&
                (events & (POLLERR | POLLHUP | POLLRDHUP)) == 0)
                continue;
            ++ended_;
            close(slot);
        }
    }
    for (Slot& slot : slots)
        close(slot);
}

} // namespace Testing
