// Setting arrays: the names of a section, prefixed client settings, and the JSON settings file
// with its malformed forms.
#include "agent/settings/arrays/SettingArray.h"

#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "foundation/formats/json/JSONErrors.h"
#include "foundation/formats/jsonserial/NoSuchJSONValue.h"

namespace {

class SettingArrayTest : public EmptySettingsFixture {
protected:
    static bool SetIn(const char* section, const char* name, const char* value) {
        return UnixPlatform::ZELSettingStore().Set(
            EncodingCast<UStringRef<UTF8>>(section), EncodingCast<UStringRef<UTF8>>(name),
            EncodingCast<UStringRef<UTF8>>(value), Instant::Now(), nullptr);
    }
    std::string Json(const std::string& name, const std::string& text) {
        return folder.WriteFile(name, text);
    }
};

std::vector<std::string> Names(const SettingArray& array) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < array.GetCount(); ++i)
        names.push_back(UTF8ToStd(array.Get(i)));
    return names;
}

TEST_P(SettingArrayTest, ASectionsPresentSettingsInStoreOrder) {
    const SettingArray empty(U8("Administrators"));
    EXPECT_EQ(empty.GetCount(), 0u);
    EXPECT_FALSE(empty.Find(U8("anyone")));
    EXPECT_THROW(empty.Get(0), BadIndex);

    ASSERT_TRUE(SetIn("Administrators", "alice", ""));
    ASSERT_TRUE(SetIn("Administrators", "Bob", "x"));
    ASSERT_TRUE(SetIn("Administrators", "carol", "y"));
    ASSERT_TRUE(SetIn("CustomSites", "site", "z"));
    ASSERT_TRUE(UnixPlatform::ZELSettingStore().Clear(U8("Administrators"), U8("carol"),
                                                      Instant::Now(), nullptr));
    const SettingArray admins(U8("Administrators"));
    EXPECT_EQ(Names(admins), (std::vector<std::string>{"alice", "Bob"}));
    EXPECT_TRUE(admins.Find(U8("Bob")));
    EXPECT_FALSE(admins.Find(U8("bob"))) << "letter case counts";
    EXPECT_FALSE(admins.Find(U8("carol"))) << "deleted";
    EXPECT_THROW(admins.Get(admins.GetCount()), BadIndex);
    EXPECT_EQ(SettingArray(U8("")).GetCount(), 0u);
}

TEST_P(SettingArrayTest, PrefixedClientSettingsGiveTheirSuffixesAndValues) {
    ASSERT_TRUE(SetIn("Client", "_ZELClient_ArchiveManager_FileSet-Logs", "/var/log/*.log"));
    ASSERT_TRUE(SetIn("Client", "_ZELClient_ArchiveManager_FileSet-Dumps", "/core"));
    ASSERT_TRUE(SetIn("Client", "_ZELClient_ArchiveManager_Other", "x"));
    ASSERT_TRUE(SetIn("Client", "_ZELClient_ArchiveManager_FileSet-Gone", "x"));
    ASSERT_TRUE(UnixPlatform::ZELSettingStore().Clear(
        U8("Client"), U8("_ZELClient_ArchiveManager_FileSet-Gone"), Instant::Now(), nullptr));
    std::vector<SettingItem> items;
    FillSettingArray(U8("_zelclient_archivemanager_fileset-"), items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(UTF8ToStd(items[0].name), "Logs");
    EXPECT_EQ(UTF8ToStd(items[0].value), "/var/log/*.log");
    EXPECT_EQ(UTF8ToStd(items[1].name), "Dumps");
    FillSettingArray(U8(""), items);
    EXPECT_EQ(items.size(), 2u);
}

TEST_P(SettingArrayTest, TheJSONSettingsFileLoadsValuesAndNulls) {
    const std::string path = Json("s.json", R"({
        "global_settings": [{"key": "_ZELClient_A", "value": "1", "note": 5}],
        "client_settings": [{"key": "_ZELClient_B", "value": null},
                            {"key": "caf\u00e9", "value": "\u00e9t\u00e9"}],
        "other": true})");
    ClientSettingDataEntries entries;
    ParseJSONFile(FileLocation(StdToUTF8Ref(path)), entries);
    ASSERT_EQ(entries.globalSettings.size(), 1u);
    EXPECT_EQ(UTF8ToStd(entries.globalSettings[0].key), "_ZELClient_A");
    ASSERT_TRUE(entries.globalSettings[0].Value());
    EXPECT_EQ(UTF8ToStd(*entries.globalSettings[0].Value()), "1");
    ASSERT_EQ(entries.clientSettings.size(), 2u);
    EXPECT_FALSE(entries.clientSettings[0].Value());
    EXPECT_EQ(UTF8ToStd(entries.clientSettings[1].key), "caf\xC3\xA9");
    EXPECT_EQ(UTF8ToStd(*entries.clientSettings[1].Value()), "\xC3\xA9t\xC3\xA9");

    ClientSettingDataEntries empty;
    ParseJSONFile(FileLocation(StdToUTF8Ref(
                      Json("e.json", R"({"global_settings": [], "client_settings": []})"))),
                  empty);
    EXPECT_TRUE(empty.globalSettings.empty());
    EXPECT_TRUE(empty.clientSettings.empty());
}

TEST_P(SettingArrayTest, MalformedSettingsFilesLoadNothing) {
    struct Case {
        const char* text;
        bool typeMismatch; // else a missing member
    };
    const Case cases[] = {
        {R"({"global_settings": [{"key": "a"}], "client_settings": []})", false},
        {R"({"global_settings": [{"value": "a"}], "client_settings": []})", false},
        {R"({"global_settings": []})", false},
        {R"({"global_settings": [{"key": 5, "value": "a"}], "client_settings": []})", true},
        {R"({"global_settings": [{"key": "a", "value": 5}], "client_settings": []})", true},
        {R"({"global_settings": {}, "client_settings": []})", true},
        {R"([1, 2])", true},
    };
    for (const Case& c : cases) {
        ClientSettingDataEntries entries;
        entries.clientSettings.push_back(ClientSettingDataEntry{});
        const std::string path = Json("bad.json", c.text);
        if (c.typeMismatch)
            EXPECT_THROW(ParseJSONFile(FileLocation(StdToUTF8Ref(path)), entries), JSONTypeMismatch)
                << c.text;
        else
            EXPECT_THROW(ParseJSONFile(FileLocation(StdToUTF8Ref(path)), entries), NoSuchJSONValue)
                << c.text;
        EXPECT_EQ(entries.clientSettings.size(), 1u) << "nothing applied: " << c.text;
        EXPECT_TRUE(entries.globalSettings.empty());
    }
    for (const char* junk : {"{", "", "{\"global_settings\": [,]}", "\xFF\xFE"}) {
        ClientSettingDataEntries entries;
        EXPECT_THROW(ParseJSONFile(FileLocation(StdToUTF8Ref(Json("junk.json", junk))), entries),
                     DebuggableException)
            << junk;
        EXPECT_TRUE(entries.globalSettings.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, SettingArrayTest, ::testing::Values("C", "C.UTF-8"),
                         [](const auto& info) {
                             return std::string(info.param[1] == 0 ? "C" : "CUTF8");
                         });

} // namespace
