// The peer cache on a network of its own: a child process makes a network namespace with a veth
// pair (root only, else skipped), selects the interface of an address, joins the listener
// sockets to the multicast groups and multicasts requests to them; and the excluded subnets. The
// agent's transport keeps whatever fails in a send to itself, and the lines of a multicast's
// results.
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/net/peers/VornhivePeerMessage.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int cannotIsolate = 99;
constexpr std::uint16_t port = 52311;
const std::string hash = "00112233445566778899aabbccddeeff00112233";

bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool MakeNetwork() {
    if (unshare(CLONE_NEWNET) != 0) return false;
    std::ofstream("/proc/sys/net/ipv6/conf/default/accept_dad") << "0";
    std::ofstream("/proc/sys/net/ipv6/conf/all/accept_dad") << "0";
    return Run("ip link set lo up") && Run("ip link add zv0 type veth peer name zv1") &&
           Run("ip addr add 192.168.5.1/24 dev zv0") &&
           Run("ip addr add fd00:5::1/64 dev zv0 nodad") &&
           Run("ip addr add 192.168.6.1/24 dev zv1") && Run("ip link set zv0 up") &&
           Run("ip link set zv1 up");
}

int Listener(int family) {
    const int fd = socket(family, SOCK_DGRAM, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    if (family == AF_INET6) {
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
        sockaddr_in6 any{};
        any.sin6_family = AF_INET6;
        any.sin6_port = htons(port);
        if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof(any)) != 0) return -1;
    } else {
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(port);
        if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof(any)) != 0) return -1;
    }
    return fd;
}

// The payloads that arrive within the wait.
std::vector<std::string> Received(int fd, int waitMs) {
    std::vector<std::string> payloads;
    pollfd ready{fd, POLLIN, 0};
    while (poll(&ready, 1, waitMs) == 1) {
        char bytes[600];
        const ssize_t size = recv(fd, bytes, sizeof(bytes), 0);
        if (size <= 0) break;
        payloads.emplace_back(bytes, static_cast<std::size_t>(size));
        waitMs = 100;
    }
    return payloads;
}

bool IsRequest(const std::string& datagram) {
    return datagram.rfind("ZELVH", 0) == 0 && datagram.find("1" + hash + ",100,7,0,") == 25 - 4;
}

void Configure(VornhiveDownloadCache& cache, ResolveHostAddressesOrderingMode mode,
               const std::string& excluded) {
    PeerCacheSettings settings;
    settings.enabled = true;
    settings.computerId = 7;
    settings.familyMode = mode;
    settings.excludedSubnetList = excluded;
    cache.SetSleep([](std::int64_t) {});
    cache.ConfigurePeerCache(settings);
    cache.SetListening(true);
}

// In the namespace: each step that fails exits with its number.
int MulticastSteps() {
    VornhiveDownloadCache cache;
    Configure(cache, ResolveHostAddressesOrderingMode::IPV4ThenIPV6, "");
    cache.SetIfIndexFromSocket("192.168.5.1");
    if (cache.SelectedInterface().index != static_cast<int>(if_nametoindex("zv0"))) return 1;
    if (cache.SelectedSubnet() != "192.168.5.0/24") return 2;
    const int four = Listener(AF_INET), six = Listener(AF_INET6);
    if (four == -1 || six == -1) return 3;
    cache.JoinMulticastGroupIfNeeded(four);
    cache.SetIfIndexFromSocket("fd00:5::1");
    cache.JoinMulticastGroupIfNeeded(six);
    cache.SetIfIndexFromSocket("192.168.5.1");
    cache.SendMulticastRequest(hash, Eligibility, false);
    const std::vector<std::string> got4 = Received(four, 2000);
    if (got4.size() != 1 || !IsRequest(got4[0])) return 4;
    const std::vector<std::string> got6 = Received(six, 2000);
    if (got6.size() != 1 || !IsRequest(got6[0])) return 5;

    VornhiveDownloadCache onlyFour;
    Configure(onlyFour, ResolveHostAddressesOrderingMode::OnlyIPV4, "");
    onlyFour.SetIfIndexFromSocket("192.168.5.1");
    onlyFour.SendMulticastRequest(hash, Eligibility, false);
    if (Received(four, 2000).size() != 1) return 6;
    if (!Received(six, 300).empty()) return 7;

    // After leaving, nothing arrives.
    cache.CleanMulticastGroup(four);
    cache.SendMulticastRequest(hash, Eligibility, false);
    if (!Received(four, 300).empty()) return 8;

    const std::string list = " 10.1.0.0/16 ; 192.168.5.0/24 ";
    VornhiveDownloadCache excluded;
    Configure(excluded, ResolveHostAddressesOrderingMode::IPV4ThenIPV6, list);
    excluded.SetIfIndexFromSocket("192.168.5.1");
    excluded.JoinMulticastGroupIfNeeded(four);
    if (excluded.IsPeerClientActive()) return 9;
    excluded.SendMulticastRequest(hash, Eligibility, false);
    if (!Received(four, 300).empty()) return 10;
    VornhiveDownloadCache other;
    Configure(other, ResolveHostAddressesOrderingMode::IPV4ThenIPV6, list);
    other.SetIfIndexFromSocket("192.168.6.1");
    if (other.SelectedSubnet() != "192.168.6.0/24") return 11;
    other.JoinMulticastGroupIfNeeded(four);
    if (!other.IsPeerClientActive()) return 12;

    // Broadcast mode joins no group: the socket holds no membership to drop.
    VornhiveDownloadCache broadcast;
    PeerCacheSettings wide;
    wide.enabled = true;
    wide.broadcast = true;
    broadcast.ConfigurePeerCache(wide);
    broadcast.SetListening(true);
    broadcast.SetIfIndexFromSocket("192.168.5.1");
    const int fresh = socket(AF_INET, SOCK_DGRAM, 0);
    broadcast.JoinMulticastGroupIfNeeded(fresh);
    ip_mreq membership{};
    inet_pton(AF_INET, "224.0.0.75", &membership.imr_multiaddr);
    inet_pton(AF_INET, "192.168.5.1", &membership.imr_interface);
    if (setsockopt(fresh, IPPROTO_IP, IP_DROP_MEMBERSHIP, &membership, sizeof(membership)) == 0)
        return 14;
    cache.JoinMulticastGroupIfNeeded(fresh);
    if (setsockopt(fresh, IPPROTO_IP, IP_DROP_MEMBERSHIP, &membership, sizeof(membership)) != 0)
        return 15;

    // An address of no multicast interface selects none.
    other.SetIfIndexFromSocket("127.0.0.1");
    if (other.SelectedInterface().index != 0 || !other.SelectedSubnet().empty()) return 13;
    return 0;
}

