// The dated settings store: the file form of a setting, effective dates deciding between writes,
// deletion marks, iteration, removal and the routing of secret values to the password file.
#include "agent/settings/UnixSettingStore.h"

#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/configfiles/ConfigFileFormat.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/settings/configfiles/tests/FakeTextObfuscator.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/text/timetext/TimeToText.h"
#include "testing/ScopedEnvironment.h"

#include <optional>
#include <vector>

namespace {

constexpr std::int64_t cSecond = 1000000;

class SettingStoreTest : public ConfigFilesFixture {
protected:
    void SetUp() override {
        Replace(paths.client, "");
        textobfuscator::InstallTextObfuscator(nullptr);
    }
    void TearDown() override { obfuscator.reset(); }

    bool SetClient(const char* name, const char* value, Instant date, bool* older = nullptr) {
        return store.Set(U8("Client"), EncodingCast<UStringRef<UTF8>>(name),
                         EncodingCast<UStringRef<UTF8>>(value), date, older);
    }
    UnixSetting Setting(const char* name) {
        return UnixSetting(0, U8("Base\\Client"), EncodingCast<UStringRef<UTF8>>(name));
    }
    std::string ValueOf(const char* name) { return UTF8ToStd(Setting(name).Value()); }
    // The protection, installed by the tests that store secrets.
    std::optional<FakeTextObfuscator> obfuscator;
    std::vector<std::string> Names(UnixSettingIterator settings) {
        std::vector<std::string> names;
        for (; !settings.AtEnd(); ++settings)
            names.push_back(UTF8ToStd(settings.Current().KeyPath()));
        return names;
    }

