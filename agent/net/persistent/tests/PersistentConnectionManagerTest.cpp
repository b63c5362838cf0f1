// The persistent connection's manager: its settings, its steps over an injected clock and a
// connector double that connects to a loopback listener, its heartbeat checks, retries and
// closes, the request and answer headers, and the UDP forwarding of notifications.
#include "agent/net/persistent/PersistentConnectionManager.h"
#include "agent/net/persistent/PersistentHeaderHandler.h"
#include "agent/net/sockets/SocketUnified.h"
#include "foundation/io/net/IPAddressText.h"
#include "foundation/io/net/SocketIPAddressNode.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint64_t second = 1000000;

class RecordingIOMan : public ListenerIOMan {
public:
    void ITListenerCommand(ListenerCommand&) override {}
    void ITListenerLog(const UStringRef<UTF8>& text, bool flag) override {
        lines.push_back(EncodingCast<std::string>(text));
        debug.push_back(flag);
    }
    bool Has(const std::string& line) const {
        for (const std::string& l : lines)
            if (l == line) return true;
        return false;
    }
    std::vector<std::string> lines;
    std::vector<bool> debug;
};

// A loopback TCP listener that the connector double connects the manager's socket to.
class LoopbackListener {
public:
    LoopbackListener() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fd, 8);
        socklen_t size = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
    }
    ~LoopbackListener() { close(fd); }
    int fd;
    std::uint16_t port;
};

// The connection's TLS session as a double: each byte it gives is the socket's byte less one, so
// that what the socket carries is not what a reader of the session sees; the bytes still in the
// socket count as pending in the session.
class ShiftedSession : public TlsConnection {
public:
    ShiftedSession(int fd, bool& ended) : fd_(fd), ended_(ended) {}
    ~ShiftedSession() override { ended_ = true; }
    int Read(char* buffer, int size) override {
        const ssize_t count = recv(fd_, buffer, static_cast<std::size_t>(size), MSG_DONTWAIT);
        if (count <= 0) return count == 0 ? 0 : -1;
        for (ssize_t i = 0; i < count; ++i)
            buffer[i] = static_cast<char>(buffer[i] - 1);
        return static_cast<int>(count);
    }
    int Write(const char*, int) override { return -1; }
    int Pending() const override {
        int waiting = 0;
        return ioctl(fd_, FIONREAD, &waiting) == 0 ? waiting : 0;
    }

private:
    int fd_;
    bool& ended_;
};

class FakeConnector : public PersistentConnector {
public:
    FakeConnector(int& calls, int& result, std::uint16_t port, bool* sessionEnded = nullptr)
        : calls_(calls), result_(result), port_(port), sessionEnded_(sessionEnded) {}
    std::unique_ptr<TlsConnection> TakeSession() override {
        if (sessionEnded_ == nullptr || fd_ == -1) return {};
        return std::make_unique<ShiftedSession>(fd_, *sessionEnded_);
    }
    int Connect(const PersistentConnectionData&, int* httpStatus,
                const SharingPtr<SocketUnified>& socket, std::uint32_t& heartbeat) override {
        ++calls_;
        if (result_ != 0) {
            // As the HTTP engine does, a failed connect ends the socket it was given.
            socket->ShutdownSocket(SocketUnified::SocketCloseBehavior{0}, false);
            *httpStatus = 503;
            return result_;
        }
        const SocketIPAddressNode node(TryUTextToIPAddress(U8("127.0.0.1")), port_, true);
        if (!socket->ConnectSocket(node)) return -1;
        fd_ = socket->Descriptor();
        *httpStatus = 200;
        heartbeat = 30;
        return 0;
    }

private:
    int& calls_;
    int& result_;
    std::uint16_t port_;
    bool* sessionEnded_;
    int fd_ = -1;
};

