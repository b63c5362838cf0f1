// The UDP notification listener: real datagrams from a loopback sender, the persistent
// connection's stream through a socket pair, and the dispatch of each kind of message.
#include "agent/net/listener/ITListener.h"

#include "agent/net/listener/tests/ListenerDoubles.h"
#include "foundation/io/net/IPAddressText.h"
#include "foundation/io/net/UnifiedSockAddr.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

using Bytes = std::string;

const Instant passTime(1700000000000000LL);

Bytes Four(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

Bytes Zel10(std::uint32_t sequence, std::uint32_t type, std::uint32_t argument) {
    return "ZEL10" + Four(sequence) + Four(type) + Four(argument) + "DONE";
}

Bytes Zel11(std::uint32_t sequence, std::uint32_t type, std::uint32_t first, std::uint32_t second) {
    return "ZEL11" + Four(sequence) + Four(type) + Four(first) + Four(second) + "DONE";
}

Bytes Framed(const char* token, std::uint32_t sequence, std::uint32_t type, const Bytes& text,
             const Bytes& data) {
    return token + Four(sequence) + Four(type) + Four(static_cast<std::uint32_t>(text.size())) +
           Four(static_cast<std::uint32_t>(data.size())) + text + data + "DONE";
}

Bytes Zel12(std::uint32_t identifier, std::uint8_t prefix, std::uint32_t count,
            std::uint8_t subnetLast = 0, std::uint8_t subnetFirst = 10) {
    Bytes bytes = "ZEL12" + Four(identifier) + Four(20);
    bytes += Bytes{static_cast<char>(subnetFirst), static_cast<char>(subnetFirst == 10 ? 1 : 0), 0,
                   static_cast<char>(subnetLast), static_cast<char>(prefix)};
    bytes += Four(count);
    for (std::uint32_t slot = 0; slot < 20; ++slot)
        bytes += Bytes{0, 0, 0, 0, 0, static_cast<char>(slot + 1)};
    return bytes + "DONE";
}

Bytes ZelWol(std::uint8_t last, bool password, char sixth = 'l') {
    Bytes bytes = Bytes("ZELWo") + sixth + Bytes(6, '\xff');
    for (int copy = 0; copy < 16; ++copy)
        bytes += Bytes{0, 0, 0, 0, 0, static_cast<char>(last)};
    if (password) bytes += "password";
    return bytes + "DONE";
}

// A command of `type` in each framing that carries one, with sequence numbers from `sequence`.
std::vector<Bytes> EveryCommandKind(std::uint32_t sequence, std::uint32_t type) {
    return {Zel10(sequence, type, 0), Zel11(sequence + 1, type, 1, 2),
            Framed("ZEL13", sequence + 2, type, "127.0.0.1", "data")};
}

ConstData AsData(const Bytes& bytes) {
    return ConstData(std::string_view(bytes));
}

// A free UDP port on this host, for the listener to bind.
std::uint16_t FreePort() {
    const int fd = socket(AF_INET6, SOCK_DGRAM, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin6_port);
}

// Waits until one of `fds` is readable (at most two seconds).
void WaitReadable(const std::vector<int>& fds) {
    std::vector<pollfd> polled;
    for (int fd : fds)
        polled.push_back(pollfd{fd, POLLIN, 0});
    poll(polled.data(), polled.size(), 2000);
}

// No persistent connection and no peer cache.
class NoConnection : public ListenerConnectionServices {
public:
    void ResetPersistentConnection(std::vector<int>&) override {}
    bool IsUDPListening() override { return false; }
    int CopyPersistentUDPListener() override { return -1; }
    void HandleConnection(std::vector<int>&, ListenerIOMan&) override {}
    bool IsOpen() override { return false; }
    bool IsPersistentConnection(int) override { return false; }
    int ReadPersistentConnection(int fd, std::vector<std::uint8_t>& bytes) override {
        return ReadPlainPersistentConnection(fd, bytes);
    }
    void ClosePersistentConnection(std::vector<int>&, int) override {}
    void CleanMulticastGroup(int) override {}
    void JoinMulticastGroupIfNeeded(int) override {}
};

// The persistent connection as a socket pair: the listener reads one end, the test writes the
// other.
class StreamConnection : public NoConnection {
public:
    StreamConnection() { socketpair(AF_UNIX, SOCK_STREAM, 0, ends); }
    ~StreamConnection() override {
        for (int fd : ends) {
            if (fd != -1) close(fd);
        }
    }
    void HandleConnection(std::vector<int>& sockets, ListenerIOMan&) override {
        if (!open && ends[0] != -1) {
            sockets.push_back(ends[0]);
            open = true;
        }
    }
    bool IsUDPListening() override { return udpListener != -1; }
    int CopyPersistentUDPListener() override {
        return fcntl(udpListener, F_DUPFD, udpListener + 1);
    }
    bool IsOpen() override { return open && !replacing; }
    bool IsPersistentConnection(int fd) override { return open && fd == ends[0]; }
    void ClosePersistentConnection(std::vector<int>& sockets, int status) override {
        sockets.erase(std::remove(sockets.begin(), sockets.end(), ends[0]), sockets.end());
        close(ends[0]);
        ends[0] = -1;
        open = false;
        closedWith = status;
    }
    void Write(const Bytes& bytes) {
        ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    int ends[2] = {-1, -1};
    bool open = false;
    // Still read, while a new open that will replace it waits.
    bool replacing = false;
    int closedWith = 0;
    int udpListener = -1;
};

ClientWOLForwardingParameters Forwarding(bool enabled) {
    ClientWOLForwardingParameters parameters;
    parameters.enabled = enabled;
    parameters.debugLogging = true;
    parameters.ownAddress = IPAddressUnified(10, 1, 0, 20);
    parameters.subnetAddress = IPAddressUnified(10, 1, 0, 0);
    parameters.subnetMask = IPAddressUnified(false, true).createSubnetMask(24);
    return parameters;
}

class ListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        sender = socket(AF_INET, SOCK_DGRAM, 0);
    }
    void TearDown() override { close(sender); }

    void Listen(bool forwarding = false) {
        port = FreePort();
        ASSERT_TRUE(listener.ListenTo(port, Forwarding(forwarding),
                                      ResolveHostAddressesOrderingMode::IPV4ThenIPV6));
    }
    void Send(const Bytes& bytes) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(sendto(sender, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to),
                         sizeof to),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Sends and runs one pass; the commands the pass handed over.
    std::vector<ListenerCommand> Pass(const Bytes& bytes) {
        ioMan.commands.clear();
        Send(bytes);
        WaitReadable(listener.Sockets());
        listener.GetPendingMessage(passTime);
        return ioMan.commands;
    }
    std::vector<ListenerCommand> Dispatch(const Bytes& bytes) {
        ioMan.commands.clear();
        listener.DispatchMessage(passTime, AsData(bytes), IPAddressUnified(10, 1, 0, 7));
        return ioMan.commands;
    }

    RecordingIOMan ioMan;
    NoConnection none;
    ITListener listener{ioMan, none};
    int sender = -1;
    std::uint16_t port = 0;
};

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(listener.ListenTo(FreePort(), Forwarding(false),
                                      ResolveHostAddressesOrderingMode::IPV4ThenIPV6));
        ASSERT_TRUE(connection.open);
    }
    std::vector<ListenerCommand> Pass(const Bytes& bytes) {
        ioMan.commands.clear();
        connection.Write(bytes);
        WaitReadable(listener.Sockets());
        listener.GetPendingMessage(passTime);
        return ioMan.commands;
    }

    RecordingIOMan ioMan;
    StreamConnection connection;
    ITListener listener{ioMan, connection};
};

} // namespace

