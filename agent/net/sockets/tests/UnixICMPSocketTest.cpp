// The ICMP socket layer: time conversions, the receive time-out, the identifier, and a live echo
// of 127.0.0.1 through each kind of socket: raw as root, and datagram in a child that has its own
// network namespace, no CAP_NET_RAW and its group in net.ipv4.ping_group_range.
#include "agent/net/sockets/UnixICMPSocket.h"

#include "agent/net/icmp/ICMPMessage.h"
#include "agent/net/icmp/IP4Packet.h"
#include "agent/net/relayio/SocketErrors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

using namespace UnixPlatform;

namespace {

// Outcomes of one live ping, also the exit codes of the datagram child.
enum PingOutcome {
    pingAnswered = 0,
    pingNoSocket = 2,
    pingWrongKind = 3,
    pingNoAnswer = 4,
    pingBadAnswer = 5,
    pingFailed = 6,
    pingNoIPv6 = 7,
    childCannotIsolate = 77,
};

// Sends one echo request to 127.0.0.1 at TTL 64 and waits for its reply, reading what arrives as
// the host selector does. Raw sockets also see the request itself on loopback: it is passed over.
PingOutcome PingLoopback(bool expectDatagram) {
    try {
        auto socket = std::make_shared<FamiliedSocket>(AF_INET);
        if (socket->Descriptor() == -1) return pingNoSocket;
        if (IsICMPDatagramSocket(socket->Descriptor()) != expectDatagram) return pingWrongKind;
        SetOutgoingTimeToLive(socket->Descriptor(), false, 64);
        SetReceiveTimeout(socket->Descriptor(), TimeInterval::Zero());

        const IPAddressUnified loopback(127, 0, 0, 1);
        std::array<std::uint8_t, 8> body{};
        Data(body.data(), body.size())
            << ICMPEcho{ICMPProcessIdentifier(), 64 * 256, loopback.FamilyBytes()};
        std::array<std::uint8_t, 12> request{};
        Data(request.data(), request.size())
            << ICMPMessage(ICMPMessage::echoRequest, 0, ConstData(body.data(), body.size()));
        Send(socket->Descriptor(), loopback, ConstData(request.data(), request.size()), 64);

        const std::vector<std::shared_ptr<FamiliedSocket>> sockets{socket};
        for (int attempt = 0; attempt < 20; ++attempt) {
            std::array<std::uint8_t, 1000> room{};
            Buffer buffer(Data(room.data(), room.size()));
            UnifiedSockAddr sender{};
            GetUsAnAnswer(sockets, buffer, TimeInterval::Second() * 2, sender);
            if (buffer.Cursor() == room.data()) return pingNoAnswer;
            IP4Packet packet;
            ConstData(room.data(), buffer.Cursor()) >> IP4PacketIgnoringLength{packet};
            const ICMPMessage message(packet.payload);
            if (message.type != ICMPMessage::echoReply) continue;
            ICMPEcho echo;
            message.body >> echo;
            if (echo.identifier != ICMPProcessIdentifier()) continue; // another process's ping
            const bool good = echo.sequenceNumber == 64 * 256 && packet.header.protocol == 1 &&
                              packet.header.timeToLive > 0 && echo.payload.Size() == 4 &&
                              echo.payload.begin()[0] == 127 &&
                              IPAddressUnified(sender) == loopback &&
                              packet.header.source == loopback;
            return good ? pingAnswered : pingBadAnswer;
        }
        return pingNoAnswer;
    } catch (const std::exception&) {
        return pingFailed;
    }
}

// The same over ICMPv6 to ::1: replies come without the IPv6 header, as from a raw ICMPv6
// socket, and the request goes out with checksum 0 for the system to fill in.
PingOutcome PingLoopback6(bool expectDatagram) {
    try {
        const int probe = socket(AF_INET6, SOCK_DGRAM, 0);
        if (probe == -1) return pingNoIPv6;
        close(probe);
        auto socket = std::make_shared<FamiliedSocket>(AF_INET6);
        if (socket->Descriptor() == -1) return pingNoSocket;
        if (IsICMPDatagramSocket(socket->Descriptor()) != expectDatagram) return pingWrongKind;
        SetOutgoingTimeToLive(socket->Descriptor(), true, 64);
        SetReceiveTimeout(socket->Descriptor(), TimeInterval::Zero());

        const IPAddressUnified loopback(0, 0, 0, 0, 0, 0, 0, 1);
        std::array<std::uint8_t, 20> body{};
        Data(body.data(), body.size())
            << ICMPEcho{ICMPProcessIdentifier(), 64 * 256, loopback.FamilyBytes()};
        std::array<std::uint8_t, 24> request{};
        Data(request.data(), request.size())
            << ICMPMessage(ICMPMessage::echoRequestV6, 0, ConstData(body.data(), body.size()));
        Send(socket->Descriptor(), loopback, ConstData(request.data(), request.size()), 64);

        const std::vector<std::shared_ptr<FamiliedSocket>> sockets{socket};
        for (int attempt = 0; attempt < 20; ++attempt) {
            std::array<std::uint8_t, 1000> room{};
            Buffer buffer(Data(room.data(), room.size()));
            UnifiedSockAddr sender{};
            GetUsAnAnswer(sockets, buffer, TimeInterval::Second() * 2, sender);
            if (buffer.Cursor() == room.data()) return pingNoAnswer;
            ICMPMessage message;
            ConstData(room.data(), buffer.Cursor()) >> ICMPMessageIgnoringChecksum{message};
            if (message.type != 129) continue;
            ICMPEcho echo;
            message.body >> echo;
            if (echo.identifier != ICMPProcessIdentifier()) continue;
            const bool good = echo.sequenceNumber == 64 * 256 && echo.payload.Size() == 16 &&
                              echo.payload.StartsWith(loopback.FamilyBytes()) &&
                              IPAddressUnified(sender) == loopback;
            return good ? pingAnswered : pingBadAnswer;
        }
        return pingNoAnswer;
    } catch (const std::exception&) {
        return pingFailed;
    }
}

bool WriteFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY);
    if (fd == -1) return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