struct World {
    // With `session`, the connector hands a TLS session double over with the connection.
    explicit World(bool session = false)
        : manager([this] { return now; },
                  std::make_unique<FakeConnector>(calls, result, listener.port,
                                                  session ? &sessionEnded : nullptr)) {}
    void Configure(const std::string& address, bool registered = true, int retries = 4) {
        PersistentConnectionSettings settings;
        settings.data.enabled = true;
        settings.data.retryLimit = static_cast<std::uint8_t>(retries);
        settings.data.retryIntervalSeconds = 180;
        settings.relayAddress = address;
        settings.credentials = [this] {
            ++credentialCalls;
            return ClientAuthenticationCredentials();
        };
        manager.ConfigurePersistentConnection(settings, registered);
    }
    void Step() { manager.HandleConnection(sockets, ioMan); }
    // Prepares and opens: 60 seconds after preparing, the next step connects.
    void OpenNow() {
        manager.PreparePersistentConnection();
        now += 61 * second;
        Step();
    }

    LoopbackListener listener;
    std::uint64_t now = 1000 * second;
    int calls = 0;
    int result = 0;
    int credentialCalls = 0;
    bool sessionEnded = false;
    std::vector<int> sockets{7};
    RecordingIOMan ioMan;
    PersistentConnectionManager manager;
};

TEST(PersistentConnectionManager, RelayAddressCases) {
    struct Case {
        const char* address;
        bool registered;
        const char* host;
        std::uint16_t port;
        int credentialCalls;
    };
    const Case cases[] = {
        {"relay-a:52312", true, "relay-a", 52312, 1},
        {"h:x1", true, "h", 52311, 0},
        {"a:b:c", true, "", 52311, 0},
        {"relay-a", true, "", 52311, 0},
        {"", true, "", 52311, 0},
        {"relay-a:52312", false, "", 52311, 0},
        {"relay-a:99999", true, "relay-a", 52311, 0},
    };
    for (const Case& c : cases) {
        World world;
        world.Configure(c.address, c.registered);
        const PersistentConnectionData data = world.manager.GetConfiguration();
        EXPECT_EQ(data.relayHost, c.host) << c.address;
        EXPECT_EQ(data.relayPort, c.port) << c.address;
        EXPECT_EQ(world.credentialCalls, c.credentialCalls) << c.address;
        if (c.credentialCalls != 0) {
            EXPECT_TRUE(data.credentials.forceHttps);
        }
    }
}

TEST(PersistentConnectionManager, OpensSixtySecondsAfterPreparing) {
    World world;
    world.Configure("127.0.0.1:52311");
    world.manager.PreparePersistentConnection();
    world.now += 59 * second;
    world.Step();
    EXPECT_EQ(world.calls, 0);
    EXPECT_TRUE(world.manager.IsOpening());
    world.now += 2 * second;
    world.Step();
    EXPECT_EQ(world.calls, 1);
    EXPECT_TRUE(world.manager.IsOpen());
    EXPECT_TRUE(world.ioMan.Has("OpenPersistentConnection: socket opened successfully."));
    ASSERT_EQ(world.sockets.size(), 2u);
    EXPECT_TRUE(world.manager.IsPersistentConnection(world.sockets[1]));
    EXPECT_FALSE(world.manager.IsPersistentConnection(-1));
    EXPECT_EQ(world.manager.GetHeartbeatIntervalSeconds(), 30u);

    // The main thread's close request takes effect at the next step.
    world.manager.ClosePersistentConnection();
    EXPECT_EQ(world.manager.GetStatus(), PersistentConnectionManager::Closing);
    world.Step();
    EXPECT_EQ(world.manager.GetStatus(), PersistentConnectionManager::Closed);
    EXPECT_EQ(world.sockets, std::vector<int>{7});
    world.manager.ClosePersistentConnection();
    EXPECT_EQ(world.manager.GetStatus(), PersistentConnectionManager::Closed);
}

