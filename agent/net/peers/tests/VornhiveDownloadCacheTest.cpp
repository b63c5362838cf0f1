// The peer download cache with a recording transport, an injected clock and sleep: received
// datagrams and their filters, the election between peers wanting one file, answers from the
// cache folder within their allowance, offers and peer URLs, configuration, and the pacing of
// multicasts.
#include "agent/net/peers/VornhiveDownloadCache.h"

#include "foundation/core/textview/StdTextViews.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Sent {
    std::string how; // "peer 10.0.0.9", "multicast" or "broadcast"
    std::uint32_t kind = 0;
    std::string payload;
    std::uint16_t port = 0;
};

struct RecordingTransport : VornhivePeerTransport {
    std::vector<Sent> sent;
    std::vector<std::vector<std::uint8_t>> datagrams;
    void Record(const std::string& how, const std::vector<std::uint8_t>& datagram,
                std::uint16_t port) {
        datagrams.push_back(datagram);
        const auto word = [&](std::size_t at) {
            return std::uint32_t(datagram[at]) << 24 | std::uint32_t(datagram[at + 1]) << 16 |
                   std::uint32_t(datagram[at + 2]) << 8 | datagram[at + 3];
        };
        const std::uint32_t k = word(13), p = word(17);
        const std::string kind(datagram.begin() + 21, datagram.begin() + 21 + k);
        sent.push_back({how, static_cast<std::uint32_t>(std::stoul(kind)),
                        std::string(datagram.begin() + 21 + k, datagram.begin() + 21 + k + p),
                        port});
    }
    void SendToPeer(std::string_view address, const std::vector<std::uint8_t>& datagram,
                    std::uint16_t port) override {
        Record("peer " + std::string(address), datagram, port);
    }
    void SendMulticast(const std::vector<std::uint8_t>& datagram, std::uint16_t port,
                       ResolveHostAddressesOrderingMode, const VornhiveInterface&) override {
        Record("multicast", datagram, port);
    }
    void SendBroadcast(const std::vector<std::uint8_t>& datagram, std::uint16_t port,
                       const std::vector<IPAddressUnified>&) override {
        Record("broadcast", datagram, port);
    }
};

const std::string hashA = "00112233445566778899aabbccddeeff00112233";

class VornhiveDownloadCacheTest : public ::testing::Test {
protected:
    void SetUp() override { Make(cache, 100, 7); }

    void Make(VornhiveDownloadCache& c, std::int32_t priority, std::uint64_t id,
              bool passive = false) {
        PeerCacheSettings settings;
        settings.enabled = true;
        settings.passive = passive;
        settings.priority = priority;
        settings.computerId = id;
        settings.cacheFolder = folder.Child("cache");
        c.SetLogs([this](std::string_view t) { agentLog.emplace_back(t); },
                  [this](std::string_view t) { debugLog.emplace_back(t); });
        c.SetTransport(&transport);
        c.SetClock([this] { return Instant(now); });
        c.SetSleep([this](std::int64_t ms) {
            slept.push_back(ms);
            now += ms * 1000;
        });
        c.SetRandom([] { return 0x01020304u; });
        c.ConfigurePeerCache(settings);
        c.SetListening(true);
    }
    void Receive(VornhiveDownloadCache& c, const std::string& sender, std::uint32_t kind,
                 const std::string& payload) {
        c.ReceivedCommand(sender, kind, static_cast<std::uint32_t>(payload.size()),
                          reinterpret_cast<const std::uint8_t*>(payload.data()));
    }
    void Ask(VornhiveDownloadCache& c, const std::string& hash, std::uint64_t action = 1) {
        VornhiveTargetRequest request(hash, 10, action, Instant(now));
        c.AskPeersForTarget(request, action);
    }
    std::int32_t State(const VornhiveDownloadCache& c, const std::string& hash) {
        const NullOr<VornhiveTargetRequest> request = c.Request(hash);
        return request.IsNull() ? 0 : request->state;
    }
    bool Logged(const std::vector<std::string>& log, const std::string& line) {
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    Testing::TemporaryFolder folder;
    RecordingTransport transport;
    std::vector<std::string> agentLog, debugLog;
    std::vector<std::int64_t> slept;
    std::int64_t now = 1'000'000'000;
    VornhiveDownloadCache cache;
};

TEST_F(VornhiveDownloadCacheTest, AskingMulticastsAKindOneRequestOnce) {
    Ask(cache, hashA, 1);
    Ask(cache, hashA, 2);
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].how, "multicast");
    EXPECT_EQ(transport.sent[0].kind, 1u);
    EXPECT_EQ(transport.sent[0].payload, hashA + ",100,7,0,");
    const std::vector<std::uint8_t>& bytes = transport.datagrams[0];
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "ZELVH");
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 5, bytes.begin() + 13),
              (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 0, 0, 29}));
    EXPECT_EQ(std::string(bytes.end() - 4, bytes.end()), "DONE");
    EXPECT_EQ(State(cache, hashA), Eligibility);
    EXPECT_EQ(cache.Request(hashA)->actions, (std::set<std::uint64_t>{1, 2}));
    EXPECT_TRUE(Logged(debugLog, "Vornhive: Sending peer message 1 for file " + hashA + "."));
}