bool BringLoopbackUp() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd == -1) return false;
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    close(fd);
    return up;
}

// Takes CAP_NET_RAW out of the bounding, effective, permitted and inheritable sets.
bool DropRawSocketCapability() {
    prctl(PR_CAPBSET_DROP, CAP_NET_RAW, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    const std::uint32_t bit = 1u << CAP_NET_RAW;
    data[0].effective &= ~bit;
    data[0].permitted &= ~bit;
    data[0].inheritable &= ~bit;
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

TEST(ICMPTimeConversionTest, Table) {
    struct Case {
        std::int64_t us;
        long seconds;
        long micro;
        int ms;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {-1500, 0, -1500, -1},
        {1999, 0, 1999, 1},
        {2500000, 2, 500000, 2500},
        {-2500000, -2, -500000, -2500},
        {2147483647000000LL + 1, 2147483647, 999999, 2147483647},
        {2147483647000LL + 1, 2147483, 647001, 2147483647},
    };
    for (const Case& c : cases) {
        const timeval split = AsTimeVal(TimeInterval(c.us));
        EXPECT_EQ(split.tv_sec, c.seconds) << c.us;
        EXPECT_EQ(split.tv_usec, c.micro) << c.us;
        EXPECT_EQ(AsIntMillisecond(TimeInterval(c.us)), c.ms) << c.us;
    }
    EXPECT_EQ(AsIntMillisecond(TimeInterval(-2147483647000LL - 5)), -2147483647);
}

TEST(ICMPSocketLayerTest, ReceiveTimeoutIdentifierAndFailures) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, pair), 0);
    SetReceiveTimeout(pair[0], TimeInterval(2500000));
    EXPECT_EQ(ICMPReceiveTimeoutMilliseconds(), 2500);
    EXPECT_NE(fcntl(pair[0], F_GETFL) & O_NONBLOCK, 0);
    SetReceiveTimeout(pair[0], TimeInterval::Zero());
    EXPECT_EQ(ICMPReceiveTimeoutMilliseconds(), 0);

    // With a time-out of 0 an empty queue returns at once, the buffer unchanged; a datagram
    // waiting is taken whole.
    std::array<std::uint8_t, 16> room{};
    Buffer buffer(Data(room.data(), room.size()));
    UnifiedSockAddr sender{};
    Receive(pair[0], buffer, sender);
    EXPECT_EQ(buffer.Cursor(), room.data());
    ASSERT_EQ(write(pair[1], "ping", 4), 4);
    Receive(pair[0], buffer, sender);
    EXPECT_EQ(buffer.Cursor(), room.data() + 4);
    close(pair[0]);
    close(pair[1]);

    EXPECT_EQ(ICMPProcessIdentifier(), static_cast<std::uint16_t>(getpid() & 0xFFFF));
    EXPECT_EQ(ICMPProcessIdentifier(), ICMPProcessIdentifier());

    EXPECT_THROW(SetReceiveTimeout(-1, TimeInterval::Zero()), SocketError);
    EXPECT_THROW(SetOutgoingTimeToLive(-1, false, 3), SocketError);
    EXPECT_THROW(CloseICMPSocket(1000000), SocketError);
    EXPECT_NO_THROW(CloseICMPSocket(-1));
    errno = EBADF;
    EXPECT_THROW(OpenICMPSocket(AF_UNIX), SocketError);
    EXPECT_NO_THROW(ThrowSocketErrorIfFailed(0));
    errno = EMFILE;
    EXPECT_THROW(ThrowSocketErrorIfFailed(-1), SocketFileLimit);
}