// Each send of the agent's transport with a debug log that fails: on the first line only, or on
// every line (the line of the failure too). Nothing gets out of the send, its failure line is
// written after the first, and nothing more is sent: a multicast whose IPv6 send failed tries no
// IPv4 group. On a network of its own without an interface up, every send fails; each step that
// fails exits with its number.
int ContainedFailureSteps() {
    const std::vector<std::uint8_t> datagram = BuildPeerDatagram(1, Eligibility, hash + ",0,7,0,");
    struct Send {
        std::function<void(VornhiveSocketTransport&)> send;
        std::string failure;
    };
    const Send sends[] = {
        {[&](VornhiveSocketTransport& t) { t.SendToPeer("127.0.0.1", datagram, port); },
         "Vornhive: Failure sending peer message to 127.0.0.1."},
        {[&](VornhiveSocketTransport& t) {
             t.SendMulticast(datagram, port, ResolveHostAddressesOrderingMode::IPV6ThenIPV4, {});
         },
         "Vornhive: failed to send peer multicast UDP message."},
        {[&](VornhiveSocketTransport& t) {
             t.SendBroadcast(datagram, port, {IPAddressUnified(127, 255, 255, 255)});
         },
         "Vornhive: failed to send peer broadcast UDP message."},
    };
    int step = 20;
    for (const Send& send : sends) {
        for (const bool everyLine : {false, true}) {
            std::vector<std::string> lines;
            VornhiveSocketTransport transport([&](std::string_view text) {
                lines.emplace_back(text);
                if (everyLine || lines.size() == 1) throw std::runtime_error("the log is full");
            });
            try {
                send.send(transport);
            } catch (...) {
                return step;
            }
            if (lines.size() != 2 || lines[1] != send.failure) return step + 1;
            step += 2;
        }
    }
    return 0;
}

// Runs `steps` in a child on a network of its own; its exit status, or cannotIsolate.
int OnANetworkOfItsOwn(int (*steps)(), bool withInterfaces) {
    const pid_t child = fork();
    if (child == -1) return -1;
    if (child == 0) {
        if (withInterfaces ? !MakeNetwork() : unshare(CLONE_NEWNET) != 0) _exit(cannotIsolate);
        alarm(30);
        _exit(steps());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace

TEST(VornhiveMulticastTest, NothingThatFailsInASendGetsOutOfIt) {
    if (geteuid() != 0) GTEST_SKIP() << "a network namespace of its own needs root";
    const int status = OnANetworkOfItsOwn(&ContainedFailureSteps, false);
    if (status == cannotIsolate) GTEST_SKIP() << "this machine does not allow a network namespace";
    EXPECT_EQ(status, 0) << "the step that failed (-1: the child did not exit)";
}

// The IPv6 group's short send says "bytes of message", the IPv4 group's "bytes message".
TEST(VornhiveMulticastTest, TheLinesOfAMulticastsResults) {
    const struct {
        const char* family;
        long sent;
        const char* line;
    } cases[] = {
        {"ipv6", -1, "Vornhive: unable to send ipv6 peer packet (Error #101)."},
        {"ipv4", -1, "Vornhive: unable to send ipv4 peer packet (Error #101)."},
        {"ipv6", 60, "Vornhive: sent ipv6 peer multicast UDP message."},
        {"ipv4", 60, "Vornhive: sent ipv4 peer multicast UDP message."},
        {"ipv6", 12, "Vornhive: ipv6 error: 12 bytes of message sent, 60 expected."},
        {"ipv4", 12, "Vornhive: ipv4 error: 12 bytes message sent, 60 expected."},
        {"ipv4", 0, "Vornhive: ipv4 error: 0 bytes message sent, 60 expected."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulticastSendLine(c.family, c.sent, 60, 101), c.line);
}

TEST(VornhiveMulticastTest, RequestsReachTheGroupsOfTheSelectedInterface) {
    if (geteuid() != 0) GTEST_SKIP() << "a network namespace of its own needs root";
    const int status = OnANetworkOfItsOwn(&MulticastSteps, true);
    if (status == cannotIsolate)
        GTEST_SKIP() << "this machine does not allow a network namespace with a veth pair";
    EXPECT_EQ(status, 0) << "the step that failed (-1: the child did not exit)";
}