// The relay's command to prepare the connection comes by datagram, which anyone may send: while
// an open waits, the command does not put it off, however often it comes. From any other status
// it starts the wait, and registration's prepare starts it again.
TEST(PersistentConnectionManager, ANoticeToPrepareDoesNotPutAWaitingOpenOff) {
    World world;
    world.Configure("127.0.0.1:52311");
    world.manager.PreparePersistentConnection();
    const std::uint64_t prepared = world.now;
    for (const int seconds : {30, 59}) {
        world.now = prepared + seconds * second;
        world.manager.PreparePersistentConnectionOnNotice();
        world.Step();
    }
    EXPECT_EQ(world.calls, 0);
    world.now = prepared + 61 * second;
    world.Step();
    EXPECT_EQ(world.calls, 1);
    EXPECT_TRUE(world.manager.IsOpen());

    World closed;
    closed.Configure("127.0.0.1:52311");
    closed.manager.PreparePersistentConnectionOnNotice();
    closed.now += 59 * second;
    closed.Step();
    EXPECT_TRUE(closed.manager.IsOpening());
    closed.now += 2 * second;
    closed.Step();
    EXPECT_EQ(closed.calls, 1);

    World registered;
    registered.Configure("127.0.0.1:52311");
    registered.manager.PreparePersistentConnection();
    registered.now += 50 * second;
    registered.manager.PreparePersistentConnection();
    registered.now += 11 * second;
    registered.Step();
    EXPECT_EQ(registered.calls, 0);
    registered.now += 50 * second;
    registered.Step();
    EXPECT_EQ(registered.calls, 1);
}

TEST(PersistentConnectionManager, AReachabilityPingCancelsTheOpen) {
    World world;
    world.Configure("127.0.0.1:52311");
    world.manager.PreparePersistentConnection();
    world.now += 10 * second;
    world.manager.SetUDPMessageReceived(true);
    world.Step();
    EXPECT_EQ(world.manager.GetStatus(), PersistentConnectionManager::Closed);
    EXPECT_TRUE(world.ioMan.Has("OpenPersistentConnection: UDP received."));
    EXPECT_EQ(world.calls, 0);
}

TEST(PersistentConnectionManager, UnregisteredStaysOpeningSilently) {
    World world;
    world.Configure("127.0.0.1:52311", false);
    world.manager.PreparePersistentConnection();
    for (int pass = 0; pass < 5; ++pass) {
        world.now += 100 * second;
        world.Step();
    }
    EXPECT_TRUE(world.manager.IsOpening());
    EXPECT_TRUE(world.ioMan.lines.empty());
    EXPECT_EQ(world.calls, 0);
}

TEST(PersistentConnectionManager, DisabledDoesNothing) {
    World world;
    world.Configure("127.0.0.1:52311");
    world.manager.SetEnabled(false);
    world.manager.PreparePersistentConnection();
    world.now += 100 * second;
    world.Step();
    EXPECT_TRUE(world.manager.IsOpening());
    EXPECT_EQ(world.calls, 0);
}

TEST(PersistentConnectionManager, SilentRelayIsRecycledAtTheFourthCheck) {
    World world;
    world.Configure("127.0.0.1:52311");
    world.OpenNow();
    ASSERT_TRUE(world.manager.IsOpen());
    const std::uint64_t opened = world.now;
    for (int check = 1; check <= 3; ++check) {
        world.now = opened + check * 35 * second - 1;
        world.Step();
        world.now = opened + check * 35 * second;
        world.Step();
        EXPECT_TRUE(world.manager.IsOpen()) << check;
    }
    world.now = opened + 140 * second;
    world.Step();
    EXPECT_EQ(world.manager.GetStatus(), PersistentConnectionManager::Reopening);
    EXPECT_TRUE(world.ioMan.Has("PersistentConnection Heartbeat is not received three times in "
                                "a row, recycling the Persistent Connection."));
    EXPECT_EQ(world.sockets, std::vector<int>{7});
}

