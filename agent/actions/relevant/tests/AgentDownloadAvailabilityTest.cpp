// The agent's answers to the pending list's availability questions: downloads named by their hash
// go to the relay's itemized question with the action's whole list, and its answer is the answer;
// the checking interval is the setting's default; the peer questions go to the peer cache. Through
// the pending list's own question, an action whose downloads are not available waits in the list
// for the setting's interval.
#include "agent/actions/relevant/AgentDownloadAvailability.h"

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/net/peers/VornhiveDownloadCache.h"

#include <gtest/gtest.h>

#include <list>
#include <utility>
#include <vector>

namespace {

class AgentDownloadAvailabilityTest : public ::testing::Test {
protected:
    void TearDown() override { PendingList::Cleanup(); }

    static std::list<RelevantDownloadItem> Hashed() {
        RelevantDownloadItem item;
        item.hashValue = "616263";
        return {item};
    }

    // The relay's itemized answer, recorded; the relay itself is asked in the agent's program
    // tests.
    class ItemizedAnswer : public AgentDownloadAvailability {
    public:
        using AgentDownloadAvailability::AgentDownloadAvailability;
        bool held = false;
        DownloadManager::Status answerStatus = DownloadManager::ReadyForRequest;
        std::vector<std::pair<std::uint64_t, std::size_t>> asked;

    protected:
        bool ItemizedDownloadsAvailable(std::uint64_t actionId,
                                        const std::list<RelevantDownloadItem>& downloads,
                                        DownloadManager::Status& status) override {
            asked.emplace_back(actionId, downloads.size());
            status = answerStatus;
            return held;
        }
    };

    DownloadConfiguration configuration;
    ItemizedAnswer services{configuration};
};

TEST_F(AgentDownloadAvailabilityTest, HashedDownloadsAreAskedForItemByItem) {
    std::list<RelevantDownloadItem> two = Hashed();
    two.push_back(two.front());
    DownloadManager::Status status = DownloadManager::ReadyForRequest;
    EXPECT_FALSE(services.AllDownloadsAvailable(7, two, status));
    EXPECT_EQ(status, DownloadManager::ReadyForRequest);
    services.held = true;
    EXPECT_TRUE(services.AllDownloadsAvailable(8, Hashed(), status));
    // The relay's no-space answer comes back in the status.
    services.held = false;
    services.answerStatus = DownloadManager::RelayNoSpace;
    EXPECT_FALSE(services.AllDownloadsAvailable(9, Hashed(), status));
    EXPECT_EQ(status, DownloadManager::RelayNoSpace);
    const std::vector<std::pair<std::uint64_t, std::size_t>> expected = {{7, 2}, {8, 1}, {9, 1}};
    EXPECT_EQ(services.asked, expected);
    // The agent's own peer cache shares nothing until it is configured: no peer processing,
    // and the action's pending entries may go.
    EXPECT_FALSE(services.NeedsPeerProcessing(7));
    EXPECT_TRUE(services.IsPeerRemoveList(7));
}

TEST_F(AgentDownloadAvailabilityTest, ThePeerQuestionsAreAnsweredByTheInstalledPeerCache) {
    VornhiveDownloadCache cache;
    PeerCacheSettings settings;
    settings.enabled = true;
    cache.ConfigurePeerCache(settings);
    VornhiveDownloadCache::Install(&cache);
    for (const std::uint64_t id : {7u, 8u})
        cache.AddVornhiveAction(id);
    cache.SetActionJobStatus(7, JobProcessing);
    cache.SetActionJobStatus(8, JobPeerDownload);
    EXPECT_TRUE(services.NeedsPeerProcessing(7));
    EXPECT_FALSE(services.IsPeerRemoveList(7));
    EXPECT_TRUE(services.NeedsPeerProcessing(8));
    EXPECT_TRUE(services.IsPeerRemoveList(8));
    // An action the cache does not know still needs its peer phase.
    EXPECT_TRUE(services.NeedsPeerProcessing(9));
    VornhiveDownloadCache::Install(nullptr);
}

// Datagrams the peer cache would send, dropped.
struct SilentTransport : VornhivePeerTransport {
    int sent = 0;
    void SendToPeer(std::string_view, const std::vector<std::uint8_t>&, std::uint16_t) override {
        ++sent;
    }
    void SendMulticast(const std::vector<std::uint8_t>&, std::uint16_t,
                       ResolveHostAddressesOrderingMode, const VornhiveInterface&) override {
        ++sent;
    }
    void SendBroadcast(const std::vector<std::uint8_t>&, std::uint16_t,
                       const std::vector<IPAddressUnified>&) override {
        ++sent;
    }
};

// Counts the relay's itemized questions and answers available.
class RelayCounting : public AgentDownloadAvailability {
public:
    using AgentDownloadAvailability::AgentDownloadAvailability;
    int asked = 0;

protected:
    bool ItemizedDownloadsAvailable(std::uint64_t, const std::list<RelevantDownloadItem>&,
                                    DownloadManager::Status&) override {
        ++asked;
        return true;
    }
};

// With peer sharing on, an action's downloads first go through the peer phase: its first
// question asks the peers and answers not available; once a peer offers every file they are
// available (from the peer) without a question to the relay; once the peer phase ends with files
// to fetch the usual way, the action leaves the pending list and the relay is asked.
class PeerPhaseAvailabilityTest : public AgentDownloadAvailabilityTest {
protected:
    void SetUp() override {
        PeerCacheSettings settings;
        settings.enabled = true;
        settings.computerId = 7;
        settings.responseTimeoutSeconds = 5;
        cache.SetTransport(&transport);
        cache.SetClock([this] { return Instant(now); });
        cache.SetSleep([this](std::int64_t ms) { now += ms * 1000; });
        cache.ConfigurePeerCache(settings);
        cache.SetListening(true);
        VornhiveDownloadCache::Install(&cache);
    }
    void TearDown() override {
        VornhiveDownloadCache::Install(nullptr);
        AgentDownloadAvailabilityTest::TearDown();
    }
    static std::list<RelevantDownloadItem> Sha1Item() {
        RelevantDownloadItem item;
        item.url = "http://origin.invalid/Content1.txt";
        item.hashValue = std::string(40, 'a');
        item.hashAlgorithm = "sha1";
        item.size = 8;
        return {item};
    }
    void Offer(const std::string& peer) {
        const std::string payload = std::string(40, 'a') + ",100,99,0,";
        cache.ReceivedCommand(peer, Available, static_cast<std::uint32_t>(payload.size()),
                              reinterpret_cast<const std::uint8_t*>(payload.data()));
    }

