// The default subscription services: the custom site names are the "CustomSites" section's, in
// the store's order, and the relevance guard is none; under the C and C.UTF-8 locales.
#include "agent/sites/subscription/SubscriptionServices.h"

#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "foundation/core/time/Instant.h"
#include "testing/ScopedLocale.h"

#include <gmock/gmock.h>

namespace {

class DefaultSubscriptionServices : public ConfigFilesFixture,
                                    public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(locale.Use(GetParam()));
        Replace(paths.client, "");
        SetConfigFileToReparse();
        ReparseConfigFile();
    }
    static bool SetIn(const char* section, const char* name) {
        return UnixPlatform::ZELSettingStore().Set(StdToUTF8Ref(section), StdToUTF8Ref(name),
                                                   U8("1"), Instant::Now(), nullptr);
    }

    Testing::ScopedLocale locale;
};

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

INSTANTIATE_TEST_SUITE_P(Locales, DefaultSubscriptionServices, testing::Values("C", "C.UTF-8"));

} // namespace
