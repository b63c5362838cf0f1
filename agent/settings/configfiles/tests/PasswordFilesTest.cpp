// The password files: cached and fresh reads in their order, the character sets of keys and
// values, modes and owners kept across rewrites, the re-protection pass, malformed files and two
// processes writing one file.
#include "agent/settings/configfiles/ConfigFileFormat.h"
#include "agent/settings/configfiles/ConfigObfuscator.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/settings/configfiles/tests/FakeTextObfuscator.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "testing/ScopedLocale.h"

#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>

namespace {

using namespace configobfuscator;

// Every case runs under the plain C locale, as a service does, and under C.UTF-8.
class PasswordFilesTest : public ConfigFilesFixture,
                          public ::testing::WithParamInterface<const char*> {
protected:
    // Puts the process's encoding labels back as they were, after TearDown.
    const SavedEncodingLabels savedLabels;
    void SetUp() override { ASSERT_TRUE(locale.Use(GetParam())) << GetParam(); }
    void TearDown() override { InitializeEncoding("US-ASCII", false); }

    static std::string Retrieve(const std::string& key, bool freeAfter = false) {
        return UTF8ToStd(RetrievePasswordFromFile(StdToUTF8Ref(key), freeAfter));
    }
    static bool Update(int file, const std::string& key, const std::string& value) {
        return UpdatePasswordFile(file, StdToUTF8Ref(key), StdToUTF8Ref(value));
    }
    static std::string Entry(const std::string& key, const std::string& codedValue) {
        return "[" + key + "]\nvalue = " + codedValue + "\n";
    }
    static struct stat Status(const std::string& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        return status;
    }

    static std::size_t FilesIn(const std::string& path) {
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path))
            ++files;
        return files;
    }

    Testing::ScopedLocale locale;
};

TEST_P(PasswordFilesTest, AStoredValueIsServedFromTheCacheFromThenOn) {
    ASSERT_TRUE(Update(ZELClientOBFFile, "ZELClient_Comm_ProxyPass", "{test}one"));
    EXPECT_EQ(Retrieve("ZELClient_Comm_ProxyPass"), "{test}one");
    Replace(passwordPaths.client, Entry("ZELClient_Comm_ProxyPass", "{test}two"));
    EXPECT_EQ(Retrieve("ZELClient_Comm_ProxyPass"), "{test}one") << "another program's rewrite";
    EXPECT_EQ(Retrieve("ZELClient_Comm_ProxyPass", true), "{test}two") << "a fresh read";
    EXPECT_TRUE(ExistClientObfuscatedKey(U8("ZELClient_Comm_ProxyPass")));
    EXPECT_EQ(Retrieve(""), "");
}

TEST_P(PasswordFilesTest, TheFilesAreAskedInTheirOrderAndThePluginPortalsNever) {
    Replace(passwordPaths.client, Entry("Both", "client") + Entry("Empty", "\"\""));
    Replace(passwordPaths.server,
            Entry("Both", "server") + Entry("Empty", "server") + Entry("ServerOnly", "s"));
    Replace(passwordPaths.relay, Entry("RelayOnly", "r") + Entry("ServerOnly", "relay"));
    Replace(passwordPaths.reportsServer, Entry("ReportsOnly", "d") + Entry("RelayOnly", "x"));
    Replace(passwordPaths.pluginPortal, Entry("PortalOnly", "p"));
    const struct {
        const char* key;
        const char* value;
    } cases[] = {{"Both", "client"}, {"both", "client"},   {"Empty", "server"}, {"ServerOnly", "s"},
                 {"RelayOnly", "r"}, {"ReportsOnly", "d"}, {"PortalOnly", ""},  {"Missing", ""}};
    for (const bool freeAfter : {false, true})
        for (const auto& c : cases)
            EXPECT_EQ(Retrieve(c.key, freeAfter), c.value) << c.key;
    EXPECT_TRUE(ExistsObfuscatorFile(0));
    EXPECT_TRUE(ExistsObfuscatorFile(1));
    EXPECT_TRUE(ExistsObfuscatorFile(2));
    EXPECT_FALSE(ExistsObfuscatorFile(3));
    EXPECT_FALSE(ExistsObfuscatorFile(4));
    EXPECT_FALSE(ExistsObfuscatorFile(-1));
    EXPECT_FALSE(UpdateComponentPasswordFile(U8("Both"), U8("v")));
}