TEST(PersistentConnectionManager, HeartbeatsKeepItOpenAndZeroTurnsChecksOff) {
    World world;
    world.Configure("127.0.0.1:52311");
    world.OpenNow();
    for (int i = 0; i < 6; ++i) {
        world.now += 34 * second;
        world.manager.ReceivedHeartbeat(30);
        world.Step();
    }
    EXPECT_TRUE(world.manager.IsOpen());
    world.manager.ReceivedHeartbeat(0);
    world.now += 1000 * second;
    for (int i = 0; i < 5; ++i)
        world.Step();
    EXPECT_TRUE(world.manager.IsOpen());
    EXPECT_TRUE(world.ioMan.Has("Persistent heartbeat received."));
}

TEST(PersistentConnectionManager, FailedOpensRetryUpToTheLimit) {
    World world;
    world.result = 4;
    world.Configure("127.0.0.1:52311", true, 1);
    world.OpenNow();
    EXPECT_EQ(world.manager.GetStatus(), PersistentConnectionManager::Reopening);
    EXPECT_TRUE(world.ioMan.Has(
        "OpenPersistentConnection: open socket failed with error code 4. Http status code is 503"));
    // The retry interval runs from the preparation, then from each retry.
    world.now += 118 * second;
    world.Step();
    EXPECT_EQ(world.manager.GetStatus(), PersistentConnectionManager::Reopening);
    world.now += 1 * second;
    world.Step();
    EXPECT_TRUE(world.manager.IsOpening());
    world.now += 61 * second;
    world.Step();
    EXPECT_EQ(world.calls, 2);
    EXPECT_EQ(world.manager.GetStatus(), PersistentConnectionManager::Reopening);
    world.now += 119 * second;
    world.Step();
    EXPECT_EQ(world.manager.GetStatus(), PersistentConnectionManager::Closed);

    World once;
    once.result = 4;
    once.Configure("127.0.0.1:52311", true, 0);
    once.OpenNow();
    once.now += 180 * second;
    once.Step();
    EXPECT_EQ(once.manager.GetStatus(), PersistentConnectionManager::Closed);
}

TEST(PersistentConnectionManager, ResetKeepsTheListenerOnlyWhenItIsAlone) {
    World world;
    world.Configure("127.0.0.1:52311");
    world.OpenNow();
    world.sockets.push_back(9);
    world.manager.ResetPersistentConnection(world.sockets);
    EXPECT_EQ(world.manager.GetStatus(), PersistentConnectionManager::Reopening);
    EXPECT_EQ(world.sockets, (std::vector<int>{7, 9}));
    EXPECT_FALSE(world.manager.IsUDPListening());

    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, pair), 0);
    close(pair[1]);
    std::vector<int> alone{pair[0]};
    world.manager.ResetPersistentConnection(alone);
    EXPECT_EQ(alone, std::vector<int>{-1});
    EXPECT_TRUE(world.manager.IsUDPListening());
    EXPECT_EQ(world.manager.CopyPersistentUDPListener(), pair[0]);
    EXPECT_FALSE(world.manager.IsUDPListening());
    close(pair[0]);
}

// The relay's end of an open connection.
int AcceptRelayEnd(const LoopbackListener& listener) {
    return accept(listener.fd, nullptr, nullptr);
}

void WaitReadable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    poll(&entry, 1, 2000);
}

