// Fuzz target: arbitrary bytes as what the parent relay sends the listener. The first byte picks
// how the rest is cut into reads of the persistent connection's stream (1 to 256 bytes each,
// one listener pass per read); the rest is also given whole, and read by read, as datagrams.
// Wake-on-LAN forwarding is on, for the loopback net. Every command handed over must keep its
// data within 384 bytes, the listener must stay open, and nothing may throw. Each command then
// goes through the user-interface manager's bridge, in deep power save when the first byte is
// odd: there only the wake command may come out, and it must set the wake flag. Each input starts
// from empty queues.
#include "agent/net/listener/ITListener.h"
#include "agent/ui/manager/IOMan.h"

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

// The user-interface manager without a thread and without sessions, over queues of its own.
struct Bridge {
    Bridge() {
        IOManEnvironment environment;
        environment.startThread = false;
        environment.sessions = &sessions;
        manager = std::make_unique<IOMan>(fromMain, toMain, toControl, toFastQuery, IOManSettings(),
                                          busy, environment);
    }

    struct NoSessions : IOManSessionSource {
        void Initialize() override {}
        void Shutdown() override {}
        void RefreshList() override {}
        void GetLoginCounts(unsigned& local, unsigned& remote) override { local = remote = 0; }
        std::list<SessionInfo> GetList() override { return {}; }
    } sessions;
    UIDataQueue fromMain, toMain, toControl, toFastQuery;
    ClientBusyTracker busy;
    std::unique_ptr<IOMan> manager;
};

// Never destroyed: at the program's end the manager would otherwise call into the persistent
// connection manager's own static after that has ended.
Bridge& TheBridge() {
    static Bridge& bridge = *new Bridge;
    return bridge;
}

// Empties the bridge's queues: what the manager posted before (its own start-up's notices among
// it) is no part of the next input.
void EmptyQueues() {
    Bridge& bridge = TheBridge();
    for (UIDataQueue* queue :
         {&bridge.fromMain, &bridge.toMain, &bridge.toControl, &bridge.toFastQuery}) {
        UIDataList items;
        queue->ReadMessages(items);
    }
}

void SetDeepPowerSave(bool deep, const Instant& now) {
    Bridge& bridge = TheBridge();
    std::unique_ptr<UIData> item;
    if (deep)
        item = std::make_unique<UIStartDeepPowerSaveModeData>();
    else
        item = std::make_unique<UIStartNormalPowerSaveModeData>();
    bridge.fromMain.WriteMessage(item);
    bridge.manager->Pass(now);
    Require(bridge.manager->GetPowerSaveState() == (deep ? 2u : 0u));
}

// Passes the command through the bridge and checks what came out.
void ThroughTheBridge(ListenerCommand command, bool deep) {
    Bridge& bridge = TheBridge();
    bridge.toControl.SetWakeFromDeepSleepCommand(false);
    bridge.manager->ITListenerCommand(command);
    UIDataList control, fastQuery;
    bridge.toControl.ReadMessages(control);
    bridge.toFastQuery.ReadMessages(fastQuery);
    if (command.type == 22) Require(bridge.toControl.HasWakeFromDeepSleepCommand());
    if (!deep) return;
    Require(fastQuery.empty());
    for (const auto& item : control) {
        Require(item->Type() == UICommandData::messageType);
        Require(static_cast<const UICommandData&>(*item).command ==
                static_cast<ClientCommandID>(22));
    }
}

class CheckingIOMan : public ListenerIOMan {
public:
    explicit CheckingIOMan(bool deep) : deep(deep) {}
    void ITListenerLog(const UStringRef<UTF8>&, bool) override {}
    void ITListenerCommand(ListenerCommand& command) override {
        Require(command.argument2 <= ListenerCommand::dataSize || command.text == "UDP");
        Require(command.text.size() <= 1024);
        ++commands;
        ThroughTheBridge(command, deep);
    }
    bool deep;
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
    void ResetPersistentConnection(std::vector<int>&) override {}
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
    int ReadPersistentConnection(int fd, std::vector<std::uint8_t>& bytes) override {
        return ReadPlainPersistentConnection(fd, bytes);
    }
    void ClosePersistentConnection(std::vector<int>& sockets, int) override {
        std::erase(sockets, stream[0]);
        open = false;
    }
    void CleanMulticastGroup(int) override {}
    void JoinMulticastGroupIfNeeded(int) override {}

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

    const bool deep = (data[0] & 1) != 0;
    SetDeepPowerSave(deep, now);
    EmptyQueues();
    CheckingIOMan ioMan(deep);
    PairConnection connection;
    ITListener listener(ioMan, connection);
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
