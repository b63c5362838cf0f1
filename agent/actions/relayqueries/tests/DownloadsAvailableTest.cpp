// The downloads-available question against the loopback relay, which holds the download file of
// action 7: its one-byte answer, empty and longer answers, a full relay, garbage and resets; and
// the choice of an action's sources from the direct-download rules and the relay's answer.
#include "agent/actions/relayqueries/DownloadsAvailable.h"

#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/downloads/JobThread.h"
#include "agent/actions/downloads/tests/DownloadTestSupport.h"
#include "agent/control/ControlManager.h"
#include "agent/registration/tests/RelayRegistrationFixture.h"
#include "testing/TemporaryFolder.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using DownloadTests::Sha256Hex;

std::string TextOf(const URL& url) {
    return UTF8ToStd(url.UText());
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DownloadsAvailableTest : public RelayRegistrationFixture {
protected:
    static void SetUpTestSuite() {
        RelayRegistrationFixture::SetUpTestSuite();
        files_ = new Testing::TemporaryFolder();
        const std::string file = files_->Child("Content1.txt");
        std::ofstream(file, std::ios::binary) << "Content1";
        LoopbackRelayOptions options;
        options.tls = "off";
        options.makeArguments = {"--download", "7:1:" + file};
        downloads_ = new LoopbackRelay(options);
    }
    static void TearDownTestSuite() {
        delete downloads_;
        downloads_ = nullptr;
        delete files_;
        files_ = nullptr;
        RelayRegistrationFixture::TearDownTestSuite();
    }
    void SetUp() override {
        RelayRegistrationFixture::SetUp();
        downloads_->ClearFaults();
        downloads_->Set("downloads-available", "true");
        RegistrationOptionValues().strings[6] = "tnmirror/downloads";
        const std::string host = "127.0.0.1:" + std::to_string(downloads_->Port());
        options().SetActionSiteInfo(URL(StdToUTF8Ref(downloads_->Url("/actionsite.azqm"))));
        options().SetConfiguration(false, URLPath(StdToUTF8Ref(host)));
        relayUrl = URL(StdToUTF8Ref(downloads_->Url("/tnmirror/downloads")));
        requestsBefore = downloads_->Requests().size();
    }
    void TearDown() override {
        RelayRegistrationFixture::TearDown();
        RegistrationOptionValues().strings.erase(6);
    }
    bool Ask(std::uint64_t id) {
        status = DownloadManager::Downloading;
        return DownloadsAvailable(id, relayUrl, status);
    }
    std::size_t Availability(std::uint64_t id) {
        std::size_t count = 0;
        const std::vector<RelayRequest> requests = downloads_->Requests();
        for (std::size_t k = requestsBefore; k < requests.size(); ++k)
            if (const RelayRequest& request = requests[k];
                request.event == "request" &&
                request.path == "/tnmirror/downloads/" + std::to_string(id) + "/0")
                ++count;
        return count;
    }
    static RelevantDownloadItem Item(const std::string& url) {
        RelevantDownloadItem item;
        item.url = url;
        return item;
    }

    static inline Testing::TemporaryFolder* files_ = nullptr;
    static inline LoopbackRelay* downloads_ = nullptr;
    URL relayUrl;
    std::size_t requestsBefore = 0;
    DownloadManager::Status status = DownloadManager::Downloading;
};

TEST_F(DownloadsAvailableTest, OneByteMeansTheRelayHoldsEveryFile) {
    EXPECT_TRUE(Ask(7));
    EXPECT_EQ(status, DownloadManager::Downloading);
    EXPECT_EQ(Availability(7), 1u);
    EXPECT_TRUE(services.Logged("DownloadsAvailable: checking for '" +
                                downloads_->Url("/tnmirror/downloads/7/0") + "'"));
    EXPECT_TRUE(services.Logged("DownloadsAvailable: true (action id 7)"));
}

TEST_F(DownloadsAvailableTest, AnyOtherAnswerIsFalseAndOnlyAFullRelaySaysSo) {
    // Action 8 has no files: an empty body.
    EXPECT_FALSE(Ask(8));
    EXPECT_TRUE(services.Logged("DownloadsAvailable: false (action id 8)"));
    EXPECT_EQ(status, DownloadManager::Downloading);
    downloads_->Set("downloads-available", "false");
    EXPECT_FALSE(Ask(7));
    downloads_->Set("downloads-available", "true");
    const struct {
        const char* kind;
        std::vector<std::pair<std::string, std::string>> parameters;
    } faults[] = {
        {"big-body", {{"bytes", "2"}}},
        {"big-body", {}},
        {"reset-head", {}},
        {"reset-body", {}},
        {"bad-length", {}},
        {"status", {{"status", "500"}}},
        {"truncate", {}},
    };
    for (const auto& fault : faults) {
        downloads_->ArmFault("/tnmirror/downloads/7/0", fault.kind, "1", fault.parameters);
        EXPECT_FALSE(Ask(7)) << fault.kind;
        EXPECT_EQ(status, DownloadManager::Downloading) << fault.kind;
    }
    downloads_->ArmFault("/tnmirror/downloads/7/0", "status", "1", {{"status", "507"}});
    EXPECT_FALSE(Ask(7));
    EXPECT_EQ(status, DownloadManager::RelayNoSpace);
    EXPECT_TRUE(services.Logged("DownloadsAvailable: false (action id 7); no space in the relay "
                                "active downloads folder"));
    // The relay is back.
    EXPECT_TRUE(Ask(7));
    // No relay at all: nothing asked.
    const std::size_t before = downloads_->Requests().size();
    status = DownloadManager::Downloading;
    EXPECT_FALSE(DownloadsAvailable(7, URL(), status));
    EXPECT_EQ(downloads_->Requests().size(), before);
}

TEST_F(DownloadsAvailableTest, EveryFileDirectWithoutRecoveryAsksNothing) {
    DownloadConfiguration configuration;
    configuration.downloadDirectEnabled = true;
    configuration.SetMirrorUrl(relayUrl, 7);
    const std::list<RelevantDownloadItem> items = {Item("http://origin.invalid/Content1.txt")};
    EXPECT_TRUE(DownloadsAvailable(7, configuration, items, status));
    EXPECT_TRUE(configuration.directSubnetOk);
    EXPECT_EQ(TextOf(configuration.mirrorUrl), "");
    EXPECT_EQ(Availability(7), 0u);
    // An empty list, or a file that may not go direct, is not all direct.
    EXPECT_FALSE(AllUrlCanDownloadDirect(7, configuration, {}));
    EXPECT_FALSE(AllUrlCanDownloadDirect(7, configuration, {Item("ftp://origin.invalid/a")}));
}

TEST_F(DownloadsAvailableTest, EveryFileDirectWithRecoveryAsksTheRelayForTheRecoveryFolder) {
    RegistrationOptionValues().boolean[76] = true;
    DownloadConfiguration configuration;
    configuration.downloadDirectEnabled = true;
    configuration.recoveryLimit = 3;
    const std::list<RelevantDownloadItem> items = {Item("http://origin.invalid/Content1.txt")};
    EXPECT_TRUE(DownloadsAvailable(7, configuration, items, status));
    EXPECT_EQ(TextOf(configuration.recoveryUrl), TextOf(relayUrl));
    EXPECT_EQ(configuration.recoveryActionId, 7u);
    EXPECT_EQ(Availability(7), 1u);
    // Files the relay does not hold: no recovery, no start.
    EXPECT_FALSE(DownloadsAvailable(8, configuration, items, status));
    // Unregistered: not even asked.
    control.RunUnregistered(true);
    EXPECT_FALSE(DownloadsAvailable(7, configuration, items, status));
    EXPECT_EQ(Availability(7), 1u);
}

TEST_F(DownloadsAvailableTest, TheRelaysFolderIsTheMirrorOnceItHoldsTheFiles) {
    RegistrationOptionValues().boolean[76] = true;
    RegistrationOptionValues().boolean[14] = true;
    DownloadConfiguration configuration;
    configuration.recoveryLimit = 2;
    const std::list<RelevantDownloadItem> items = {Item("http://origin.invalid/Content1.txt")};
    EXPECT_TRUE(DownloadsAvailable(7, configuration, items, status));
    EXPECT_EQ(TextOf(configuration.mirrorUrl), TextOf(relayUrl));
    EXPECT_EQ(configuration.mirrorActionId, 7u);
    EXPECT_EQ(TextOf(configuration.recoveryUrl), TextOf(relayUrl));
    EXPECT_FALSE(configuration.downloadDirectEnabled);
    // The relay answering "not yet": direct-on-fail is not asked.
    DownloadConfiguration other;
    EXPECT_FALSE(DownloadsAvailable(8, other, items, status));
    EXPECT_FALSE(other.downloadDirectEnabled);
}

TEST_F(DownloadsAvailableTest, UnregisteredWithDirectOnFailGoesDirectWithTheRetryLimit) {
    RegistrationOptionValues().boolean[14] = true;
    RegistrationOptionValues().boolean[76] = true;
    RegistrationOptionValues().numeric[42] = 9;
    control.RunUnregistered(true);
    DownloadConfiguration configuration;
    configuration.SetMirrorUrl(relayUrl, 7);
    const std::list<RelevantDownloadItem> items = {Item("http://origin.invalid/Content1.txt")};
    EXPECT_TRUE(DownloadsAvailable(7, configuration, items, status));
    EXPECT_TRUE(configuration.downloadDirectEnabled);
    EXPECT_EQ(TextOf(configuration.mirrorUrl), "");
    EXPECT_EQ(configuration.recoveryLimit, 9u);
    EXPECT_EQ(Availability(7), 0u);
    // Without direct-on-fail an unregistered agent waits.
    RegistrationOptionValues().boolean[14] = false;
    DownloadConfiguration other;
    EXPECT_FALSE(DownloadsAvailable(7, other, items, status));
}

// The whole way of one file: availability, job request, job, status, move and the copy kept
// after the action; a second request finds it in the cache and fetches nothing.
TEST_F(DownloadsAvailableTest, AFileComesFromTheRelayAndIsKeptInTheCacheAfterTheAction) {
    const std::string global = StorageFolder().Path() + "/__ZELData/__Global";
    DownloadManager::SetDataLoc(LocationOf(StorageFolder().Path() + "/__ZELData"));
    JobThread::SetDataLoc(LocationOf(StorageFolder().Path() + "/__ZELData"));
    ClientDownloadManager manager;
    manager.SetStoragePath(LocationOf(global + "/__Download"));
    manager.SetCacheLoc(LocationOf(global + "/__Cache"));
    manager.SetVornhiveCacheLoc(LocationOf(global + "/__PeerCache"));
    const std::string hex = Sha256Hex("Content1");
    DownloadList list;
    list.AddOrdinal("http://origin.invalid/Content1.txt", "8", "sha256:" + hex, "Content1.txt",
                    true, false);
    const std::list<RelevantDownloadItem> items = {Item("http://origin.invalid/Content1.txt")};

    DownloadConfiguration configuration;
    ASSERT_TRUE(DownloadsAvailable(7, configuration, items, status));
    DownloadList prepared;
    ASSERT_EQ(manager.ProcessJobRequest(7, "site-a", list, prepared, configuration, true, false, 0,
                                        0, 0, {}),
              DownloadManager::Downloading);
    std::uint64_t finished = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        manager.DoClientWork(finished, ended);
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(finished, 7u);
    DownloadHashMismatchErrorInfo mismatches;
    std::uint32_t wait = 0, count = 0;
    EXPECT_EQ(
        manager.ClientDownloadStatus(7, "site-a", prepared, wait, mismatches, false, 0, count),
        DownloadManager::Available);
    const std::string action = folder.Child("action");
    ASSERT_TRUE(manager.MoveFiles(7, "site-a", LocationOf(action)));
    EXPECT_EQ(ReadText(action + "/Content1.txt"), "Content1");
    manager.AddOrTouchPostActionFile(LocationOf(action + "/Content1.txt"), false, hex, "sha256");
    EXPECT_EQ(ReadText(global + "/__Cache/Downloads/sha256_" + hex), "Content1");
    // The relay was asked, then gave the file from its start.
    std::vector<std::string> asked;
    const std::vector<RelayRequest> requests = downloads_->Requests();
    for (std::size_t k = requestsBefore; k < requests.size(); ++k)
        if (requests[k].event == "request") asked.push_back(requests[k].path);
    ASSERT_EQ(asked,
              (std::vector<std::string>{"/tnmirror/downloads/7/0", "/tnmirror/downloads/7/1"}));
    const std::optional<std::string> range = requests.back().Header("range");
    EXPECT_EQ(range.value_or(""), "bytes=0-");

    // Again: from the cache, no job, nothing fetched.
    const std::size_t before = downloads_->Requests().size();
    DownloadList again;
    EXPECT_EQ(manager.ProcessJobRequest(7, "site-a", list, again, configuration, true, false, 0, 0,
                                        0, {}),
              DownloadManager::Available);
    EXPECT_EQ(downloads_->Requests().size(), before);
    DownloadManager::SetDataLoc(FileLocation());
}

} // namespace