// A prepare while the connection is open makes the manager open anew when the wait ends, on the
// same socket. Until then the earlier connection is still read; then it is closed and its
// descriptor leaves the listener's list, whether the new connection opens or the connect fails
// (and ends the socket, which leaves the manager no descriptor to find in the list).
TEST(PersistentConnectionManager, AnOpenClosesTheConnectionOfAnEarlierOne) {
    for (const bool fails : {false, true}) {
        World world;
        world.Configure("127.0.0.1:52311");
        world.OpenNow();
        ASSERT_TRUE(world.manager.IsOpen());
        const int relayEnd = AcceptRelayEnd(world.listener);
        ASSERT_NE(relayEnd, -1);
        const int earlier = world.sockets.back();
        world.manager.PreparePersistentConnectionOnNotice();
        EXPECT_TRUE(world.manager.IsOpening());
        world.now += 59 * second;
        world.Step();
        EXPECT_EQ(world.sockets, (std::vector<int>{7, earlier}));
        EXPECT_TRUE(world.manager.IsPersistentConnection(earlier));

        world.result = fails ? 4 : 0;
        world.now += 2 * second;
        world.Step();
        EXPECT_EQ(world.calls, 2) << fails;
        WaitReadable(relayEnd);
        char byte = 0;
        EXPECT_EQ(recv(relayEnd, &byte, 1, MSG_DONTWAIT), 0) << fails;
        if (fails) {
            EXPECT_EQ(world.manager.GetStatus(), PersistentConnectionManager::Reopening);
            EXPECT_EQ(world.sockets, std::vector<int>{7});
        } else {
            EXPECT_TRUE(world.manager.IsOpen());
            ASSERT_EQ(world.sockets.size(), 2u);
            EXPECT_TRUE(world.manager.IsPersistentConnection(world.sockets[1]));
        }
        close(relayEnd);
    }
}

TEST(PersistentConnectionManager, TheStreamIsReadThroughTheSessionTheConnectLeft) {
    World world(true);
    world.Configure("127.0.0.1:52311");
    world.OpenNow();
    ASSERT_TRUE(world.manager.IsOpen());
    const int relayEnd = AcceptRelayEnd(world.listener);
    ASSERT_NE(relayEnd, -1);
    const int fd = world.sockets.back();

    // More than one block: what the session holds beyond the first is read in the same call,
    // since the socket no longer signals it.
    const std::string sent(700, 'B');
    ASSERT_EQ(send(relayEnd, sent.data(), sent.size(), 0), 700);
    for (int i = 0; i < 100; ++i) {
        int waiting = 0;
        ioctl(fd, FIONREAD, &waiting);
        if (waiting == 700) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(world.manager.ReadPersistentConnection(fd, bytes), 700);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string(700, 'A'));

    // The session's end of the stream is the connection's end.
    close(relayEnd);
    WaitReadable(fd);
    bytes.clear();
    EXPECT_EQ(world.manager.ReadPersistentConnection(fd, bytes), 0);
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(world.sessionEnded);
    world.manager.ClosePersistentConnection(world.sockets, PersistentConnectionManager::Reopening);
    EXPECT_TRUE(world.sessionEnded);
    EXPECT_EQ(world.manager.GetStatus(), PersistentConnectionManager::Reopening);
}

TEST(PersistentConnectionManager, WithoutASessionTheStreamIsReadPlainly) {
    World world;
    world.Configure("127.0.0.1:52311");
    world.OpenNow();
    const int relayEnd = AcceptRelayEnd(world.listener);
    ASSERT_NE(relayEnd, -1);
    const int fd = world.sockets.back();
    std::vector<std::uint8_t> bytes;
    // Nothing there yet.
    ASSERT_EQ(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), 0);
    EXPECT_EQ(world.manager.ReadPersistentConnection(fd, bytes), -1);
    ASSERT_EQ(send(relayEnd, "ZEL", 3, 0), 3);
    WaitReadable(fd);
    EXPECT_EQ(world.manager.ReadPersistentConnection(fd, bytes), 3);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "ZEL");
    // A reset ends the stream as a close does; it is not "nothing yet", which would leave a
    // readable descriptor the listener polls for ever.
    const linger abort{1, 0};
    setsockopt(relayEnd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close(relayEnd);
    WaitReadable(fd);
    EXPECT_EQ(world.manager.ReadPersistentConnection(fd, bytes), 0);
}

TEST(PersistentHeaderHandler, RequestLines) {
    PersistentHeaderHandler handler(12345);
    CopiedUString<UTF8> headers;
    handler.ProcessRequestHeader(headers);
    EXPECT_EQ(EncodingCast<std::string>(headers.Ref()),
              "User-Agent: (Tarnel ZELClient 10.0.16.61)\r\n"
              "x-zel-persistent-header: 1\r\n"
              "x-tarnel-ridezevi-computerid: 12345\r\n"
              "Connection: Keep-Alive\r\n");
}

