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