TEST_F(VornhiveDownloadCacheTest, OwnAndForeignDeploymentDatagramsAreDropped) {
    Ask(cache, hashA);
    transport.sent.clear();
    debugLog.clear();
    Receive(cache, "10.0.0.9", 1, hashA + ",200,7,0,");
    EXPECT_TRUE(debugLog.empty());
    EXPECT_EQ(State(cache, hashA), Eligibility);
    cache.UpdateDeploymentId(9);
    Receive(cache, "10.0.0.9", 1, hashA + ",200,8,7,");
    EXPECT_TRUE(debugLog.empty());
    EXPECT_EQ(State(cache, hashA), Eligibility);
    cache.UpdateDeploymentId(0);
    Receive(cache, "10.0.0.9", 1, hashA + ",200,8,7,");
    EXPECT_EQ(State(cache, hashA), WaitingRemote);
    EXPECT_TRUE(Logged(debugLog, "Vornhive: Received peer command 1"));
}

// With the masthead's deployment id 12, datagrams of deployment 0 and 12 are taken and those of 13
// dropped; the id in force at reception decides, and a new configuration forgets it.
TEST_F(VornhiveDownloadCacheTest, DatagramsOfAnotherDeploymentAreDropped) {
    struct Case {
        std::uint32_t own, sender;
        bool taken;
    };
    for (const Case& c : {Case{12, 0, true}, Case{12, 12, true}, Case{12, 13, false},
                          Case{0, 13, true}, Case{13, 13, true}, Case{13, 12, false}}) {
        VornhiveDownloadCache other;
        Make(other, 100, 7);
        other.UpdateDeploymentId(c.own);
        Ask(other, hashA);
        Receive(other, "10.0.0.9", 4, hashA + ",100,8," + std::to_string(c.sender) + ",");
        EXPECT_EQ(State(other, hashA), c.taken ? Available : Eligibility)
            << c.own << " hears " << c.sender;
    }
    cache.UpdateDeploymentId(12);
    Make(cache, 100, 7);
    EXPECT_EQ(cache.GetDeploymentId(), 0u);
}

// Two agents of equal priority: the lower computer id answers and downloads, the other waits.
TEST_F(VornhiveDownloadCacheTest, TheElectionFavoursPriorityThenTheLowerId) {
    VornhiveDownloadCache b;
    Make(b, 100, 9);
    Ask(cache, hashA);
    Ask(b, hashA);
    transport.sent.clear();
    Receive(cache, "10.0.0.9", 1, hashA + ",100,9,0,");
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].how, "peer 10.0.0.9");
    EXPECT_EQ(transport.sent[0].kind, 3u);
    EXPECT_EQ(State(cache, hashA), Eligibility);
    Receive(b, "10.0.0.7", 1, hashA + ",100,7,0,");
    EXPECT_EQ(State(b, hashA), WaitingRemote);
    EXPECT_EQ(transport.sent.size(), 1u);
    // A's response time-out passes: it downloads.
    const VornhiveTargetRequest request = *cache.Request(hashA);
    now += 29'999'999;
    EXPECT_FALSE(cache.CheckRequestStatusTimeout(request));
    now += 1;
    EXPECT_TRUE(cache.CheckRequestStatusTimeout(request));

    VornhiveDownloadCache high;
    Make(high, 200, 5);
    Ask(high, hashA);
    transport.sent.clear();
    Receive(high, "10.0.0.3", 1, hashA + ",100,3,0,");
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].kind, 3u);
    Receive(high, "10.0.0.4", 1, hashA + ",300,4,0,");
    EXPECT_EQ(State(high, hashA), WaitingRemote);
    EXPECT_EQ(transport.sent.size(), 1u);
}

