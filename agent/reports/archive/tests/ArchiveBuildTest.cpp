// Building archives end to end in a temporary data folder: the golden index, incremental copies
// against "Last", send-all, the size limit, a damaged previous index, stop requests at every
// stage, the signed index and the encrypted container (through envelope doubles), and a source
// file that grows while it is collected.
#include "agent/reports/archive/ArchiveBuild.h"

#include "agent/reports/archive/ArchiveMerge.h"
#include "agent/reports/tests/ReportDoubles.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using ReportTest::EncryptingDouble;
using ReportTest::ReadAll;
using ReportTest::SigningDouble;

const std::string helloSha1 = "22596363b3de40b06f981fb85d82312e8c0ed511";
const std::string helloSha256 = "a948904f2f0f479b8f8197694b30184b0d2ed1c1cd2a1ec0fb85d299a192a447";
constexpr std::int64_t fileTime = 1600000000; // Sun, 13 Sep 2020 12:26:40 +0000

// The signing double, telling which digest it was asked for.
class RecordingSigner : public SigningDouble {
public:
    explicit RecordingSigner(std::string& digest) : digest_(digest) {}
    DataReceiver& operator()(DataReceiver& out, X509* certificate, EVP_PKEY* key,
                             const UStringRef<UTF8>& digest, stack_st_X509* extra) override {
        digest_.assign(reinterpret_cast<const char*>(digest.begin()), digest.SizeInUnits());
        return SigningDouble::operator()(out, certificate, key, digest, extra);
    }

private:
    std::string& digest_;
};

class FakeArchiveServices : public ArchiveBuildServices {
public:
    Instant Now() override { return Instant(std::int64_t{1000000000} * 1000000); }
    bool StopRequested() override { return ++stopChecks == stopAt; }
    void BalanceCpu() override { ++balances; }
    void DebugMessage(std::string_view text) override { debug.emplace_back(text); }
    void DebugMessage(std::string_view text, const FileLocation& location) override {
        debug.push_back(std::string(text) + " " + UTF8ToStd(location.PathRef()));
    }
    void LogEntry(std::string_view text) override { log.emplace_back(text); }
    std::string ReportEncryption() override { return encryption; }
    bool ArchiveAllowUTF8() override { return true; }
    IANANamedTextEncoding ExchangeEncoding() override { return IANANamedTextEncoding(exchange); }
    bool IsAuthenticationCompatible() override { return signing; }
    bool IsArchive64Compatible() override { return false; }
    bool IsEncryptionCompatible() override { return serverEncrypts; }
    bool SigningCredentials(X509*& certificate, EVP_PKEY*& key) override {
        certificate = reinterpret_cast<X509*>(&material);
        key = reinterpret_cast<EVP_PKEY*>(&material);
        return true;
    }
    X509* LoadEncryptionCertificate() override {
        return certificateLoads ? reinterpret_cast<X509*>(&material) : nullptr;
    }
    std::unique_ptr<SignedDataWriter> MakeSignedDataWriter() override {
        return std::make_unique<RecordingSigner>(signingDigest);
    }
    std::unique_ptr<EncryptedFileWriter> MakeEncryptedFileWriter() override {
        return std::make_unique<EncryptingDouble>(&encrypterFails);
    }

    // 0: never; otherwise the number of the stop check that answers yes.
    int stopAt = 0;
    int stopChecks = 0;
    int balances = 0;
    std::vector<std::string> debug;
    std::vector<std::string> log;
    std::string encryption = "none";
    std::string exchange = "UTF-8";
    bool signing = false;
    bool serverEncrypts = false;
    bool certificateLoads = false;
    bool encrypterFails = false;
    std::string signingDigest;
    char material = 0;
};

