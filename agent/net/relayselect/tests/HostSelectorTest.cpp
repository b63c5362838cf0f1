// The host selector over a fake ICMP transport: a small simulated network answers each recorded
// echo request with the packet a raw socket would receive (echo reply, time exceeded from the
// router at that hop, or destination unreachable), and tests inject foreign and malformed
// packets. Also the shuffle, TTL and distance rules, and the log's line limit.
#include "agent/net/relayselect/HostSelector.h"

#include "agent/net/icmp/ICMPMessage.h"
#include "agent/net/icmp/IP4Packet.h"
#include "agent/net/relayio/SocketErrors.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

IPAddressUnified V4(std::uint8_t d) {
    return IPAddressUnified(10, 0, 1, d);
}

HostSelectorEntry Candidate(std::uint8_t d, std::uint16_t priority = 1, std::uint16_t weight = 0) {
    HostSelectorEntry entry;
    entry.hostName = "relay" + std::to_string(d);
    entry.address = V4(d);
    entry.port = 52311;
    entry.priority = priority;
    entry.weight = weight;
    entry.distanceLow = 0; // as the service reply reader makes candidates
    return entry;
}

std::vector<std::uint8_t> Icmp(std::uint8_t type, ConstData body) {
    std::vector<std::uint8_t> bytes(4 + body.Size());
    Data(bytes.data(), bytes.size()) << ICMPMessage(type, 0, body);
    const std::uint16_t sum = IP4Checksum(ConstData(bytes.data(), bytes.size()));
    bytes[2] = static_cast<std::uint8_t>(sum >> 8);
    bytes[3] = static_cast<std::uint8_t>(sum & 0xFF);
    return bytes;
}

std::vector<std::uint8_t> Datagram(const IPAddressUnified& source,
                                   const IPAddressUnified& destination, std::uint8_t ttl,
                                   ConstData payload) {
    IP4Packet packet;
    packet.header.timeToLive = ttl;
    packet.header.protocol = 1;
    packet.header.source = source;
    packet.header.destination = destination;
    packet.payload = payload;
    packet.SetTotalLength();
    std::vector<std::uint8_t> bytes(packet.header.totalLength);
    Data(bytes.data(), bytes.size()) << packet;
    return bytes;
}

ConstData View(const std::vector<std::uint8_t>& bytes) {
    return ConstData(bytes.data(), bytes.size());
}

const IPAddressUnified self(10, 0, 0, 2);

// A fake transport over a simulated IPv4 network: each host has a hop distance, or is
// unreachable; the router at hop h is 10.0.0.(100 + h).
class FakeNetwork : public ICMPTransport {
public:
    struct Sent {
        IPAddressUnified destination;
        std::uint8_t ttl;
        std::vector<std::uint8_t> bytes;
    };

    std::map<std::uint8_t, int> distances; // last address byte -> distance, -1 unreachable
    std::vector<Sent> sent;
    std::deque<std::pair<std::vector<std::uint8_t>, IPAddressUnified>> queued;
    std::vector<int> refusedFamilies;
    int opened = 0;
    int ttl = 64;
    bool answer = true;
    // Each echo reply is followed by a destination unreachable quoting the same request.
    bool unreachableAfterEcho = false;

