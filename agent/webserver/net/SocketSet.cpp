// The readiness set.
#include "agent/webserver/net/SocketSet.h"

#include "agent/webserver/net/Sockets.h"
#include "foundation/io/net/SocketHelpers.h"

namespace {

constexpr unsigned long cReservedEntries = 100;

} // namespace

SocketSet::SocketSet() {
    pollList.reserve(cReservedEntries);
}

unsigned long SocketSet::Insert(const pollfd& entry) {
    const auto [found, added] = indexOf.emplace(entry.fd, pollList.size());
    if (added)
        pollList.push_back(entry);
    else
        pollList[found->second].events |= entry.events;
    return found->second;
}

void SocketSet::Set(int descriptor, short events) {
    if (descriptor == -1) return;
    Insert(pollfd{descriptor, events, 0});
}

void SocketSet::Select(TimeInterval timeout) {
    const std::int64_t milliseconds = timeout.Microseconds() / 1000;
    if (!pollList.empty()) {
        Sockets::poll(pollList.data(), pollList.size(), int(milliseconds));
        return;
    }
    if (milliseconds > 0) MilliSecondSleep(std::uint32_t(milliseconds));
}

bool SocketSet::Returned(int descriptor, short event) const {
    if (descriptor == -1) return false;
    const auto found = indexOf.find(descriptor);
    return found != indexOf.end() && (pollList[found->second].revents & event) != 0;
}

bool SelectReadSocket(int descriptor, TimeInterval timeout) {
    SocketSet set;
    set.AddReadSocket(descriptor);
    set.Select(timeout);
    return set.ReadyForRead(descriptor);
}

bool SelectWriteSocket(int descriptor, TimeInterval timeout) {
    SocketSet set;
    set.AddWriteSocket(descriptor);
    set.Select(timeout);
    return set.ReadyForWrite(descriptor);
}
