// The option cache: reading by id with corrections written back, reload marks by name and after
// a re-parse, password settings, validation by name, stores through the cache and bad ids.
#include "agent/settings/options/OptionCache.h"

#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/configfiles/FileFormatCoding.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/settings/configfiles/tests/FakeTextObfuscator.h"
#include "testing/ScopedLocale.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <clocale>
#include <thread>

namespace {

class OptionCacheTest : public ConfigFilesFixture,
                        public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(locale.Use(GetParam()));
        Settings({});
        OptionCache::The().MarkForReload();
    }

    // Replaces the agent's settings file and has it parsed again.
    void Settings(const std::vector<std::pair<std::string, std::string>>& settings) {
        Replace(paths.client, ClientSettingsText(settings));
        SetConfigFileToReparse();
        ReparseConfigFile();
    }
    // Gives the agent's file the modification time `when` and has it parsed again.
    void SetModificationTime(const timespec& when) {
        const timespec times[2] = {{0, UTIME_OMIT}, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, paths.client.c_str(), times, 0), 0);
        SetConfigFileToReparse();
        ReparseConfigFile();
    }
    static std::string Stored(const std::string& name) {
        bool found = false;
        const auto value = ZELClientSettingStore().GetString(StdToUTF8Ref(name), found);
        return found ? UTF8ToStd(value) : "<none>";
    }
    static std::string StringOption(StringOptionId id, bool* isSet = nullptr) {
        bool set = false;
        const std::string value = UTF8ToStd(GetOptionValueString(id, set));
        if (isSet) *isSet = set;
        return value;
    }

    Testing::ScopedLocale locale;
};

TEST_P(OptionCacheTest, NumbersAreCorrectedIntoTheirRangeAndCorrectionsWrittenBack) {
    struct Case {
        NumericOptionId id;
        const char* name;
        const char* stored; // null: absent
        std::uint32_t read;
        const char* afterwards;
    };
    const Case cases[] = {
        {62, "_ZELClient_Log_Days", "  42", 42, "  42"},
        {62, "_ZELClient_Log_Days", "42 ", 10, "10"},
        {62, "_ZELClient_Log_Days", "4x", 10, "10"},
        {62, "_ZELClient_Log_Days", "-4", 10, "10"},
        {62, "_ZELClient_Log_Days", "", 10, ""},
        {62, "_ZELClient_Log_Days", "   ", 10, "   "},
        {9, "_ZELClient_Resource_WorkIdle", "900", 500, "500"},
        {9, "_ZELClient_Resource_WorkIdle", "99999999999999999999", 500, "500"},
        {9, "_ZELClient_Resource_WorkIdle", "0", 1, "1"},
        {22, "_ZELClient_Resource_PreferredProcessor", nullptr, 4294967295u, "<none>"},
        {22, "_ZELClient_Resource_PreferredProcessor", "64", 63, "63"},
    };
    for (const Case& c : cases) {
        if (c.stored)
            Settings({{c.name, c.stored}});
        else
            Settings({});
        OptionCache::The().MarkForReload();
        EXPECT_EQ(GetOptionValueNumeric(c.id), c.read)
            << c.name << " '" << (c.stored ? c.stored : "") << "'";
        EXPECT_EQ(Stored(c.name), c.afterwards) << c.name;
    }
}

TEST_P(OptionCacheTest, BooleansReadZeroOrOneWithTheSameCorrections) {
    const struct {
        const char* stored;
        bool read;
        const char* afterwards;
    } cases[] = {{"1", true, "1"}, {"0", false, "0"}, {"2", true, "1"}, {"yes", true, "1"}};
    for (const auto& c : cases) {
        // Id 0, _ZELClient_Comm_ConnectedToZELNetwork, defaults to true.
        Settings({{"_ZELClient_Comm_ConnectedToZELNetwork", c.stored}});
        OptionCache::The().MarkForReload();
        EXPECT_EQ(GetOptionValueBoolean(0), c.read) << c.stored;
        EXPECT_EQ(Stored("_ZELClient_Comm_ConnectedToZELNetwork"), c.afterwards);
    }
}

