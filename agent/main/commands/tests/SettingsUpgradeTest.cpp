// The settings upgrade to UTF-8 on a settings file in a private storage folder: headers converted
// from the local character set, other lines copied byte for byte, client values converted or
// replaced, the marker, a rewrite that fails (the file left whole, the marker left for the next
// start) and a second process reading the file during rewrites.
#include "agent/main/commands/SettingsUpgrade.h"

#include "agent/control/log/AgentLog.h"
#include "agent/control/log/EMsg.h"
#include "agent/control/log/LogDate.h"
#include "agent/control/log/tests/FixedLogServices.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "agent/settings/configfiles/ConfigObfuscator.h"
#include "agent/settings/configfiles/RegistrySimulator.h"
#include "agent/settings/configfiles/SettingsText.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/settings/configfiles/tests/FakeTextObfuscator.h"
#include "agent/settings/options/SettingValueReaders.h"
#include "files/storage/StoragePath.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "testing/Fixtures.h"
#include "testing/GeneratedLocale.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using Testing::TemporaryFolder;

constexpr char kClientPath[] = "Software\\Tarnel\\Morvane\\Settings\\Client\\";

// The storage layout keeps the folders it derived first: one storage folder serves every test.
const TemporaryFolder& StorageFolder() {
    static const TemporaryFolder folder;
    return folder;
}

using QuietLogServices = FixedLogServices;

bool Exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// A client setting's section as the settings file writes it, with its value line.
std::string ClientSetting(const std::string& name, const std::string& codedValue) {
    return std::string("[") + kClientPath + name + "]\nvalue = " + codedValue + "\n";
}

class SettingsUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override {
        StoragePath::SetStorageLocation(LocationOf(StorageFolder().Path()));
        ASSERT_EQ(std::system(("rm -rf '" + StorageFolder().Path() + "'/*").c_str()), 0);
        StoragePath::Create();
        ConfigFilePaths paths = ConfigFilePathsIn(scratch);
        paths.client = Settings();
        UseConfigFiles(paths);
        configobfuscator::PasswordFilePaths passwords;
        passwords.client = scratch.Child("zelclient.obf");
        passwords.server = scratch.Child("zelserver.obf");
        passwords.reportsServer = scratch.Child("zeldashwell.obf");
        passwords.pluginPortal = scratch.Child("zelpellmarch.obf");
        passwords.relay = scratch.Child("zelrelay.obf");
        configobfuscator::UsePasswordFiles(passwords);
        options.numeric[6] = 10;
        options.numeric[7] = 52428800;
        options.files[1] = scratch.Child("debug.log");
        EMsg::SetLogDetail(options);
        Log::SetServices(&services);
        Log::ResetForTest();
    }
    void TearDown() override {
        Log::ResetForTest();
        Log::SetServices(nullptr);
        options.numeric[6] = 0;
        EMsg::SetLogDetail(options);
    }

    static std::string Settings() { return StorageFolder().Child("zelclient.config"); }
    static std::string Fresh() { return StorageFolder().Child("zelclient.config.new"); }
    std::string DebugLog() const {
        const std::string path = scratch.Child("debug.log");
        return Exists(path) ? Testing::ReadWholeFile(path) : std::string();
    }
    static std::string AgentLog() {
        return Testing::ReadWholeFile(std::string(LogDate().PathLocation().LibPath().begin()));
    }
    // Puts the settings file in place and has it parsed again.
    static void Store(const std::string& content) {
        WriteFile(Settings(), content);
        SetConfigFileToReparse();
        ReparseConfigFile();
    }
    static bool Marker() {
        SetConfigFileToReparse();
        ReparseConfigFile();
        bool value = false;
        GetSettingValueBoolean(U8("_ZELClient_Upgrade_UTF8Settings"), value, false);
        return value;
    }
    static std::string Value(const char* name) {
        SetConfigFileToReparse();
        ReparseConfigFile();
        AutoUString<UTF8> value;
        bool found = false;
        GetSettingValueString(StdToUTF8Ref(name), value, found);
        return found ? UTF8ToStd(value) : "<none>";
    }

    TemporaryFolder scratch;
    FakeOptionValues options;
    QuietLogServices services;
    SavedEncodingLabels labels;
    FakeTextObfuscator obfuscator;
};