    int Open(int family, int& errorNumber) override {
        for (const int refused : refusedFamilies) {
            if (refused == family) {
                errorNumber = 1;
                return -1;
            }
        }
        ++opened;
        return 100 + family;
    }
    void Close(int) override {}
    void SetOutgoingTimeToLive(int, bool, std::uint8_t value) override { ttl = value; }
    void SetReceiveTimeout(int, TimeInterval) override {}
    void InsertIPV6Checksum(int, IPAddressUnified, Data&) override {}
    void Send(int, IPAddressUnified destination, ConstData bytes, std::uint8_t) override {
        sent.push_back(
            Sent{destination, static_cast<std::uint8_t>(ttl), {bytes.begin(), bytes.end()}});
        if (!answer) return;
        const ConstData family = destination.FamilyBytes();
        const auto found = distances.find(family.begin()[family.Size() - 1]);
        if (found == distances.end()) return;
        const auto request = Datagram(self, destination, static_cast<std::uint8_t>(ttl), bytes);
        if (found->second < 0) {
            Quote(3, IPAddressUnified(10, 0, 0, 100), request);
        } else if (ttl > found->second) {
            ICMPMessage message(bytes);
            const auto reply = Icmp(0, message.body);
            queued.emplace_back(Datagram(destination, self, 64, View(reply)), destination);
            if (unreachableAfterEcho) Quote(3, IPAddressUnified(10, 0, 0, 100), request);
        } else {
            Quote(11, IPAddressUnified(10, 0, 0, static_cast<std::uint8_t>(100 + ttl)), request);
        }
    }
    void GetUsAnAnswer(const std::vector<int>&, Buffer& buffer, TimeInterval,
                       UnifiedSockAddr& sender) override {
        if (queued.empty()) return;
        auto [bytes, from] = queued.front();
        queued.pop_front();
        buffer << View(bytes);
        sender = UnifiedSockAddr{};
        if (from.isIPV6()) {
            sender.ipv6.sin6_family = AF_INET6;
            std::memcpy(&sender.ipv6.sin6_addr, from.FamilyBytes().Start(), 16);
            return;
        }
        sender.ipv4.sin_family = AF_INET;
        std::memcpy(&sender.ipv4.sin_addr, from.FamilyBytes().Start(), 4);
    }

    std::vector<IPAddressUnified> PingedAddresses() const {
        std::vector<IPAddressUnified> out;
        for (const Sent& s : sent)
            out.push_back(s.destination);
        return out;
    }

private:
    void Quote(std::uint8_t type, const IPAddressUnified& router,
               const std::vector<std::uint8_t>& request) {
        std::vector<std::uint8_t> body(4, 0);
        body.insert(body.end(), request.begin(), request.end());
        const auto error = Icmp(type, View(body));
        queued.emplace_back(Datagram(router, self, 250, View(error)), router);
    }
};

struct CountingBudget : CpuBudget {
    int calls = 0;
    void Balance() override { ++calls; }
};

struct Selection {
    FakeNetwork network;
    CountingBudget budget;
    std::vector<std::string> lines;
    std::unique_ptr<HostSelector> selector;

    void Make(std::vector<HostSelectorEntry> candidates, unsigned char maximumTTL = 20,
              const HostSelectorEntry& last = DefaultHostSelectorEntry()) {
        selector = std::make_unique<HostSelector>(
            std::move(candidates), maximumTTL, TimeInterval(0), last, false,
            TimeInterval::Millisecond() * 50, &network, &budget,
            [this](std::string_view line) { lines.emplace_back(line); });
        selector->SetupListeningSockets(ResolveHostAddressesOrderingMode::OnlyIPV4);
    }
    std::vector<std::uint8_t> Order() {
        std::vector<std::uint8_t> out;
        try {
            for (;;) {
                const HostSelectorEntry chosen = selector->SelectHost();
                const ConstData bytes = chosen.address.FamilyBytes();
                out.push_back(bytes.begin()[3]);
            }
        } catch (const NoMoreHosts&) {
        }
        return out;
    }
    bool Logged(std::string_view text) const {
        for (const auto& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

} // namespace

TEST(HostSelectorRulesTest, NextPingTTLSequences) {
    const auto run = [](std::uint8_t p, std::uint8_t m) {
        std::vector<int> ttls;
        for (std::uint8_t t = 1; t < m; t = NextPingTTL(t, p, m))
            ttls.push_back(t);
        return ttls;
    };
    EXPECT_EQ(run(255, 20), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 19}));
    EXPECT_EQ(run(15, 30), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16, 18, 20,
                                             23, 26, 29}));
    EXPECT_EQ(run(255, 255),
              (std::vector<int>{1,  2,  3,  4,   5,   6,   7,   8,   9,   10,  12,  14,  16,
                                18, 20, 23, 26,  29,  32,  36,  40,  45,  50,  56,  62,  69,
                                76, 84, 93, 103, 114, 126, 139, 153, 169, 186, 205, 226, 249}));
    EXPECT_EQ(NextPingTTL(249, 255, 255), 255);
}

