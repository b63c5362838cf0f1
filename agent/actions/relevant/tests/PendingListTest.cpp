// The pending download list: its entries per request style, pings, triggers and removal, and the
// paced availability question at an injected clock, pings within their allowance.
#include "agent/actions/relevant/PendingList.h"

#include "foundation/formats/url/HexDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::int64_t cMinute = 60'000'000;

RelevantDownloadItem Hashed(const std::string& hash) {
    RelevantDownloadItem item;
    item.hashValue = hash;
    return item;
}

RelevantDownloadItem ByOrdinal(std::uint32_t ordinal) {
    RelevantDownloadItem item;
    item.byOrdinal = true;
    item.ordinal = ordinal;
    return item;
}

Instant At(std::int64_t minutes) {
    return Instant(minutes * cMinute);
}

// Answers as told and counts the questions to the relay.
class FakeServices : public DownloadAvailabilityServices {
public:
    bool JobOpen() override { return jobOpen; }
    bool NeedsPeerProcessing(std::uint64_t) override { return peerProcessing; }
    bool IsPeerRemoveList(std::uint64_t) override { return peerRemove; }
    bool AllDownloadsAvailable(std::uint64_t, const std::list<RelevantDownloadItem>&,
                               DownloadManager::Status& status) override {
        ++questions;
        presets.push_back(status);
        status = answerStatus;
        return available;
    }
    TimeInterval CheckAvailabilityInterval() override { return TimeInterval(30 * cMinute); }

    bool jobOpen = true;
    bool peerProcessing = false;
    bool peerRemove = false;
    bool available = false;
    DownloadManager::Status answerStatus = DownloadManager::Downloading;
    int questions = 0;
    std::vector<DownloadManager::Status> presets;
};

class PendingListTest : public ::testing::Test {
protected:
    void SetUp() override {
        PendingList::Cleanup();
        PendingList::SetClock([this] { return now; });
    }
    void TearDown() override {
        PendingList::Cleanup();
        PendingList::SetClock(nullptr);
    }
    struct Window {
        Instant time;
        TimeInterval interval;
        bool retry = false;
        bool pinged = false;
    };
    static Window WindowOf(std::uint64_t id) {
        Window w;
        EXPECT_TRUE(PendingList::InList(id, w.time, w.interval, w.retry, w.pinged));
        return w;
    }

    Instant now = At(1000);
    FakeServices services;
    const std::list<RelevantDownloadItem> hashed{Hashed("616263"), Hashed("00")};
    const std::list<RelevantDownloadItem> ordinal{ByOrdinal(0)};
};

TEST(DownloadRequests, CRCOfHashAndRequestStyle) {
    EXPECT_EQ(CRCOfHexHash(ConstData(std::string_view("616263"))), 0x648CBB73u);
    EXPECT_EQ(CRCOfHexHash(ConstData(std::string_view(""))), 0u);
    EXPECT_THROW(CRCOfHexHash(ConstData(std::string_view("6g"))), InvalidHexDigit);
    EXPECT_FALSE(NewStyleDownloadRequest({}));
    EXPECT_TRUE(NewStyleDownloadRequest({Hashed("00"), ByOrdinal(1)}));
    EXPECT_FALSE(NewStyleDownloadRequest({ByOrdinal(0), Hashed("00")}));
}

TEST_F(PendingListTest, EntriesAndTheirStatus) {
    EXPECT_EQ(PendingList::GetStatus(7), DownloadManager::ReadyForRequest);
    PendingList::Add(7, now, TimeInterval(cMinute), {}, DownloadManager::Failed);
    EXPECT_FALSE(PendingList::InList(7));
    PendingList::Add(7, now, TimeInterval(cMinute), ordinal, DownloadManager::Failed);
    PendingList::Add(8, now, TimeInterval(cMinute), hashed, DownloadManager::NoJobSlot);
    EXPECT_TRUE(PendingList::InList(7));
    EXPECT_EQ(PendingList::GetStatus(7), DownloadManager::Failed);
    EXPECT_EQ(PendingList::GetStatus(8), DownloadManager::NoJobSlot);
    // The newest entry's status counts.
    PendingList::Add(7, now, TimeInterval(cMinute), ordinal, DownloadManager::Downloading);
    EXPECT_EQ(PendingList::GetStatus(7), DownloadManager::Downloading);

    PendingList::TriggerBlockedByBusy();
    EXPECT_FALSE(PendingList::InList(8));
    EXPECT_TRUE(PendingList::InList(7));
    EXPECT_TRUE(PendingList::RemoveFromList(7));
    EXPECT_FALSE(PendingList::RemoveFromList(7));
    EXPECT_FALSE(PendingList::InList(7));
}

