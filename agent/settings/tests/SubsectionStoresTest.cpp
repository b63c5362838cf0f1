// The named stores: typed access through the dated adapter and the plain key-path stores, the
// inspector settings context and the platform option functions.
#include "agent/settings/NamedSettingStores.h"

#include "agent/settings/PlatformOptions.h"
#include "agent/settings/ZELSettingsContext.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "testing/ScopedEnvironment.h"

namespace {

class SubsectionStoresTest : public ConfigFilesFixture {
protected:
    void SetUp() override { Replace(paths.client, ""); }
    static void StoreClient(const char* name, const char* text) {
        ASSERT_TRUE(ZELClientSettingStore().SetString(EncodingCast<UStringRef<UTF8>>(name),
                                                      EncodingCast<UStringRef<UTF8>>(text)));
    }
    Testing::ScopedEnvironment zone{"TZ", "UTC"};
};

TEST_F(SubsectionStoresTest, ClientBooleansAreValidOnlyAsZeroOrOne) {
    struct Case {
        const char* stored;
        bool withTrueDefault;
    };
    for (const auto& [stored, expected] : {Case{"0", false}, Case{"1", true}, Case{"2", true},
                                           Case{"-1", true}, Case{"", true}, Case{"yes", true}}) {
        StoreClient("_ZELClient_Flag", stored);
        EXPECT_EQ(ZELClientSettingStore().GetBoolWithDefault(U8("_ZELClient_Flag"), true), expected)
            << stored;
        EXPECT_EQ(ZELClientSettingStore().GetBoolWithDefault(U8("_ZELClient_Flag"), false),
                  std::string(stored) == "1")
            << stored;
    }
}

TEST_F(SubsectionStoresTest, ADeletionMarkReadsAsNotFound) {
    StoreClient("_ZELClient_Gone", "1");
    ASSERT_TRUE(UnixPlatform::ZELSettingStore().Clear(U8("Client"), U8("_ZELClient_Gone"),
                                                      Instant::Now(), nullptr));
    bool found = true;
    ZELClientSettingStore().GetString(U8("_ZELClient_Gone"), found);
    EXPECT_FALSE(found);
    EXPECT_TRUE(ZELClientSettingStore().GetBoolWithDefault(U8("_ZELClient_Gone"), true));
}

TEST_F(SubsectionStoresTest, NegativeNumbersOfTheDatedAdapterNeedTheUnsignedFlag) {
    ASSERT_TRUE(ZELClientSettingStore().SetInt64(U8("n"), -5));
    EXPECT_EQ(ZELClientSettingStore().GetStringWithDefault(U8("n"), U8("")).SizeInUnits(), 20u);
    EXPECT_EQ(ZELClientSettingStore().GetInt64WithDefault(U8("n"), 0, 2), -5);
    EXPECT_EQ(ZELClientSettingStore().GetInt64WithDefault(U8("n"), 7, 0), 7);
    ASSERT_TRUE(UnixPlatform::ZELGlobalOptionStore().SetInt64(U8("n"), -5));
    EXPECT_EQ(UnixPlatform::ZELGlobalOptionStore().GetInt64WithDefault(U8("n"), 0, 0), -5);
}

TEST_F(SubsectionStoresTest, BoundsAreInclusiveAndOutsideGivesTheDefault) {
    struct Case {
        const char* stored;
        std::uint32_t expected;
    };
    for (const auto& [stored, expected] : {Case{"9", 15}, Case{"10", 10}, Case{"20", 20},
                                           Case{"21", 15}, Case{"4294967296", 15}, Case{"x", 15}}) {
        StoreClient("bounded", stored);
        EXPECT_EQ(ZELClientSettingStore().GetUInt32WithMinMaxDefault(U8("bounded"), 10, 20, 15),
                  expected)
            << stored;
    }
    StoreClient("wide", "18446744073709551615");
    EXPECT_EQ(ZELClientSettingStore().GetUInt64WithMinMaxDefault(U8("wide"), 0, ~0ULL, 1), ~0ULL);
    EXPECT_EQ(ZELClientSettingStore().GetInt64WithMinMaxDefault(U8("wide"), -10, 10, 3, 2), -1);
}

TEST_F(SubsectionStoresTest, PlainStoresTakeAnyNonZeroNumberAsTrue) {
    auto& global = UnixPlatform::ZELGlobalOptionStore();
    ASSERT_TRUE(global.SetUInt32(U8("Flag"), 7));
    bool found = false;
    EXPECT_TRUE(global.GetBool(U8("Flag"), found));
    EXPECT_TRUE(found);
    ASSERT_TRUE(global.SetBool(U8("Flag"), false));
    EXPECT_FALSE(global.GetBoolWithDefault(U8("Flag"), true));
    // Plain values carry no date.
    EXPECT_EQ(
        Read(paths.client),
        "\n[Software\\Tarnel\\Morvane\\GlobalOptions]\nFlag                           = 0\n\n");
}

TEST_F(SubsectionStoresTest, FileLocationDefaultsAreStoredOnlyWhenAskedAndNotEmpty) {
    auto& client = ZELClientSettingStore();
    const std::string before = Read(paths.client);
    EXPECT_TRUE(client.GetFileLocationWithDefault(U8("loc"), FileLocation(), true).IsEmpty());
    EXPECT_EQ(
        UTF8ToStd(client.GetFileLocationWithDefault(U8("loc"), FileLocation(U8("/a b")), false)
                      .PathRef()),
        "/a b");
    EXPECT_EQ(Read(paths.client), before);
    client.GetFileLocationWithDefault(U8("loc"), FileLocation(U8("/a b")), true);
    bool found = false;
    EXPECT_EQ(UTF8ToStd(client.GetFileLocation(U8("loc"), found).PathRef()), "/a b");
    EXPECT_TRUE(found);
}

TEST_F(SubsectionStoresTest, PlatformFlagsTellWhichFileAnswered) {
    Replace(paths.relay, "[Software\\Tarnel\\Morvane\\ClientRegister]\nFromRelay = r\n");
    ASSERT_TRUE(UnixPlatform::ZELServerClientRegister().SetString(U8("Own"), U8("c")));
    std::uint32_t flags = 7;
    bool found = false;
    UnixPlatform::ZELServerClientRegister().GetString(U8("FromRelay"), found, &flags);
    EXPECT_TRUE(found);
    EXPECT_EQ(flags, 0u);
    UnixPlatform::ZELServerClientRegister().GetString(U8("Own"), found, &flags);
    EXPECT_EQ(flags, 1u);
    StoreClient("dated", "v");
    ZELClientSettingStore().GetString(U8("dated"), found, &flags);
    EXPECT_EQ(flags, 1u);
}

TEST_F(SubsectionStoresTest, TheNamedStoresUseTheirOwnSectionsAndPaths) {
    ASSERT_TRUE(ZELAdministratorsSettingStore().SetString(U8("a"), U8("1")));
    ASSERT_TRUE(ZELCustomSiteSettingStore().SetString(U8("b"), U8("2")));
    ASSERT_TRUE(UnixPlatform::PropServerSettingStore().SetString(U8("c"), U8("3")));
    const std::string text = Read(paths.client);
    for (const char* section : {"[Software\\Tarnel\\Morvane\\Settings\\Administrators\\a]",
                                "[Software\\Tarnel\\Morvane\\Settings\\CustomSites\\b]",
                                "[Software\\Tarnel\\Quennet\\PropServer]"})
        EXPECT_NE(text.find(section), std::string::npos) << section;
    ZELSettingsContext context;
    EXPECT_EQ(&context.GetInspectorSettingStore(), &UnixPlatform::ZELSettingStore());
    EXPECT_EQ(&context.GetInspectorSitesStore(), &UnixPlatform::ZELSitesStore());
}

TEST_F(SubsectionStoresTest, RefreshOptionsReadsChangedFiles) {
    Replace(paths.relay, "[Software\\Tarnel\\Morvane\\GlobalOptions]\nX = 1\n");
    EXPECT_EQ(UnixPlatform::ZELGlobalOptionStore().GetUInt32WithDefault(U8("X"), 0), 1u);
    Replace(paths.relay, "[Software\\Tarnel\\Morvane\\GlobalOptions]\nX = 22\n");
    UnixPlatform::RefreshOptions();
    EXPECT_EQ(UnixPlatform::ZELGlobalOptionStore().GetUInt32WithDefault(U8("X"), 0), 22u);
}

TEST(PlatformOptions, TheMastheadLocationComesFromTheEnvironment) {
    Testing::ScopedEnvironment environment("ZELClientActionMastheadPath", "/tmp/m");
    EXPECT_EQ(UTF8ToStd(UnixPlatform::ActionMasthead().PathRef()), "/tmp/m");
    EXPECT_EQ(UTF8ToStd(UnixPlatform::ActionMastheadBackup().PathRef()), "/tmp/m.bak1024");
    // Copying the masthead onto itself copies nothing.
    EXPECT_TRUE(UnixPlatform::SetActionMasthead(UnixPlatform::ActionMasthead()));
    EXPECT_FALSE(UnixPlatform::SetActionMasthead(FileLocation(U8("/nonexistent/masthead"))));
    EXPECT_EQ(UTF8ToStd(UnixPlatform::GetDefaultStorageLocation().PathRef()), "/var/opt/ZELClient");
    EXPECT_EQ(UTF8ToStd(UnixPlatform::GetDefaultLibLocation().PathRef()), "/opt/ZELClient/ZELLib");
}

} // namespace