// A locale of ISO 8859-1 made for the test; the test is skipped when localedef cannot make it.
#define ZEL_USE_LATIN1_LOCALE(scoped, generated)                                                   \
    Testing::ScopedLocale scoped;                                                                  \
    Testing::GeneratedLocale generated("en_US", "ISO-8859-1");                                     \
    if (!generated.Available()) GTEST_SKIP() << "localedef made no ISO-8859-1 locale";             \
    ASSERT_TRUE(scoped.Use(generated.Name().c_str()));                                             \
    InitializeEncoding("US-ASCII", false)

// The escapes come out as the settings store writes its own section names, in lower case.
TEST_F(SettingsUpgradeTest, LatinOneHeadersAreReencodedAndOtherLinesStay) {
    ZEL_USE_LATIN1_LOCALE(locale, latin1);
    ASSERT_NE(GetLocalEncodingName(), GetUTF8EncodingName());
    const std::string safe = "[Software\\Tarnel Morvane_x-1]\n";
    const std::string comment = "# caf%E9 stays\nvalue = caf%E9\n";
    Store("  [" + std::string(kClientPath) + "caf%E9]\n" + comment + safe);
    EXPECT_TRUE(UnixSettingUpgrade());
    EXPECT_EQ(Testing::ReadWholeFile(Settings()),
              "  [" + std::string(kClientPath) + "caf%c3%a9]\n" + comment + safe);
    EXPECT_FALSE(Exists(Fresh()));
    EXPECT_NE(DebugLog().find("Unix Settings Upgrade completed."), std::string::npos);
}

// The whole upgrade converts the header once and sets the marker; a second start leaves the
// converted header alone.
TEST_F(SettingsUpgradeTest, UpgradeRunsOnceAndSetsTheMarker) {
    ZEL_USE_LATIN1_LOCALE(locale, latin1);
    Store(ClientSetting("caf%E9", "1"));
    UpgradeSettings();
    EXPECT_TRUE(Marker());
    EXPECT_EQ(Value("caf\xC3\xA9"), "1");
    const std::string once = Testing::ReadWholeFile(Settings());
    UpgradeSettings();
    EXPECT_EQ(Testing::ReadWholeFile(Settings()), once);
    EXPECT_EQ(Value("caf\xC3\xA9"), "1");
}

// Under the plain C locale and under C.UTF-8 a header of the safe set and every other line come
// out byte for byte, the values not in UTF-8 included; a header escape that is not UTF-8 stays.
TEST_F(SettingsUpgradeTest, PlainAndUTF8LocalesKeepSafeHeadersAndLines) {
    for (const char* name : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(name);
        Testing::ScopedLocale locale;
        ASSERT_TRUE(locale.Use(name));
        InitializeEncoding("US-ASCII", false);
        const std::string content = "[Software\\Tarnel\\x y_z-1]\n[" + std::string(kClientPath) +
                                    "caf%E9]\nvalue = raw \xE9 byte\n";
        Store(content);
        UnixSettingUpgrade();
        EXPECT_EQ(Testing::ReadWholeFile(Settings()), content);
        EXPECT_NE(DebugLog().find("Conversion failed."), std::string::npos);
    }
}

TEST_F(SettingsUpgradeTest, ValueRefusedByBothSetsIsReplacedAndLogged) {
    Testing::ScopedLocale locale;
    ASSERT_TRUE(locale.Use("C.UTF-8"));
    InitializeEncoding("US-ASCII", false);
    ASSERT_EQ(GetLocalEncodingName(), GetUTF8EncodingName());
    Store(ClientSetting("_Custom_Bad", "caf%E9") + ClientSetting("_Custom_Good", "plain"));
    UpgradeSettings();
    EXPECT_EQ(Value("_Custom_Bad"), cSettingRemovedInUpgrade);
    EXPECT_EQ(Value("_Custom_Good"), "plain");
    EXPECT_NE(AgentLog().find("Client Setting _Custom_Bad contains value that cannot be converted "
                              "to UTF-8. Value replaced with <ZEL setting removed in upgrade to "
                              "9.5>"),
              std::string::npos);
    const std::string debug = DebugLog();
    // A UTF-8 local set is not tried.
    EXPECT_EQ(debug.find("from Local to UTF-8"), std::string::npos);
    EXPECT_NE(debug.find("Try to convert value of _Custom_Bad from ZQV to UTF-8."),
              std::string::npos);
    EXPECT_NE(debug.find("Name=_Custom_Good. No upgrade required."), std::string::npos);
}