TEST(HostSelectorRulesTest, DistancesAndSweeps) {
    EXPECT_EQ(DistanceFromTTLs(6, 2), 1);
    EXPECT_EQ(DistanceFromTTLs(6, 3), 5);
    EXPECT_EQ(DistanceFromTTLs(3, 64), 2);
    EXPECT_EQ(DistanceFromTTLs(20, 12), 19); // the sum is not below 30
    HostSelectorEntry last = DefaultHostSelectorEntry();
    EXPECT_EQ(PingTryCount(3, last, false), 3);
    EXPECT_EQ(PingTryCount(7, last, false), 2);
    EXPECT_EQ(PingTryCount(8, last, false), 1);
    EXPECT_EQ(PingTryCount(8, last, true), 1);
    last.distanceHigh = 4;
    EXPECT_EQ(PingTryCount(5, last, false), 4);
    EXPECT_EQ(PingTryCount(5, last, true), 2);
}

TEST(HostSelectorRulesTest, WeightedShuffleFrequencies) {
    SetHostSelectorSeed(12345);
    const HostSelectorEntry none = DefaultHostSelectorEntry();
    int heavyFirst = 0;
    std::array<int, 3> zeroFirst{};
    const int runs = 4000;
    for (int run = 0; run < runs; ++run) {
        std::vector<HostSelectorEntry> group{Candidate(1, 1, 3), Candidate(2, 1, 1)};
        ShuffleByWeight(group.begin(), group.end(), none);
        if (group[0].address == V4(1)) ++heavyFirst;
        EXPECT_EQ(group[0].competitionSize, 2u);
        EXPECT_EQ(group[1].competitionWeight, 4u);
        std::vector<HostSelectorEntry> zeros{Candidate(0), Candidate(1), Candidate(2)};
        ShuffleByWeight(zeros.begin(), zeros.end(), none);
        ++zeroFirst[zeros[0].address.FamilyBytes().begin()[3]];
    }
    EXPECT_NEAR(heavyFirst / double(runs), 0.75, 0.03);
    for (const int count : zeroFirst)
        EXPECT_NEAR(count / double(runs), 1.0 / 3, 0.03);
}

TEST(HostSelectorRulesTest, LastSelectedFirstOnlyWhenCompetitionMatches) {
    SetHostSelectorSeed(7);
    HostSelectorEntry last = Candidate(3, 1, 1);
    last.competitionSize = 3;
    last.competitionWeight = 3;
    for (int run = 0; run < 50; ++run) {
        std::vector<HostSelectorEntry> group{Candidate(1, 1, 1), Candidate(2, 1, 1),
                                             Candidate(3, 1, 1)};
        ShuffleByWeight(group.begin(), group.end(), last);
        EXPECT_EQ(group[0].address, V4(3));
    }
    int firsts = 0;
    last.competitionWeight = 4; // the group's total weight changed: no advantage
    for (int run = 0; run < 300; ++run) {
        std::vector<HostSelectorEntry> group{Candidate(1, 1, 1), Candidate(2, 1, 1),
                                             Candidate(3, 1, 1)};
        ShuffleByWeight(group.begin(), group.end(), last);
        if (group[0].address == V4(3)) ++firsts;
    }
    EXPECT_LT(firsts, 150);
    EXPECT_GT(firsts, 50);
}

TEST(HostSelectorTest, NearestFirstUnreachableSkippedPrioritiesRespected) {
    Selection s;
    s.network.distances = {{1, 3}, {2, 1}, {3, -1}, {4, 0}, {5, 2}};
    s.Make({Candidate(1), Candidate(2), Candidate(3), Candidate(4, 0), Candidate(5, 2)});
    EXPECT_EQ(s.Order(), (std::vector<std::uint8_t>{4, 2, 1, 5}));
    EXPECT_TRUE(s.Logged("RelaySelectLog: Received host unreachable for 10.0.1.3"));
    EXPECT_TRUE(s.Logged("RelaySelectLog: Received echo reply from 10.0.1.2 at distance 1"));
    EXPECT_TRUE(
        s.Logged("RelaySelectLog: Received time exceeded for 10.0.1.1 at distance 1 from gateway "
                 "10.0.0.101"));
    EXPECT_TRUE(s.Logged("RelaySelectLog: Selecting 10.0.1.1:52311 at 3-3"));
    EXPECT_GT(s.budget.calls, 0);
}

