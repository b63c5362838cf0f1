// EpollReadiness: the server loop's readiness wait over one epoll instance that lives as long as
// the server. The loop still builds a SocketSet every pass and asks it the same questions; the
// set hands its poll entries to this wait, which brings the kernel's interest list to them (a
// descriptor new to the pass is added, one whose requested events changed is changed, one the
// pass no longer names is dropped), waits once, and writes the events back into the entries as
// poll would have. A pass thus costs one call plus one per descriptor whose interest changed,
// instead of one call whose work grows with every descriptor watched.
//
// That pays only with many descriptors: a kept-alive connection turns from reading to writing
// and back with every request it carries, two changes to the list, while one poll over a few
// dozen descriptors costs less than one change. So a pass that names fewer than
// cEpollFromEntries descriptors is a plain poll, and the interest list is given up (with the
// instance) once a pass names fewer than cPollBelowEntries; the gap keeps a server near the
// line from rebuilding its list every few passes.
//
// Descriptor numbers are reused once closed, and the kernel drops a closed descriptor from the
// interest list on its own, so a number can come back as another socket with the same request:
// Renew tells the wait that a descriptor is new (the server calls it for every accepted
// connection). Each registration carries a serial, so that events of a registration that
// outlived its descriptor (a child process forked by another thread still held the socket when
// it was closed here) are never taken for those of the socket that has the number now.
#pragma once

#include <poll.h>
#include <sys/epoll.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class EpollReadiness {
public:
    static constexpr std::size_t cEpollFromEntries = 192;
    static constexpr std::size_t cPollBelowEntries = 96;

    // Every wait is a plain poll while there is no instance: below the line above, or when the
    // system refuses one. `epollFrom` and `pollBelow` move the lines (tests).
    explicit EpollReadiness(std::size_t epollFrom = cEpollFromEntries,
                            std::size_t pollBelow = cPollBelowEntries) noexcept;
    ~EpollReadiness();
    EpollReadiness(const EpollReadiness&) = delete;
    EpollReadiness& operator=(const EpollReadiness&) = delete;

    // Waits at most `timeoutMs` (as poll) for the entries, which name each descriptor once, and
    // sets their returned events: POLLIN and POLLOUT only where asked for, POLLERR and POLLHUP
    // whenever the kernel reports them, POLLNVAL for a descriptor that is not open. An
    // interrupted wait throws SocketBusyError, another failure of the wait the socket error of
    // its number. A change to the interest list that the kernel refuses for any other reason
    // makes this pass a plain poll, and the next pass registers again what it names.
    void Wait(std::vector<pollfd>& entries, int timeoutMs);
    // The descriptor is a socket opened since the last wait; its number may have been another
    // socket's, closed in the meantime.
    void Renew(int descriptor);

    // The descriptors in the kernel's interest list as of the last wait.
    std::size_t Registered() const { return registered_.size(); }
    // Whether the last wait went through the interest list.
    bool UsesEpoll() const { return epoll_ != -1; }

private:
    struct Registration {
        std::uint32_t events = 0;
        std::uint32_t serial = 0;
        std::uint64_t pass = 0;
        std::size_t entry = 0;
    };

    // Brings the descriptor's registration to the entry; false when the kernel refused it in a
    // way that only a plain poll can answer.
    bool Register(pollfd& entry, std::size_t index);
    bool Control(int operation, int descriptor, const Registration& registration);
    void DropUnnamed();
    void PlainPoll(std::vector<pollfd>& entries, int timeoutMs);
    // Opens or gives up the instance by the size of the pass; true when the pass goes through it.
    bool ThroughEpoll(std::size_t entries);
    void GiveUp();

    std::size_t epollFrom_;
    std::size_t pollBelow_;
    int epoll_ = -1;
    std::unordered_map<int, Registration> registered_;
    std::vector<epoll_event> events_;
    std::uint32_t nextSerial_ = 0;
    std::uint64_t pass_ = 0;
};
