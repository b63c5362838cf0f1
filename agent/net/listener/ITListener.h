// ITListener: the agent's UDP notification listener. On the user-interface manager's thread it
// reads the parent relay's notification datagrams on the listen port (and the same messages on
// the persistent connection's byte stream), turns each valid command into a ListenerCommand for
// the manager, and drives wake-on-LAN forwarding. Nothing here is locked: every call comes from
// that one thread.
//
// Messages start with a five-byte token and end with "DONE"; numbers are 32-bit big-endian:
//   "ZEL10" 21 bytes: sequence, type, argument.
//   "ZEL11" 25 bytes: sequence, type, argument, argument.
//   "ZEL13" 25+T+D bytes: sequence, type, T, D, T text bytes, D data bytes.
//   "ZELVH" framed as "ZEL13"; the text is a decimal number (a peer-sharing notice).
//   "ZEL12" 146 bytes: a wake-on-LAN request (identifier, 20, subnet, prefix, count, 20 MACs).
//   "ZELWol" 112 or 120 bytes: another forwarder's magic packet.
#pragma once

#include "agent/net/listener/ListenerServices.h"
#include "agent/net/listener/WakeOnLanForwarding.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/net/IPAddressUnified.h"
#include "foundation/io/net/ResolveHostAddressesOrderingMode.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <vector>

class ListenerErrorState {
public:
    enum ListenerState : int {
        NotListening = 0,
        StartupFailed = 1,
        InvalidSocket = 2,
        SocketError = 3,
        BindFailed = 4,
        IoctlFailed = 5,
        RecvFailed = 6,
        ConnectionClosed = 7,
    };

    explicit ListenerErrorState(ListenerIOMan& ioMan) : ioMan_(ioMan) {}
    // Stores the state and logs "ListenerState: " and its name.
    void SetListenerErrorState(ListenerState state);
    void SetQuietly(ListenerState state) { state_ = state; }
    ListenerState State() const { return state_; }

private:
    ListenerIOMan& ioMan_;
    ListenerState state_ = NotListening;
};

// "NotListening" … "ConnectionClosed", "Unknown" for any other value.
const char* ListenerStateName(int state);

// The text of a peer datagram's sender: the address with its longest run of zero groups
// compressed and, for a sender with a zone, "%" and the zone. The zone of a link-local IPv6
// sender (fe80::/10) read from a socket is its interface's number: it becomes the interface's
// name (`interfaceName` of the number; empty when there is none), unless the name is longer than
// the zone a peer's address keeps.
std::string PeerSenderText(const IPAddressUnified& sender,
                           const std::function<std::string(std::uint32_t)>& interfaceName);
// The same with the system's interface names.
std::string PeerSenderText(const IPAddressUnified& sender);

class ITListener {
public:
    static constexpr std::uint32_t datagramSize = 512;

    // `connection` is the persistent connection and the peer cache; it outlives the listener.
    ITListener(ListenerIOMan& ioMan, ListenerConnectionServices& connection);
    ~ITListener();
    ITListener(const ITListener&) = delete;
    ITListener& operator=(const ITListener&) = delete;

    // Closes whatever is open, binds `port` and sets up forwarding; true when a socket is listed.
    bool ListenTo(std::uint16_t port, const ClientWOLForwardingParameters& parameters,
                  ResolveHostAddressesOrderingMode mode);
    void Shutdown();
    // One pass: reads every waiting message, then the wake-on-LAN housekeeping and sending.
    void GetPendingMessage(const Instant& now);

    // One received message; `sender` is the datagram's source (unused for the stream). Its
    // command says whether it was read from the persistent connection's stream.
    void DispatchMessage(const Instant& now, ConstData message, const IPAddressUnified& sender,
                         bool fromPersistentConnection = false);
    // True when `sequence` was seen among the last five; otherwise remembers it.
    bool SkipDuplicateMessages(std::uint32_t sequence);

    const std::vector<int>& Sockets() const { return sockets_; }
    ListenerErrorState::ListenerState State() const { return errorState_.State(); }
    WOLActivity& WakeOnLan() { return wol_; }
    std::uint16_t Port() const { return port_; }

private:
    void SetupListener(ResolveHostAddressesOrderingMode mode);
    void ShutdownListener();
    void InitializeWakeOnLan(const ClientWOLForwardingParameters& parameters);
    // Reads every readable socket until none has more; false on a receive failure of the
    // datagram socket.
    bool ProcessInputUDPMessages(const Instant& now);
    enum class ReadResult { More, DrainDone, Failed };
    // Reads one socket: a datagram is dispatched, stream bytes are framed into messages.
    ReadResult ReadOneSocket(const Instant& now, int fd);
    // Adds the persistent connection's bytes to those kept from earlier reads and dispatches
    // every whole message, framed by its token and lengths; a partial one is kept for the next
    // read, also across passes.
    void ReadStream(const Instant& now, int fd, ConstData bytes);
    // The forwarding work of one pass; false when a drain failed.
    bool WakeOnLanPass(const Instant& now);
    void FailReceive();

    ListenerIOMan& ioMan_;
    ListenerConnectionServices& connection_;
    ListenerErrorState errorState_;
    std::vector<int> sockets_;
    std::uint16_t port_ = 0;
    std::deque<std::uint32_t> sequences_;
    std::optional<std::uint32_t> lastWolfIdentifier_;
    WOLActivity wol_;
    WOLActivityLogger wolLogger_;
    // The persistent connection's bytes not yet framed into a message.
    std::vector<std::uint8_t> streamPending_;
    int streamFd_ = -1;
    // The poll list and the readable sockets of a pass, kept so that a pass with nothing to read
    // allocates nothing.
    std::vector<pollfd> polled_;
    std::vector<int> readable_;
};

// Opens the listener's UDP socket on `port`: the last address that yields a bound,
// non-blocking socket is used. `state` receives the failure of the last address that failed.
struct OpenedUDPSocket {
    int fd = -1;
    bool ipv6 = false;
    bool ipv4 = false;
    bool combined = false;
};
OpenedUDPSocket OpenUDPSocket(ResolveHostAddressesOrderingMode mode, std::uint16_t port,
                              ListenerErrorState::ListenerState& state);
// Opens the UDP listener for the persistent connection manager; true with `fd` set on success.
bool SetupReachableListener(ResolveHostAddressesOrderingMode mode, std::uint16_t port, int& fd);
