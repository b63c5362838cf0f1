// The peer side of the downloads-available check over a peer cache with a recording transport
// and an injected clock: the peer phase of an action from its first check to its end by
// time-outs or offers, the re-announcement of own downloads, changed file lists, shared
// requests, retries, blocking and failures.
#include "agent/actions/relaydownloads/PeerDownloadsAvailable.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

struct Multicasts : VornhivePeerTransport {
    std::vector<std::pair<std::uint32_t, std::string>> sent; // kind, hash
    void Record(const std::vector<std::uint8_t>& d) {
        const std::string text(d.begin() + 21, d.end() - 4);
        sent.emplace_back(text[0] - '0', text.substr(1, text.find(',') - 1));
    }
    void SendToPeer(std::string_view, const std::vector<std::uint8_t>& d, std::uint16_t) override {
        Record(d);
    }
    void SendMulticast(const std::vector<std::uint8_t>& d, std::uint16_t,
                       ResolveHostAddressesOrderingMode, const VornhiveInterface&) override {
        Record(d);
    }
    void SendBroadcast(const std::vector<std::uint8_t>& d, std::uint16_t,
                       const std::vector<IPAddressUnified>&) override {
        Record(d);
    }
};

const std::string hashA(40, 'a'), hashB(40, 'b'), hashC(40, 'c');

RelevantDownloadItem Item(const std::string& hash) {
    RelevantDownloadItem item;
    item.url = "http://origin.invalid/Content1.txt";
    item.hashValue = hash;
    item.hashAlgorithm = hash.empty() ? "" : "sha1";
    item.size = 8;
    return item;
}

class PeerDownloadsAvailableTest : public ::testing::Test {
protected:
    void SetUp() override {
        PeerCacheSettings settings;
        settings.enabled = true;
        settings.computerId = 7;
        cache.SetTransport(&transport);
        cache.SetClock([this] { return Instant(now); });
        cache.SetSleep([this](std::int64_t ms) {
            slept.push_back(ms);
            now += ms * 1000;
        });
        cache.ConfigurePeerCache(settings);
        cache.SetListening(true);
    }
    bool Check(std::uint64_t action, const std::list<RelevantDownloadItem>& items) {
        return PeerDownloadsAvailable(action, configuration, items, cache);
    }
    void Offer(const std::string& hash) {
        const std::string payload = hash + ",100,9,0,";
        cache.ReceivedCommand("10.0.0.9", 4, static_cast<std::uint32_t>(payload.size()),
                              reinterpret_cast<const std::uint8_t*>(payload.data()));
    }

    Multicasts transport;
    VornhiveDownloadCache cache;
    DownloadConfiguration configuration;
    std::vector<std::int64_t> slept;
    std::int64_t now = 1'000'000'000;
};

TEST_F(PeerDownloadsAvailableTest, WithoutAnswersTheAgentDownloadsItselfAndKeepsAnnouncing) {
    const std::list<RelevantDownloadItem> items = {Item(hashA), Item(hashB), Item("")};
    EXPECT_FALSE(Check(1, items));
    EXPECT_EQ(transport.sent,
              (std::vector<std::pair<std::uint32_t, std::string>>{{1, hashA}, {1, hashB}}));
    EXPECT_EQ(slept, std::vector<std::int64_t>{100});
    EXPECT_EQ(cache.GetActionJobStatus(1), JobProcessing);
    EXPECT_EQ(cache.GetPeerFilesSize(1), 3u);
    EXPECT_FALSE(Check(1, items));
    // The response time-out passes: both files become own downloads.
    now += 30'000'000;
    EXPECT_FALSE(Check(1, items));
    EXPECT_EQ(cache.Request(hashA)->state, Downloading);
    EXPECT_TRUE(Check(1, items));
    EXPECT_EQ(cache.GetActionJobStatus(1), JobUpstreamDownload);
    EXPECT_FALSE(cache.NeedsPeerProcessing(1));
    // Waiting peers hear of the downloads every send-download time-out.
    transport.sent.clear();
    EXPECT_EQ(cache.PeerUpdateDownloadStatus(1), 0u);
    now += 120'000'000;
    EXPECT_EQ(cache.PeerUpdateDownloadStatus(1), 2u);
    EXPECT_EQ(transport.sent,
              (std::vector<std::pair<std::uint32_t, std::string>>{{3, hashA}, {3, hashB}}));
    EXPECT_EQ(cache.PeerUpdateDownloadStatus(1), 0u);
}

