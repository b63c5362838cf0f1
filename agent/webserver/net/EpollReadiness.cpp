// The readiness wait over a long-lived epoll instance.
#include "agent/webserver/net/EpollReadiness.h"

#include "agent/net/relayio/SocketErrors.h"
#include "agent/webserver/net/Sockets.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// The event bits mean the same to both calls, so entries and registrations share them.
static_assert(EPOLLIN == POLLIN && EPOLLOUT == POLLOUT && EPOLLPRI == POLLPRI &&
              EPOLLERR == POLLERR && EPOLLHUP == POLLHUP && EPOLLRDHUP == POLLRDHUP);

constexpr std::uint32_t cRequestable = EPOLLIN | EPOLLOUT | EPOLLPRI | EPOLLRDHUP;
constexpr std::uint32_t cAlwaysReported = EPOLLERR | EPOLLHUP;

std::uint32_t Requested(const pollfd& entry) {
    return std::uint32_t(std::uint16_t(entry.events)) & cRequestable;
}

} // namespace

EpollReadiness::EpollReadiness(std::size_t epollFrom, std::size_t pollBelow) noexcept
    : epollFrom_(epollFrom), pollBelow_(std::min(pollBelow, epollFrom)) {}

EpollReadiness::~EpollReadiness() {
    GiveUp();
}

void EpollReadiness::GiveUp() {
    if (epoll_ != -1) ::close(epoll_);
    epoll_ = -1;
    // Closing the instance emptied the kernel's list; what is named next is registered afresh.
    registered_.clear();
}

bool EpollReadiness::ThroughEpoll(std::size_t entries) {
    if (epoll_ == -1 && entries >= epollFrom_) epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ != -1 && entries < pollBelow_) GiveUp();
    return epoll_ != -1;
}

void EpollReadiness::Renew(int descriptor) {
    registered_.erase(descriptor);
}

bool EpollReadiness::Control(int operation, int descriptor, const Registration& registration) {
    epoll_event event{};
    event.events = registration.events;
    event.data.u64 = (std::uint64_t(registration.serial) << 32) | std::uint32_t(descriptor);
    return ::epoll_ctl(epoll_, operation, descriptor, &event) == 0;
}

bool EpollReadiness::Register(pollfd& entry, std::size_t index) {
    // poll leaves an entry without a descriptor unanswered, and so does this wait.
    if (entry.fd < 0) return true;
    const auto found = registered_.find(entry.fd);
    Registration wanted;
    wanted.events = Requested(entry);
    wanted.pass = pass_;
    wanted.entry = index;
    if (found != registered_.end() && found->second.events == wanted.events) {
        found->second.pass = pass_;
        found->second.entry = index;
        return true;
    }
    int operation = found == registered_.end() ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
    wanted.serial = operation == EPOLL_CTL_ADD ? ++nextSerial_ : found->second.serial;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (Control(operation, entry.fd, wanted)) {
            registered_[entry.fd] = wanted;
            return true;
        }
        const int error = errno;
        if (error == EBADF) {
            // Not open: poll would say so for this entry alone.
            registered_.erase(entry.fd);
            entry.revents = POLLNVAL;
            return true;
        }
        if (operation == EPOLL_CTL_MOD && error == ENOENT) {
            // Closed and reused since it was registered: the kernel forgot the old one.
            operation = EPOLL_CTL_ADD;
            wanted.serial = ++nextSerial_;
        } else if (operation == EPOLL_CTL_ADD && error == EEXIST) {
            // Registered already, under a record this object no longer keeps.
            operation = EPOLL_CTL_MOD;
        } else {
            break;
        }
    }
    registered_.erase(entry.fd);
    return false;
}

void EpollReadiness::DropUnnamed() {
    for (auto at = registered_.begin(); at != registered_.end();) {
        if (at->second.pass == pass_) {
            ++at;
            continue;
        }
        // A closed descriptor has left the kernel's list already; the failure says only that.
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, at->first, nullptr);
        at = registered_.erase(at);
    }
}

void EpollReadiness::PlainPoll(std::vector<pollfd>& entries, int timeoutMs) {
    for (pollfd& entry : entries)
        entry.revents = 0;
    Sockets::poll(entries.data(), entries.size(), timeoutMs);
}

void EpollReadiness::Wait(std::vector<pollfd>& entries, int timeoutMs) {
    if (!ThroughEpoll(entries.size())) {
        PlainPoll(entries, timeoutMs);
        return;
    }
    ++pass_;
    bool registered = true;
    bool invalid = false;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        pollfd& entry = entries[index];
        entry.revents = 0;
        if (!Register(entry, index)) registered = false;
        if (entry.revents == POLLNVAL) invalid = true;
    }
    DropUnnamed();
    if (!registered) {
        PlainPoll(entries, timeoutMs);
        return;
    }
    // Room for every entry and a few events of registrations that outlived their descriptors;
    // whatever does not fit is reported by the next wait.
    events_.resize(entries.size() + 8);
    const int count =
        ::epoll_wait(epoll_, events_.data(), int(events_.size()), invalid ? 0 : timeoutMs);
    ThrowLastSocketError(count);
    for (int i = 0; i < count; ++i) {
        const epoll_event& event = events_[std::size_t(i)];
        const int descriptor = int(std::uint32_t(event.data.u64));
        const auto found = registered_.find(descriptor);
        if (found == registered_.end() || found->second.serial != event.data.u64 >> 32) continue;
        pollfd& entry = entries[found->second.entry];
        entry.revents = short(event.events & (Requested(entry) | cAlwaysReported));
    }
}
