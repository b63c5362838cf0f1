// The item-by-item downloads-available check against the loopback relay, which holds files 1 and
// 2 of action 7: which items it holds, the request body it gets, a relay without space, answers
// that name one file twice, failed exchanges, a stop, and the temporary files; and the sources
// the outer check chooses.
#include "agent/actions/relaydownloads/ItemizedDownloadsAvailable.h"

#include "agent/actions/downloads/tests/DownloadTestSupport.h"
#include "agent/actions/relaydownloads/DownloadRequestTarget.h"
#include "agent/control/ControlManager.h"
#include "agent/eval/evaluator/Interruptor.h"
#include "agent/registration/tests/RelayRegistrationFixture.h"
#include "testing/TemporaryFolder.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using DownloadTests::Sha256Hex;

std::string TextOf(const URL& url) {
    return UTF8ToStd(url.UText());
}

// The agent's temporary "ida" files left anywhere in its storage folder.
std::size_t Temporaries(const std::string& root) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.path().filename().string().rfind("__ida", 0) == 0) ++count;
    return count;
}

class ItemizedDownloadsAvailableTest : public RelayRegistrationFixture {
protected:
    static void SetUpTestSuite() {
        RelayRegistrationFixture::SetUpTestSuite();
        files_ = new Testing::TemporaryFolder();
        LoopbackRelayOptions options;
        options.tls = "off";
        for (const char* name : {"Content1", "Content2"}) {
            const std::string file = files_->Child(std::string(name) + ".txt");
            std::ofstream(file, std::ios::binary) << name;
            options.makeArguments.push_back("--download");
            options.makeArguments.push_back(std::string("7:") + name[7] + ":" + file);
        }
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
        downloads_->Set("download-request-missing", "NotAvailable");
        downloads_->Set("download-request-body", "");
        RegistrationOptionValues().strings[6] = "tnmirror/downloads";
        const std::string host = "127.0.0.1:" + std::to_string(downloads_->Port());
        options().SetActionSiteInfo(URL(StdToUTF8Ref(downloads_->Url("/actionsite.azqm"))));
        options().SetConfiguration(false, URLPath(StdToUTF8Ref(host)));
        requestUrl = URL(StdToUTF8Ref(downloads_->Url("/DownloadRequest")));
        requestsBefore = downloads_->Requests().size();
    }
    void TearDown() override {
        RelayRegistrationFixture::TearDown();
        RegistrationOptionValues().strings.erase(6);
    }
    bool Ask(std::list<RelevantDownloadItem>& items) {
        status = DownloadManager::Downloading;
        return ItemizedDownloadsAvailable(7, requestUrl, items, status);
    }
    // The download requests the relay took since the test began.
    std::vector<RelayRequest> DownloadRequests() {
        std::vector<RelayRequest> found;
        const std::vector<RelayRequest> requests = downloads_->Requests();
        for (std::size_t k = requestsBefore; k < requests.size(); ++k)
            if (requests[k].path == "/DownloadRequest") found.push_back(requests[k]);
        return found;
    }
    static RelevantDownloadItem Indexed(std::uint32_t ordinal) {
        RelevantDownloadItem item;
        item.url = "http://origin.invalid/Content" + std::to_string(ordinal) + ".txt";
        item.byOrdinal = true;
        item.ordinal = ordinal;
        item.size = 8;
        return item;
    }
    static RelevantDownloadItem ByHash(const std::string& content) {
        RelevantDownloadItem item;
        item.url = "http://origin.invalid/" + content + ".txt";
        item.hashValue = Sha256Hex(content);
        item.hashAlgorithm = "sha256";
        item.size = content.size();
        return item;
    }
    std::string Storage() const { return StorageFolder().Path(); }

    static inline Testing::TemporaryFolder* files_ = nullptr;
    static inline LoopbackRelay* downloads_ = nullptr;
    URL requestUrl;
    std::size_t requestsBefore = 0;
    DownloadManager::Status status = DownloadManager::Downloading;
};

TEST_F(ItemizedDownloadsAvailableTest, TwoOfThreeHeldKeepsTheThird) {
    std::list<RelevantDownloadItem> items = {Indexed(1), ByHash("Content2"), Indexed(3)};
    EXPECT_FALSE(Ask(items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front().ordinal, 3u);
    EXPECT_EQ(status, DownloadManager::Downloading);
    EXPECT_TRUE(services.Logged("ItemizedDownloadsAvailable: false (action id 7)"));
    const std::vector<RelayRequest> asked = DownloadRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].method, "POST");
    EXPECT_EQ(
        asked[0].Body(),
        "0\n"
        "aid=7,index=1,sha1=null,size=8,url=http%3a%2f%2forigin.invalid%2fContent1.txt\n"
        "aid=7,index=null,sha1=null,size=8,url=http%3a%2f%2forigin.invalid%2fContent2.txt,"
        "sha256=" +
            Sha256Hex("Content2") +
            "\n"
            "aid=7,index=3,sha1=null,size=8,url=http%3a%2f%2forigin.invalid%2fContent3.txt\n");
    EXPECT_EQ(Temporaries(Storage()), 0u);
}

