// The download commands: files the pre-pass collected, the names a URL gives, local URLs, and
// "download now" fetching from the loopback relay into the download folder (with the relay's
// faults, a transport that throws, and a stop) without leaving a partial file.
#include "agent/actions/script/commands/DownloadTransport.h"
#include "agent/actions/script/tests/CommandFixture.h"
#include "agent/net/http/status/TransportStatus.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/exceptions/DebuggableException.h"
#include "testing/LoopbackRelay.h"

#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using V = std::vector<std::string>;
using Testing::ReadWholeFile;

class DownloadCommandsTest : public Testing::CommandFixture {
protected:
    ~DownloadCommandsTest() override { SetDownloadNowTransport(nullptr); }
    std::string Downloaded(const std::string& name) const {
        return site.Child("__Download/" + name);
    }
};

TEST_F(DownloadCommandsTest, APlainDownloadUsesTheFileThePrePassMarked) {
    EXPECT_FALSE(Run("download http://127.0.0.1/a/Content1.txt"));
    EXPECT_EQ(log.lines.back(), "Command failed (File was not marked for prefetch in download "
                                "pre-pass 'http://127.0.0.1/a/Content1.txt')|"
                                "http://127.0.0.1/a/Content1.txt|5|17|0");
    downloads.AddOrdinal("http://127.0.0.1/a/Content1.txt", "1", "sha1:00", "", true, false);
    EXPECT_TRUE(Run("download open http://127.0.0.1/a/Content1.txt"));
    EXPECT_FALSE(startedThread);
    EXPECT_EQ(log.lines.back(), "Command succeeded (Using download manager collected "
                                "file)|open http://127.0.0.1/a/Content1.txt|5|17|0");
    // A later command has the next ordinal, which the pre-pass did not mark as required.
    downloads.AddOrdinal("http://127.0.0.1/b", "1", "sha1:01", "", false, false);
    command.downloadCommandCount = 1;
    EXPECT_FALSE(Run("download as Content2.txt http://127.0.0.1/b"));
}

TEST_F(DownloadCommandsTest, ArgumentsAndURLs) {
    downloads.AddOrdinal("http://127.0.0.1/a", "1", "sha1:00", "", true, false);
    struct Case {
        std::string line;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"download", "No URL to download"},
        {"download now", "No URL to download"},
        {"download as", "No name for download"},
        {"download now as Content1.txt", "No URL to download"},
        {"download now file:///etc/hostname", "Can't download local file 'file:///etc/hostname'"},
        {"download now http://127.0.0.1/dir/",
         "download now can't make a proper filename from 'http://127.0.0.1/dir/'', use 'download "
         "now as' instead"},
        {"download now http://127.0.0.1/%2e%2e",
         "download now can't make a proper filename from 'http://127.0.0.1/%2e%2e'', use "
         "'download now as' instead"},
        {"download now as .. http://127.0.0.1/x",
         "Can't download 'http://127.0.0.1/x'. Can't find a place to put it."},
        {"download now as a/b http://127.0.0.1/x",
         "Can't download 'http://127.0.0.1/x'. Can't find a place to put it."},
        {"prefetch Content1.txt sha1:00 size:1",
         "Missing <name> <hashalgorithm>:<value> size:<value> <url> for prefetch"},
        {"prefetch Content1.txt sha1:00 size:1 file:///etc/hostname",
         "Can't download local file 'file:///etc/hostname'"},
    };
    const std::string outside = site.Path() + "/../x";
    const bool outsideBefore = fs::exists(outside);
    for (const Case& c : cases) {
        log.lines.clear();
        EXPECT_FALSE(Run(c.line)) << c.line;
        ASSERT_EQ(log.lines.size(), 1u) << c.line;
        EXPECT_EQ(log.lines[0].substr(0, log.lines[0].find('|')),
                  "Command failed (" + c.failure + ")")
            << c.line;
    }
    EXPECT_FALSE(fs::exists(site.Child("__Download")));
    // The site folder's parent is the shared temporary folder: an "x" another program left there
    // says nothing about this test.
    if (!outsideBefore) {
        EXPECT_FALSE(fs::exists(outside));
    }
}

TEST_F(DownloadCommandsTest, PrefetchConfirmsTheCollectedFile) {
    downloads.AddOrdinal("http://127.0.0.1/p", "3", "sha1:00", "Content1.txt", true, false);
    EXPECT_TRUE(Run("prefetch Content1.txt sha1:00 size:3 http://127.0.0.1/p"));
    EXPECT_EQ(log.lines.back(), "Command succeeded (Prefetch download manager collected "
                                "file)|Content1.txt sha1:00 size:3 http://127.0.0.1/p|5|57|0");
}

// The transfers a test puts in place of the transport.
TransportStatus WritingTransport(const URL&, const FileLocation& target, unsigned long long& bytes,
                                 HeaderHandler&, AuthenticationHandler&, bool (*)()) {
    std::ofstream(std::string(target.LibPath().begin())) << "fetched";
    bytes = 7;
    return TransportStatus::Success();
}