TEST_F(VornhiveDownloadCacheTest, APassiveRequestIsAnsweredAndAPassiveAgentNeverAnswers) {
    Ask(cache, hashA);
    transport.sent.clear();
    Receive(cache, "10.0.0.9", 1, hashA + ",0,9,0,");
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].kind, 3u);
    EXPECT_EQ(State(cache, hashA), Eligibility);

    VornhiveDownloadCache passive;
    Make(passive, 100, 3, true);
    transport.sent.clear();
    Ask(passive, hashA);
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].payload, hashA + ",0,3,0,");
    Receive(passive, "10.0.0.9", 1, hashA + ",0,9,0,");
    EXPECT_EQ(State(passive, hashA), Eligibility);
    Receive(passive, "10.0.0.9", 1, hashA + ",1,9,0,");
    EXPECT_EQ(State(passive, hashA), WaitingRemote);
    passive.PeerDownloadFileComplete(hashA);
    passive.SendMulticastRequest(hashA, Downloading, false);
    EXPECT_EQ(transport.sent.size(), 1u);
}

TEST_F(VornhiveDownloadCacheTest, AFileInTheCacheFolderIsOfferedEvenUnneeded) {
    std::filesystem::create_directories(folder.Child("cache"));
    std::ofstream(folder.Child("cache/" + hashA)) << "Content1";
    Receive(cache, "10.0.0.9", 1, hashA + ",100,9,0,");
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].how, "peer 10.0.0.9");
    EXPECT_EQ(transport.sent[0].kind, 4u);
}

// Anyone may send a request, from any address: requests for a file in the cache folder, each from
// a new address and a new client id, 100 a second for 90 seconds, are answered within the
// answers' allowance (at most cPeerAnswersPerMinute in any minute), the others counted in one line
// a minute; a request once the allowance has grown again is answered.
TEST_F(VornhiveDownloadCacheTest, RequestsAreAnsweredWithinTheAnswersAllowance) {
    std::filesystem::create_directories(folder.Child("cache"));
    std::ofstream(folder.Child("cache/" + hashA)) << "Content1";
    std::vector<std::int64_t> answered;
    for (std::uint32_t n = 0; n < 9000; ++n) {
        const std::size_t before = transport.sent.size();
        Receive(cache, "10.1." + std::to_string(n / 250) + "." + std::to_string(n % 250), 1,
                hashA + ",100," + std::to_string(1000 + n) + ",0,");
        if (transport.sent.size() != before) answered.push_back(now);
        now += 10'000;
    }
    std::size_t most = 0;
    for (std::size_t first = 0; first < answered.size(); ++first) {
        const auto end = std::upper_bound(answered.begin() + first, answered.end(),
                                          answered[first] + 60'000'000);
        most = std::max(most, static_cast<std::size_t>(end - (answered.begin() + first)));
    }
    EXPECT_EQ(most, VornhiveDownloadCache::cPeerAnswersPerMinute);
    const std::string withheld = "Vornhive: Peer requests not answered, more than 1300 came in a "
                                 "minute: ";
    const auto lines = std::count_if(agentLog.begin(), agentLog.end(), [&](const std::string& l) {
        return l.rfind(withheld, 0) == 0;
    });
    EXPECT_EQ(lines, 2);
    EXPECT_TRUE(Logged(agentLog, withheld + "1"));

    now += VornhiveDownloadCache::cPeerAnswerSpacing.Microseconds();
    transport.sent.clear();
    Receive(cache, "10.0.0.9", 1, hashA + ",100,9,0,");
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].how, "peer 10.0.0.9");
}

