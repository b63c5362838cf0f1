// The default subscription services: the custom site names are the "CustomSites" section's, in
// the store's order, and the relevance guard is none; under the C and C.UTF-8 locales.
#include "agent/sites/subscription/SubscriptionServices.h"

#include "agent/sites/subscription/tests/SettingsSectionFixture.h"

#include <gmock/gmock.h>

namespace {

using DefaultSubscriptionServices = SettingsSectionFixture;

TEST_P(DefaultSubscriptionServices, CustomSiteNamesAreTheCustomSitesSection) {
    SubscriptionServices& services = SubscriptionServices::Current();
    EXPECT_TRUE(services.CustomSiteNames().empty());
    ASSERT_TRUE(SetIn("CustomSites", "CustomSite_b"));
    ASSERT_TRUE(SetIn("CustomSites", "CustomSite_a"));
    ASSERT_TRUE(SetIn("Other", "CustomSite_c"));
    std::vector<std::string> names;
    for (const CopiedUString<UTF8>& name : services.CustomSiteNames())
        names.push_back(UTF8ToStd(name.Ref()));
    EXPECT_THAT(names, testing::ElementsAre("CustomSite_b", "CustomSite_a"));
    EXPECT_EQ(services.RelevanceGuard(), nullptr);
    EXPECT_EQ(services.ActionSite(), nullptr);
}

// "custom site subscribe TAG as NAME" stores the site's name under its tag: the resolution takes
// the name from the value. A setting whose value is no custom site name keeps naming by its own
// name, and so does one whose name is a custom site name.
TEST_P(DefaultSubscriptionServices, ASiteNameStoredUnderATagNamesThatSite) {
    const auto set = [](const char* name, const char* value) {
        return UnixPlatform::ZELSettingStore().Set(U8("CustomSites"), StdToUTF8Ref(name),
                                                   StdToUTF8Ref(value), Instant::Now(), nullptr);
    };
    ASSERT_TRUE(set("zeltest", "CustomSite_ZELTest"));
    ASSERT_TRUE(set("CustomSite_b", "Site B"));
    ASSERT_TRUE(set("other-tag", "1"));
    ASSERT_TRUE(set("lower", "customsite_lower"));
    std::vector<std::string> names;
    for (const CopiedUString<UTF8>& name : SubscriptionServices::Current().CustomSiteNames())
        names.push_back(UTF8ToStd(name.Ref()));
    EXPECT_THAT(names, testing::ElementsAre("CustomSite_ZELTest", "CustomSite_b", "other-tag",
                                            "customsite_lower"));
}

INSTANTIATE_TEST_SUITE_P(Locales, DefaultSubscriptionServices, testing::Values("C", "C.UTF-8"));

} // namespace