TEST_F(ItemizedDownloadsAvailableTest, EveryItemHeldOrNoneAskedIsTrue) {
    std::list<RelevantDownloadItem> items = {ByHash("Content1"), Indexed(2)};
    EXPECT_TRUE(Ask(items));
    EXPECT_EQ(items.size(), 2u);
    EXPECT_TRUE(services.Logged("ItemizedDownloadsAvailable: true (action id 7)"));
    // An empty list is true even when no relay answers.
    std::list<RelevantDownloadItem> none;
    status = DownloadManager::Downloading;
    EXPECT_TRUE(
        ItemizedDownloadsAvailable(7, URL(U8("http://127.0.0.1:1/DownloadRequest")), none, status));
    EXPECT_EQ(Temporaries(Storage()), 0u);
}

TEST_F(ItemizedDownloadsAvailableTest, ARelayWithoutSpaceSetsTheStatus) {
    downloads_->Set("download-request-missing", "ActiveDownloadsNoSpace");
    std::list<RelevantDownloadItem> items = {Indexed(1), Indexed(4)};
    EXPECT_FALSE(Ask(items));
    EXPECT_EQ(status, DownloadManager::RelayNoSpace);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front().ordinal, 4u);
    EXPECT_TRUE(services.Logged("ItemizedDownloadsAvailable: false (action id 7); no space in the "
                                "relay active downloads folder"));
}

// An answer repeated for one file does not stand for another: each item needs its own.
TEST_F(ItemizedDownloadsAvailableTest, AnAnswerNamingOneFileTwiceHoldsOnlyThatFile) {
    downloads_->Set("download-request-body", "0;aid=7,index=1,sha1=null,state=Available;"
                                             "aid=7,index=1,sha1=null,state=Available");
    std::list<RelevantDownloadItem> items = {Indexed(1), Indexed(2)};
    EXPECT_FALSE(Ask(items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front().ordinal, 2u);
    const std::string hash = Sha256Hex("Content1");
    downloads_->Set("download-request-body", "0;aid=null,index=null,sha256=" + hash +
                                                 ",state=Available;aid=null,index=null,"
                                                 "sha256=" +
                                                 hash + ",state=Available");
    items = {ByHash("Content1"), ByHash("Content2")};
    EXPECT_FALSE(Ask(items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front().hashValue, Sha256Hex("Content2"));
}

TEST_F(ItemizedDownloadsAvailableTest, FailedExchangesHoldNothingAndBadAnswersRaise) {
    for (const char* code : {"302", "500"}) {
        downloads_->ArmFault("/DownloadRequest", "status", "1", {{"status", code}});
        std::list<RelevantDownloadItem> items = {Indexed(1), Indexed(2)};
        EXPECT_FALSE(Ask(items)) << code;
        EXPECT_EQ(items.size(), 2u) << code;
    }
    std::list<RelevantDownloadItem> items = {Indexed(1)};
    downloads_->Set("download-request-body", "0;aid=7,index=1,sha1=null,state=available");
    EXPECT_THROW(Ask(items), NotADownloadResponse);
    downloads_->Set("download-request-body", "zero");
    EXPECT_THROW(Ask(items), NotADownloadResponse);
    EXPECT_EQ(items.size(), 1u);
    EXPECT_EQ(Temporaries(Storage()), 0u);
}

TEST_F(ItemizedDownloadsAvailableTest, AnItemWithNeitherOrdinalNorDigestIsNoTarget) {
    RelevantDownloadItem item = ByHash("Content1");
    item.hashValue = "null";
    std::list<RelevantDownloadItem> items = {Indexed(1), item};
    EXPECT_THROW(Ask(items), NotADownloadRequestTarget);
    EXPECT_TRUE(DownloadRequests().empty());
}

TEST_F(ItemizedDownloadsAvailableTest, AStopRequestEndsTheCheckAndRemovesItsFiles) {
    control.SetStopRequest(FatalCommunicationError);
    std::list<RelevantDownloadItem> items = {Indexed(1)};
    EXPECT_THROW(Ask(items), StopRequest);
    EXPECT_EQ(Temporaries(Storage()), 0u);
}

TEST_F(ItemizedDownloadsAvailableTest, TheRelaysFilesBecomeTheMirrorOnceItHoldsThem) {
    RegistrationOptionValues().boolean[76] = true;
    DownloadConfiguration configuration;
    configuration.recoveryLimit = 2;
    std::list<RelevantDownloadItem> items = {Indexed(1), ByHash("Content2")};
    EXPECT_TRUE(ItemizedDownloadsAvailable(7, configuration, items, status));
    URL files;
    options().BuildDynamicDownloadFileUrl(files);
    EXPECT_FALSE(TextOf(files).empty());
    EXPECT_EQ(TextOf(configuration.mirrorUrl), TextOf(files));
    EXPECT_EQ(configuration.mirrorActionId, 7u);
    EXPECT_EQ(TextOf(configuration.recoveryUrl), TextOf(files));
    EXPECT_EQ(DownloadRequests().size(), 1u);
    // A file the relay lacks: no start, and the list keeps it.
    DownloadConfiguration other;
    items = {Indexed(1), Indexed(5)};
    EXPECT_FALSE(ItemizedDownloadsAvailable(7, other, items, status));
    EXPECT_EQ(items.size(), 1u);
    // Unregistered without direct-on-fail: not asked.
    control.RunUnregistered(true);
    EXPECT_FALSE(ItemizedDownloadsAvailable(7, other, items, status));
    EXPECT_EQ(DownloadRequests().size(), 2u);
}

} // namespace