// A hash names a file in the cache folder: a payload whose hash is a path is never looked up.
TEST_F(VornhiveDownloadCacheTest, AHashThatIsAPathIsNeverLookedUpOrAnswered) {
    std::filesystem::create_directories(folder.Child("cache"));
    std::ofstream(folder.Child("secret")) << "Content1";
    Receive(cache, "10.0.0.9", 1, "../secret,100,9,0,");
    EXPECT_TRUE(transport.sent.empty());
    EXPECT_TRUE(Logged(debugLog, "Vornhive: Failure reading the Peer message payload."));
}

// A peer named by a download URL (an IPv4 address or a link-local one with its interface) that
// answers busy is set aside for the next pick, and is to be given up once it has been busy for
// longer than the waiting-remote time-out on the cache's clock; the file arriving here clears it.
TEST_F(VornhiveDownloadCacheTest, ABusyPeerIsSetAsideAndGivenUpAfterTheWaitingRemoteTimeOut) {
    Ask(cache, hashA);
    Receive(cache, "10.0.0.9", 4, hashA + ",100,9,0,");
    Receive(cache, "fe80::2%eth0", 4, hashA + ",100,10,0,");
    const URL first(StdToUTF8Ref("https://10.0.0.9:52311/" + hashA));
    const URL second(StdToUTF8Ref("https://[fe80::2%25eth0]:52311/" + hashA));
    const auto picked = [&] {
        URL url;
        EXPECT_TRUE(cache.GetDownloadURL(hashA, url));
        return UTF8ToStd(url.UText());
    };
    const std::int64_t start = now;
    EXPECT_FALSE(cache.PeerAnsweredBusy(first, hashA));
    for (int draw = 0; draw < 4; ++draw)
        EXPECT_EQ(picked(), UTF8ToStd(second.UText()));
    now = start + 200'000'000;
    EXPECT_FALSE(cache.PeerAnsweredBusy(second, hashA));
    now = start + 300'000'000;
    EXPECT_FALSE(cache.PeerAnsweredBusy(first, hashA));
    now = start + 301'000'000;
    EXPECT_TRUE(cache.PeerAnsweredBusy(first, hashA));
    EXPECT_TRUE(Logged(debugLog, "Vornhive: Peer 10.0.0.9 has answered busy for file " + hashA +
                                     " for more than 300 seconds."));
    EXPECT_FALSE(cache.PeerAnsweredBusy(second, hashA));
    // Neither a file nobody asked for nor a URL that names no address is given up.
    EXPECT_FALSE(cache.PeerAnsweredBusy(first, std::string(40, 'c')));
    EXPECT_FALSE(cache.PeerAnsweredBusy(URL(U8("https://peer.invalid:52311/x")), hashA));
    cache.PeerDownloadFileComplete(hashA);
    EXPECT_TRUE(cache.Request(hashA)->busySince.empty());
}

// A busy peer is passed over for the jobs' retry interval after its last busy answer, then picked
// again while its first busy answer keeps timing the giving up; with a retry interval of 0 it is
// never passed over.
TEST_F(VornhiveDownloadCacheTest, ABusyPeerIsPassedOverForOneRetryInterval) {
    for (const std::uint32_t minutes : {2u, 0u}) {
        SCOPED_TRACE(minutes);
        VornhiveDownloadCache c;
        Make(c, 100, 7);
        PeerCacheSettings settings = c.GetSettings();
        settings.retryIntervalMinutes = minutes;
        c.ReconfigurePeerCache(settings);
        Ask(c, hashA);
        Receive(c, "10.0.0.1", 4, hashA + ",100,9,0,");
        Receive(c, "10.0.0.2", 4, hashA + ",100,10,0,");
        const URL first(StdToUTF8Ref("https://10.0.0.1:52311/" + hashA));
        const auto pickedAfter = [&](std::int64_t seconds, std::int64_t from) {
            now = from + seconds * 1'000'000;
            URL url;
            EXPECT_TRUE(c.GetDownloadURL(hashA, url));
            return UTF8ToStd(url.UText());
        };
        const std::int64_t start = now;
        EXPECT_FALSE(c.PeerAnsweredBusy(first, hashA));
        // The draw of 0x01020304 picks the first of two peers of equal weight.
        const std::string other = "https://10.0.0.2:52311/" + hashA;
        EXPECT_EQ(pickedAfter(1, start), minutes == 0 ? UTF8ToStd(first.UText()) : other);
        EXPECT_EQ(pickedAfter(120, start), minutes == 0 ? UTF8ToStd(first.UText()) : other);
        EXPECT_EQ(pickedAfter(121, start), UTF8ToStd(first.UText()));
        now = start + 250'000'000;
        EXPECT_FALSE(c.PeerAnsweredBusy(first, hashA));
        EXPECT_EQ(pickedAfter(100, now), minutes == 0 ? UTF8ToStd(first.UText()) : other);
        now = start + 301'000'000;
        EXPECT_TRUE(c.PeerAnsweredBusy(first, hashA));
    }
}