TEST(ICMPSocketLayerTest, GetUsAnAnswerWithNoOpenSocketTimesOut) {
    const std::vector<std::shared_ptr<FamiliedSocket>> none;
    std::array<std::uint8_t, 16> room{};
    Buffer buffer(Data(room.data(), room.size()));
    UnifiedSockAddr sender{};
    GetUsAnAnswer(none, buffer, TimeInterval::Millisecond() * 20, sender);
    EXPECT_EQ(buffer.Cursor(), room.data());
}

TEST(ICMPLivePingTest, RawSocketAsRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "raw ICMP sockets need root; not running as root";
    EXPECT_EQ(PingLoopback(false), pingAnswered);
    const PingOutcome v6 = PingLoopback6(false);
    if (v6 == pingNoIPv6) GTEST_SKIP() << "IPv6 is not available on this machine";
    EXPECT_EQ(v6, pingAnswered);
}

TEST(ICMPLivePingTest, DatagramSocketWithoutRawPrivilege) {
    if (geteuid() != 0)
        GTEST_SKIP() << "setting up an isolated network namespace needs root; not running as root";
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        if (unshare(CLONE_NEWNET) != 0 || !BringLoopbackUp()) _exit(childCannotIsolate);
        const std::string group = std::to_string(getgid());
        if (!WriteFile("/proc/sys/net/ipv4/ping_group_range", group + " " + group))
            _exit(childCannotIsolate);
        if (!DropRawSocketCapability()) _exit(childCannotIsolate);
        const int raw = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
        if (raw != -1) _exit(childCannotIsolate);
        const PingOutcome v4 = PingLoopback(true);
        _exit(v4 != pingAnswered ? v4 : PingLoopback6(true));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == childCannotIsolate)
        GTEST_SKIP() << "this machine does not allow a network namespace without CAP_NET_RAW";
    if (WEXITSTATUS(status) == pingNoIPv6)
        GTEST_SKIP() << "IPv4 answered; IPv6 is not available on this machine";
    EXPECT_EQ(WEXITSTATUS(status), pingAnswered);
}