    Testing::ScopedEnvironment zone{"TZ", "UTC"};
    UnixPlatform::UnixSettingStore store{U8("Base")};
    // A whole second, as the file keeps dates.
    Instant date{1765000000 * cSecond};
};

TEST_F(SettingStoreTest, ASettingIsOneSectionWithPaddedValueAndCodedDate) {
    auto& settings = UnixPlatform::ZELSettingStore();
    ASSERT_TRUE(settings.Set(U8("Client"), U8("_ZELClient_UsageManager_EnableAppUsage"), U8("1"),
                             Instant(1765965000 * cSecond), nullptr));
    EXPECT_EQ(
        Read(paths.client),
        "\n"
        "[Software\\Tarnel\\Morvane\\Settings\\Client\\_ZELClient_UsageManager_EnableAppUsage]\n"
        "value                          = 1\n"
        "effective date                 = Wed,%2017%20Dec%202025%2009:50:00%20+0000\n"
        "\n");
}

TEST_F(SettingStoreTest, AnEqualDateOverwritesAnEarlierOneIsRefused) {
    ASSERT_TRUE(SetClient("s", "first", date));
    bool older = true;
    EXPECT_TRUE(SetClient("s", "second", date, &older));
    EXPECT_FALSE(older);
    EXPECT_EQ(ValueOf("s"), "second");
    EXPECT_FALSE(SetClient("s", "third", Instant(date.Microseconds() - 1), &older));
    EXPECT_TRUE(older);
    EXPECT_EQ(ValueOf("s"), "second");
    EXPECT_EQ(Setting("s").Date(), date);
}

TEST_F(SettingStoreTest, AValueWithoutDateAcceptsAnyDate) {
    ASSERT_TRUE(SetRegString(0, U8("Base\\Client\\s"), U8("value"), U8("undated")));
    bool older = true;
    EXPECT_TRUE(SetClient("s", "dated", Instant::Jan_1_1970_GMT(), &older));
    EXPECT_FALSE(older);
    EXPECT_EQ(ValueOf("s"), "dated");
}

TEST_F(SettingStoreTest, ClearLeavesADeletionMarkThatRefusesOlderWrites) {
    ASSERT_TRUE(SetClient("s", "v", date));
    const Instant later(date.Microseconds() + 10 * cSecond);
    bool older = true;
    ASSERT_TRUE(store.Clear(U8("Client"), U8("s"), later, &older));
    EXPECT_FALSE(older);
    UnixSetting setting = Setting("s");
    EXPECT_TRUE(setting.Exists());
    EXPECT_TRUE(setting.Deleted());
    EXPECT_EQ(setting.Date(), later);
    EXPECT_FALSE(SetClient("s", "revived", date, &older));
    EXPECT_TRUE(older);
    EXPECT_TRUE(Setting("s").Deleted());
}

TEST_F(SettingStoreTest, ClearWithAnEarlierDateChangesNothing) {
    ASSERT_TRUE(SetClient("s", "v", date));
    const std::string before = Read(paths.client);
    bool older = false;
    EXPECT_TRUE(store.Clear(U8("Client"), U8("s"), Instant(date.Microseconds() - cSecond), &older));
    EXPECT_TRUE(older);
    EXPECT_EQ(Read(paths.client), before);
    EXPECT_EQ(ValueOf("s"), "v");
}

TEST_F(SettingStoreTest, StatesFollowFromTheKeysPresent) {
    ASSERT_TRUE(SetRegString(0, U8("Base\\Client\\valueOnly"), U8("value"), U8("v")));
    ASSERT_TRUE(store.SetDateOnly(U8("Client"), U8("dateOnly"), date));
    ASSERT_TRUE(SetClient("both", "v", date));
    ASSERT_TRUE(store.SetDateOnly(U8("Client"), U8("badDate"), date));
    ASSERT_TRUE(SetRegString(0, U8("Base\\Client\\badDate"), U8("effective date"), U8("garbage")));
    struct Expect {
        const char* name;
        bool exists, deleted;
    };
    for (const auto& [name, exists, deleted] :
         {Expect{"valueOnly", true, false}, Expect{"dateOnly", true, true},
          Expect{"both", true, false}, Expect{"absent", false, false},
          Expect{"badDate", false, false}}) {
        UnixSetting setting = Setting(name);
        EXPECT_EQ(setting.Exists(), exists) << name;
        EXPECT_EQ(setting.Deleted(), deleted) << name;
    }
    EXPECT_EQ(Setting("badDate").Date(), Instant::First());
}

TEST_F(SettingStoreTest, ThePairRuleHidesARelayValueBehindAClientDate) {
    const std::string section =
        SectionNameOfPath(U8("Software\\Tarnel\\Morvane\\Settings\\Client\\_ZELClient_X"));
    Replace(paths.client, "[" + section + "]\neffective date = Thu, 01 Jan 2026 00:00:00 +0000\n");
    Replace(paths.relay, "[" + section + "]\nvalue = 5\n");
    bool found = true;
    ZELClientSettingStore().GetString(U8("_ZELClient_X"), found);
    EXPECT_FALSE(found);
    EXPECT_EQ(ZELClientSettingStore().GetUInt32WithDefault(U8("_ZELClient_X"), 9), 9u);
}

TEST_F(SettingStoreTest, AllSettingsIterationTakesExactlyTwoComponentsBelowTheBase) {
    for (const char* path : {"Base\\One", "Base\\Sec\\Name", "Base\\Sec\\Deep\\Name",
                             "base\\Sec\\LowerCaseBase", "Other\\Sec\\Name", "Base\\Sec2\\N2"})
        ASSERT_TRUE(SetRegString(0, EncodingCast<UStringRef<UTF8>>(path), U8("value"), U8("v")));
    UnixSettingIterator all(0, U8("Base"));
    ASSERT_FALSE(all.AtEnd());
    EXPECT_EQ(UTF8ToStd(all.Name()), "Name");
    EXPECT_EQ(UTF8ToStd(all.Current().KeyPath()), "Base\\Sec\\Name");
    EXPECT_EQ(Names(UnixSettingIterator(0, U8("Base"))),
              (std::vector<std::string>{"Base\\Sec\\Name", "Base\\Sec2\\N2"}));
    EXPECT_EQ(Names(store.IteratorForSection(U8("Sec"))),
              std::vector<std::string>{"Base\\Sec\\Name"});
}

// A name that its section path gives back as itself is kept and listed as it was written; one
// with a backslash (a deeper path) or bytes that are not UTF-8 is refused by every writer, and the
// file keeps nothing of it.
TEST_F(SettingStoreTest, EveryWriterKeepsOnlyNamesThatReadBackAsThemselves) {
    const struct {
        const char* name;
        bool kept;
    } cases[] = {{"line\nbreak", true},  {"cr\r\nlf", true},   {"equals=x", true},
                 {"colon:x", true},      {"  leading", true},  {"per%cent.dot", true},
                 {"back\\slash", false}, {"\\leading", false}, {"trailing\\", false},
                 {"not\xffutf8", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto name = EncodingCast<UStringRef<UTF8>>(c.name);
        const std::string before = Read(paths.client);
        bool older = false;
        EXPECT_EQ(store.Set(U8("Client"), name, U8("v"), date, &older), c.kept);
        EXPECT_EQ(store.SetValueOnly(U8("Client"), name, U8("v")), c.kept);
        EXPECT_EQ(store.SetDateOnly(U8("Client"), name, date), c.kept);
        if (!c.kept) {
            EXPECT_FALSE(store.Clear(U8("Client"), name, date, &older));
            EXPECT_EQ(Read(paths.client), before);
            continue;
        }
        bool listed = false;
        for (UnixSettingIterator settings = store.IteratorForSection(U8("Client"));
             !settings.AtEnd(); ++settings)
            listed = listed || UTF8ToStd(settings.Name()) == c.name;
        EXPECT_TRUE(listed);
        EXPECT_EQ(ValueOf(c.name), "v");
    }
}

TEST_F(SettingStoreTest, SingleItemIteratorsAndTheirPostIncrement) {
    ASSERT_TRUE(SetClient("s", "v", date));
    auto item = store.FindItem(U8("Client"), U8("s"));
    ASSERT_FALSE(item.AtEnd());
    EXPECT_EQ(item.Get().PlatformFlags(), 1u);
    auto before = item++;
    EXPECT_FALSE(before.AtEnd());
    EXPECT_TRUE(item.AtEnd());
    EXPECT_TRUE(store.FindItem(U8("Client"), U8("absent")).AtEnd());
}

TEST_F(SettingStoreTest, RemovingSettings) {
    ASSERT_TRUE(SetClient("keep", "1", date));
    ASSERT_TRUE(SetClient("tmp_a", "2", date));
    ASSERT_TRUE(SetClient("tmp_b", "3", date));
    ASSERT_TRUE(SetClient("TMP_c", "4", date));
    EXPECT_TRUE(store.RemoveSetting(U8("Client"), U8("absent")));
    EXPECT_TRUE(store.RemoveSettingsWithPrefix(U8("Client"), U8("tmp_")));
    EXPECT_EQ(Names(store.IteratorForSection(U8("Client"))),
              (std::vector<std::string>{"Base\\Client\\keep", "Base\\Client\\TMP_c"}));
    EXPECT_TRUE(store.RemoveSetting(U8("Client"), U8("keep")));
    EXPECT_FALSE(Setting("keep").Exists());
    // A removed setting keeps no date: an older write comes back.
    EXPECT_TRUE(SetClient("keep", "again", Instant::Jan_1_1970_GMT()));
    EXPECT_TRUE(store.RemoveSettings());
    EXPECT_EQ(Read(paths.client), "\n");
}

TEST_F(SettingStoreTest, ResetDatesTakesEveryDateAwayAndKeepsTheValues) {
    ASSERT_TRUE(SetClient("a", "1", date));
    ASSERT_TRUE(store.Set(U8("Other"), U8("b"), U8("2"), date, nullptr));
    EXPECT_TRUE(store.ResetDates());
    EXPECT_EQ(Read(paths.client).find("effective"), std::string::npos);
    EXPECT_EQ(ValueOf("a"), "1");
    EXPECT_TRUE(SetClient("a", "old", Instant::Jan_1_1970_GMT()));
}

TEST_F(SettingStoreTest, ASecretGoesProtectedToThePasswordFileAndTheSettingKeepsNoValue) {
    obfuscator.emplace();
    ASSERT_TRUE(SetClient("_ZELClient_Comm_ProxyPass", "hunter 2", date));
    EXPECT_EQ(ValueOf("_ZELClient_Comm_ProxyPass"), "");
    EXPECT_EQ(Setting("_ZELClient_Comm_ProxyPass").Date(), date);
    EXPECT_EQ(Read(passwordPaths.client), "\n[ZELClient_Comm_ProxyPass]\n"
                                          "value                          = {test}hunter%202\n\n");
    struct stat status {};
    ASSERT_EQ(::stat(passwordPaths.client.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(Read(paths.client).find("hunter"), std::string::npos);

    ASSERT_TRUE(store.Clear(U8("Client"), U8("_ZELClient_Comm_ProxyPass"),
                            Instant(date.Microseconds() + cSecond), nullptr));
    EXPECT_NE(Read(passwordPaths.client).find("= {test}\n"), std::string::npos);
    EXPECT_TRUE(Setting("_ZELClient_Comm_ProxyPass").Deleted());
}

TEST_F(SettingStoreTest, ASecretThatCannotBeProtectedOrStoredIsNotWrittenAtAll) {
    EXPECT_FALSE(SetClient("EmailServerPassword", "secret", date));
    EXPECT_FALSE(Setting("EmailServerPassword").Exists());
    EXPECT_FALSE(Exists(passwordPaths.client));

    obfuscator.emplace();
    ASSERT_EQ(::mkdir(passwordPaths.client.c_str(), 0700), 0);
    EXPECT_FALSE(SetClient("EmailServerPassword", "secret", date));
    EXPECT_FALSE(store.Clear(U8("Client"), U8("EmailServerPassword"), date, nullptr));
    EXPECT_FALSE(Setting("EmailServerPassword").Exists());
}

TEST_F(SettingStoreTest, NonAsciiSecretsAreStored) {
    obfuscator.emplace();
    ASSERT_TRUE(SetClient("EmailServerClientSecret", "caf\xC3\xA9", date));
    const auto stored = LoadConfigFile(passwordPaths.client);
    ASSERT_TRUE(stored);
    ASSERT_NE(stored->Get("EmailServerClientSecret:value"), nullptr);
}

// The configuration file matches names without ASCII case: a case variant of a secret's name
// writes to the secret's own section, so it must be kept out of the file just the same.
TEST_F(SettingStoreTest, ACaseVariantOfASecretsNameIsTheSecret) {
    obfuscator.emplace();
    ASSERT_TRUE(SetClient("_ZELClient_Comm_ProxyPass", "first", date));
    ASSERT_TRUE(SetClient("_zelclient_comm_proxypass", "hunter2", date));
    EXPECT_EQ(Read(paths.client).find("hunter2"), std::string::npos) << Read(paths.client);
    EXPECT_EQ(ValueOf("_ZELClient_Comm_ProxyPass"), "");
    EXPECT_EQ(ValueOf("_zelclient_comm_proxypass"), "");
    const auto stored = LoadConfigFile(passwordPaths.client);
    ASSERT_TRUE(stored);
    ASSERT_NE(stored->Get("ZELClient_Comm_ProxyPass:value"), nullptr);
    EXPECT_EQ(*stored->Get("ZELClient_Comm_ProxyPass:value"), "{test}hunter2");
}

// The date decides before anything is written: an older secret leaves the password file as it
// was, and so does an older clearing.
TEST_F(SettingStoreTest, AnOlderSecretIsRefusedBeforeThePasswordFileIsWritten) {
    obfuscator.emplace();
    ASSERT_TRUE(SetClient("EmailServerPassword", "current", date));
    const std::string before = Read(passwordPaths.client);
    const Instant earlier(date.Microseconds() - cSecond);
    bool older = false;
    EXPECT_FALSE(SetClient("EmailServerPassword", "stale", earlier, &older));
    EXPECT_TRUE(older);
    EXPECT_EQ(Read(passwordPaths.client), before);
    older = false;
    EXPECT_TRUE(store.Clear(U8("Client"), U8("EmailServerPassword"), earlier, &older));
    EXPECT_TRUE(older);
    EXPECT_EQ(Read(passwordPaths.client), before);
    EXPECT_FALSE(Setting("EmailServerPassword").Deleted());
}

} // namespace