TEST_F(PendingListTest, PingsOfHashesAndActions) {
    PendingList::Add(8, At(10), TimeInterval(cMinute), hashed, DownloadManager::Downloading);
    EXPECT_FALSE(PendingList::HasRecievedPing());
    EXPECT_FALSE(WindowOf(8).pinged);

    // One of two hashes pinged: the action still waits for the other.
    PendingList::SetReceivedCRCPing(0x648CBB73u);
    EXPECT_TRUE(PendingList::HasRecievedPing());
    EXPECT_FALSE(WindowOf(8).pinged);
    PendingList::SetReceivedCRCPing(CRCOfHexHash(ConstData(std::string_view("00"))));
    const Window both = WindowOf(8);
    EXPECT_TRUE(both.pinged);
    EXPECT_EQ(both.time, now);
    EXPECT_EQ(both.interval, PendingList::pingInterval);

    PendingList::Add(9, At(10), TimeInterval(cMinute), ordinal, DownloadManager::Downloading);
    PendingList::SetReceivedPing(9);
    EXPECT_TRUE(WindowOf(9).pinged);
    // A ping for an action that left the list changes nothing.
    PendingList::SetReceivedPing(10);
    EXPECT_FALSE(PendingList::InList(10));
}

TEST_F(PendingListTest, MixedRequestGetsAWholeActionEntry) {
    PendingList::Add(5, now, TimeInterval(cMinute), {Hashed("616263"), ByOrdinal(1), Hashed("00")},
                     DownloadManager::Downloading);
    // The hashed entry pinged, the whole-action one not: the action is not pinged.
    PendingList::SetReceivedCRCPing(0x648CBB73u);
    EXPECT_FALSE(WindowOf(5).pinged);
    PendingList::SetReceivedCRCPing(CRCOfHexHash(ConstData(std::string_view("00"))));
    EXPECT_FALSE(WindowOf(5).pinged);
}

TEST_F(PendingListTest, ActionWithoutDownloadsIsAvailableAtOnce) {
    EXPECT_TRUE(DownloadsAvailable(3, {}, services));
    EXPECT_EQ(services.questions, 0);
    EXPECT_FALSE(PendingList::InList(3));
    // With entries left from before, an empty list drops them.
    PendingList::Add(3, now, TimeInterval(cMinute), ordinal, DownloadManager::Downloading);
    EXPECT_TRUE(DownloadsAvailable(3, {}, services));
    EXPECT_FALSE(PendingList::InList(3));
}

TEST_F(PendingListTest, SecondQuestionInTheWindowDoesNotAsk) {
    EXPECT_FALSE(DownloadsAvailable(3, ordinal, services));
    EXPECT_EQ(services.questions, 1);
    EXPECT_EQ(services.presets.front(), DownloadManager::ReadyForRequest);
    EXPECT_EQ(PendingList::GetStatus(3), DownloadManager::Downloading);
    const Window first = WindowOf(3);
    EXPECT_EQ(first.time, now);
    EXPECT_EQ(first.interval.Microseconds(), 30 * cMinute);

    now = At(1029);
    EXPECT_FALSE(DownloadsAvailable(3, ordinal, services));
    EXPECT_EQ(services.questions, 1);
    // Past the window the relay is asked again and the window moves.
    now = At(1031);
    services.available = true;
    EXPECT_TRUE(DownloadsAvailable(3, ordinal, services));
    EXPECT_EQ(services.questions, 2);
}

TEST_F(PendingListTest, PingInTheWindowAsksWhenAJobSlotIsFree) {
    EXPECT_FALSE(DownloadsAvailable(3, ordinal, services));
    now = At(1005);
    PendingList::SetReceivedPing(3);
    services.jobOpen = false;
    EXPECT_FALSE(DownloadsAvailable(3, ordinal, services));
    EXPECT_EQ(services.questions, 1);
    services.jobOpen = true;
    EXPECT_FALSE(DownloadsAvailable(3, ordinal, services));
    EXPECT_EQ(services.questions, 2);
    // Not available after all: a new entry waits the checking interval from now, unpinged.
    const Window next = WindowOf(3);
    EXPECT_EQ(next.time, At(1005));
    EXPECT_EQ(next.interval.Microseconds(), 30 * cMinute);
    EXPECT_FALSE(next.pinged);
    EXPECT_FALSE(DownloadsAvailable(3, ordinal, services));
    EXPECT_EQ(services.questions, 2);
}