TEST_F(ListenerTest, OneArgumentCommandIsHandedOverOnce) {
    Listen();
    const auto first = Pass(Zel10(41, 7, 1234));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].type, 7u);
    EXPECT_EQ(first[0].argument1, 1234u);
    EXPECT_EQ(first[0].argument2, 0u);
    EXPECT_EQ(first[0].sequence, 41u);
    EXPECT_EQ(first[0].text, "UDP");
    EXPECT_TRUE(Pass(Zel10(41, 7, 1234)).empty());

    // Type 30 is dropped, but its sequence number is remembered.
    EXPECT_TRUE(Pass(Zel10(42, 30, 1)).empty());
    EXPECT_TRUE(Pass(Zel10(42, 7, 1)).empty());
    EXPECT_EQ(Pass(Zel10(43, 29, 1)).size(), 1u);
    EXPECT_EQ(listener.State(), ListenerErrorState::NotListening);
}

TEST_F(ListenerTest, MalformedMessagesAreDropped) {
    Listen();
    const Bytes good = Zel10(50, 7, 1);
    Bytes wrongTrailer = good;
    wrongTrailer[20] = 'F';
    Bytes wrongToken = good;
    wrongToken[4] = '9';
    const Bytes cases[] = {good + "x",
                           wrongTrailer,
                           good.substr(0, 20),
                           wrongToken,
                           Zel11(51, 7, 1, 2) + "x",
                           Framed("ZEL13", 52, 7, "ab", "c").substr(1),
                           Bytes(),
                           Bytes("ZEL13"),
                           Bytes(512, 'Z')};
    for (const Bytes& bytes : cases)
        EXPECT_TRUE(Pass(bytes).empty()) << bytes;
    EXPECT_EQ(Pass(good).size(), 1u);
}

