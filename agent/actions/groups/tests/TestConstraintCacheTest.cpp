// The recorded waiting condition: its reset and setters, the group's pools, and the re-check of
// each reason code against services that answer as a test tells them.
#include "agent/actions/groups/TestConstraintCache.h"

#include "agent/actions/relevant/PendingList.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class FakeConstraintServices : public ConstraintServices {
public:
    std::optional<bool> Evaluate(const std::string& site, const std::string& expression,
                                 std::uint64_t origin, std::uint32_t index) override {
        evaluated.push_back(site + "|" + expression + "|" + std::to_string(origin) + "|" +
                            std::to_string(index));
        if (!sites.count(site)) return std::nullopt;
        return truths.count(expression) ? truths[expression] : false;
    }
    bool SiteFound(const std::string& url) override { return sites.count(url) != 0; }
    std::optional<bool> SiteByNameIsActionSite(const std::string& name) override {
        if (!names.count(name)) return std::nullopt;
        return names[name];
    }
    bool LocalLogin() override { return local; }
    bool RemoteLogin() override { return remote; }
    std::optional<bool> ActionLocked(const std::string& site) override {
        if (site.empty()) return globalLock;
        if (!sites.count(site)) return std::nullopt;
        return siteLock;
    }
    bool MirrorDownloadUrlConfigured() override { return mirror; }
    Instant ApparentServerDate() override { return serverDate; }
    bool DownloadsAvailable(std::uint64_t, const std::list<RelevantDownloadItem>&) override {
        return available;
    }
    DownloadManager::Status JobStatus(std::uint64_t, const std::string&) override {
        return jobStatus;
    }
    void UpdatePeerDownloadStatus(std::uint64_t) override { ++peerUpdates; }
    std::uint32_t ActionStateFlags(const NotationReference&) override { return flags; }
    std::string SizeLimitMBText() override { return "100"; }
    bool IsPreferredRelay() override { return preferred; }
    bool AnyLockedSites() override { return anyLocked; }
    std::optional<bool> SiteLocked(const std::string& site) override {
        if (!sites.count(site)) return std::nullopt;
        return siteLock;
    }

    std::map<std::string, bool> sites{{"http://site-a", true}};
    std::map<std::string, bool> truths;
    std::map<std::string, bool> names;
    std::vector<std::string> evaluated;
    bool local = false, remote = false, globalLock = false, siteLock = false, mirror = false;
    bool available = false, preferred = true, anyLocked = false;
    Instant serverDate;
    DownloadManager::Status jobStatus = DownloadManager::Available;
    std::uint32_t flags = 0;
    int peerUpdates = 0;
};

class TestConstraintCacheTest : public ::testing::Test {
protected:
    // Whether the record still holds; it is re-armed with the same values between calls.
    bool Holds() { return record.ConstraintNotChanged(*notation, 10, downloads, services); }
    void Record(std::uint32_t reason, const std::string& subject = "http://site-a",
                const std::string& relevance = "exists file \"x\"") {
        record.SetConstraint(7, reason, subject, relevance);
    }

    TestConstraint record;
    FakeConstraintServices services;
    std::list<RelevantDownloadItem> downloads;
    // The fake reads no notation; any reference object will do.
    const NotationReference* notation = reinterpret_cast<const NotationReference*>(&record);
};

TEST_F(TestConstraintCacheTest, SettersAndReset) {
    record.waitUntil = Instant(5);
    record.lastDownloadStatus = DownloadManager::Failed;
    record.SetActivateWhenConstraint(7, 3, "http://site-a", "true", "1234");
    EXPECT_TRUE(record.isSet);
    EXPECT_TRUE(record.activateWhen);
    EXPECT_EQ(record.originId, 1234u);
    record.SetActivateWhenConstraint(7, 3, "s", "r", "12x");
    EXPECT_EQ(record.originId, 0u);
    record.groupConstraint = std::make_unique<GroupActivationConstraint>();
    record.Reset();
    EXPECT_FALSE(record.isSet);
    EXPECT_FALSE(record.activateWhen);
    EXPECT_EQ(record.reason, 0u);
    EXPECT_TRUE(record.subject.empty());
    EXPECT_EQ(record.groupConstraint, nullptr);
    EXPECT_EQ(record.waitUntil, Instant(5));
    EXPECT_EQ(record.lastDownloadStatus, DownloadManager::Failed);
    // A copy starts empty.
    Record(211);
    const TestConstraint copy(record);
    EXPECT_FALSE(copy.isSet);
}