TEST_P(OptionCacheTest, ValuesAreServedFromTheCacheUntilMarkedByNameOrByAReparse) {
    Settings({{"_ZELClient_Log_Days", "20"}, {"_ZELClient_Log_MaxSize", "1000"}});
    OptionCache::The().Update();
    EXPECT_EQ(GetOptionValueNumeric(62), 20u);
    EXPECT_EQ(GetOptionValueNumeric(63), 1000u);

    // New values parsed, but with the file's old modification time: the parse time stays, so
    // Update marks nothing and the cache keeps serving what it read.
    struct stat before {};
    ASSERT_EQ(::stat(paths.client.c_str(), &before), 0);
    Settings({{"_ZELClient_Log_Days", "30"}, {"_ZELClient_Log_MaxSize", "2000"}});
    SetModificationTime(before.st_mtim);
    OptionCache::The().Update();
    EXPECT_EQ(GetOptionValueNumeric(62), 20u) << "served from the cache";
    EXPECT_EQ(GetOptionValueNumeric(63), 1000u);

    SetOptionChanged(U8("_zelclient_log_days"));
    EXPECT_EQ(GetOptionValueNumeric(62), 30u);
    EXPECT_EQ(GetOptionValueNumeric(63), 1000u) << "only the named entry reloads";
    SetOptionChanged(U8("NoSuchSetting"));
    EXPECT_EQ(GetOptionValueNumeric(63), 1000u);

    // A file parsed anew with a later time than any seen before (the cache outlives the test):
    // Update marks every entry.
    static std::time_t later = before.st_mtim.tv_sec;
    later += 1000;
    SetModificationTime(timespec{later, 0});
    EXPECT_EQ(GetOptionValueNumeric(63), 1000u);
    OptionCache::The().Update();
    EXPECT_EQ(GetOptionValueNumeric(63), 2000u);
    EXPECT_EQ(GetOptionValueNumeric(62), 30u);
}

TEST_P(OptionCacheTest, AnEmptyPasswordSettingTakesThePasswordFilesValue) {
    const FakeTextObfuscator obfuscator;
    Settings({{"_ZELClient_Comm_ProxyPass", ""}});
    Replace(passwordPaths.client, "[ZELClient_Comm_ProxyPass]\nvalue = {test}hunter2\n");
    bool isSet = false;
    EXPECT_EQ(StringOption(2, &isSet), "hunter2");
    EXPECT_TRUE(isSet);
    EXPECT_EQ(StringOption(1, &isSet), "");
    EXPECT_FALSE(isSet);
}

TEST_P(OptionCacheTest, APlainPasswordInTheAgentsFileIsMovedProtectedToThePasswordFile) {
    Settings({{"_ZELClient_Comm_ProxyPass", "plain secret"}});
    {
        // Without the protection the plain text is neither handed out nor moved.
        EXPECT_EQ(StringOption(2), "");
        EXPECT_NE(Read(paths.client).find("plain%20secret"), std::string::npos);
    }
    const FakeTextObfuscator obfuscator;
    OptionCache::The().MarkForReload();
    EXPECT_EQ(StringOption(2), "plain secret");
    EXPECT_EQ(Read(paths.client).find("plain"), std::string::npos) << Read(paths.client);
    EXPECT_NE(Read(passwordPaths.client).find("{test}plain%20secret"), std::string::npos);
    OptionCache::The().MarkForReload();
    EXPECT_EQ(StringOption(2), "plain secret");
}

TEST_P(OptionCacheTest, TextEntriesWithoutAKeyAreReturnedAsStored) {
    const FakeTextObfuscator obfuscator;
    Settings({{"_ZELClient_Comm_ProxyUser", "{test}me"}});
    bool isSet = false;
    EXPECT_EQ(StringOption(1, &isSet), "{test}me");
    EXPECT_TRUE(isSet);
    EXPECT_EQ(StringOption(6, &isSet), "tnmirror/downloads");
    EXPECT_FALSE(isSet);
    EXPECT_EQ(*OptionCache::The().GetValueStringShared(45, isSet),
              "http://169.254.169.254/metadata/instance?api-version=2023-07-01");
}

TEST_P(OptionCacheTest, ValidityByName) {
    const struct {
        const char* name;
        const char* value;
        bool valid;
        bool known;
    } cases[] = {
        {"_zelclient_resource_workidle", "501", false, true},
        {"_ZELClient_Resource_WorkIdle", "500", true, true},
        {"_ZELClient_Resource_WorkIdle", " 500", false, true},
        {"_ZELClient_Resource_WorkIdle", "0", false, true},
        {"_ZELClient_Resource_WorkIdle", "", false, true},
        {"_ZELClient_Resource_WorkIdle", "+5", false, true},
        {"_ZELClient_ActionManager_HistoryKeepDays", "4294967295", true, true},
        {"_ZELClient_ActionManager_HistoryKeepDays", "4294967296", false, true},
        {"_ZELClient_ActionManager_HistoryKeepDays", "99999999999999999999999", false, true},
        {"_ZELClient_Comm_ListenEnable", "2", false, true},
        {"_ZELClient_Comm_ListenEnable", "1", true, true},
        {"_ZELClient_ActionManager_TrayMode", "alwaystray", true, true},
        {"_ZELClient_ActionManager_TrayMode", "Sometimes", false, true},
        {"_ZELClient_Comm_ProxyUser", "anything", true, true},
        {"_ZELClient_EMsg_File", "anything at all", true, true},
        {"_ZELClient_NoSuchSetting", "x", true, false},
    };
    for (const auto& c : cases) {
        bool known = !c.known;
        EXPECT_EQ(IsValidOptionValue(EncodingCast<UStringRef<UTF8>>(c.name),
                                     EncodingCast<UStringRef<UTF8>>(c.value), known),
                  c.valid)
            << c.name << " '" << c.value << "'";
        EXPECT_EQ(known, c.known) << c.name;
    }
}

