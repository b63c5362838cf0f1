// Fuzz target: arbitrary bytes as what the parent relay sends the listener. The first byte picks
// how the rest is cut into reads of the persistent connection's stream (1 to 256 bytes each,
// one listener pass per read); the rest is also given whole, and read by read, as datagrams.
// Wake-on-LAN forwarding is on, for the loopback net. Every command handed over must keep its
// data within 384 bytes, the listener must stay open, and nothing may throw.
#include "agent/net/listener/ITListener.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

class CheckingIOMan : public ListenerIOMan {
public:
    void ITListenerLog(const UStringRef<UTF8>&, bool) override {}
    void ITListenerCommand(ListenerCommand& command) override {
        Require(command.argument2 <= ListenerCommand::dataSize || command.text == "UDP");
        Require(command.text.size() <= 1024);
        ++commands;
    }
    std::size_t commands = 0;
};

// The persistent connection and the datagram socket as socket pairs of this process.
class PairConnection : public ListenerConnectionServices {
public:
    PairConnection() {
        Require(socketpair(AF_UNIX, SOCK_STREAM, 0, stream) == 0);
        Require(socketpair(AF_UNIX, SOCK_DGRAM, 0, datagram) == 0);
    }
    ~PairConnection() override {
        for (int fd : {stream[0], stream[1], datagram[0], datagram[1]}) {
            if (fd != -1) close(fd);
        }
    }
    bool IsUDPListening() override { return true; }
    int CopyPersistentUDPListener() override { return dup(datagram[0]); }
    void HandleConnection(std::vector<int>& sockets, ListenerIOMan&) override {
        if (!open && stream[0] != -1) {
            sockets.push_back(stream[0]);
            open = true;
        }
    }
    bool IsOpen() override { return open; }
    bool IsPersistentConnection(int fd) override { return open && fd == stream[0]; }
    void ClosePersistentConnection(std::vector<int>& sockets, int) override {
        std::erase(sockets, stream[0]);
        open = false;
    }

    int stream[2] = {-1, -1};
    int datagram[2] = {-1, -1};
    bool open = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = std::size_t{data[0]} + 1;
    const ConstData rest(data + 1, size - 1);
    const Instant now(1700000000000000LL);

    ClientWOLForwardingParameters forwarding;
    forwarding.enabled = true;
    forwarding.ownAddress = IPAddressUnified(127, 0, 0, 1);
    forwarding.subnetAddress = IPAddressUnified(127, 0, 0, 0);
    forwarding.subnetMask = IPAddressUnified(false, true).createSubnetMask(8);

    CheckingIOMan ioMan;
    PairConnection connection;
    ITListener listener(ioMan, &connection);
    listener.ListenTo(9, forwarding, ResolveHostAddressesOrderingMode::IPV4ThenIPV6);
    Require(listener.Sockets().size() == 2);

    listener.DispatchMessage(now, rest, IPAddressUnified(127, 0, 0, 5));
    for (std::size_t at = 0; at < rest.Size(); at += piece) {
        const std::size_t length = std::min(piece, rest.Size() - at);
        Require(write(connection.stream[1], rest.Start() + at, length) ==
                static_cast<ssize_t>(length));
        Require(write(connection.datagram[1], rest.Start() + at, length) ==
                static_cast<ssize_t>(length));
        listener.GetPendingMessage(now);
        Require(listener.State() == ListenerErrorState::NotListening);
    }
    return 0;
}
