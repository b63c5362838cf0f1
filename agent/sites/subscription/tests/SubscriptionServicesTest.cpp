// The custom site names of the settings: the "CustomSites" section's, in the store's order; under
// the C and C.UTF-8 locales.
#include "agent/sites/subscription/SubscriptionServices.h"

#include "agent/sites/subscription/tests/SettingsSectionFixture.h"

#include <gmock/gmock.h>

namespace {

using CustomSiteNamesFromSettingsTest = SettingsSectionFixture;

TEST_P(CustomSiteNamesFromSettingsTest, CustomSiteNamesAreTheCustomSitesSection) {
    EXPECT_TRUE(CustomSiteNamesFromSettings().empty());
    ASSERT_TRUE(SetIn("CustomSites", "CustomSite_b"));
    ASSERT_TRUE(SetIn("CustomSites", "CustomSite_a"));
    ASSERT_TRUE(SetIn("Other", "CustomSite_c"));
    std::vector<std::string> names;
    for (const CopiedUString<UTF8>& name : CustomSiteNamesFromSettings())
        names.push_back(UTF8ToStd(name.Ref()));
    EXPECT_THAT(names, testing::ElementsAre("CustomSite_b", "CustomSite_a"));
}

// "custom site subscribe TAG as NAME" stores the site's name under its tag: the resolution takes
// the name from the value. A setting whose value is no custom site name keeps naming by its own
// name, and so does one whose name is a custom site name.
TEST_P(CustomSiteNamesFromSettingsTest, ASiteNameStoredUnderATagNamesThatSite) {
    const auto set = [](const char* name, const char* value) {
        return UnixPlatform::ZELSettingStore().Set(U8("CustomSites"), StdToUTF8Ref(name),
                                                   StdToUTF8Ref(value), Instant::Now(), nullptr);
    };
    ASSERT_TRUE(set("zeltest", "CustomSite_ZELTest"));
    ASSERT_TRUE(set("CustomSite_b", "Site B"));
    ASSERT_TRUE(set("other-tag", "1"));
    ASSERT_TRUE(set("lower", "customsite_lower"));
    std::vector<std::string> names;
    for (const CopiedUString<UTF8>& name : CustomSiteNamesFromSettings())
        names.push_back(UTF8ToStd(name.Ref()));
    EXPECT_THAT(names, testing::ElementsAre("CustomSite_ZELTest", "CustomSite_b", "other-tag",
                                            "customsite_lower"));
}

INSTANTIATE_TEST_SUITE_P(Locales, CustomSiteNamesFromSettingsTest, testing::Values("C", "C.UTF-8"));

} // namespace