TEST_P(OptionCacheTest, StoresGoThroughTheCacheToTheSettings) {
    EXPECT_TRUE(SetOptionValueString(28, U8("alwaystray")));
    EXPECT_EQ(StringOption(28), "alwaystray");
    EXPECT_EQ(Stored("_ZELClient_ActionManager_TrayMode"), "alwaystray");
    EXPECT_FALSE(SetOptionValueString(28, U8("Sometimes")));
    EXPECT_EQ(StringOption(28), "alwaystray");
    EXPECT_TRUE(SetOptionValueBoolean(1, true));
    EXPECT_TRUE(GetOptionValueBoolean(1));
    EXPECT_EQ(Stored("_ZELClient_Comm_EnableConnectionTriggers"), "1");
    const std::string path = folder.Child("track");
    EXPECT_TRUE(SetOptionValueFileLocation(0, FileLocation(StdToUTF8Ref(path))));
    bool isSet = false;
    EXPECT_STREQ(GetOptionValueFileLocation(0, isSet).LibPath().begin(), path.c_str());
    EXPECT_TRUE(isSet);
    OptionCache::The().MarkForReload();
    EXPECT_STREQ(GetOptionValueFileLocation(0, isSet).LibPath().begin(), path.c_str());
    EXPECT_TRUE(GetOptionValueFileLocation(1, isSet).IsEmpty());
    EXPECT_FALSE(isSet);
}

TEST_P(OptionCacheTest, IdsBeyondTheirTablesAreRefused) {
    auto& cache = OptionCache::The();
    bool isSet = false;
    EXPECT_THROW(GetOptionValueNumeric(130), InvalidOptionId);
    EXPECT_THROW(GetOptionValueBoolean(80), InvalidOptionId);
    EXPECT_THROW(SetOptionValueBoolean(80, true), InvalidOptionId);
    EXPECT_THROW(GetOptionValueString(61), InvalidOptionId);
    EXPECT_THROW(SetOptionValueString(61, U8("x")), InvalidOptionId);
    EXPECT_THROW(GetOptionValueFileLocation(8), InvalidOptionId);
    EXPECT_THROW(SetOptionValueFileLocation(8, FileLocation()), InvalidOptionId);
    EXPECT_THROW(GetOptionValueNumericName(130), InvalidOptionId);
    EXPECT_THROW(GetOptionValueBooleanName(80), InvalidOptionId);
    EXPECT_THROW(GetOptionValueStringName(61), InvalidOptionId);
    EXPECT_THROW(cache.GetValueFileLocationName(8), InvalidOptionId);
    EXPECT_THROW(cache.GetValueStringShared(61, isSet), InvalidOptionId);
    EXPECT_EQ(UTF8ToStd(GetOptionValueNumericName(129)),
              "_ZELClient_ActionManager_OverrideTimeoutSeconds");
    EXPECT_EQ(UTF8ToStd(GetOptionValueStringName(60)), "_ZELClient_Download_Direct_SubnetList");
    EXPECT_EQ(UTF8ToStd(cache.GetValueFileLocationName(7)), "_ZELClient_Vornhive_DebugOutPath");
    EXPECT_NO_THROW(OptionCache::ValidateSettingTable());
}

TEST_P(OptionCacheTest, AWorkerKeepsItsTextWhileTheMainThreadReloads) {
    Settings({{"_ZELClient_Comm_ProxyServer", "first"}});
    bool isSet = false;
    const auto held = OptionCache::The().GetValueStringShared(3, isSet);
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) {
            bool set = false;
            const auto text = OptionCache::The().GetValueStringShared(3, set);
            EXPECT_TRUE(*text == "first" || *text == "second");
        }
    });
    Settings({{"_ZELClient_Comm_ProxyServer", "second"}});
    for (int i = 0; i < 200; ++i)
        SetOptionChanged(U8("_ZELClient_Comm_ProxyServer"));
    worker.join();
    EXPECT_EQ(*held, "first");
    EXPECT_EQ(StringOption(3), "second");
}

INSTANTIATE_TEST_SUITE_P(Locales, OptionCacheTest, ::testing::Values("C", "C.UTF-8"),
                         [](const auto& info) {
                             return std::string(info.param[1] == 0 ? "C" : "CUTF8");
                         });

} // namespace