TEST_F(VornhiveDownloadCacheTest, OffersMakeTheFileAvailableFromAPeerURL) {
    Ask(cache, hashA);
    URL url;
    EXPECT_FALSE(cache.GetDownloadURL(hashA, url));
    Receive(cache, "10.0.0.9", 4, hashA + ",100,9,0,");
    EXPECT_EQ(State(cache, hashA), Available);
    ASSERT_TRUE(cache.GetDownloadURL(hashA, url));
    EXPECT_EQ(UTF8ToStd(url.UText()), "https://10.0.0.9:52311/" + hashA);
    EXPECT_TRUE(Logged(agentLog, "Vornhive: Download peer URL https://10.0.0.9:52311/" + hashA));
    Receive(cache, "fe80::2", 4, hashA + ",100,10,0,");
    cache.RemovePeerFromList(URL(StdToUTF8Ref("https://10.0.0.9:52311/" + hashA)), hashA);
    ASSERT_TRUE(cache.GetDownloadURL(hashA, url));
    EXPECT_EQ(UTF8ToStd(url.UText()), "https://[fe80::2]:52311/" + hashA);
    // A peer that downloads the file makes this agent wait for it.
    const std::string hashB = std::string(40, 'b');
    Ask(cache, hashB);
    Receive(cache, "10.0.0.9", 3, hashB + ",300,9,0,");
    EXPECT_EQ(State(cache, hashB), WaitingRemote);
    // The file arrives in this agent's cache: announced to all.
    transport.sent.clear();
    cache.PeerDownloadFileComplete(hashB);
    EXPECT_EQ(State(cache, hashB), Available);
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].how, "multicast");
    EXPECT_EQ(transport.sent[0].kind, 4u);
}

// On an agent's first run the relay gives its computer id and listen port at registration,
// after the cache was configured with none (id 0, the default port). From then on the datagrams
// carry the id the relay gave and go to its port, a peer still carrying id 0 is a peer and not
// this agent, and peer URLs name the port.
TEST_F(VornhiveDownloadCacheTest, TheIdAndPortGivenAtRegistrationReplaceTheStartUpOnes) {
    VornhiveDownloadCache c;
    Make(c, 100, 0);
    const std::string hashB = std::string(40, 'b');
    Ask(c, hashA);
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].payload, hashA + ",100,0,0,");
    EXPECT_EQ(transport.sent[0].port, 52311);

    c.UpdateComputerIdentity(12345, 6000);
    EXPECT_EQ(c.GetSettings().computerId, 12345u);
    EXPECT_EQ(c.GetSettings().listenPort, 6000);
    transport.sent.clear();
    Ask(c, hashB);
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].payload, hashB + ",100,12345,0,");
    EXPECT_EQ(transport.sent[0].port, 6000);

    // A fresh peer's request (id 0, same priority, lower id) is heard and wins the election.
    debugLog.clear();
    Receive(c, "10.0.0.9", 1, hashB + ",100,0,0,");
    EXPECT_TRUE(Logged(debugLog, "Vornhive: Received peer command 1"));
    EXPECT_EQ(State(c, hashB), WaitingRemote);
    // This agent's own datagrams, looped back, carry the new id and are dropped.
    debugLog.clear();
    Receive(c, "10.0.0.7", 4, hashA + ",100,12345,0,");
    EXPECT_TRUE(debugLog.empty());
    EXPECT_EQ(State(c, hashA), Eligibility);

    // Answers from the cache folder and peer URLs use the new port.
    std::filesystem::create_directories(folder.Child("cache"));
    std::ofstream(folder.Child("cache/" + hashA)) << "Content1";
    transport.sent.clear();
    Receive(c, "10.0.0.9", 1, hashA + ",100,0,0,");
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].how, "peer 10.0.0.9");
    EXPECT_EQ(transport.sent[0].payload, hashA + ",100,12345,0,");
    EXPECT_EQ(transport.sent[0].port, 6000);
    Receive(c, "10.0.0.9", 4, hashB + ",100,0,0,");
    URL url;
    ASSERT_TRUE(c.GetDownloadURL(hashB, url));
    EXPECT_EQ(UTF8ToStd(url.UText()), "https://10.0.0.9:6000/" + hashB);

    // A later reconfiguration keeps what registration gave.
    PeerCacheSettings later = c.GetSettings();
    later.computerId = 0;
    later.listenPort = 52311;
    c.ReconfigurePeerCache(later);
    EXPECT_EQ(c.GetSettings().computerId, 12345u);
    EXPECT_EQ(c.GetSettings().listenPort, 6000);
}