TEST_P(PasswordFilesTest, NonAsciiKeysAndValuesRoundTripThroughTheContentExchangeSet) {
    InitializeEncoding("windows-1252", false);
    const std::string key = "cl\xC3\xA9", value = "caf\xC3\xA9 \xE2\x82\xAC";
    ASSERT_TRUE(Update(ZELClientOBFFile, key, value));
    EXPECT_EQ(Retrieve(key), value);
    EXPECT_EQ(Retrieve(key, true), value);
    // The file keeps the windows-1252 bytes: e-acute E9, the euro sign 80.
    EXPECT_NE(Read(passwordPaths.client).find("[cl\xE9]"), std::string::npos);
    EXPECT_NE(Read(passwordPaths.client).find("caf%E9%20%80"), std::string::npos);
    EXPECT_TRUE(ExistClientObfuscatedKey(StdToUTF8Ref(key)));
}

TEST_P(PasswordFilesTest, AValueHoldingEscapesAfterTheFilesOwnDecodingIsPercentDecoded) {
    Replace(passwordPaths.client, Entry("Escaped", "%2541%2542") + Entry("Plain", "a%20b"));
    EXPECT_EQ(Retrieve("Escaped"), "AB");
    EXPECT_EQ(Retrieve("Plain"), "a b");
}

TEST_P(PasswordFilesTest, MalformedEntriesGiveNoValueAndLoseNothing) {
    const std::string content = Entry("BrokenEscape", "ab%G1") + Entry("NoValue", "") +
                                "[NoValueLine]\n" + Entry("Binary", "%FF%FE%00") +
                                Entry("BadInnerEscape", "%25G1") + Entry("Good", "kept");
    Replace(passwordPaths.client, content);
    for (const char* key : {"BrokenEscape", "NoValue", "NoValueLine", "Binary"})
        EXPECT_EQ(Retrieve(key), "") << key;
    EXPECT_EQ(Retrieve("Good"), "kept");
    EXPECT_EQ(Read(passwordPaths.client), content);
    ASSERT_TRUE(Update(ZELClientOBFFile, "New", "n"));
    EXPECT_EQ(Retrieve("Good"), "kept");
    EXPECT_EQ(Retrieve("New"), "n");
}

TEST_P(PasswordFilesTest, NewFilesAreTheOwnersAloneAndRewritesKeepModeOwnerAndGroup) {
    ASSERT_TRUE(Update(ZELServerOBFFile, "K", "v"));
    EXPECT_EQ(Status(passwordPaths.server).st_mode & 07777, 0600u);
    Replace(passwordPaths.client, Entry("Old", "o"));
    ASSERT_EQ(::chmod(passwordPaths.client.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(passwordPaths.client.c_str(), 1234, 5678), 0);
    }
    ASSERT_TRUE(Update(ZELClientOBFFile, "K", "v"));
    const struct stat after = Status(passwordPaths.client);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(after.st_uid, 1234u);
        EXPECT_EQ(after.st_gid, 5678u);
    }
    EXPECT_EQ(Retrieve("Old", true), "o");
}

TEST_P(PasswordFilesTest, BadFileNumbersAndEmptyKeysChangeNothing) {
    Replace(passwordPaths.client, Entry("K", "v"));
    const struct stat before = Status(passwordPaths.client);
    for (const int file : {4, -1, 5})
        EXPECT_FALSE(Update(file, "K", "x")) << file;
    EXPECT_FALSE(Update(ZELClientOBFFile, "", "x"));
    const struct stat after = Status(passwordPaths.client);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Read(passwordPaths.client), Entry("K", "v"));
    EXPECT_EQ(FilesIn(folder.Path()), 1u);
}

TEST_P(PasswordFilesTest, RewritingPassesEveryValueAndStoresOnlyReplacements) {
    const std::string content =
        Entry("Current", "{test}a") + Entry("Outdated", "{old}b") + Entry("Other", "{test}c");
    Replace(passwordPaths.client, content);
    const struct stat before = Status(passwordPaths.client);
    std::vector<std::string> seen;
    CheckAndRewritePasswordFile(ZELClientOBFFile, [&](const UStringRef<UTF8>& stored) {
        seen.push_back(UTF8ToStd(stored));
        return AutoUString<UTF8>();
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"{test}a", "{old}b", "{test}c"}));
    const struct stat unchanged = Status(passwordPaths.client);
    EXPECT_EQ(unchanged.st_ino, before.st_ino);
    EXPECT_EQ(unchanged.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(Read(passwordPaths.client), content);

    const FakeTextObfuscator obfuscator;
    CheckAndRewritePasswordFile(ZELClientOBFFile, &textobfuscator::CheckAndUpgradeObfuscation);
    CheckAndRewritePasswordFile(ZELClientOBFFile, &textobfuscator::CheckAndReencryptPassword);
    const auto after = LoadConfigFile(passwordPaths.client);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after->Get("Current:value"), "{test}a");
    EXPECT_EQ(*after->Get("Outdated:value"), "{test}b");
    EXPECT_EQ(*after->Get("Other:value"), "{test}c");
    EXPECT_EQ(after->Size(), 6u);
    CheckAndRewritePasswordFile(4, [](const UStringRef<UTF8>&) { return StdToUTF8("x"); });
}