TEST_F(ListenerTest, TheLastFiveSequenceNumbersAreRemembered) {
    for (std::uint32_t sequence = 1; sequence <= 6; ++sequence) {
        EXPECT_EQ(Dispatch(Zel10(sequence, 7, 0)).size(), 1u);
    }
    for (std::uint32_t sequence = 2; sequence <= 6; ++sequence) {
        EXPECT_TRUE(Dispatch(Zel10(sequence, 7, 0)).empty()) << sequence;
    }
    EXPECT_EQ(Dispatch(Zel10(1, 7, 0)).size(), 1u);
}

TEST_F(ListenerTest, TwoArgumentAndTextCommands) {
    Listen();
    const auto two = Pass(Zel11(60, 44, 5, 6));
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].type, 44u);
    EXPECT_EQ(two[0].argument1, 5u);
    EXPECT_EQ(two[0].argument2, 6u);
    EXPECT_EQ(two[0].text, "UDP");
    EXPECT_TRUE(Pass(Zel11(60, 44, 5, 6)).empty());

    const Bytes data(400, 'd');
    const auto text = Pass(Framed("ZEL13", 61, 23, "site/name", data));
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].type, 23u);
    EXPECT_EQ(text[0].argument1, 9u);
    EXPECT_EQ(text[0].argument2, 384u);
    EXPECT_EQ(text[0].sequence, 61u);
    EXPECT_EQ(text[0].text, "site/name");
    EXPECT_EQ(Bytes(text[0].data.begin(), text[0].data.end()), Bytes(384, 'd'));
    EXPECT_TRUE(Pass(Framed("ZEL13", 61, 23, "site/name", data)).empty());
}

TEST_F(ListenerTest, ACommandSaysItCameInADatagram) {
    Listen();
    for (const Bytes& message : EveryCommandKind(120, 26)) {
        const auto received = Pass(message);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_FALSE(received[0].fromPersistentConnection) << message;
    }
}

TEST_F(ListenerTest, TextCommandDataIsCutAt384) {
    Bytes data(500, 'e');
    data[383] = 'L';
    const auto commands = Dispatch(Framed("ZEL13", 70, 23, "t", data));
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].argument2, 384u);
    EXPECT_EQ(commands[0].data[383], 'L');
}