TEST_F(TestConstraintCacheTest, GenericRelevance) {
    EXPECT_FALSE(Holds()) << "reason 0 changes at once";
    EXPECT_TRUE(services.evaluated.empty());
    Record(0);
    EXPECT_FALSE(Holds());
    Record(210);
    EXPECT_TRUE(Holds());
    EXPECT_EQ(services.evaluated.back(), "http://site-a|exists file \"x\"|0|10");
    services.truths["exists file \"x\""] = true;
    EXPECT_FALSE(Holds());
    EXPECT_FALSE(record.isSet);
    // A site that is not found counts as changed.
    Record(210, "http://site-b");
    EXPECT_FALSE(Holds());
    // Activate-when takes the generic case whatever the code.
    record.SetActivateWhenConstraint(7, 211, "http://site-a", "false", "9");
    services.flags = TestConstraint::requiresRestartFlag;
    EXPECT_TRUE(Holds());
    EXPECT_EQ(services.evaluated.back(), "http://site-a|false|9|10");
}

TEST_F(TestConstraintCacheTest, RestartAndLoginFlags) {
    Record(211);
    services.flags = TestConstraint::requiresRestartFlag;
    EXPECT_TRUE(Holds());
    EXPECT_TRUE(Holds());
    services.flags = TestConstraint::requiresLoginFlag;
    EXPECT_FALSE(Holds());
    Record(212);
    EXPECT_TRUE(Holds());
    services.flags = 0;
    EXPECT_FALSE(Holds());
    EXPECT_TRUE(services.evaluated.empty());
}

TEST_F(TestConstraintCacheTest, GroupWaitsUntilASubActionIsRelevant) {
    Record(1);
    record.groupConstraint = std::make_unique<GroupActivationConstraint>();
    for (std::uint32_t i = 1; i <= 3; ++i)
        record.groupConstraint->AddSubAction(100 + i, i, "sub " + std::to_string(i),
                                             "http://site-a");
    EXPECT_TRUE(Holds());
    ASSERT_EQ(services.evaluated.size(), 3u);
    EXPECT_EQ(services.evaluated[1], "http://site-a|sub 2|102|12");
    services.truths["sub 3"] = true;
    EXPECT_FALSE(Holds());
    EXPECT_EQ(record.groupConstraint, nullptr);
}

TEST_F(TestConstraintCacheTest, PoolsKeepEachTextOnce) {
    GroupActivationConstraint group;
    group.AddSubAction(1, 1, "r", "http://site-a");
    group.AddSubAction(2, 2, "r", "http://site-a");
    group.AddSubAction(3, 3, "q", "http://site-b");
    EXPECT_EQ(group.Count(), 3u);
    EXPECT_EQ(group.RelevanceCount(), 2u);
    EXPECT_EQ(group.SiteContextCount(), 2u);
    EXPECT_EQ(group.GetRelevanceExpression(1), "r");
    EXPECT_EQ(group.GetSiteContext(2), "http://site-b");
    EXPECT_EQ(group.GetDravinContext(1), 2u);
    EXPECT_EQ(group.GetSubActionOffset(2), 3u);
}