TEST(HostSelectorTest, SameSubnetCandidatesAreNeverPinged) {
    Selection s;
    s.network.distances = {{1, 2}, {2, 0}};
    HostSelectorEntry local = Candidate(2);
    local.distanceLow = local.distanceHigh = 0;
    s.Make({Candidate(1), local});
    EXPECT_EQ(s.selector->SelectHost().address, V4(2));
    EXPECT_EQ(s.selector->SelectHost().address, V4(1));
    for (const auto& address : s.network.PingedAddresses())
        EXPECT_EQ(address, V4(1));
    EXPECT_FALSE(s.network.sent.empty());
}

TEST(HostSelectorTest, EchoRequestsCarryIdentifierTTLAndTarget) {
    Selection s;
    s.network.distances = {{1, 1}};
    s.Make({Candidate(1)});
    s.Order();
    ASSERT_FALSE(s.network.sent.empty());
    for (const auto& sent : s.network.sent) {
        const ICMPMessage message(View(sent.bytes)); // checksum verified
        EXPECT_EQ(message.type, 8);
        ICMPEcho echo;
        message.body >> echo;
        EXPECT_EQ(echo.identifier, UnixPlatform::ICMPProcessIdentifier());
        EXPECT_EQ(echo.sequenceNumber, sent.ttl * 256);
        EXPECT_TRUE(echo.payload.StartsWith(V4(1).FamilyBytes()));
        EXPECT_EQ(echo.payload.Size(), 4u);
    }
    EXPECT_EQ(s.network.sent.back().ttl, 2);
}

TEST(HostSelectorTest, MaximumTTLOneOrZeroSendsNothing) {
    for (const unsigned char m : {0, 1}) {
        Selection s;
        s.network.distances = {{1, 0}, {2, 0}};
        s.Make({Candidate(1), Candidate(2)}, m);
        EXPECT_EQ(s.Order().size(), 2u);
        EXPECT_TRUE(s.network.sent.empty());
    }
}

TEST(HostSelectorTest, ForeignAndMalformedPacketsAreLoggedAndIgnored) {
    Selection s;
    s.network.answer = false;
    s.Make({Candidate(1), Candidate(2)}, 3);
    // Prepared before the first ping: a reply claiming TTL 200, another process's reply, a
    // datagram that is not ICMP, a bad checksum, and plain garbage.
    const std::uint8_t target[] = {10, 0, 1, 1};
    const auto echoWithTTL = [&](std::uint16_t id, std::uint16_t sequence) {
        std::array<std::uint8_t, 8> body{};
        Data(body.data(), body.size()) << ICMPEcho{id, sequence, ConstData(target, 4)};
        return Icmp(0, ConstData(body.data(), body.size()));
    };
    const auto mine = UnixPlatform::ICMPProcessIdentifier();
    s.network.queued.emplace_back(Datagram(V4(1), self, 60, View(echoWithTTL(mine, 200 * 256))),
                                  V4(1));
    s.network.queued.emplace_back(Datagram(V4(1), self, 60, View(echoWithTTL(mine + 1, 256))),
                                  V4(1));
    auto notICMP = Datagram(V4(1), self, 60, View(echoWithTTL(mine, 256)));
    notICMP[9] = 17;
    s.network.queued.emplace_back(notICMP, V4(1));
    auto badSum = Datagram(V4(1), self, 60, View(echoWithTTL(mine, 256)));
    badSum.back() ^= 0xFF;
    s.network.queued.emplace_back(badSum, V4(1));
    s.network.queued.emplace_back(std::vector<std::uint8_t>{0x60, 1, 2}, V4(1));
    s.network.queued.emplace_back(std::vector<std::uint8_t>(19, 0x45), V4(1));

    EXPECT_EQ(s.Order().size(), 2u); // nothing measured: both handed out, not dropped
    EXPECT_TRUE(s.Logged("ProcessEchoReply - bad reply TTL =200 pingTTL=1"));
    EXPECT_TRUE(s.Logged("ProcessEchoReply - bad identifier or length, id="));
    EXPECT_TRUE(s.Logged("RelaySelectLog: message is not ICMP"));
    EXPECT_TRUE(s.Logged("Received a packet causing exception: BadICMPMessage"));
    EXPECT_TRUE(s.Logged("Received a packet causing exception: BadIP4Packet"));
    EXPECT_TRUE(s.network.queued.empty());
}