TEST_F(ListenerTest, PeerNoticeIsHandedOverEveryTimeWithTheSender) {
    Listen();
    for (int round = 0; round < 2; ++round) {
        const auto commands = Pass(Framed("ZELVH", 80, 29, "1234", "abc"));
        ASSERT_EQ(commands.size(), 1u) << round;
        EXPECT_EQ(commands[0].type, 29u);
        EXPECT_EQ(commands[0].argument1, 1234u);
        EXPECT_EQ(commands[0].argument2, 3u);
        EXPECT_NE(commands[0].text.find("127.0.0.1"), std::string::npos) << commands[0].text;
    }
}

// A peer's sender as the listener reads it from the socket: an IPv6 scope is its interface's
// number.
IPAddressUnified SocketSender(const char* text, std::uint32_t scope) {
    UnifiedSockAddr from{};
    from.ipv6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, text, &from.ipv6.sin6_addr);
    from.ipv6.sin6_scope_id = scope;
    return IPAddressUnified(from);
}

// A link-local IPv6 sender's interface is named after "%"; only when it has no name, or a name
// longer than a peer's address keeps, does its number stand there.
TEST(PeerSenderText, ALinkLocalSenderCarriesItsInterfaceName) {
    const auto names = [](std::uint32_t index) -> std::string {
        switch (index) {
        case 2:
            return "eth0";
        case 3:
            return "lan-segment";
        case 4:
            return "ten-bytes0";
        default:
            return "";
        }
    };
    const struct {
        IPAddressUnified sender;
        const char* text;
    } cases[] = {
        {IPAddressUnified(10, 1, 0, 7), "10.1.0.7"},
        {SocketSender("2001:db8::5", 0), "2001:db8::5"},
        {SocketSender("fe80::2", 0), "fe80::2"},
        {SocketSender("fe80::2", 2), "fe80::2%eth0"},
        {SocketSender("febf::1:2", 2), "febf::1:2%eth0"},
        {SocketSender("fe80::2", 4), "fe80::2%ten-bytes0"},
        {SocketSender("fe80::2", 3), "fe80::2%3"},
        {SocketSender("fe80::2", 77), "fe80::2%77"},
        {TextToIPAddress(AsData("fe80::2%eth1")), "fe80::2%eth1"},
    };
    for (const auto& [sender, text] : cases)
        EXPECT_EQ(PeerSenderText(sender, names), text) << text;
}

TEST_F(ListenerTest, APeerNoticeFromALinkLocalSenderNamesTheInterface) {
    const std::uint32_t loopback = if_nametoindex("lo");
    ASSERT_NE(loopback, 0u);
    ioMan.commands.clear();
    listener.DispatchMessage(passTime, AsData(Framed("ZELVH", 85, 29, "1", "a")),
                             SocketSender("fe80::2", loopback));
    ASSERT_EQ(ioMan.commands.size(), 1u);
    EXPECT_EQ(ioMan.commands[0].text, "fe80::2%lo");
}

TEST_F(ListenerTest, BadPeerNoticeOrWakeRequestIsDroppedAndTheListenerGoesOn) {
    Listen(true);
    const Bytes bad[] = {Framed("ZELVH", 81, 29, "12x4", "a"), Framed("ZELVH", 82, 29, "", ""),
                         Framed("ZELVH", 83, 29, "99999999999", ""), Zel12(1, 33, 1),
                         Zel12(2, 24, 1, 5)};
    for (const Bytes& bytes : bad) {
        EXPECT_NO_THROW(Dispatch(bytes));
        EXPECT_TRUE(Pass(bytes).empty());
    }
    EXPECT_EQ(listener.WakeOnLan().EntryCount(), 0u);
    EXPECT_EQ(listener.State(), ListenerErrorState::NotListening);
    EXPECT_EQ(Pass(Framed("ZELVH", 84, 29, "7", "")).size(), 1u);
}

