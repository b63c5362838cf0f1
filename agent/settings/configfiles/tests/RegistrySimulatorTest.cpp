// The registry-style store on the configuration files: ranking of the files, writes to the
// agent's file, deletions, enumeration and re-reading of changed files.
#include "agent/settings/configfiles/RegistrySimulator.h"

#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <set>
#include <vector>

namespace {

class RegistrySimulatorTest : public ConfigFilesFixture {
protected:
    void SetUp() override { Replace(paths.client, ""); }

    static std::string Section(const std::string& path) {
        return SectionNameOfPath(StdToUTF8Ref(path));
    }
    // An INI file holding `values` (name, text) under the section of `path`.
    static std::string Ini(const std::string& path,
                           std::initializer_list<std::pair<const char*, const char*>> values) {
        std::string text = "[" + Section(path) + "]\n";
        for (const auto& [name, value] : values)
            text += std::string(name) + " = " + value + "\n";
        return text;
    }
    std::vector<std::string> EnumeratedPaths() {
        std::vector<std::string> found;
        std::int32_t position = 0;
        AutoUString<UTF8> path;
        while (GetRegNextSectionName(position, path))
            found.push_back(UTF8ToStd(path));
        return found;
    }
};

// A path of safe bytes is its own section name; any other byte is percent-encoded, as the files
// written by earlier versions name their sections.
TEST_F(RegistrySimulatorTest, SectionNamesEncodeExactlyTheUnsafeBytes) {
    const struct {
        const char* path;
        const char* section;
    } cases[] = {
        {"Software\\Tarnel\\Morvane\\Settings\\Client\\_ZELClient_X",
         "Software\\Tarnel\\Morvane\\Settings\\Client\\_ZELClient_X"},
        {"A b-[c]_9", "A b-[c]_9"},
        {"", ""},
        {"a.b", "a%2eb"},
        {"a/b%c", "a%2fb%25c"},
        {"caf\xC3\xA9", "caf%c3%a9"},
        {"a=b;c", "a%3db%3bc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Section(c.path), c.section);
    }
}

TEST_F(RegistrySimulatorTest, WritesGoToTheClientFileAndReadBack) {
    ASSERT_TRUE(Set("A\\B", "name", "some value"));
    EXPECT_EQ(Read(paths.client), "\n[A\\B]\nname                           = some%20value\n\n");
    bool fromClient = false;
    EXPECT_EQ(Get("A\\B", "name", &fromClient), "some value");
    EXPECT_TRUE(fromClient);
    EXPECT_TRUE(RegKeyExists(0, U8("A\\B")));
    EXPECT_TRUE(RegKeyClientExists(U8("A\\B"), U8("NAME")));
}

TEST_F(RegistrySimulatorTest, ValuesOfEveryKindReadBackUnchanged) {
    for (const std::string& value :
         {std::string(), std::string("with \"quotes\", 100% and ;#"), std::string("two\nlines\r\n"),
          std::string("caf\xC3\xA9 \xE2\x82\xAC"), std::string(" padded ")}) {
        ASSERT_TRUE(Set("P", "v", value));
        UseConfigFiles(paths); // forget the dictionary: read the file again
        EXPECT_EQ(Get("P", "v"), value);
    }
    EXPECT_NE(Read(paths.client).find("v                              = %20padded%20\n"),
              std::string::npos);
}

TEST_F(RegistrySimulatorTest, AnEmptyValueIsWrittenAsTwoQuotes) {
    ASSERT_TRUE(Set("P", "v", ""));
    EXPECT_EQ(Read(paths.client), "\n[P]\nv                              = \"\"\n\n");
    EXPECT_EQ(Get("P", "v"), "");
}

TEST_F(RegistrySimulatorTest, NamesDifferingInCaseAreOneEntryKeptInItsFirstCase) {
    ASSERT_TRUE(Set("Path\\To", "MixedName", "1"));
    ASSERT_TRUE(Set("PATH\\to", "mixedname", "2"));
    EXPECT_EQ(Read(paths.client), "\n[Path\\To]\nMixedName                      = 2\n\n");
    EXPECT_EQ(Get("path\\TO", "MIXEDNAME"), "2");
}

TEST_F(RegistrySimulatorTest, PathCharactersAreCodedInSectionNamesAndEnumerateBack) {
    const std::string path = "Sites\\http://host.example:52311/cgi-bin";
    EXPECT_EQ(Section(path), "Sites\\http%3a%2f%2fhost%2eexample%3a52311%2fcgi-bin");
    ASSERT_TRUE(Set(path, "v", "1"));
    EXPECT_EQ(EnumeratedPaths(), std::vector<std::string>{path});
}

TEST_F(RegistrySimulatorTest, HandEditedFilesLoadByTheFileRules) {
    Replace(paths.client, "; comment\n"
                          "[" +
                              Section("S") +
                              "] trailing ] junk\n"
                              "quoted = \"a b\" ignored\n"
                              "semi = x;y # z\n"
                              "bad = %G1\n"
                              "good = 1\n");
    EXPECT_EQ(Get("S] trailing ", "quoted"), "a b");
    EXPECT_EQ(Get("S] trailing ", "semi"), "x;y # z");
    EXPECT_EQ(Get("S] trailing ", "bad"), "<none>");
    EXPECT_EQ(Get("S] trailing ", "good"), "1");
}

// Which file answers a read of "value" when the files hold value (V) and date (D) entries.
struct RankingCase {
    const char* what;
    std::string client, relay, pluginPortal, server;
    std::string expected;
    friend std::ostream& operator<<(std::ostream& out, const RankingCase& c) {
        return out << c.what;
    }
};

class RankingTable : public RegistrySimulatorTest,
                     public ::testing::WithParamInterface<RankingCase> {};

TEST_P(RankingTable, AValueAndItsDateComeAsAPair) {
    const auto& c = GetParam();
    const auto file = [](const std::string& entries) {
        std::string text = "[" + SectionNameOfPath(U8("K")) + "]\n";
        if (entries.find('V') != std::string::npos)
            text += "value = " + entries.substr(0, 1) + "\n";
        if (entries.find('D') != std::string::npos)
            text += "effective date = Thu, 01 Jan 2026 00:00:00 +0000\n";
        return text;
    };
    // The first character names the file in the value text, so that the answer shows its source.
    Replace(paths.client, file(c.client.empty() ? "" : "c" + c.client));
    if (!c.relay.empty()) Replace(paths.relay, file("r" + c.relay));
    if (!c.pluginPortal.empty()) Replace(paths.pluginPortal, file("p" + c.pluginPortal));
    if (!c.server.empty()) Replace(paths.server, file("s" + c.server));
    EXPECT_EQ(Get("K", "value"), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Files, RankingTable,
    ::testing::Values(RankingCase{"client value and date", "VD", "VD", "", "", "c"},
                      RankingCase{"a client date hides the relay value", "D", "V", "", "",
                                  "<none>"},
                      RankingCase{"client value, relay date", "V", "D", "", "", "c"},
                      RankingCase{"value and date from the relay", "", "VD", "", "", "r"},
                      RankingCase{"plug-in portal value, server date", "", "", "V", "D", "<none>"},
                      RankingCase{"plug-in portal value, no date anywhere", "", "", "V", "", "p"},
                      RankingCase{"server value, plug-in portal date", "", "", "D", "V", "s"}));

TEST_F(RegistrySimulatorTest, OtherNamesTakeTheFirstFileInReadOrder) {
    Replace(paths.relay, Ini("K", {{"other", "relay"}}));
    Replace(paths.pluginPortal, Ini("K", {{"other", "portal"}, {"third", "portal"}}));
    bool fromClient = true;
    EXPECT_EQ(Get("K", "other", &fromClient), "relay");
    EXPECT_FALSE(fromClient);
    EXPECT_EQ(Get("K", "third"), "portal");
}

TEST_F(RegistrySimulatorTest, WithARelayFileTheServerFileIsNeitherReadNorEnumerated) {
    Replace(paths.relay, Ini("R", {{"x", "1"}}));
    Replace(paths.server, Ini("S", {{"x", "1"}}));
    EXPECT_EQ(Get("S", "x"), "<none>");
    EXPECT_EQ(EnumeratedPaths(), std::vector<std::string>{"R"});
}

TEST_F(RegistrySimulatorTest, EnumerationVisitsEveryFileInOrder) {
    Replace(paths.client, Ini("C1", {{"x", "1"}}) + Ini("C2", {{"x", "1"}}));
    Replace(paths.server, Ini("S1", {{"x", "1"}}));
    Replace(paths.reportsServer, Ini("D1", {{"x", "1"}}));
    Replace(paths.pluginPortal, Ini("P1", {{"x", "1"}}));
    Replace(paths.webUIService, Ini("W1", {{"x", "1"}}));
    EXPECT_EQ(EnumeratedPaths(), (std::vector<std::string>{"C1", "C2", "S1", "D1", "P1"}));
}

TEST_F(RegistrySimulatorTest, DeletingAValueRemovesItAndItsEmptySectionFromTheFile) {
    ASSERT_TRUE(Set("A", "one", "1"));
    ASSERT_TRUE(Set("A", "two", "2"));
    ASSERT_TRUE(DeleteRegString(0, U8("A"), U8("one")));
    EXPECT_EQ(Read(paths.client), "\n[A]\ntwo                            = 2\n\n");
    ASSERT_TRUE(DeleteRegString(0, U8("A"), U8("two")));
    EXPECT_EQ(Read(paths.client), "\n");
    EXPECT_EQ(Get("A", "two"), "<none>");
}

TEST_F(RegistrySimulatorTest, DeletingASectionLeavesDeeperPathsAndForgetsTheSection) {
    ASSERT_TRUE(Set("A", "x", "1"));
    ASSERT_TRUE(Set("A", "y", "2"));
    ASSERT_TRUE(Set("A\\Deeper", "x", "3"));
    ASSERT_TRUE(DeleteRegSection(0, U8("A")));
    EXPECT_FALSE(RegKeyExists(0, U8("A")));
    EXPECT_TRUE(RegKeyExists(0, U8("A\\Deeper")));
    EXPECT_EQ(Get("A\\Deeper", "x"), "3");
    EXPECT_EQ(EnumeratedPaths(), std::vector<std::string>{"A\\Deeper"});
}

TEST_F(RegistrySimulatorTest, BulkDeletionsRewriteTheFileOnce) {
    ASSERT_TRUE(Set("A", "x", "1"));
    ASSERT_TRUE(Set("B", "x", "2"));
    ASSERT_TRUE(Set("C", "x", "3"));
    struct stat before {};
    ASSERT_EQ(::stat(paths.client.c_str(), &before), 0);
    {
        const RegStringBulkDeleter bulk;
        EXPECT_TRUE(bulk.DeleteRegStringBulk(0, U8("A"), U8("x")));
        EXPECT_TRUE(bulk.DeleteRegStringBulk(0, U8("B"), U8("x")));
        // Reads inside the batch see the deletions; the file does not yet.
        EXPECT_EQ(Get("A", "x"), "<none>");
        struct stat during {};
        ASSERT_EQ(::stat(paths.client.c_str(), &during), 0);
        EXPECT_EQ(during.st_ino, before.st_ino);
        EXPECT_TRUE(bulk.Commit());
    }
    EXPECT_EQ(Read(paths.client), "\n[C]\nx                              = 3\n\n");
}

TEST_F(RegistrySimulatorTest, AWriteBatchRewritesTheFileOnceOrNotAtAll) {
    ASSERT_TRUE(Set("A", "x", "1"));
    const std::string before = Read(paths.client);
    struct stat start {};
    ASSERT_EQ(::stat(paths.client.c_str(), &start), 0);
    {
        // Abandoned: neither the file nor what is read from it changes.
        RegWriteBatch batch;
        EXPECT_TRUE(Set("B", "x", "2"));
        EXPECT_TRUE(DeleteRegString(0, U8("A"), U8("x")));
        EXPECT_EQ(Get("B", "x"), "2");
        EXPECT_EQ(Get("A", "x"), "<none>");
        struct stat during {};
        ASSERT_EQ(::stat(paths.client.c_str(), &during), 0);
        EXPECT_EQ(during.st_ino, start.st_ino);
    }
    EXPECT_EQ(Read(paths.client), before);
    EXPECT_EQ(Get("A", "x"), "1");
    EXPECT_EQ(Get("B", "x"), "<none>");
    {
        RegWriteBatch batch;
        EXPECT_TRUE(Set("B", "x", "2"));
        EXPECT_TRUE(Set("C", "x", "3"));
        EXPECT_TRUE(DeleteRegSection(0, U8("A")));
        EXPECT_EQ(Read(paths.client), before);
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_EQ(
        Read(paths.client),
        "\n[B]\nx                              = 2\n\n[C]\nx                              = 3\n\n");
    EXPECT_EQ(Get("A", "x"), "<none>");
    EXPECT_EQ(Get("C", "x"), "3");
}

TEST_F(RegistrySimulatorTest, NumbersMustBeWholeDecimalNumeralsOfTheirType) {
    ASSERT_TRUE(SetRegInt64(0, U8("N"), U8("signed"), -5));
    ASSERT_TRUE(SetRegUint64(0, U8("N"), U8("big"), 18446744073709551615ULL));
    ASSERT_TRUE(SetRegUint32(0, U8("N"), U8("small"), 7));
    std::int64_t signedValue = 0;
    std::uint64_t big = 0;
    std::uint32_t small = 0;
    EXPECT_TRUE(GetRegInt64(0, U8("N"), U8("signed"), signedValue));
    EXPECT_EQ(signedValue, -5);
    EXPECT_TRUE(GetRegUint64(0, U8("N"), U8("big"), big));
    EXPECT_EQ(big, 18446744073709551615ULL);
    EXPECT_TRUE(GetRegUint32(0, U8("N"), U8("small"), small));
    EXPECT_EQ(small, 7u);
    // A sign in an unsigned value, an overflow, a blank: not found.
    EXPECT_FALSE(GetRegUint32(0, U8("N"), U8("signed"), small));
    EXPECT_FALSE(GetRegUint32(0, U8("N"), U8("big"), small));
    EXPECT_FALSE(GetRegInt64(0, U8("N"), U8("big"), signedValue));
    ASSERT_TRUE(Set("N", "blank", "1 "));
    EXPECT_FALSE(GetRegUint32(0, U8("N"), U8("blank"), small));
    EXPECT_FALSE(GetRegUint32(0, U8("N"), U8("missing"), small));
}

TEST_F(RegistrySimulatorTest, ATooLongValueIsRefusedAndTheFileKept) {
    ASSERT_TRUE(Set("A", "x", "kept"));
    const std::string before = Read(paths.client);
    EXPECT_FALSE(Set("A", "y", std::string(4000, 'z')));
    EXPECT_EQ(Read(paths.client), before);
    EXPECT_EQ(Get("A", "y"), "<none>");
}

TEST_F(RegistrySimulatorTest, AWrittenFileIsReadableByEveryoneWhateverTheMask) {
    const mode_t mask = ::umask(077);
    const bool written = Set("A", "x", "1");
    ::umask(mask);
    ASSERT_TRUE(written);
    struct stat status {};
    ASSERT_EQ(::stat(paths.client.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0444, 0444u);
}

TEST_F(RegistrySimulatorTest, AFailedWriteReportsFalseAndKeepsThePreviousFile) {
    ASSERT_TRUE(Set("A", "x", "1"));
    const std::string before = Read(paths.client);
    // Files of this process may not grow beyond a few bytes: the new file's write fails (EFBIG).
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const struct rlimit small = {8, limit.rlim_max};
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = Set("A", "x", "2");
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(Read(paths.client), before);
}

// The agent writes some values on every action it runs; a value written again unchanged leaves
// the file as it is, unless the file failed to take it before.
TEST_F(RegistrySimulatorTest, AnUnchangedValueRewritesTheFileOnlyAfterAFailedWrite) {
    const auto inode = [&] {
        struct stat status {};
        return ::stat(paths.client.c_str(), &status) == 0 ? status.st_ino : 0;
    };
    ASSERT_TRUE(Set("A", "x", "1"));
    const auto written = inode();
    EXPECT_TRUE(Set("A", "x", "1"));
    EXPECT_EQ(inode(), written);
    EXPECT_TRUE(SetRegUint32(0, U8("A"), U8("x"), 1));
    EXPECT_EQ(inode(), written);

    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const struct rlimit small = {8, limit.rlim_max};
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool failed = Set("A", "x", "2");
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(Set("A", "x", "2"));
    EXPECT_EQ(Read(paths.client), "\n[A]\nx                              = 2\n\n");
}

TEST_F(RegistrySimulatorTest, AMissingClientFileIsSeededFromItsDefault) {
    std::remove(paths.client.c_str());
    Replace(paths.client + ".default", Ini("Seeded", {{"x", "1"}}));
    EXPECT_EQ(Get("Seeded", "x"), "1");
    EXPECT_TRUE(Exists(paths.client));
}

TEST_F(RegistrySimulatorTest, WithoutClientFileOrSeedWritesFailAndCreateNothing) {
    std::remove(paths.client.c_str());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Set("A", "x", "1"));
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("No default config file found: " + paths.client + ".default\n"),
              std::string::npos);
    EXPECT_NE(messages.find("Could not find config file '" + paths.client + "'"),
              std::string::npos);
    EXPECT_FALSE(Exists(paths.client));
    EXPECT_FALSE(Exists(paths.client + ".tmp"));
}

TEST_F(RegistrySimulatorTest, ChangedFilesAreReadAgainOnlyAfterARecheck) {
    Replace(paths.relay, Ini("K", {{"x", "old"}}));
    EXPECT_EQ(Get("K", "x"), "old");
    Replace(paths.relay, Ini("K", {{"x", "new"}}));
    EXPECT_EQ(Get("K", "x"), "old");
    EXPECT_TRUE(AnyConfigIsNewer());
    SetConfigFileToReparse();
    EXPECT_EQ(Get("K", "x"), "new");
    EXPECT_FALSE(AnyConfigIsNewer());
    std::remove(paths.relay.c_str());
    EXPECT_TRUE(AnyConfigIsNewer());
}

TEST_F(RegistrySimulatorTest, TheLastParsedTimeIsTheLatestFileTime) {
    EXPECT_EQ(Get("K", "x"), "<none>");
    struct stat status {};
    ASSERT_EQ(::stat(paths.client.c_str(), &status), 0);
    EXPECT_EQ(GetLastConfigParsedTime().Microseconds() / 1000000, status.st_mtime);
}

TEST_F(RegistrySimulatorTest, WithoutConfigChangesTheClientFileIsNotSeeded) {
    std::remove(paths.client.c_str());
    Replace(paths.client + ".default", Ini("Seeded", {{"x", "1"}}));
    DoNotChangeConfigFile();
    EXPECT_EQ(Get("Seeded", "x"), "<none>");
    EXPECT_FALSE(Exists(paths.client));
}

TEST_F(RegistrySimulatorTest, ComponentLookupAlsoReturnsTheValue) {
    ASSERT_TRUE(Set("A", "x", "1"));
    AutoUString<UTF8> value = MakeUString(U8("stale"));
    EXPECT_TRUE(RegKeyForComponentExists(U8("A"), U8("x"), value));
    EXPECT_EQ(UTF8ToStd(value), "1");
    EXPECT_FALSE(RegKeyForComponentExists(U8("A"), U8("y"), value));
    EXPECT_TRUE(value.IsEmpty());
}

} // namespace