TEST_F(PeerDownloadsAvailableTest, FilesEveryPeerOffersComeFromPeers) {
    const std::list<RelevantDownloadItem> items = {Item(hashA), Item(hashB)};
    EXPECT_FALSE(Check(2, items));
    Offer(hashA);
    EXPECT_FALSE(Check(2, items));
    Offer(hashB);
    EXPECT_TRUE(Check(2, items));
    EXPECT_EQ(cache.GetActionJobStatus(2), JobPeerDownload);
    EXPECT_EQ(cache.GetVornhiveAvailableFiles(2, false), (std::vector<std::string>{hashA, hashB}));
    EXPECT_TRUE(cache.NeedsPeerProcessing(2));
    // A failed download while a peer offered a file: asked again once reset.
    EXPECT_TRUE(cache.VornhiveDownloadFailed(2));
    EXPECT_FALSE(cache.VornhiveDownloadFailed(2));
    EXPECT_FALSE(cache.IsPeerProcessingAction(2));
}

TEST_F(PeerDownloadsAvailableTest, AListThatGainsAFileIsAskedForAgain) {
    EXPECT_FALSE(Check(3, {Item(hashA)}));
    now += 30'000'000;
    Check(3, {Item(hashA)});
    EXPECT_TRUE(Check(3, {Item(hashA)}));
    transport.sent.clear();
    EXPECT_FALSE(Check(3, {Item(hashA), Item(hashB)}));
    EXPECT_EQ(cache.GetActionJobStatus(3), JobProcessing);
    EXPECT_EQ(transport.sent,
              (std::vector<std::pair<std::uint32_t, std::string>>{{1, hashA}, {1, hashB}}));
    // Items that share a digest are one file: the list is not seen as changed at each check.
    transport.sent.clear();
    EXPECT_FALSE(Check(4, {Item(hashC), Item(hashC)}));
    EXPECT_FALSE(RelevantFilesToDownloadChanged(4, {Item(hashC), Item(hashC)}, cache));
    now += 30'000'000;
    Check(4, {Item(hashC), Item(hashC)});
    EXPECT_TRUE(Check(4, {Item(hashC), Item(hashC)}));
    EXPECT_EQ(transport.sent.size(), 1u);
}

TEST_F(PeerDownloadsAvailableTest, ASharedRequestGoesWithTheResetOfEitherAction) {
    Check(5, {Item(hashA)});
    Check(6, {Item(hashA), Item(hashB)});
    EXPECT_EQ(cache.Request(hashA)->actions, (std::set<std::uint64_t>{5, 6}));
    cache.ClearActionTargetList(5);
    EXPECT_FALSE(cache.Request(hashA).IsNull());
    // The action manager gives the peer download up and resets the action's requests.
    cache.SetActionJobStatus(6, JobGaveUp);
    cache.RemoveAllActionFiles(6);
    EXPECT_TRUE(cache.Request(hashA).IsNull());
    EXPECT_TRUE(cache.Request(hashB).IsNull());
    // The job keeps its files: they are counted as own downloads.
    EXPECT_TRUE(Check(6, {Item(hashA), Item(hashB)}));
    EXPECT_EQ(cache.GetActionJobStatus(6), JobUpstreamDownload);
    cache.DeleteActionFromCache(6);
    EXPECT_EQ(cache.GetActionJobStatus(6), JobUnknown);
    EXPECT_TRUE(cache.IsPeerRemoveList(6));
}

TEST_F(PeerDownloadsAvailableTest, RetriesAreCountedAndABlockedJobMakesTheAgentPassive) {
    Check(7, {Item(hashA)});
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(cache.VornhiveNeedsRetry(7)) << k;
    EXPECT_FALSE(cache.VornhiveNeedsRetry(7));
    EXPECT_FALSE(cache.VornhiveNeedsRetry(8));
    EXPECT_TRUE(cache.IsPeerClientActive());
    cache.SetVornhiveDownloadBlocked(7);
    EXPECT_EQ(cache.GetActionJobStatus(7), JobBlocked);
    EXPECT_FALSE(cache.IsPeerClientActive());
    transport.sent.clear();
    Check(9, {Item(hashB)});
    cache.PeerDownloadFileComplete(hashB);
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].first, 1u);
}

