// SocketSet: the readiness set of one pass of the server loop. Descriptors are added for reading
// or writing (a descriptor has one entry, whose requested events accumulate), the set waits
// once, and is then asked which descriptors are ready. A set made with the server's
// EpollReadiness waits through it; any other set waits with poll. Either way the entries carry
// the returned events as poll gives them.
#pragma once

#include "agent/webserver/net/EpollReadiness.h"
#include "foundation/core/time/TimeInterval.h"

#include <poll.h>

#include <vector>

class SocketSet {
public:
    // Empty, with room for 100 entries.
    SocketSet();
    // The same, waiting through `readiness`, which must outlive the set.
    explicit SocketSet(EpollReadiness& readiness);

    bool IsEmpty() const { return pollList.empty(); }
    // Adds the entry, or ORs its requested events into the descriptor's entry; its position.
    unsigned long Insert(const pollfd& entry);
    // Ignores -1.
    void Set(int descriptor, short events);
    void AddReadSocket(int descriptor) { Set(descriptor, POLLIN); }
    void AddWriteSocket(int descriptor) { Set(descriptor, POLLOUT); }
    // Waits the interval at most (in whole milliseconds, truncated); with no entry it sleeps
    // instead. An interrupted wait throws SocketBusyError.
    void Select(TimeInterval timeout);
    // After Select: poll returned POLLIN (POLLOUT) for the descriptor. False for -1 and for a
    // descriptor not in the set; an error or hang-up alone answers neither.
    bool ReadyForRead(int descriptor) const { return Returned(descriptor, POLLIN); }
    bool ReadyForWrite(int descriptor) const { return Returned(descriptor, POLLOUT); }

    const std::vector<pollfd>& Entries() const { return pollList; }

private:
    bool Returned(int descriptor, short event) const;

    // By descriptor number, the position of its entry plus 1 (0: none). Numbers are small and
    // dense, so a flat table beats a tree that allocates a node per entry on every pass.
    std::vector<unsigned long> indexOf;
    std::vector<pollfd> pollList;
    EpollReadiness* readiness = nullptr;
};

// A set of the one descriptor, waited on for reading (writing): whether it became ready.
bool SelectReadSocket(int descriptor, TimeInterval timeout);
bool SelectWriteSocket(int descriptor, TimeInterval timeout);