    SilentTransport transport;
    std::int64_t now = 1'000'000'000;
    VornhiveDownloadCache cache;
    RelayCounting relay{configuration};
};

TEST_F(PeerPhaseAvailabilityTest, AFileAPeerOffersIsAvailableFromThePeer) {
    DownloadManager::Status status = DownloadManager::ReadyForRequest;
    EXPECT_FALSE(relay.AllDownloadsAvailable(7, Sha1Item(), status));
    EXPECT_EQ(cache.GetActionJobStatus(7), JobProcessing);
    EXPECT_EQ(transport.sent, 1) << "the peers are asked for the file";
    Offer("10.77.0.1");
    EXPECT_TRUE(relay.AllDownloadsAvailable(7, Sha1Item(), status));
    EXPECT_EQ(cache.GetActionJobStatus(7), JobPeerDownload);
    EXPECT_EQ(relay.asked, 0);
}

TEST_F(PeerPhaseAvailabilityTest, WithoutAnOfferTheRelayIsAskedOnceThePeerPhaseEnds) {
    EXPECT_FALSE(DownloadsAvailable(7, Sha1Item(), relay));
    EXPECT_TRUE(PendingList::InList(7));
    // Inside the checking interval the peer phase goes on: its response time-out passes.
    now += 6'000'000;
    EXPECT_FALSE(DownloadsAvailable(7, Sha1Item(), relay));
    EXPECT_EQ(cache.GetActionJobStatus(7), JobProcessing);
    EXPECT_EQ(relay.asked, 0);
    // The file is left to this agent: the action leaves the pending list and the relay decides.
    EXPECT_TRUE(DownloadsAvailable(7, Sha1Item(), relay));
    EXPECT_EQ(cache.GetActionJobStatus(7), JobUpstreamDownload);
    EXPECT_EQ(relay.asked, 1);
    EXPECT_FALSE(PendingList::InList(7));
}

TEST_F(AgentDownloadAvailabilityTest, AnActionWaitsForTheCheckingInterval) {
    EXPECT_EQ(services.CheckAvailabilityInterval(), TimeInterval(600LL * 1'000'000));
    EXPECT_TRUE(DownloadsAvailable(7, {}, services));
    EXPECT_FALSE(PendingList::InList(7));
    EXPECT_FALSE(DownloadsAvailable(7, Hashed(), services));
    Instant time;
    TimeInterval interval;
    bool retry = false, pinged = false;
    ASSERT_TRUE(PendingList::InList(7, time, interval, retry, pinged));
    EXPECT_EQ(interval, TimeInterval(600LL * 1'000'000));
}

} // namespace