TEST_F(VornhiveDownloadCacheTest, ConfigurationChecksLocalServicesAndTheTimeoutPair) {
    VornhiveDownloadCache c;
    PeerCacheSettings settings;
    settings.enabled = true;
    settings.sendDownloadTimeoutSeconds = 150;
    settings.waitingRemoteTimeoutSeconds = 300;
    c.SetLogs([this](std::string_view t) { agentLog.emplace_back(t); }, {});
    c.ConfigurePeerCache(settings);
    EXPECT_TRUE(Logged(agentLog, "Vornhive: WaitingRemote and SendDownloadTimeout set to invalid "
                                 "values: ignoring."));
    EXPECT_EQ(c.GetSettings().waitingRemoteTimeoutSeconds, 300u);
    EXPECT_EQ(c.GetSettings().sendDownloadTimeoutSeconds, 120);
    EXPECT_TRUE(Logged(agentLog, "Vornhive: configure vornhive: Enabled: True; IsPassive: False; "
                                 "Priority: 100; Timeout: 30"));
    EXPECT_TRUE(c.IsPeerClientActive());
    settings.localServices = true;
    VornhiveDownloadCache relay;
    relay.SetLogs([this](std::string_view t) { agentLog.emplace_back(t); }, {});
    relay.ConfigurePeerCache(settings);
    EXPECT_TRUE(Logged(agentLog, "Vornhive: a Relay is installed on this client, disabling "
                                 "vornhive."));
    EXPECT_FALSE(relay.IsPeerClientActive());
    EXPECT_FALSE(relay.GetSettings().enabled);
}

TEST_F(VornhiveDownloadCacheTest, BroadcastModeAndListeningDecideWhereRequestsGo) {
    VornhiveDownloadCache c;
    Make(c, 100, 7);
    PeerCacheSettings settings = c.GetSettings();
    settings.broadcast = true;
    c.ConfigurePeerCache(settings);
    Ask(c, hashA);
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].how, "broadcast");
    c.SetListening(false);
    c.SendMulticastRequest(hashA, Eligibility, false);
    c.SendPeerMessage("10.0.0.1", hashA, Available);
    EXPECT_EQ(transport.sent.size(), 1u);
}

TEST_F(VornhiveDownloadCacheTest, MulticastsArePacedAfterAQuietMinute) {
    now = 100'000'000;
    for (int k = 0; k < 5; ++k)
        cache.SendMulticastRequest(hashA, Eligibility, false);
    EXPECT_EQ(slept, (std::vector<std::int64_t>{100, 50, 10, 10}));
    EXPECT_EQ(transport.sent.size(), 5u);
    slept.clear();
    now += 60'000'001;
    cache.SendMulticastRequest(hashA, Eligibility, false);
    now += 30'000;
    cache.SendMulticastRequest(hashA, Eligibility, false);
    EXPECT_EQ(slept, (std::vector<std::int64_t>{70}));
}

// A transport that sees each datagram going out, however it goes, as one call of Sent.
struct AnySend : VornhivePeerTransport {
    virtual void Sent() = 0;
    void SendToPeer(std::string_view, const std::vector<std::uint8_t>&, std::uint16_t) override {
        Sent();
    }
    void SendMulticast(const std::vector<std::uint8_t>&, std::uint16_t,
                       ResolveHostAddressesOrderingMode, const VornhiveInterface&) override {
        Sent();
    }
    void SendBroadcast(const std::vector<std::uint8_t>&, std::uint16_t,
                       const std::vector<IPAddressUnified>&) override {
        Sent();
    }
};