TEST_F(TestConstraintCacheTest, ReasonsWithoutRelevance) {
    struct Case {
        const char* name;
        std::uint32_t reason;
        const char* subject;
        void (*set)(FakeConstraintServices&, TestConstraint&);
        bool holds;
    };
    const auto none = [](FakeConstraintServices&, TestConstraint&) {};
    const Case cases[] = {
        {"script", 237, "", none, true},
        {"site missing", 202, "http://site-b", none, true},
        {"site there", 202, "http://site-a", none, false},
        {"global lock", 203, "",
         [](FakeConstraintServices& s, TestConstraint&) { s.globalLock = true; }, true},
        {"no global lock", 203, "", none, false},
        {"site lock", 203, "http://site-a",
         [](FakeConstraintServices& s, TestConstraint&) { s.siteLock = true; }, true},
        {"lock of missing site", 203, "http://site-b", none, false},
        {"no login yet", 206, "", none, true},
        {"logged in", 206, "", [](FakeConstraintServices& s, TestConstraint&) { s.local = true; },
         false},
        {"time ahead", 208, "",
         [](FakeConstraintServices& s, TestConstraint& r) {
             s.serverDate = Instant(1);
             r.waitUntil = Instant(2);
         },
         true},
        {"time reached", 208, "",
         [](FakeConstraintServices& s, TestConstraint& r) {
             s.serverDate = Instant(2);
             r.waitUntil = Instant(2);
         },
         false},
        {"mirror waits for downloads", 208, "",
         [](FakeConstraintServices& s, TestConstraint& r) {
             s.mirror = true;
             r.mirrorCheck = true;
             r.waitUntil = Instant();
         },
         true},
        {"no site by name", 235, "site-c", none, true},
        {"named action site", 235, "site-c",
         [](FakeConstraintServices& s, TestConstraint&) { s.names["site-c"] = true; }, false},
        {"named other site", 235, "site-c",
         [](FakeConstraintServices& s, TestConstraint&) { s.names["site-c"] = false; }, true},
        {"not preferred relay", 241, "100",
         [](FakeConstraintServices& s, TestConstraint&) { s.preferred = false; }, true},
        {"preferred relay", 241, "100", none, false},
        {"other size limit", 241, "50",
         [](FakeConstraintServices& s, TestConstraint&) { s.preferred = false; }, false},
        {"no locked sites", 245, "http://site-a", none, false},
        {"locked site", 245, "http://site-a",
         [](FakeConstraintServices& s, TestConstraint&) {
             s.anyLocked = true;
             s.siteLock = true;
         },
         true},
        {"locked, site gone", 245, "http://site-b",
         [](FakeConstraintServices& s, TestConstraint&) { s.anyLocked = true; }, true},
        {"unlocked site", 245, "http://site-a",
         [](FakeConstraintServices& s, TestConstraint&) { s.anyLocked = true; }, false},
        {"downloads unavailable", 247, "", none, true},
        {"downloads available", 247, "",
         [](FakeConstraintServices& s, TestConstraint&) { s.available = true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConstraintServices fresh;
        TestConstraint one;
        one.SetConstraint(7, c.reason, c.subject, "");
        c.set(fresh, one);
        EXPECT_EQ(one.ConstraintNotChanged(*notation, 0, downloads, fresh), c.holds);
        EXPECT_EQ(one.isSet, c.holds);
        EXPECT_TRUE(fresh.evaluated.empty());
    }
}

TEST_F(TestConstraintCacheTest, UserRequirement) {
    struct Case {
        const char* subject;
        bool ui;
        std::uint32_t consoles;
        bool local;
        bool remote;
        bool holds;
    };
    const Case cases[] = {
        {"", false, 0, true, true, true},
        {"RequireUser", true, 0, true, true, true},
        {"RequireUser", false, 0, false, true, true},
        {"RequireUser", false, 1, false, true, false},
        {"RequireUser", false, 0, true, false, false},
        {"RequireNoUser", false, 0, true, false, true},
        {"RequireNoUser", false, 1, false, true, true},
        {"RequireNoUser", false, 0, false, true, false},
        {"other", false, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.subject << c.ui << c.consoles << c.local << c.remote);
        FakeConstraintServices fresh;
        fresh.local = c.local;
        fresh.remote = c.remote;
        TestConstraint one;
        one.SetConstraint(7, 4, c.subject, "");
        one.hasUserInterface = c.ui;
        one.remoteConsoles = c.consoles;
        EXPECT_EQ(one.ConstraintNotChanged(*notation, 0, downloads, fresh), c.holds);
    }
}

TEST_F(TestConstraintCacheTest, DownloadsPending) {
    Record(209);
    record.useRecordedStatus = true;
    record.lastDownloadStatus = DownloadManager::Downloading;
    services.jobStatus = DownloadManager::Downloading;
    EXPECT_TRUE(Holds());
    EXPECT_EQ(services.peerUpdates, 1);
    Record(209);
    record.useRecordedStatus = true;
    services.jobStatus = DownloadManager::Available;
    EXPECT_FALSE(Holds());

    Record(209);
    services.jobStatus = DownloadManager::Available;
    EXPECT_TRUE(Holds());
    services.jobStatus = DownloadManager::Downloading;
    EXPECT_FALSE(Holds());
    // The relay has no room: the status is kept for the caller.
    Record(209);
    services.jobStatus = DownloadManager::Available;
    RelevantDownloadItem item;
    item.byOrdinal = true;
    PendingList::Add(7, Instant(), TimeInterval(), {item}, DownloadManager::RelayNoSpace);
    EXPECT_FALSE(Holds());
    EXPECT_EQ(record.lastDownloadStatus, DownloadManager::RelayNoSpace);
    PendingList::Cleanup();
    Record(209, "http://site-b");
    EXPECT_FALSE(Holds());
}

} // namespace