TEST(PersistentHeaderHandler, HeartbeatFrequencyOnlyAtALineStart) {
    struct Case {
        const char* head;
        std::uint32_t frequency;
    };
    const Case cases[] = {
        {"http/1.1 200 ok\r\nx-tarnel-persistent-hb-frequency: 30\r\n", 30},
        {"http/1.1 200 ok\nx-tarnel-persistent-hb-frequency:\t 45", 45},
        {"http/1.1 200 ok\r\nx-note: x-tarnel-persistent-hb-frequency: 30\r\n", 0},
        {"http/1.1 200 ok\r\nx-note: x-tarnel-persistent-hb-frequency: 30\r\n"
         "x-tarnel-persistent-hb-frequency: 60\r\n",
         60},
        {"http/1.1 200 ok\r\nx-tarnel-persistent-hb-frequency: soon\r\n", 0},
        {"http/1.1 200 ok\r\nX-Tarnel-Persistent-Hb-Frequency: 30\r\n", 0},
    };
    for (const Case& c : cases) {
        PersistentHeaderHandler handler(1);
        handler.ProcessResponseHeader(EncodingCast<UStringRef<UTF8>>(c.head));
        EXPECT_EQ(handler.heartbeatFrequency, c.frequency) << c.head;
    }
    PersistentHeaderHandler status(1);
    status.ProcessResponseHeader(U8("http/1.1 200 ok\r\nx-tarnel-ridezevi-status: 1\r\n"));
    EXPECT_EQ(EncodingCast<std::string>(status.HeaderResult(1).Ref()), "1");
}

// A UDP receiver on the loopback address; the manager's listen port is its port.
TEST(PersistentConnectionManager, ForwardMessageCutsAt512Bytes) {
    const int receiver = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t size = sizeof address;
    getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &size);

    World world;
    PersistentConnectionSettings settings;
    settings.data.enabled = true;
    settings.data.listenPort = ntohs(address.sin_port);
    world.manager.ConfigurePersistentConnection(settings, false);
    world.Step();

    std::vector<std::uint8_t> big(600, 'x');
    world.manager.ForwardMessage("127.0.0.1", 600, big.data());
    char buffer[1024];
    ssize_t got = recv(receiver, buffer, sizeof buffer, 0);
    EXPECT_EQ(got, 512);

    const std::uint8_t small[] = {'a', 'b'};
    world.manager.ForwardMessage("127.0.0.1", 2, small);
    got = recv(receiver, buffer, sizeof buffer, 0);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), "abDONE");
    EXPECT_TRUE(world.ioMan.Has("Sent UDP message to 127.0.0.1."));
    close(receiver);
}

TEST(PersistentConnectionManager, ReadFromAnotherThread) {
    World world;
    world.Configure("127.0.0.1:52311");
    EXPECT_TRUE(world.manager.IsEnabled());
    bool seen = true;
    std::thread listener([&] { seen = world.manager.GetUDPMessageReceived(); });
    listener.join();
    EXPECT_FALSE(seen);
    world.manager.SetUDPMessageReceived(true);
    std::thread again([&] { seen = world.manager.GetUDPMessageReceived(); });
    again.join();
    EXPECT_TRUE(seen);
    world.manager.SetEnabled(false);
    EXPECT_FALSE(world.manager.IsEnabled());
}

TEST(PersistentConnectionManager, AnInstalledManagerAnswersUntilRemoved) {
    PersistentConnectionManager replacement;
    PersistentConnectionManager& own = PersistentConnectionManager::The();
    PersistentConnectionManager::Install(&replacement);
    EXPECT_EQ(&PersistentConnectionManager::The(), &replacement);
    PersistentConnectionManager::Install(nullptr);
    EXPECT_EQ(&PersistentConnectionManager::The(), &own);
}

} // namespace
