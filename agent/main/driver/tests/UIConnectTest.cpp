// UIConnect: the site list walk, the site-map changes, the stop request and the notify flag.
#include "agent/main/driver/UIConnect.h"

#include "agent/sites/SiteMapHolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Sites and locations are opaque to the callbacks: the double hands out addresses of its own.
struct UIConnectDouble : UIConnectServices {
    Site* FirstSite() override { return sites.empty() ? nullptr : At(0); }
    Site* NextSite(Site& site) override {
        const std::size_t next =
            static_cast<std::size_t>(reinterpret_cast<char*>(&site) - sites.data()) + 1;
        return next < sites.size() ? At(next) : nullptr;
    }
    bool GetUserNotify(const MessageLocation& location) override { return notify[&location]; }
    void SetUserNotify(MessageLocation& location, bool on) override {
        notify[&location] = on;
        calls += "notify ";
    }
    void LocationRelevant(const MessageLocation&, bool relevant) override {
        calls += relevant ? "relevant " : "irrelevant ";
    }
    void RemoveAdviceIndices(int first, int last) override {
        calls += "remove(" + std::to_string(first) + "," + std::to_string(last) + ") ";
    }
    bool GetStopRequest() override { return stop; }
    Site* At(std::size_t index) { return reinterpret_cast<Site*>(&sites[index]); }

    std::vector<char> sites;
    std::map<const MessageLocation*, bool> notify;
    std::string calls;
    bool stop = false;
};

class UIConnectTest : public ::testing::Test {
protected:
    UIConnectTest() { UIConnect::SetServices(&services); }
    ~UIConnectTest() override { UIConnect::SetServices(nullptr); }
    UIConnectDouble services;
};

TEST_F(UIConnectTest, GetSiteWalksTheListAndGivesNonePastItsEnd) {
    EXPECT_EQ(UIConnect::GetSiteCount(), 0u);
    EXPECT_EQ(UIConnect::GetSite(0), nullptr);
    services.sites.resize(3);
    EXPECT_EQ(UIConnect::GetSiteCount(), 3u);
    for (unsigned long i = 0; i < 3; ++i)
        EXPECT_EQ(UIConnect::GetSite(i), services.At(i));
    EXPECT_EQ(UIConnect::GetSite(UIConnect::GetSiteCount()), nullptr);
    EXPECT_EQ(UIConnect::GetSite(1000), nullptr);
}

TEST_F(UIConnectTest, LocationRelevantCountsOneSiteMapChangePerCall) {
    char storage[2] = {};
    MessageLocation& first = *reinterpret_cast<MessageLocation*>(&storage[0]);
    const std::uint32_t before = SiteMapHolder::GetInstance();
    UIConnect::LocationRelevant(first, true);
    EXPECT_EQ(SiteMapHolder::GetInstance(), before + 1);
    UIConnect::LocationRelevant(first, false);
    EXPECT_EQ(SiteMapHolder::GetInstance(), before + 2);
    // The notify flag is set only where it was not set yet.
    EXPECT_EQ(services.calls, "notify relevant irrelevant ");
    services.sites.resize(1);
    Site& site = *services.At(0);
    UIConnect::UpdateSite(site);
    EXPECT_EQ(SiteMapHolder::GetInstance(), before + 3);
}

TEST_F(UIConnectTest, ProgressFollowsTheStopRequestAndIsNeverActive) {
    EXPECT_FALSE(UIConnect::ProgressGetStopped());
    services.stop = true;
    EXPECT_TRUE(UIConnect::ProgressGetStopped());
    EXPECT_FALSE(UIConnect::ProgressActive());
    UIConnect::RemoveAdviceIndices(2, 5);
    EXPECT_EQ(services.calls, "remove(2,5) ");
}

// The support addresses are the program's own; what needs the agent fails loudly without it.
TEST(UIConnectWithoutServicesTest, SupportAddressesAreFixedAndTheRestNeedsTheAgent) {
    ASSERT_FALSE(UIConnect::HasServices());
    EXPECT_FALSE(EncodingCast<std::string>(UIConnect::GetTechSupportSite().UText()).empty());
    EXPECT_FALSE(EncodingCast<std::string>(UIConnect::GetTechSupportReplyTo()).empty());
    EXPECT_THROW(UIConnect::ProgressGetStopped(), MissingUIConnectServices);
    EXPECT_THROW(UIConnect::GetSiteCount(), MissingUIConnectServices);
    EXPECT_THROW(UIConnect::RemoveAdviceIndices(0, 1), MissingUIConnectServices);
}

} // namespace