TEST_F(ListenerTest, WakeOnLanMessagesNeedForwardingOn) {
    Listen(false);
    Dispatch(Zel12(9, 24, 2));
    listener.DispatchMessage(passTime, AsData(ZelWol(0x33, false)), IPAddressUnified(10, 1, 0, 5));
    EXPECT_FALSE(listener.WakeOnLan().IsForwarding());

    Listen(true);
    Dispatch(Zel12(10, 24, 2));
    EXPECT_EQ(listener.WakeOnLan().EntryCount(), 2u);
    EXPECT_EQ(listener.WakeOnLan().PendingCount(), 2u);
    // The same identifier again is a repeat, even with other addresses.
    Dispatch(Zel12(10, 24, 4));
    EXPECT_EQ(listener.WakeOnLan().EntryCount(), 2u);

    // Forwarded packets of both lengths, and with another sixth byte, from an IPv4-mapped sender.
    IPAddressUnified mapped(10, 1, 0, 5);
    mapped.mapIPV4IntoIPV6();
    listener.DispatchMessage(passTime, AsData(ZelWol(0x31, false)), mapped);
    listener.DispatchMessage(passTime, AsData(ZelWol(0x32, true)), mapped);
    listener.DispatchMessage(passTime, AsData(ZelWol(0x34, false, 'X')), mapped);
    listener.DispatchMessage(passTime, AsData(ZelWol(0x35, false).substr(1)), mapped);
    EXPECT_EQ(listener.WakeOnLan().EntryCount(), 5u);
    EXPECT_TRUE(ioMan.LoggedEnding("Recv magic packet(add not pending) 00-00-00-00-00-31."));
}

TEST_F(ListenerTest, PendingAddressesAreBroadcastToTheListenPortAndOurOwnIsIgnored) {
    // The loopback net stands for the subnet, so the broadcast stays on this host and comes back
    // to the listener itself.
    ClientWOLForwardingParameters loopback = Forwarding(true);
    loopback.ownAddress = IPAddressUnified(127, 0, 0, 1);
    loopback.subnetAddress = IPAddressUnified(127, 0, 0, 0);
    loopback.subnetMask = IPAddressUnified(false, true).createSubnetMask(8);
    port = FreePort();
    ASSERT_TRUE(listener.ListenTo(port, loopback, ResolveHostAddressesOrderingMode::IPV4ThenIPV6));
    Dispatch(Zel12(20, 8, 1, 0, 127));
    ASSERT_EQ(listener.WakeOnLan().PendingCount(), 1u);
    listener.GetPendingMessage(passTime);
    listener.GetPendingMessage(passTime + TimeInterval::Second());
    EXPECT_EQ(listener.WakeOnLan().PendingCount(), 0u);
    EXPECT_TRUE(ioMan.LoggedEnding("Send magic packet 00-00-00-00-00-01, sent."));
    WaitReadable(listener.Sockets());
    listener.GetPendingMessage(passTime + TimeInterval::Second());
    EXPECT_TRUE(ioMan.LoggedEnding("Recv magic packet(ignore self)."));
    EXPECT_EQ(listener.WakeOnLan().Limiter().count, 1u);
    EXPECT_EQ(listener.State(), ListenerErrorState::NotListening);
}

TEST_F(ListenerTest, SendFailureIsLoggedWithItsCodeAndNotRetried) {
    ClientWOLForwardingParameters loopback = Forwarding(true);
    loopback.ownAddress = IPAddressUnified(127, 0, 0, 1);
    loopback.subnetAddress = IPAddressUnified(127, 0, 0, 0);
    loopback.subnetMask = IPAddressUnified(false, true).createSubnetMask(8);
    // Port 0: the listener binds a port of the system's choice, and nothing can be sent to 0.
    ASSERT_TRUE(listener.ListenTo(0, loopback, ResolveHostAddressesOrderingMode::IPV4ThenIPV6));
    Dispatch(Zel12(30, 8, 1, 0, 127));
    listener.GetPendingMessage(passTime);
    listener.GetPendingMessage(passTime + TimeInterval::Second());
    EXPECT_TRUE(ioMan.LoggedEnding(
        "BroadcastWOLMessage: cannot send message (error code = " + std::to_string(EINVAL) + ")"));
    const std::size_t lines = ioMan.logs.size();
    listener.GetPendingMessage(passTime + TimeInterval::Second() * 3);
    EXPECT_EQ(ioMan.logs.size(), lines);
    EXPECT_EQ(listener.State(), ListenerErrorState::NotListening);
}