TEST(HostSelectorTest, UnreachableAfterAnEchoDoesNotMarkTheCandidate) {
    Selection s;
    s.network.distances = {{1, 0}, {5, 4}, {9, -1}};
    s.network.unreachableAfterEcho = true;
    // The weight puts 10.0.1.1 first in its sweep, so its unreachable is read while the ping to
    // 10.0.1.5 is still outstanding.
    s.Make({Candidate(1, 1, 10), Candidate(5, 1, 0), Candidate(9, 2)}, 10);
    const HostSelectorEntry chosen = s.selector->SelectHost();
    EXPECT_EQ(chosen.address, V4(1));
    EXPECT_EQ(chosen.distanceLow, 0);
    EXPECT_EQ(chosen.distanceHigh, 0);
    EXPECT_TRUE(s.Logged("Received host unreachable for 10.0.1.1"));
    EXPECT_EQ(s.selector->SelectHost().address, V4(5));
    EXPECT_THROW(s.selector->SelectHost(), NoMoreHosts); // 10.0.1.9 is unreachable
}

TEST(HostSelectorTest, ShortIPv6ErrorQuotesAreRefused) {
    // ICMPv6 errors carry 4 unused bytes, then the quoted datagram: 40 bytes of IPv6 header, the
    // echo header and the 16-byte target. A quote 4 bytes short of that must not be read past
    // its end, where the receive buffer holds whatever came before.
    const IPAddressUnified target(0x2001, 0xdb8, 0, 0, 0, 0, 0, 7);
    const IPAddressUnified router(0xfe80, 0, 0, 0, 0, 0, 0, 1);
    for (const std::uint8_t type : {std::uint8_t{1}, std::uint8_t{3}}) {
        Selection s;
        s.network.answer = false;
        HostSelectorEntry candidate = Candidate(1);
        candidate.address = target;
        s.network.refusedFamilies = {}; // both families open
        s.selector = std::make_unique<HostSelector>(
            std::vector<HostSelectorEntry>{candidate}, 3, TimeInterval(0),
            DefaultHostSelectorEntry(), false, TimeInterval::Millisecond(), &s.network, nullptr,
            [&s](std::string_view line) { s.lines.emplace_back(line); });
        s.selector->SetupListeningSockets(ResolveHostAddressesOrderingMode::IPV6ThenIPV4);
        // First a long answer that leaves the target's last 4 bytes in the buffer, then the
        // short quote whose payload stops 4 bytes early.
        std::vector<std::uint8_t> body(4 + 40, 0);
        body.push_back(128);
        body.push_back(0);
        body.push_back(0);
        body.push_back(0);
        const std::uint16_t id = UnixPlatform::ICMPProcessIdentifier();
        body.push_back(static_cast<std::uint8_t>(id >> 8));
        body.push_back(static_cast<std::uint8_t>(id & 0xFF));
        body.push_back(1);
        body.push_back(0);
        const ConstData address = target.FamilyBytes();
        std::vector<std::uint8_t> full = body;
        full.insert(full.end(), address.begin(), address.end());
        std::vector<std::uint8_t> filler(4 + full.size(), 0);
        filler[0] = 200; // a type the selector ignores
        std::memcpy(filler.data() + 4, full.data(), full.size());
        s.network.queued.emplace_back(filler, router);
        body.insert(body.end(), address.begin(), address.begin() + 12);
        s.network.queued.emplace_back(Icmp(type, View(body)), router);
        const HostSelectorEntry chosen = s.selector->SelectHost();
        EXPECT_EQ(chosen.distanceLow, 0) << int(type);
        EXPECT_FALSE(s.Logged("Received host unreachable")) << int(type);
        EXPECT_FALSE(s.Logged("Received time exceeded")) << int(type);
        EXPECT_TRUE(s.Logged("Received a packet causing exception: BadIP6Packet")) << int(type);
    }
}