// Anyone may send a ping: pinged twice a second for three minutes, an action asked about by its
// ordinals and one asked about by the hashes of its items ask the relay within the allowance of
// pinged questions (at most cPingedQuestionsPerMinute in any minute, the two together), and the
// list keeps one entry per action or item. A ping past the allowance stays and asks once one is
// given.
TEST_F(PendingListTest, PingsAskBeforeTheirTimeWithinTheirAllowance) {
    EXPECT_FALSE(DownloadsAvailable(3, ordinal, services));
    EXPECT_FALSE(DownloadsAvailable(8, hashed, services));
    ASSERT_EQ(services.questions, 2);
    const std::uint32_t crcs[] = {CRCOfHexHash(ConstData(std::string_view("616263"))),
                                  CRCOfHexHash(ConstData(std::string_view("00")))};
    std::vector<Instant> asked;
    const Instant start = now;
    for (int half = 0; half < 360; ++half) {
        now = start + TimeInterval(half * cMinute / 120);
        PendingList::SetReceivedPing(3);
        for (const std::uint32_t crc : crcs)
            PendingList::SetReceivedCRCPing(crc);
        for (const auto& [id, items] : {std::pair{3, &ordinal}, std::pair{8, &hashed}}) {
            const int before = services.questions;
            EXPECT_FALSE(DownloadsAvailable(id, *items, services));
            if (services.questions != before) asked.push_back(now);
        }
        EXPECT_EQ(PendingList::Size(), 3u);
    }
    std::size_t most = 0;
    for (std::size_t first = 0; first < asked.size(); ++first) {
        std::size_t inMinute = 0;
        for (std::size_t next = first;
             next < asked.size() && asked[next] - asked[first] <= TimeInterval(cMinute); ++next)
            ++inMinute;
        most = std::max(most, inMinute);
    }
    EXPECT_EQ(most, PendingList::cPingedQuestionsPerMinute);
    EXPECT_EQ(asked.size(), PendingList::cPingedQuestionsAtOnce + 3u * 60 / 10 - 1);

    // Once the allowance is spent, a ping waits for it and asks when one is given.
    for (std::uint32_t spend = 0; spend <= PendingList::cPingedQuestionsAtOnce; ++spend) {
        PendingList::SetReceivedPing(3);
        EXPECT_FALSE(DownloadsAvailable(3, ordinal, services));
    }
    const int before = services.questions;
    EXPECT_TRUE(WindowOf(3).pinged);
    EXPECT_FALSE(DownloadsAvailable(3, ordinal, services));
    EXPECT_EQ(services.questions, before);
    now += PendingList::cPingedQuestionSpacing;
    EXPECT_FALSE(DownloadsAvailable(3, ordinal, services));
    EXPECT_EQ(services.questions, before + 1);
    EXPECT_FALSE(WindowOf(3).pinged);
}

TEST_F(PendingListTest, RetryAsksAtOnceAndKeepsTheOldWindow) {
    EXPECT_FALSE(DownloadsAvailable(3, ordinal, services));
    now = At(1010);
    PendingList::TriggerRetries();
    services.answerStatus = DownloadManager::WaitingToRetry;
    EXPECT_FALSE(DownloadsAvailable(3, ordinal, services));
    EXPECT_EQ(services.questions, 2);
    const Window kept = WindowOf(3);
    EXPECT_EQ(kept.time, At(1000));
    EXPECT_EQ(kept.interval.Microseconds(), 30 * cMinute);
    EXPECT_EQ(PendingList::GetStatus(3), DownloadManager::WaitingToRetry);
}

TEST_F(PendingListTest, PeersDecideInsideTheWindow) {
    EXPECT_FALSE(DownloadsAvailable(3, ordinal, services));
    services.peerProcessing = true;
    services.peerRemove = true;
    services.available = true;
    EXPECT_TRUE(DownloadsAvailable(3, ordinal, services));
    EXPECT_EQ(services.questions, 2);
    EXPECT_FALSE(PendingList::InList(3));
}

} // namespace