TEST_F(ListenerTest, QuietTableIsEmptiedAndLoggedOnlyWithDebugLogging) {
    for (const bool debug : {false, true}) {
        ClientWOLForwardingParameters parameters = Forwarding(true);
        parameters.debugLogging = debug;
        ioMan.logs.clear();
        ASSERT_TRUE(listener.ListenTo(FreePort(), parameters,
                                      ResolveHostAddressesOrderingMode::IPV4ThenIPV6));
        Dispatch(Zel12(debug ? 41 : 40, 24, 1));
        ASSERT_EQ(listener.WakeOnLan().EntryCount(), 1u) << debug;
        listener.GetPendingMessage(passTime + TimeInterval::Minute() * 6);
        EXPECT_EQ(listener.WakeOnLan().EntryCount(), 0u) << debug;
        EXPECT_EQ(ioMan.LoggedEnding(": Inactivity timer cleanup."), debug);
        for (const auto& [text, flag] : ioMan.logs) {
            if (text.rfind("UDPMessage ", 0) == 0) {
                EXPECT_TRUE(debug) << text;
                EXPECT_TRUE(flag) << text;
            } else {
                EXPECT_FALSE(flag) << text;
            }
        }
    }
}

TEST_F(ListenerTest, ReceiveFailureClosesTheListenerUntilTheNextListenTo) {
    Listen();
    ASSERT_EQ(listener.Sockets().size(), 1u);
    // A stream socket that is not connected: readable, and its read fails.
    const int broken = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(dup2(broken, listener.Sockets()[0]), -1);
    close(broken);
    listener.GetPendingMessage(passTime);
    EXPECT_EQ(listener.State(), ListenerErrorState::RecvFailed);
    EXPECT_TRUE(ioMan.Logged("ListenerState: RecvFailed"));
    EXPECT_TRUE(ioMan.Logged("ShutdownListener"));
    EXPECT_TRUE(listener.Sockets().empty());
    listener.GetPendingMessage(passTime);
    EXPECT_TRUE(listener.Sockets().empty());
    Listen();
    EXPECT_EQ(Pass(Zel10(90, 7, 0)).size(), 1u);
}

TEST_F(ListenerTest, BindFailureIsLoggedAndLeavesNoSocket) {
    const int holder = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
    EXPECT_FALSE(listener.ListenTo(ntohs(address.sin_port), Forwarding(false),
                                   ResolveHostAddressesOrderingMode::OnlyIPV4));
    close(holder);
    EXPECT_TRUE(ioMan.Logged("ListenerState: BindFailed"));
    EXPECT_TRUE(listener.Sockets().empty());
}

TEST(ListenerStateTest, NamesOfTheStates) {
    const char* const names[] = {"NotListening", "StartupFailed",    "InvalidSocket",
                                 "SocketError",  "BindFailed",       "IoctlFailed",
                                 "RecvFailed",   "ConnectionClosed", "Unknown"};
    for (int state = 0; state <= 8; ++state)
        EXPECT_STREQ(ListenerStateName(state), names[state]);
    EXPECT_STREQ(ListenerStateName(-1), "Unknown");
}

TEST_F(StreamTest, TwoMessagesInOneReadAreBothDispatched) {
    const auto commands = Pass(Zel10(100, 7, 0) + Zel11(101, 8, 1, 2));
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1].type, 8u);
}

// The manager takes some commands from the relay's connection alone: each command says where it
// was read, whatever its kind.
TEST_F(StreamTest, ACommandSaysItCameOverTheConnection) {
    for (const Bytes& message : EveryCommandKind(110, 26)) {
        const auto streamed = Pass(message);
        ASSERT_EQ(streamed.size(), 1u);
        EXPECT_TRUE(streamed[0].fromPersistentConnection) << message;
    }
}