TEST(HostSelectorTest, NoSocketRaisesSocketErrorAndOneFamilyFailingIsLogged) {
    FakeNetwork network;
    network.refusedFamilies = {AF_INET, AF_INET6};
    std::vector<std::string> lines;
    HostSelector selector({Candidate(1)}, 20, TimeInterval(0), DefaultHostSelectorEntry(), false,
                          TimeInterval::Millisecond(), &network, nullptr,
                          [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_THROW(selector.SetupListeningSockets(ResolveHostAddressesOrderingMode::OnlyIPV4),
                 SocketError);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("SetupListeningSockets: can't create socket for family 2, error "
                            "number = 1"),
              std::string::npos);
}

TEST(HostSelectorTest, EmptyListThrowsNoMoreHosts) {
    Selection s;
    s.Make({});
    EXPECT_THROW(s.selector->SelectHost(), NoMoreHosts);
}

TEST(HostSelectorLogTest, LinesAreCutAt1024Bytes) {
    std::vector<std::string> lines;
    {
        HostSelectorLog log([&](std::string_view line) { lines.emplace_back(line); });
        log << std::string(1000, 'a') << std::string(100, 'b');
        log.End();
        log.End(); // an empty line is not written
        log << "tail " << IPAddressUnified(0x2001, 0xdb8, 0, 0, 0, 0, 0, 1) << " "
            << std::int64_t{-5};
    } // the pending line is written when the log goes
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), std::string("RelaySelectLog: ").size() + 1024);
    EXPECT_EQ(lines[0].substr(16, 1000), std::string(1000, 'a'));
    EXPECT_EQ(lines[0].substr(1016), std::string(24, 'b'));
    EXPECT_EQ(lines[1], "RelaySelectLog: tail 2001:db8::1 -5");
}

TEST(HostSelectorLogTest, DefaultWriterIsTheInstalledOne) {
    { // nothing installed: lines are dropped without harm
        HostSelectorLog log;
        log << "dropped";
    }
    std::vector<std::string> lines;
    HostSelectorLog::SetDefaultWriter([&](std::string_view line) { lines.emplace_back(line); });
    {
        HostSelectorLog log;
        log << "kept";
    }
    HostSelectorLog::SetDefaultWriter(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"RelaySelectLog: kept"}));
}

TEST(HostSelectorLiveTest, LoopbackCandidatesOverThePlatformSockets) {
    if (geteuid() != 0) GTEST_SKIP() << "raw ICMP sockets need root; not running as root";
    std::vector<std::string> lines;
    HostSelectorEntry v4 = Candidate(1);
    v4.address = IPAddressUnified(127, 0, 0, 1);
    HostSelectorEntry v6 = Candidate(2);
    v6.address = IPAddressUnified(0, 0, 0, 0, 0, 0, 0, 1);
    HostSelector selector({v4, v6}, 5, TimeInterval(1000), DefaultHostSelectorEntry(), true,
                          TimeInterval::Millisecond() * 500, nullptr, nullptr,
                          [&](std::string_view line) { lines.emplace_back(line); });
    selector.SetupListeningSockets(ResolveHostAddressesOrderingMode::IPV4ThenIPV6);
    std::vector<HostSelectorEntry> chosen{selector.SelectHost()};
    try {
        chosen.push_back(selector.SelectHost());
    } catch (const NoMoreHosts&) {
    }
    EXPECT_THROW(selector.SelectHost(), NoMoreHosts);
    bool sawV4 = false;
    for (const auto& entry : chosen) {
        if (!(entry.address == v4.address)) continue;
        sawV4 = true;
        EXPECT_EQ(entry.distanceHigh, 0) << "127.0.0.1 answers at TTL 1";
    }
    EXPECT_TRUE(sawV4);
}