// Configuration, reconfiguration, registration and the masthead change the cache's settings on
// the main thread while the channel thread answers peers and download threads send and ask: each
// reads the settings under the cache's lock, and no datagram goes out while the lock is held (a
// send that found it held would stall every thread that needs the tables). Run under
// ThreadSanitizer, a read outside the lock is a report.
TEST(VornhiveDownloadCacheThreads, SettingsChangeWhileDatagramsGoOut) {
    struct LockProbe : AnySend {
        VornhiveDownloadCache* cache = nullptr;
        std::mutex lock;
        std::size_t sent = 0, heldWhileSending = 0;
        // The threads that found the lock held: they get it once the send returns, and the test
        // joins them at its end.
        std::vector<std::thread> stalled;
        void Probe() {
            {
                const std::lock_guard<std::mutex> hold(lock);
                ++sent;
                // One held lock is the finding; the sends after it are not waited on.
                if (heldWhileSending > 0) return;
            }
            // Another thread must get the cache's lock while a datagram goes out.
            const auto got = std::make_shared<std::atomic<bool>>(false);
            std::thread other([got, c = cache] {
                c->Request(hashA);
                *got = true;
            });
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!*got && std::chrono::steady_clock::now() < end)
                std::this_thread::yield();
            const bool held = !*got;
            const std::lock_guard<std::mutex> hold(lock);
            if (held) {
                // A held lock is released only once this send returns.
                stalled.push_back(std::move(other));
                ++heldWhileSending;
            } else {
                other.join();
            }
        }
        void Sent() override { Probe(); }
    };
    Testing::TemporaryFolder folder;
    std::filesystem::create_directories(folder.Child("cache"));
    std::ofstream(folder.Child("cache/" + hashA)) << "Content1";
    LockProbe probe;
    VornhiveDownloadCache cache;
    probe.cache = &cache;
    cache.SetTransport(&probe);
    cache.SetSleep([](std::int64_t) {});
    PeerCacheSettings settings;
    settings.enabled = true;
    settings.computerId = 7;
    settings.cacheFolder = folder.Child("cache");
    cache.ConfigurePeerCache(settings);
    cache.SetListening(true);
    const std::string hashB(40, 'b');
    std::atomic<bool> stop{false};
    std::thread main([&] {
        for (std::uint32_t k = 0; !stop; ++k) {
            settings.priority = static_cast<std::int32_t>(1 + k % 1000);
            settings.multicastIntervalMs = static_cast<std::int32_t>(1 + k % 50);
            settings.responseTimeoutSeconds = 5 + k % 100;
            settings.passive = false;
            cache.ReconfigurePeerCache(settings);
            cache.UpdateDeploymentId(k % 3);
            cache.UpdateComputerIdentity(7, static_cast<std::uint16_t>(52311 + k % 2));
        }
    });
    std::thread channel([&] {
        const std::string request = hashA + ",100,9,0,", downloading = hashB + ",300,9,0,";
        for (int k = 0; k < 200; ++k) {
            cache.ReceivedCommand("10.0.0.9", 1, static_cast<std::uint32_t>(request.size()),
                                  reinterpret_cast<const std::uint8_t*>(request.data()));
            cache.ReceivedCommand("10.0.0.9", 3, static_cast<std::uint32_t>(downloading.size()),
                                  reinterpret_cast<const std::uint8_t*>(downloading.data()));
        }
    });
    std::thread download([&] {
        for (int k = 0; k < 200; ++k) {
            VornhiveTargetRequest request(hashB, 10, 1);
            cache.AskPeersForTarget(request, 1);
            cache.ActionPeerStatus(1);
            cache.PeerDownloadFileComplete(hashB);
            (void)cache.PeerResponseTimeout();
            (void)cache.IsPeerClientActive();
            URL url;
            cache.GetDownloadURL(hashB, url);
            cache.ClearActionTargetList(1);
        }
    });
    channel.join();
    download.join();
    stop = true;
    main.join();
    const std::lock_guard<std::mutex> hold(probe.lock);
    for (std::thread& other : probe.stalled)
        other.join();
    EXPECT_GE(probe.sent, 400u);
    EXPECT_EQ(probe.heldWhileSending, 0u);
}