TEST_F(StreamTest, MessageAcrossAFull512ByteReadIsJoined) {
    Bytes stream;
    std::uint32_t sequence = 200;
    while (stream.size() < 600)
        stream += Zel10(sequence++, 7, 0);
    const auto commands = Pass(stream);
    EXPECT_EQ(commands.size(), sequence - 200);
}

TEST_F(StreamTest, MessageSplitOverTwoShortReadsIsJoined) {
    const Bytes message = Zel10(300, 7, 0);
    EXPECT_TRUE(Pass(message.substr(0, 10)).empty());
    const auto commands = Pass(message.substr(10));
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].sequence, 300u);
}

TEST_F(StreamTest, TextContainingDoneIsFramedByItsLengths) {
    const auto commands = Pass(Framed("ZEL13", 310, 23, "DONE", "xxDONEyy"));
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].text, "DONE");
    EXPECT_EQ(Bytes(commands[0].data.begin(), commands[0].data.begin() + 8), "xxDONEyy");
}

TEST_F(StreamTest, NoiseBeforeAMessageIsSkipped) {
    const auto commands = Pass("ZEL9xx" + Zel10(320, 7, 0) + "ZEL" + Zel10(321, 7, 0));
    EXPECT_EQ(commands.size(), 2u);
}

TEST_F(StreamTest, LongTextMessageArrivesInPieces) {
    const Bytes message = Framed("ZEL13", 330, 23, Bytes(300, 't'), Bytes(384, 'd'));
    EXPECT_TRUE(Pass(message.substr(0, 400)).empty());
    const auto commands = Pass(message.substr(400));
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].text, Bytes(300, 't'));
}

TEST_F(StreamTest, EndOfStreamClosesTheConnectionWithStatus3) {
    close(connection.ends[1]);
    connection.ends[1] = -1;
    WaitReadable(listener.Sockets());
    listener.GetPendingMessage(passTime);
    EXPECT_EQ(connection.closedWith, 3);
    EXPECT_EQ(listener.Sockets().size(), 1u);
    EXPECT_EQ(listener.State(), ListenerErrorState::NotListening);
}

// While the connection waits for a new open to replace it, its socket is still read, but it is
// the manager's: a shutdown of the listener leaves it to the manager, which closes it itself.
TEST_F(StreamTest, AShutdownLeavesTheConnectionsSocketToItsManager) {
    connection.replacing = true;
    listener.Shutdown();
    EXPECT_TRUE(listener.Sockets().empty());
    EXPECT_NE(fcntl(connection.ends[0], F_GETFD), -1);
    EXPECT_EQ(connection.closedWith, 0);
}

TEST(ListenerDescriptorTest, SocketsAboveTheSelectLimitAreRead) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 1200) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 1200);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur < 1200) GTEST_SKIP() << "the descriptor limit is below 1200";
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(udp, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(udp, reinterpret_cast<sockaddr*>(&address), &length);
    const int high = dup2(udp, 1150);
    close(udp);
    ASSERT_EQ(high, 1150);

    RecordingIOMan ioMan;
    StreamConnection connection;
    connection.udpListener = high;
    {
        ITListener listener(ioMan, connection);
        listener.ListenTo(ntohs(address.sin_port), Forwarding(false),
                          ResolveHostAddressesOrderingMode::IPV4ThenIPV6);
        ASSERT_TRUE(ioMan.Logged("Setup Listener success: reusing existing socket."));
        const int sender = socket(AF_INET, SOCK_DGRAM, 0);
        const Bytes message = Zel10(400, 7, 0);
        sendto(sender, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&address),
               sizeof address);
        close(sender);
        WaitReadable(listener.Sockets());
        listener.GetPendingMessage(passTime);
        EXPECT_EQ(ioMan.commands.size(), 1u);
        EXPECT_EQ(listener.State(), ListenerErrorState::NotListening);
    }
    close(high);
}