TEST_F(SettingsUpgradeTest, LatinOneValueConvertsAndSecretValueStaysOutOfTheLog) {
    ZEL_USE_LATIN1_LOCALE(locale, latin1);
    Store(ClientSetting("_Custom_Word", "caf%E9") +
          ClientSetting("_ZELClient_Comm_ProxyPass", "s%E9cret"));
    UpgradeSettings();
    EXPECT_EQ(Value("_Custom_Word"), "caf\xC3\xA9");
    const std::string debug = DebugLog();
    EXPECT_NE(debug.find("Converted. Value=caf\xC3\xA9"), std::string::npos);
    EXPECT_EQ(debug.find("s\xC3\xA9"
                         "cret"),
              std::string::npos)
        << debug;
    EXPECT_EQ(debug.find("s\xE9"
                         "cret"),
              std::string::npos);
    EXPECT_NE(debug.find("Try to convert value of _ZELClient_Comm_ProxyPass from Local"),
              std::string::npos);
}

TEST_F(SettingsUpgradeTest, MarkerSetDoesNothing) {
    ZEL_USE_LATIN1_LOCALE(locale, latin1);
    const std::string content = ClientSetting("_ZELClient_Upgrade_UTF8Settings", "1") + "[" +
                                kClientPath + "caf%E9]\n" + ClientSetting("_Custom_Bad", "%E9");
    Store(content);
    UpgradeSettings();
    EXPECT_EQ(Testing::ReadWholeFile(Settings()), content);
    EXPECT_EQ(DebugLog().find("Upgrading"), std::string::npos);
}

TEST_F(SettingsUpgradeTest, MissingSettingsFileIsNoFailure) {
    ASSERT_FALSE(Exists(Settings()));
    EXPECT_TRUE(UnixSettingUpgrade());
    EXPECT_FALSE(Exists(Settings()));
    EXPECT_FALSE(Exists(Fresh()));
    EXPECT_EQ(DebugLog().find("Upgrading Unix Settings"), std::string::npos);
}

// The new file cannot grow past the file size limit: the rewrite fails before its move. The
// settings file stays byte for byte, no "zelclient.config.new" is left, and the marker stays
// unset so that the next start tries again. The long line is no setting, so the settings store's
// own rewrite (of the marker) stays small enough.
TEST_F(SettingsUpgradeTest, RewriteFailingBeforeItsMoveLeavesFileAndMarkerForTheNextStart) {
    const std::string content = ClientSetting("_Custom_Keep", "kept") + "# " +
                                std::string(200000, 'x') + "\n[" + kClientPath + "caf%E9]\n";
    Store(content);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        UpgradeSettings();
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Testing::ReadWholeFile(Settings()), content);
    EXPECT_FALSE(Exists(Fresh()));
    EXPECT_FALSE(Marker());
    EXPECT_NE(DebugLog().find("Unix Settings Upgrade completed."), std::string::npos);
}

// A settings file with NUL bytes, a line of a megabyte and lines ending in CR LF, rewritten again
// and again while a second process reads it: every read sees the whole old file or the whole new
// one, and the result holds every byte of every line.
TEST_F(SettingsUpgradeTest, ReaderDuringRewritesSeesWholeFiles) {
    Testing::ScopedLocale locale;
    ASSERT_TRUE(locale.Use("C"));
    InitializeEncoding("US-ASCII", false);
    std::string big(1 << 20, 'b');
    big[5] = '\0';
    const std::string head = "[" + std::string(kClientPath) + "a%00b]\r\n";
    const std::string rest = std::string("value = x\0y\n# ", 14) + big + "\n";
    const std::string original = head + std::string(rest.data(), rest.size());
    std::string expected = head.substr(0, head.size() - 2) + "\n";
    expected.append(rest.data(), rest.size());
    WriteFile(Settings(), original);

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        ::close(ready[0]);
        ::write(ready[1], "r", 1);
        ::close(ready[1]);
        int reads = 0;
        while (!Exists(scratch.Child("stop")) || reads < 20) {
            const std::string seen = Testing::ReadWholeFile(Settings());
            if (seen != original && seen != expected) std::_Exit(1);
            ++reads;
        }
        std::_Exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    for (int pass = 0; pass < 10; ++pass)
        EXPECT_TRUE(UnixSettingUpgrade());
    WriteFile(scratch.Child("stop"), "");
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a read saw a partial file";
    const std::string final = Testing::ReadWholeFile(Settings());
    EXPECT_EQ(final.size(), expected.size());
    EXPECT_EQ(std::mismatch(final.begin(), final.end(), expected.begin(), expected.end()).first -
                  final.begin(),
              static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_FALSE(Exists(Fresh()));
}

} // namespace
