// The agent's answers to a re-checked waiting condition without subscribed sites: a relevance of
// a site that is not found is no answer, sites by URL and name are not found, no user is logged
// in through the user interface, the size limit is the setting's default, a fresh availability
// question of hashed downloads keeps the action waiting, and the relevance conditions of a
// record keep holding while their site is missing only for the cases that say so; the global
// action lock holds by the stored lock state.
#include "agent/actions/relevant/AgentConstraintServices.h"
#include "agent/registration/tests/PluggedRegistrationDoubles.h"

#include "agent/actions/relevant/PendingList.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"

#include <gtest/gtest.h>

namespace {

// The process's options manager lives over these values: bound before any test asks for it.
FakeOptionValues& AgentOptionValues() {
    static FakeOptionValues values;
    return values;
}

struct BoundOptions : ::testing::Environment {
    void SetUp() override {
        OptionsManager::InstallOptionValues(AgentOptionValues());
        OptionsManager::The();
    }
};
::testing::Environment* const boundOptions = ::testing::AddGlobalTestEnvironment(new BoundOptions);

class AgentConstraintServicesTest : public ::testing::Test {
protected:
    void TearDown() override { PendingList::Cleanup(); }
    // The download queries reach the registration's capability tests.
    PluggedRegistrationDoubles registrationDoubles;
    AgentConstraintServices services{nullptr};
};

TEST_F(AgentConstraintServicesTest, WithoutSitesNothingIsFoundOrEvaluated) {
    EXPECT_FALSE(services.Evaluate("http://site-a/actions", "true", 0, 0).has_value());
    EXPECT_FALSE(services.Evaluate("", "true", 0, 0).has_value());
    EXPECT_FALSE(services.SiteFound("http://site-a/actions"));
    EXPECT_FALSE(services.SiteByNameIsActionSite("site-a").has_value());
    EXPECT_FALSE(services.SiteLocked("http://site-a/actions").has_value());
    EXPECT_FALSE(services.ActionLocked("http://site-a/actions").has_value());
    EXPECT_FALSE(services.LocalLogin());
    EXPECT_FALSE(services.RemoteLogin());
    EXPECT_EQ(services.SizeLimitMBText(), "4294967295");
}

TEST_F(AgentConstraintServicesTest, HashedDownloadsKeepTheActionWaiting) {
    RelevantDownloadItem item;
    item.hashValue = "616263";
    EXPECT_FALSE(services.DownloadsAvailable(7, {item}));
    EXPECT_TRUE(PendingList::InList(7));
    EXPECT_TRUE(services.DownloadsAvailable(8, {}));
}

TEST_F(AgentConstraintServicesTest, ConditionsOnAMissingSite) {
    const std::list<RelevantDownloadItem> none;
    const auto* notation = reinterpret_cast<const NotationReference*>(this);
    const struct {
        std::uint32_t reason;
        bool holds;
    } cases[] = {
        // The generic relevance case needs its site; a missing site holds 202 and 235.
        {5, false}, {202, true}, {235, true}, {237, true}, {206, true}, {209, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        TestConstraint record;
        record.SetConstraint(7, c.reason, "http://site-a/actions", "false");
        EXPECT_EQ(record.ConstraintNotChanged(*notation, 0, none, services), c.holds);
    }
}

// A waiting action held by the global lock (203 without a site) goes on once the lock no longer
// holds by this machine's clock: "true" alone holds without end, every date ends when it passes.
TEST_F(AgentConstraintServicesTest, TheGlobalLockHoldsUntilItsDatePasses) {
    constexpr StringOptionId cActionLockOption = 25;
    const struct {
        const char* stored;
        bool locked;
    } cases[] = {
        {"true", true},
        {"false", false},
        {"", false},
        {"Sat, 01 Jan 2000 00:00:00 +0000", false},
        {"Thu, 01 Jan 1970 00:00:00 +0000", false},
        {"Fri, 01 Jan 2100 00:00:00 +0000", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        AgentOptionValues().strings[cActionLockOption] = c.stored;
        EXPECT_EQ(services.ActionLocked(""), std::optional<bool>(c.locked));
    }
    AgentOptionValues().strings[cActionLockOption] = "";
}

} // namespace