// Multicasts from several threads at once keep their pacing: each sender takes the next slot
// (100 ms after the first send, 50 ms more, then the interval) before it waits, so no two wait
// for the same one. On the real clock a wait only ever ends late, so the k-th send comes no
// sooner than the sum of the gaps before it, whatever the machine's load.
TEST(VornhiveDownloadCacheThreads, SendersOnSeveralThreadsKeepThePacing) {
    struct Times : AnySend {
        std::mutex lock;
        std::vector<std::chrono::steady_clock::time_point> sent;
        void Record() {
            const std::lock_guard<std::mutex> hold(lock);
            sent.push_back(std::chrono::steady_clock::now());
        }
        void Sent() override { Record(); }
    };
    Times times;
    VornhiveDownloadCache cache;
    cache.SetTransport(&times);
    PeerCacheSettings settings;
    settings.enabled = true;
    settings.computerId = 7;
    settings.multicastIntervalMs = 20;
    cache.ConfigurePeerCache(settings);
    cache.SetListening(true);
    const auto start = std::chrono::steady_clock::now();
    cache.SendMulticastRequest(hashA, Eligibility, false);
    std::vector<std::thread> senders;
    for (int k = 0; k < 4; ++k)
        senders.emplace_back([&] { cache.SendMulticastRequest(hashA, Eligibility, false); });
    for (std::thread& sender : senders)
        sender.join();
    const std::lock_guard<std::mutex> hold(times.lock);
    ASSERT_EQ(times.sent.size(), 5u);
    std::sort(times.sent.begin(), times.sent.end());
    std::chrono::milliseconds earliest{0};
    const std::chrono::milliseconds gaps[] = {
        std::chrono::milliseconds(100), std::chrono::milliseconds(50),
        std::chrono::milliseconds(20), std::chrono::milliseconds(20)};
    for (std::size_t k = 1; k < times.sent.size(); ++k) {
        earliest += gaps[k - 1];
        // A millisecond for the waits' rounding.
        EXPECT_GE(times.sent[k] - start, earliest - std::chrono::milliseconds(1)) << "send " << k;
    }
}

TEST(VornhiveDownloadCache, AnInstalledCacheAnswersUntilRemoved) {
    VornhiveDownloadCache replacement;
    VornhiveDownloadCache& own = VornhiveDownloadCache::The();
    VornhiveDownloadCache::Install(&replacement);
    EXPECT_EQ(&VornhiveDownloadCache::The(), &replacement);
    VornhiveDownloadCache::Install(nullptr);
    EXPECT_EQ(&VornhiveDownloadCache::The(), &own);
}

TEST(VornhiveDownloadCache, KeepsItsSettingsAndTheDeploymentId) {
    VornhiveDownloadCache cache;
    EXPECT_FALSE(cache.MayAnswerPeers());
    EXPECT_FALSE(cache.GetSettings().enabled);
    PeerCacheSettings settings;
    settings.enabled = true;
    cache.ConfigurePeerCache(settings);
    EXPECT_TRUE(cache.GetSettings().enabled);
    // Later changes reach only the passive flag, priority, interval, time-out and no-space flag.
    settings.priority = 300;
    settings.enabled = false;
    settings.broadcast = true;
    settings.computerId = 99;
    settings.excludedSubnetList = "10.0.0.0/8";
    cache.ReconfigurePeerCache(settings);
    EXPECT_EQ(cache.GetSettings().priority, 300);
    EXPECT_TRUE(cache.GetSettings().enabled);
    EXPECT_FALSE(cache.GetSettings().broadcast);
    EXPECT_EQ(cache.GetSettings().computerId, 0u);
    EXPECT_EQ(cache.GetSettings().excludedSubnetList, "");
    EXPECT_EQ(cache.GetDeploymentId(), 0u);
    cache.UpdateDeploymentId(1234567);
    EXPECT_EQ(cache.GetDeploymentId(), 1234567u);
    cache.SetMayAnswerPeers(true);
    EXPECT_TRUE(cache.MayAnswerPeers());
}

} // namespace
