// Subscribing a custom site from the action-site masthead: the site made from a sound masthead,
// none from a refused masthead or for a site that exists, and the custom-site resolution going
// through it; under the C and C.UTF-8 locales.
#include "agent/main/AddCustomSiteFromMasthead.h"

#include "agent/sites/subscription/CustomSites.h"
#include "agent/sites/subscription/tests/SubscriptionFixture.h"

namespace {

using namespace SubscriptionTesting;
using testing::ElementsAre;

const std::string cCustomURL =
    "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/CustomSite_a";

// The recording services, subscribing through the start-up code's function.
class StartupServices : public RecordingServices {
public:
    Site* SubscribeCustomSite(const FileLocation& location, const UStringRef<UTF8>& name) override {
        calls.push_back("subscribe:" + Text(name));
        return AddCustomSiteFromMasthead(location, name);
    }
};

class AddCustomSiteFromMastheadTest : public SubscriptionFixture {
protected:
    void SetUp() override {
        SubscriptionFixture::SetUp();
        SubscriptionServices::Install(&startup);
    }
    StartupServices startup;
};

TEST_P(AddCustomSiteFromMastheadTest, MakesTheSiteBesideTheActionSite) {
    Site* site = AddCustomSiteFromMasthead(SignedMasthead(), U8("CustomSite_a"));
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(Text(site->Name()), "CustomSite_a");
    EXPECT_EQ(Text(site->m_siteLocator.UText()), cCustomURL);
    EXPECT_TRUE(site->m_siteType.IsCustomSite());
    EXPECT_EQ(Text(site->m_organization.Ref()), "ZEL Test");
    EXPECT_THAT(startup.calls, ElementsAre("yield", "computer-id"));

    // The site exists now: nothing is made.
    EXPECT_EQ(AddCustomSiteFromMasthead(SignedMasthead(), U8("CustomSite_a")), nullptr);
    EXPECT_EQ(Site::Count(), 1u);
}

TEST_P(AddCustomSiteFromMastheadTest, ARefusedMastheadOrNameMakesNothing) {
    const FileLocation unsigned_(StdToUTF8Ref(
        scratch.WriteFile("plain.azqm", MastheadEntity(MastheadHeaders(cActionSiteURL)))));
    EXPECT_EQ(AddCustomSiteFromMasthead(unsigned_, U8("CustomSite_a")), nullptr);
    EXPECT_THAT(startup.calls, ElementsAre("incompatible"));
    EXPECT_THROW(AddCustomSiteFromMasthead(SignedMasthead(), U8("CustomSite_../x")), BadSiteTag);
    EXPECT_EQ(Site::Count(), 0u);
}

TEST_P(AddCustomSiteFromMastheadTest, ResolvingCustomSitesSubscribesThroughIt) {
    startup.masthead = SignedMasthead();
    startup.actionSite = MakeSite(ActionType(), cActionSiteURL, "actionsite");
    startup.names = {"CustomSite_a", "Team"};
    startup.calls.clear();
    ResolveCustomSites();
    EXPECT_THAT(startup.Of("subscribe"), ElementsAre("subscribe:CustomSite_a"));
    Site* site = Site::FindSiteWithName(U8("CustomSite_a"));
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(Text(site->m_siteLocator.UText()), cCustomURL);
}

INSTANTIATE_TEST_SUITE_P(Locales, AddCustomSiteFromMastheadTest, testing::Values("C", "C.UTF-8"));

} // namespace