TEST_F(PeerDownloadsAvailableTest, AFileWaitingForAPeerIsAskedForAgainAfterItsTimeout) {
    Check(10, {Item(hashA)});
    const std::string payload = hashA + ",300,9,0,";
    cache.ReceivedCommand("10.0.0.9", 3, static_cast<std::uint32_t>(payload.size()),
                          reinterpret_cast<const std::uint8_t*>(payload.data()));
    EXPECT_EQ(cache.Request(hashA)->state, WaitingRemote);
    transport.sent.clear();
    now += 299'000'000;
    EXPECT_FALSE(Check(10, {Item(hashA)}));
    EXPECT_TRUE(transport.sent.empty());
    now += 1'000'000;
    EXPECT_FALSE(Check(10, {Item(hashA)}));
    EXPECT_EQ(cache.Request(hashA)->state, Eligibility);
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].first, 1u);
    // Sharing disabled: the queries answer as for an unknown action.
    VornhiveDownloadCache off;
    EXPECT_EQ(off.IsVornhiveAction(10), JobUnknown);
    EXPECT_TRUE(off.IsPeerRemoveList(10));
    EXPECT_FALSE(off.NeedsPeerProcessing(10));
}

// A peer that keeps this agent waiting for a download it never finishes: a forged request of a
// higher priority followed by "downloading" every 10 s, a holder that re-sends "downloading"
// within each wait, or one that answers "downloading" only when asked. However the waits are
// renewed, or begin afresh after one timed out and the file was asked for again, the file is
// waited for at most the waiting-remote time-out plus its size at the floor rate, counted from
// the first wait (here 300 s + 262144 bytes at 16384 bytes a second = 316 s): then this agent
// downloads it itself, and a later "downloading" no longer moves it. An offer that comes before
// the bound still makes the file come from the peer that offers it.
TEST_F(PeerDownloadsAvailableTest, AWaitForAPeersDownloadIsBoundedInTotal) {
    enum class Hold { ForgedRequestAndDownloading, ResentDownloading, AnsweredWhenAsked, Offered };
    const auto receive = [&](std::uint32_t kind, const std::string& payload) {
        cache.ReceivedCommand("10.0.0.9", kind, static_cast<std::uint32_t>(payload.size()),
                              reinterpret_cast<const std::uint8_t*>(payload.data()));
    };
    const std::int64_t bound = 300 + 262144 / cPeerFloorBytesPerSecond;
    ASSERT_EQ(bound, 316);
    std::uint64_t action = 20;
    for (const Hold hold : {Hold::ForgedRequestAndDownloading, Hold::ResentDownloading,
                            Hold::AnsweredWhenAsked, Hold::Offered}) {
        SCOPED_TRACE(static_cast<int>(hold));
        const std::string hash(40, "def9"[action - 20]);
        RelevantDownloadItem item = Item(hash);
        item.size = 262144;
        const std::int64_t start = now;
        const auto at = [&] { return (now - start) / 1'000'000; };
        transport.sent.clear();
        std::size_t asked = 0;
        std::int64_t ended = -1, firstWait = -1;
        for (; at() <= 1000 && ended < 0; now += 5'000'000) {
            const std::int64_t second = at();
            const std::size_t requests = static_cast<std::size_t>(
                std::count(transport.sent.begin(), transport.sent.end(),
                           std::pair<std::uint32_t, std::string>{1, hash}));
            if (hold == Hold::ForgedRequestAndDownloading && second % 10 == 0) {
                receive(1, hash + ",1000,9,0,");
                receive(3, hash + ",1000,9,0,");
            }
            if (hold == Hold::ResentDownloading && second % 240 < 30)
                receive(3, hash + ",100,9,0,");
            if (hold == Hold::AnsweredWhenAsked && requests > asked) receive(3, hash + ",100,9,0,");
            asked = requests;
            if (hold == Hold::Offered && second % 10 == 0) receive(3, hash + ",100,9,0,");
            if (hold == Hold::Offered && second == 310) receive(4, hash + ",100,9,0,");
            if (Check(action, {item})) ended = second;
            if (firstWait < 0 && cache.Request(hash)->state == WaitingRemote) firstWait = second;
            if (firstWait < 0 || second < firstWait + bound) {
                ASSERT_NE(cache.Request(hash)->state, Downloading) << "at " << second << " s";
            }
        }
        if (hold == Hold::Offered) {
            EXPECT_EQ(ended, 310);
            EXPECT_EQ(cache.GetActionJobStatus(action), JobPeerDownload);
        } else {
            // Asked for again and waited for anew in between, for a file that asks 16 s at the
            // floor rate; the action's next checks see the bound reached.
            EXPECT_GE(ended, firstWait + bound);
            EXPECT_LE(ended, firstWait + bound + 10);
            EXPECT_EQ(cache.GetActionJobStatus(action), JobUpstreamDownload);
            EXPECT_EQ(cache.Request(hash)->state, Downloading);
            receive(1, hash + ",1000,9,0,");
            receive(3, hash + ",1000,9,0,");
            EXPECT_EQ(cache.Request(hash)->state, Downloading);
        }
        ++action;
    }
}

} // namespace