class ArchiveBuildFixture : public ConfigFilesFixture {
protected:
    ArchiveBuildFixture()
        : folders(CreateArchiveFileLocations(FileLocation(StdToUTF8Ref(data.Path())))) {
        SetArchiveBuildServices(&services);
        archiveState = Idle;
        std::filesystem::create_directory(data.Child("src"));
    }
    ~ArchiveBuildFixture() override { SetArchiveBuildServices(nullptr); }

    void SetUp() override {
        Replace(paths.client, "");
        SetConfigFileToReparse();
        ReparseConfigFile();
    }

    static void Setting(const std::string& name, const std::string& value) {
        ASSERT_TRUE(UnixPlatform::ZELSettingStore().Set(
            U8("Client"), StdToUTF8Ref(name), StdToUTF8Ref(value), Instant::Now(), nullptr));
    }
    void FileSet(const std::string& name, const std::string& value) {
        Setting("_ZELClient_ArchiveManager_FileSet-" + name, value);
    }

    // Writes a source file with the fixed modification time; returns its path.
    std::string Source(const std::string& name, const std::string& content,
                       std::int64_t seconds = fileTime) {
        const std::string path = data.WriteFile("src/" + name, content);
        SetTime(path, seconds);
        return path;
    }
    static void SetTime(const std::string& path, std::int64_t seconds) {
        const utimbuf times{static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
        ASSERT_EQ(::utime(path.c_str(), &times), 0);
    }

    std::string Archive(const std::string& name) const { return data.Child("Archive/" + name); }

    // Regular file names of an archive folder, sorted.
    std::vector<std::string> Files(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Archive(folder))) {
            if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The container's entries (names and contents), unpacked into a fresh folder.
    std::vector<std::pair<std::string, std::string>> Container() {
        const std::string out = data.Child("out" + std::to_string(++unpacked));
        std::filesystem::create_directory(out);
        ReadArchive(folders.nextArchive, FileLocation(StdToUTF8Ref(out)), 0);
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& entry : std::filesystem::directory_iterator(out)) {
            entries.emplace_back(entry.path().filename().string(), ReadAll(entry.path()));
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }
    std::vector<std::string> ContainerNames() {
        std::vector<std::string> names;
        for (const auto& entry : Container())
            names.push_back(entry.first);
        return names;
    }

    void Build() { BuildArchive(folders, 1000, {"sha1", "sha256"}); }
    // A build followed by the merge that follows delivery.
    void BuildAndDeliver() {
        Build();
        Resolve(folders);
    }

    std::string Index() const { return ReadAll(Archive("Next/Index.txt")); }

    Testing::TemporaryFolder data;
    ArchiveFolders folders;
    FakeArchiveServices services;
    int unpacked = 0;
};

std::string IndexHead(const std::string& size, const std::string& fileSets,
                      const std::string& extra = "", const std::string& sendAll = "0") {
    return "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/x-directory2; boundary=\"===\"\r\n"
           "Unique-ID: 1000\r\n"
           "Archive-Size: " +
           size + "\r\n" + extra + "SendAll: " + sendAll +
           "\r\n"
           "Date: Sun, 09 Sep 2001 01:46:40 +0000\r\n" +
           fileSets + "\r\n--===";
}

class ArchiveBuildLocales : public ArchiveBuildFixture,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(ArchiveBuildLocales, GoldenIndexOfOneFile) {
    Testing::ScopedLocale locale;
    if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    Source("sys log(1).txt", "hello world\n");
    FileSet("Logs", data.Child("src/*.txt"));
    Build();
    EXPECT_EQ(archiveState, BuildingArchive);
    const std::string index = IndexHead("12", "FileSet-Logs: " + data.Child("src/*.txt") + "\r\n") +
                              "\r\n\r\n"
                              "URL: file://" +
                              data.Child("src/sys%20log%281%29.txt") +
                              "\r\n"
                              "UTF8URL: file://" +
                              data.Child("src/sys%20log%281%29.txt") +
                              "\r\n"
                              "NAME: Logs_0_syslog1.txt\r\n"
                              "UTF8NAME: Logs_0_syslog1.txt\r\n"
                              "SIZE: 12\r\n"
                              "TYPE: FILE\r\n"
                              "HASH: " +
                              helloSha1 +
                              "\r\n"
                              "HASHINFO: sha256," +
                              helloSha256 +
                              "\r\n"
                              "MODIFIED: Sun, 13 Sep 2020 12:26:40 +0000\r\n"
                              "\r\n"
                              "--===--\r\n";
    EXPECT_EQ(Index(), index);
    EXPECT_EQ(Files("Next"),
              (std::vector<std::string>{"Archive.dat", "Index.txt", "Logs_0_syslog1.txt"}));
    EXPECT_EQ(Container(), (std::vector<std::pair<std::string, std::string>>{
                               {"Index.txt", index}, {"Logs_0_syslog1.txt", "hello world\n"}}));
}

TEST_P(ArchiveBuildLocales, NamesOutsideASCIIAreCollected) {
    Testing::ScopedLocale locale;
    if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    Source("caf\xC3\xA9 log.txt", "hello world\n");
    FileSet("Logs", data.Child("src"));
    Build();
    const std::string index = Index();
    EXPECT_NE(index.find("UTF8URL: file://" + data.Child("src/caf%c3%a9%20log.txt") + "\r\n"),
              std::string::npos)
        << index;
    EXPECT_NE(index.find("NAME: Logs_0_caflog.txt\r\n"), std::string::npos) << index;
    EXPECT_EQ(ContainerNames(), (std::vector<std::string>{"Index.txt", "Logs_0_caflog.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Locales, ArchiveBuildLocales, ::testing::Values("C", "C.UTF-8"));

class ArchiveBuild : public ArchiveBuildFixture {};

TEST_F(ArchiveBuild, WithoutFileSetsTheContainerHoldsOnlyTheIndex) {
    Build();
    EXPECT_EQ(Index(), IndexHead("0", "") + "--\r\n");
    EXPECT_EQ(ContainerNames(), std::vector<std::string>{"Index.txt"});
    EXPECT_EQ(Files("Next"), (std::vector<std::string>{"Archive.dat", "Index.txt"}));
}

TEST_F(ArchiveBuild, UnchangedFilesAreNotCopiedAndKeepTheirRecordedHashes) {
    Source("a.log", "hello world\n");
    FileSet("Logs", data.Child("src/*.log"));
    BuildAndDeliver();
    EXPECT_EQ(Files("Last"), (std::vector<std::string>{"Index.txt", "Logs_0_a.log"}));

    // Same size and time, other bytes: the file counts as unchanged, so its recorded hashes stay.
    Source("a.log", "HELLO WORLD\n");
    Build();
    EXPECT_EQ(Files("Next"), (std::vector<std::string>{"Archive.dat", "Index.txt"}));
    EXPECT_NE(Index().find("HASH: " + helloSha1 + "\r\n"), std::string::npos);
    EXPECT_NE(Index().find("NAME: Logs_0_a.log\r\n"), std::string::npos);
    EXPECT_NE(Index().find("Archive-Size: 12\r\n"), std::string::npos);
    EXPECT_EQ(ContainerNames(), std::vector<std::string>{"Index.txt"});
}

TEST_F(ArchiveBuild, SendAllTakesUnchangedCopiesFromLast) {
    Source("a.log", "hello world\n");
    FileSet("Logs", data.Child("src/*.log"));
    BuildAndDeliver();
    Source("a.log", "HELLO WORLD\n");
    Setting("_ZELClient_ArchiveManager_SendAll", "1");
    Build();
    EXPECT_NE(Index().find("SendAll: 1\r\n"), std::string::npos);
    EXPECT_EQ(Files("Next"), (std::vector<std::string>{"Archive.dat", "Index.txt"}));
    const auto entries = Container();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1], (std::pair<std::string, std::string>{"Logs_0_a.log", "hello world\n"}));
}

TEST_F(ArchiveBuild, ChangedFilesAreCopiedAgain) {
    struct Case {
        const char* label;
        std::function<void()> change;
        std::string expected;
    };
    const Case cases[] = {
        {"size changed, same time", [this] { Source("a.log", "hello world, again\n"); },
         "hello world, again\n"},
        {"time changed, same size", [this] { Source("a.log", "HELLO WORLD\n", fileTime + 1); },
         "HELLO WORLD\n"},
        {"copy in Last deleted",
         [this] {
             std::filesystem::remove(Archive("Last/Logs_0_a.log"));
             Source("a.log", "HELLO WORLD\n");
         },
         "HELLO WORLD\n"},
        {"copy in Last changed in size",
         [this] {
             data.WriteFile("Archive/Last/Logs_0_a.log", "x");
             Source("a.log", "HELLO WORLD\n");
         },
         "HELLO WORLD\n"},
    };
    FileSet("Logs", data.Child("src/*.log"));
    for (const Case& c : cases) {
        Source("a.log", "hello world\n");
        BuildAndDeliver();
        c.change();
        Build();
        EXPECT_EQ(Files("Next"),
                  (std::vector<std::string>{"Archive.dat", "Index.txt", "Logs_0_a.log"}))
            << c.label;
        EXPECT_EQ(ReadAll(Archive("Next/Logs_0_a.log")), c.expected) << c.label;
        EXPECT_EQ(Index().find("HASH: " + helloSha1), std::string::npos) << c.label;
        Resolve(folders);
    }
}

TEST_F(ArchiveBuild, ATotalEqualToTheLimitIsNotOverSize) {
    Source("a.log", "hello world\n");
    Source("b.log", "hello world\n");
    FileSet("Logs", data.Child("src/*.log"));
    for (const auto& [limit, over] : {std::pair{"24", false}, std::pair{"23", true}}) {
        Setting("_ZELClient_ArchiveManager_MaxArchiveSize", limit);
        Build();
        const std::string index = Index();
        EXPECT_EQ(index.find("MaxArchiveSize: Exceeded\r\n") != std::string::npos, over) << limit;
        EXPECT_NE(index.find("Archive-Size: 24\r\n"), std::string::npos) << limit;
        EXPECT_NE(index.find("NAME: Logs_0_b.log\r\n"), std::string::npos) << limit;
        const std::vector<std::string> copies = {"Logs_0_a.log", "Logs_0_b.log"};
        std::vector<std::string> inNext = Files("Next");
        std::vector<std::string> inContainer = ContainerNames();
        for (const std::string& copy : copies) {
            EXPECT_EQ(std::count(inNext.begin(), inNext.end(), copy), over ? 0 : 1) << limit;
            EXPECT_EQ(std::count(inContainer.begin(), inContainer.end(), copy), over ? 0 : 1)
                << limit;
        }
    }
}

TEST_F(ArchiveBuild, OverSizeIgnoresSendAll) {
    Source("a.log", "hello world\n");
    FileSet("Logs", data.Child("src/*.log"));
    BuildAndDeliver();
    Setting("_ZELClient_ArchiveManager_SendAll", "1");
    Setting("_ZELClient_ArchiveManager_MaxArchiveSize", "11");
    Build();
    EXPECT_NE(Index().find("MaxArchiveSize: Exceeded\r\nSendAll: 1\r\n"), std::string::npos);
    EXPECT_EQ(ContainerNames(), std::vector<std::string>{"Index.txt"});
}

TEST_F(ArchiveBuild, AnUnreadablePreviousIndexEmptiesLast) {
    Source("a.log", "hello world\n");
    FileSet("Logs", data.Child("src/*.log"));
    data.WriteFile("Archive/Last/Index.txt", "not an index");
    data.WriteFile("Archive/Last/Logs_0_a.log", "hello world\n");
    Build();
    EXPECT_EQ(Files("Last"), std::vector<std::string>{});
    EXPECT_EQ(Files("Next"),
              (std::vector<std::string>{"Archive.dat", "Index.txt", "Logs_0_a.log"}));
}

TEST_F(ArchiveBuild, ASetRenamedBetweenBuildsNamesItsFilesAnew) {
    Source("a.log", "hello world\n");
    FileSet("Logs", data.Child("src/*.log"));
    BuildAndDeliver();
    ASSERT_TRUE(UnixPlatform::ZELSettingStore().Clear(
        U8("Client"), U8("_ZELClient_ArchiveManager_FileSet-Logs"), Instant::Now(), nullptr));
    FileSet("Web", data.Child("src/*.log"));
    Build();
    EXPECT_NE(Index().find("NAME: Web_0_a.log\r\n"), std::string::npos) << Index();
    EXPECT_EQ(Index().find("Logs_0_a.log"), std::string::npos) << Index();
    // After delivery "Last" keeps no copy under the new name, so the next build sends one.
    Resolve(folders);
    Build();
    EXPECT_EQ(ContainerNames(), (std::vector<std::string>{"Index.txt", "Web_0_a.log"}));
}

TEST_F(ArchiveBuild, AStopAtAnyStageEmptiesBothFolders) {
    // With one set of two files the stop checks come: 1 after the set is selected, 2 and 3 after
    // each copy, 4 after the index entries, 5 and 6 after each container entry.
    Source("a.log", "hello world\n");
    Source("b.log", "hello world\n");
    FileSet("Logs", data.Child("src/*.log"));
    for (const int stopAt : {1, 2, 4, 5, 6}) {
        BuildAndDeliver();
        ASSERT_FALSE(Files("Last").empty());
        data.WriteFile("Archive/Next/stale", "x");
        services.stopChecks = 0;
        services.stopAt = stopAt;
        services.debug.clear();
        EXPECT_THROW(Build(), ArchiveManagerBuildArchiveError) << stopAt;
        EXPECT_EQ(archiveState, Idle) << stopAt;
        EXPECT_EQ(Files("Last"), std::vector<std::string>{}) << stopAt;
        EXPECT_EQ(Files("Next"), std::vector<std::string>{}) << stopAt;
        EXPECT_EQ(services.debug,
                  std::vector<std::string>{"ArchiveManager: BuildArchive: ArchiveManagerAbort"})
            << stopAt;
        services.stopAt = 0;
    }
}

TEST_F(ArchiveBuild, TheIndexIsSignedWithTheFirstAlgorithmWhenTheServerAcceptsIt) {
    services.signing = true;
    BuildArchive(folders, 1000, {"sha256", "sha1"});
    EXPECT_EQ(services.signingDigest, "sha256");
    EXPECT_EQ(Index(), "S(" + IndexHead("0", "") + "--\r\n)");
    EXPECT_EQ(Container()[0].second, Index());
}

TEST_F(ArchiveBuild, EncryptionOfTheContainer) {
    struct Case {
        const char* setting;
        bool serverEncrypts;
        bool certificateLoads;
        bool encrypterFails;
        // "E": encrypted; "clear"; "fails".
        std::string result;
    };
    const Case cases[] = {
        {"required", true, true, false, "E"},      {"optional", true, true, false, "E"},
        {"optional", true, false, false, "clear"}, {"optional", true, true, true, "clear"},
        {"optional", false, true, false, "clear"}, {"none", true, true, false, "clear"},
        {"required", false, true, false, "fails"}, {"required", true, false, false, "fails"},
        {"required", true, true, true, "fails"},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.setting) + (c.serverEncrypts ? " server" : "") +
                                  (c.certificateLoads ? " certificate" : "") +
                                  (c.encrypterFails ? " failing" : "");
        services.encryption = c.setting;
        services.serverEncrypts = c.serverEncrypts;
        services.certificateLoads = c.certificateLoads;
        services.encrypterFails = c.encrypterFails;
        std::string result;
        try {
            Build();
            const std::string container = ReadAll(Archive("Next/Archive.dat"));
            result = container.rfind("E(##SC001", 0) == 0 ? "E" : "clear";
            if (result == "clear") {
                EXPECT_EQ(container.rfind("##SC001", 0), 0u) << label;
                EXPECT_EQ(ContainerNames().size(), 1u) << label;
            }
            EXPECT_EQ(Files("Next"), (std::vector<std::string>{"Archive.dat", "Index.txt"}))
                << label;
        } catch (const ArchiveManagerBuildArchiveError&) {
            result = "fails";
            EXPECT_EQ(Files("Next"), std::vector<std::string>{}) << label;
        }
        EXPECT_EQ(result, c.result) << label;
    }
}

TEST_F(ArchiveBuild, RequiredEncryptionWithoutAServerSaysWhy) {
    services.encryption = "required";
    EXPECT_THROW(Build(), ArchiveManagerBuildArchiveError);
    EXPECT_EQ(
        services.log,
        std::vector<std::string>{
            "Encryption: encryption required and server is not compatible; archive not sent"});
    EXPECT_EQ(services.debug, std::vector<std::string>{
                                  "ArchiveManager: BuildArchive: Not sending archive; encryption "
                                  "required and server is not compatible"});
}

TEST_F(ArchiveBuild, AURLTheExchangeEncodingCannotCarryIsListedByItsUTF8URL) {
    services.exchange = "US-ASCII";
    Source("caf\xC3\xA9.log", "hello world\n");
    FileSet("Logs", data.Child("src"));
    Build();
    EXPECT_NE(Index().find("URL: \r\nUTF8URL: file://" + data.Child("src/caf%c3%a9.log") + "\r\n"),
              std::string::npos)
        << Index();
    EXPECT_EQ(ContainerNames(), (std::vector<std::string>{"Index.txt", "Logs_0_caf.log"}));
    // The next build finds the file's record by its URL and does not copy it again.
    Resolve(folders);
    Build();
    EXPECT_EQ(Files("Next"), (std::vector<std::string>{"Archive.dat", "Index.txt"}));
}

TEST_F(ArchiveBuild, AFileSetWithoutALocationIsLeftOut) {
    Source("a.log", "hello world\n");
    FileSet("Empty", "");
    FileSet("Pattern", "*.log");
    FileSet("Logs", data.Child("src/*.log"));
    Build();
    EXPECT_EQ(ContainerNames(), (std::vector<std::string>{"Index.txt", "Logs_0_a.log"}));
}

TEST_F(ArchiveBuild, ADanglingLinkInAFileSetFolderIsLeftOut) {
    Source("a.log", "hello world\n");
    std::filesystem::create_symlink(data.Child("src/gone"), data.Child("src/b.log"));
    FileSet("Logs", data.Child("src/*.log"));
    Build();
    EXPECT_EQ(ContainerNames(), (std::vector<std::string>{"Index.txt", "Logs_0_a.log"}));
}

TEST_F(ArchiveBuild, AFileGrowingWhileItIsCollectedIsArchivedAsCopied) {
    const std::string path = Source("grow.log", std::string(4096, 'g'));
    FileSet("Logs", path);
    Setting("_ZELClient_ArchiveManager_MaxArchiveSize", "1000000000");
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        std::ofstream out(path, std::ios::app | std::ios::binary);
        for (;;) {
            out << std::string(512, 'x') << std::flush;
            ::usleep(100);
        }
    }
    for (int round = 0; round < 5; ++round) {
        Build();
        const std::string copy = ReadAll(Archive("Next/Logs_0_grow.log"));
        EXPECT_NE(Index().find("SIZE: " + std::to_string(copy.size()) + "\r\n"), std::string::npos)
            << Index();
        const auto entries = Container();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[1].second, copy);
    }
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
}

} // namespace
