// The readiness set.
#include "agent/webserver/net/SocketSet.h"

#include "agent/webserver/net/Sockets.h"
#include "foundation/io/net/SocketHelpers.h"

#include <algorithm>

namespace {

// Up to this many entries are added without moving the list; more are allowed and make it grow.
constexpr unsigned long cReservedEntries = 100;

} // namespace

SocketSet::SocketSet() {
    pollList.reserve(cReservedEntries);
}

SocketSet::SocketSet(EpollReadiness& readiness) : SocketSet() {
    this->readiness = &readiness;
}

// Entries are never removed, so a returned position stays valid for the life of the set.
unsigned long SocketSet::Insert(const pollfd& entry) {
    if (entry.fd < 0) {
        // Not a descriptor (poll leaves such an entry unanswered): rare enough to be looked for.
        const auto same = std::find_if(pollList.begin(), pollList.end(),
                                       [&](const pollfd& other) { return other.fd == entry.fd; });
        if (same != pollList.end()) {
            same->events |= entry.events;
            return std::size_t(same - pollList.begin());
        }
        pollList.push_back(entry);
        return pollList.size() - 1;
    }
    const auto slot = std::size_t(entry.fd);
    // Grows at least twofold, so rising descriptor numbers do not resize each time: with 21 slots,
    // descriptor 21 gives max(22, 42) = 42. New slots are 0, meaning no entry.
    if (slot >= indexOf.size()) indexOf.resize(std::max(slot + 1, indexOf.size() * 2), 0);
    // Taken after the resize, which would have left the reference dangling.
    unsigned long& index = indexOf[slot];
    if (index == 0) {
        pollList.push_back(entry);
        // The size after the push is the new position plus 1: the first entry stores 1 and the
        // function returns 0.
        index = pollList.size();
    } else {
        pollList[index - 1].events |= entry.events;
    }
    return index - 1;
}

void SocketSet::Set(int descriptor, short events) {
    if (descriptor == -1) return;
    Insert(pollfd{descriptor, events, 0});
}

void SocketSet::Select(TimeInterval timeout) {
    // 1500 microseconds become 1 millisecond, and 999 become 0, which makes the wait a mere check.
    const std::int64_t milliseconds = timeout.Microseconds() / 1000;
    if (!pollList.empty()) {
        if (readiness)
            readiness->Wait(pollList, int(milliseconds));
        else
            Sockets::poll(pollList.data(), pollList.size(), int(milliseconds));
        return;
    }
    // The test also keeps a negative interval from turning into a huge unsigned sleep.
    if (milliseconds > 0) MilliSecondSleep(std::uint32_t(milliseconds));
}

bool SocketSet::Returned(int descriptor, short event) const {
    // A descriptor beyond the table was never added; without this check the lookup would read past
    // its end.
    if (descriptor < 0 || std::size_t(descriptor) >= indexOf.size()) return false;
    const unsigned long index = indexOf[std::size_t(descriptor)];
    return index != 0 && (pollList[index - 1].revents & event) != 0;
}

// For -1 the set stays empty, so the call sleeps for the interval and returns false.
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