class TransferBroke : public DebuggableException {};

TransportStatus ThrowingTransport(const URL&, const FileLocation& target, unsigned long long&,
                                  HeaderHandler&, AuthenticationHandler&, bool (*)()) {
    std::ofstream(std::string(target.LibPath().begin())) << "part";
    throw std::runtime_error("the connection broke");
}

bool Stopped() {
    return true;
}

TEST_F(DownloadCommandsTest, TheNameComesFromTheSubstitutedURL) {
    SetDownloadNowTransport(&WritingTransport);
    EXPECT_TRUE(Run("download now http://127.0.0.1/{\"Con\" & \"tent1.txt\"}"));
    EXPECT_TRUE(startedThread);
    EXPECT_EQ(ReadWholeFile(Downloaded("Content1.txt")), "fetched");
    EXPECT_TRUE(Run("download now as Content2.txt http://127.0.0.1/{\"x\"}"));
    EXPECT_EQ(ReadWholeFile(Downloaded("Content2.txt")), "fetched");
}

TEST_F(DownloadCommandsTest, AFailedTransferIsNotReportedAsCanceled) {
    SetDownloadNowTransport(&ThrowingTransport);
    EXPECT_FALSE(Run("download now http://127.0.0.1/Content1.txt"));
    EXPECT_FALSE(fs::exists(Downloaded("Content1.txt")));
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back(), "Command failed (Can't download file 'the connection "
                                "broke')|now http://127.0.0.1/Content1.txt|5|17|0");
    context.stopFunction = &Stopped;
    EXPECT_FALSE(Run("download now http://127.0.0.1/Content1.txt"));
    EXPECT_EQ(log.lines.back(),
              "Command failed (Canceled)|now http://127.0.0.1/Content1.txt|5|17|0");
    EXPECT_FALSE(fs::exists(Downloaded("Content1.txt")));
}

// The storage layout keeps the folders it derived first: one storage folder serves every test.
const Testing::TemporaryFolder& DownloadStorageFolder() {
    static const Testing::TemporaryFolder folder;
    return folder;
}

class DownloadFromRelayTest : public DownloadCommandsTest {
protected:
    DownloadFromRelayTest() {
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(DownloadStorageFolder().Path())));
    }

    // A file the relay serves: one of the action site's files.
    std::string ServedPath() {
        const std::string manifest = ReadWholeFile(relay.DeploymentFolder() + "/manifest.json");
        std::smatch match;
        const std::regex file("\"(/sites/[^\"]+/files/[^\"/]+)\"");
        if (!std::regex_search(manifest, match, file)) return {};
        return match[1];
    }
    Testing::LoopbackRelay relay;
};

TEST_F(DownloadFromRelayTest, DownloadNowLandsInTheDownloadFolder) {
    const std::string path = ServedPath();
    ASSERT_FALSE(path.empty());
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::string url = relay.Url(path);
    EXPECT_TRUE(Run("download now " + url)) << (log.lines.empty() ? "" : log.lines.back());
    const std::string expected = ReadWholeFile(relay.DeploymentFolder() + "/" + path.substr(1));
    EXPECT_EQ(ReadWholeFile(Downloaded(name)), expected);
    EXPECT_EQ(log.lines.back(), "Command succeeded|now " + url + "|5|17|0");
    EXPECT_TRUE(relay.WaitForRequest([&](const Testing::RelayRequest& r) { return r.path == path; },
                                     std::chrono::seconds(5)));
}

// A file fetched now lands readable by all and writable by the agent alone, whatever the umask.
TEST_F(DownloadFromRelayTest, AFileFetchedNowIsWritableByTheAgentOnly) {
    const std::string path = ServedPath();
    ASSERT_FALSE(path.empty());
    const mode_t oldMask = ::umask(0);
    const bool fetched = Run("download now as Content1.bin " + relay.Url(path));
    ::umask(oldMask);
    ASSERT_TRUE(fetched) << (log.lines.empty() ? "" : log.lines.back());
    struct stat status {};
    ASSERT_EQ(::stat(Downloaded("Content1.bin").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
}

TEST_F(DownloadFromRelayTest, BrokenTransfersLeaveNoPartialFile) {
    const std::string path = ServedPath();
    ASSERT_FALSE(path.empty());
    const std::string name = path.substr(path.rfind('/') + 1);
    for (const char* fault : {"truncate", "reset-body"}) {
        relay.ArmFault(path, fault);
        log.lines.clear();
        EXPECT_FALSE(Run("download now as Content1.bin " + relay.Url(path))) << fault;
        ASSERT_FALSE(log.lines.empty()) << fault;
        EXPECT_EQ(log.lines.back().rfind("Command failed (Can't download file '", 0), 0u)
            << log.lines.back();
        EXPECT_FALSE(fs::exists(Downloaded("Content1.bin"))) << fault;
    }
}

} // namespace