TEST_P(PasswordFilesTest, PurgeAndRepairReachTheInstalledProtectionOnly) {
    PurgeKeySourceHistory();
    FixPermissionsOfSecuritySetup();
    const FakeTextObfuscator obfuscator;
    PurgeKeySourceHistory();
    FixPermissionsOfSecuritySetup();
    EXPECT_EQ(obfuscator.purges, 1);
    EXPECT_EQ(obfuscator.repairs, "salt history ");
}

TEST_P(PasswordFilesTest, AnotherProcesssWriteIsSeenByTheFreshCheck) {
    EXPECT_FALSE(ExistClientObfuscatedKey(U8("Theirs")));
    const pid_t child = ::fork();
    if (child == 0) {
        configobfuscator::UsePasswordFiles(passwordPaths);
        ::_exit(Update(ZELClientOBFFile, "Theirs", "t") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(ExistClientObfuscatedKey(U8("Theirs")));
}

// Two processes that find the file missing at the same moment both store their value: the one
// whose creation comes second takes the file the other made.
TEST_P(PasswordFilesTest, TwoProcessesCreatingTheFileAtOnceBothSucceed) {
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::filesystem::remove(passwordPaths.client);
        UsePasswordFiles(passwordPaths); // no cache: the file is looked for afresh
        int ready[2];
        int go[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(go), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            char byte = 0;
            bool ok = ::write(ready[1], &byte, 1) == 1 && ::read(go[0], &byte, 1) == 1;
            ok = Update(ZELClientOBFFile, "Child", "c") && ok;
            ::_exit(ok ? 0 : 1);
        }
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ASSERT_EQ(::write(go[1], &byte, 1), 1);
        EXPECT_TRUE(Update(ZELClientOBFFile, "Parent", "p"));
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        for (int fd : {ready[0], ready[1], go[0], go[1]})
            ::close(fd);
    }
}

TEST_P(PasswordFilesTest, TwoProcessesRewritingOneFileLeaveOneWholeFile) {
    constexpr int cWrites = 60;
    // Each process keeps what it read first and adds its own values: both read the file before
    // the race, so that the last writer's file holds exactly that and its own values.
    ASSERT_TRUE(Update(ZELClientOBFFile, "Before", "b"));
    const pid_t child = ::fork();
    if (child == 0) {
        bool ok = true;
        for (int i = 0; i < cWrites; ++i)
            ok = Update(ZELClientOBFFile, "Child" + std::to_string(i), std::string(200, 'c')) && ok;
        ::_exit(ok ? 0 : 1);
    }
    bool ok = true;
    for (int i = 0; i < cWrites; ++i) {
        ok = Update(ZELClientOBFFile, "Parent" + std::to_string(i), std::string(200, 'p')) && ok;
        // A reader in the middle of it all always finds a whole file of one writer or the other.
        const auto seen = LoadConfigFile(passwordPaths.client);
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->Size() % 2, 0u);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto last = LoadConfigFile(passwordPaths.client);
    ASSERT_TRUE(last);
    const bool parentLast = last->Get("Parent" + std::to_string(cWrites - 1) + ":value") != nullptr;
    const bool childLast = last->Get("Child" + std::to_string(cWrites - 1) + ":value") != nullptr;
    EXPECT_TRUE(parentLast != childLast);
    EXPECT_EQ(last->Size(), 2u * cWrites + 2u);
    EXPECT_EQ(FilesIn(folder.Path()), 1u) << "no temporary file is left behind";
}

INSTANTIATE_TEST_SUITE_P(Locales, PasswordFilesTest, ::testing::Values("C", "C.UTF-8"),
                         [](const auto& info) {
                             return std::string(
                                 info.param[0] == 'C' && info.param[1] == 0 ? "C" : "CUTF8");
                         });

} // namespace
