// The resumable transfer against a loopback server: the request fields, the block digests and
// the resume after a cut, the checks of the answer's head, the content-length log, the disk
// budget with the removal of precached files, and the field search of the plain handler.
#include "agent/actions/downloads/HttpRestartableHandler.h"

#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/downloads/tests/DownloadTestSupport.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/get/HttpGet.h"
#include "foundation/io/errorfamily/DownloadErrors.h"
#include "foundation/io/errorfamily/HttpErrors.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using namespace DownloadTests;

constexpr TimeInterval testTimeout(10 * 1000000);

// Up to `size` bytes of a file from `offset`.
std::string ReadAt(const std::string& path, std::size_t offset, std::size_t size) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

class HttpRestartableHandlerTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_TRUE(locale.Use(GetParam())); }

    std::string Work(const std::string& suffix = "") const { return folder.Child("1" + suffix); }

    // Sets the handler up for the work file "1" of the folder from `url`.
    void SetUpFile(HttpRestartableHandler& handler, const DownloadFileInfo& info,
                   const std::string& url, unsigned long slot = 1, unsigned long rate = 0,
                   const std::string& group = "", bool dynamic = false, bool diskChecks = false,
                   unsigned long long diskLimit = 0, unsigned long long minimumFree = 0) {
        handler.Set(info, URL(StdToUTF8Ref(url)), Location(folder.Path()), FileName(U8("1")), slot,
                    rate, StdToUTF8Ref(group), dynamic, 900, 100, 50, diskChecks, diskLimit,
                    minimumFree);
        handler.SetContentLengthLogLoc(Location(folder.Child("pending")));
    }

    // One transfer through the GET engine.
    static void Fetch(HttpRestartableHandler& handler) {
        AuthenticationHandler auth;
        HttpGet(handler, auth, testTimeout, false);
    }

    Testing::ScopedLocale locale;
    Testing::TemporaryFolder folder;
    const std::string content = Content(30000);
    DownloadFileInfo info{
        "http://127.0.0.1/Content1.txt", "30000", "", "Content1.txt", true, true, 1, false};
};

TEST_P(HttpRestartableHandlerTest, TheRequestCarriesTheAgentRangeAndThrottleFields) {
    RangeServer relay(content);
    HttpRestartableHandler handler({});
    SetUpFile(handler, info, relay.server.Url("/file"), 1, 20000, "group-a", true);
    ASSERT_TRUE(handler.NeedToReceive());
    Fetch(handler);
    const auto requests = relay.server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const Testing::ScriptedRequest& request = requests[0];
    EXPECT_EQ(request.Header("User-Agent"), "Tarnel ZELClient 10.0.16.61");
    EXPECT_EQ(request.Header("Range"), "bytes=0-");
    EXPECT_EQ(request.Header("x-zel-download-bytespersecond"), "20000");
    EXPECT_EQ(request.Header("x-zel-download-throttlegroup"), "group-a");
    EXPECT_EQ(request.Header("x-zel-dynamic-enabled"), "1");
    EXPECT_EQ(request.Header("x-zel-dynamic-maxbytespersecond"), "900");
    EXPECT_EQ(request.Header("x-zel-dynamic-minbytespersecond"), "100");
    EXPECT_EQ(request.Header("x-zel-dynamic-percentage"), "50");
    EXPECT_TRUE(handler.EndReceived());
    EXPECT_TRUE(ReadFile(Work()) == content);
    EXPECT_FALSE(Exists(Work("_hash")));
    EXPECT_FALSE(Exists(Work("_tmp")));
}

TEST_P(HttpRestartableHandlerTest, NoRateSendsNoThrottleFieldsAndARateWithoutGroupNoGroup) {
    RangeServer relay(content);
    HttpRestartableHandler handler({});
    SetUpFile(handler, info, relay.server.Url("/file"));
    ASSERT_TRUE(handler.NeedToReceive());
    Fetch(handler);
    ASSERT_TRUE(handler.NeedToReceive() == false);
    std::remove(Work().c_str());
    SetUpFile(handler, info, relay.server.Url("/file"), 1, 5);
    ASSERT_TRUE(handler.NeedToReceive());
    Fetch(handler);
    const auto requests = relay.server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].Header("x-zel-download-bytespersecond"));
    EXPECT_FALSE(requests[0].Header("x-zel-dynamic-enabled"));
    EXPECT_EQ(requests[1].Header("x-zel-download-bytespersecond"), "5");
    EXPECT_FALSE(requests[1].Header("x-zel-download-throttlegroup"));
}

// A cut after two and a half blocks leaves two records; the next attempt asks for the rest.
TEST_P(HttpRestartableHandlerTest, ACutTransferResumesAfterItsLastVerifiedBlock) {
    RangeServer relay(content, 25000);
    HttpRestartableHandler handler({});
    SetUpFile(handler, info, relay.server.Url("/file"));
    ASSERT_TRUE(handler.NeedToReceive());
    EXPECT_ANY_THROW(Fetch(handler));
    handler.Reset();
    EXPECT_TRUE(ReadFile(Work("_hash")) == HashFileOf(content, 2));
    EXPECT_TRUE(ReadFile(Work("_tmp")) == content.substr(0, 25000));
    SetUpFile(handler, info, relay.server.Url("/file"));
    ASSERT_TRUE(handler.NeedToReceive());
    EXPECT_EQ(handler.BytesReceived(), 20000u);
    Fetch(handler);
    const auto requests = relay.server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Header("Range"), "bytes=20000-");
    EXPECT_TRUE(ReadFile(Work()) == content);
    EXPECT_FALSE(Exists(Work("_hash")));
    EXPECT_FALSE(Exists(Work("_tmp")));
}

// A transfer of several gathered blocks cut off mid-block, then picked up again: when the handler
// is reset, set up anew or destroyed after the cut, what arrived is on disk with a record for
// each complete block, and the next attempt resumes behind the last one and completes the file.
TEST_P(HttpRestartableHandlerTest, ALongTransferCutOffResumesAfterItsLastCompleteBlock) {
    const std::string longContent = Content(3 * (1 << 20) + 123457, 11);
    const std::size_t cutAt = 2 * (1 << 20) + 54321;
    const std::size_t blocks = cutAt / 10000;
    DownloadFileInfo item = info;
    item.sizeText = std::to_string(longContent.size());
    enum class After { Reset, Set, Destroy };
    for (const After after : {After::Reset, After::Set, After::Destroy}) {
        SCOPED_TRACE(static_cast<int>(after));
        RangeServer relay(longContent, cutAt);
        auto handler = std::make_unique<HttpRestartableHandler>(std::list<std::uint64_t>{});
        SetUpFile(*handler, item, relay.server.Url("/file"));
        ASSERT_TRUE(handler->NeedToReceive());
        EXPECT_THROW(Fetch(*handler), Http_err_SHORT_RESPONSE);
        if (after == After::Reset) handler->Reset();
        if (after == After::Set) SetUpFile(*handler, item, relay.server.Url("/file"));
        if (after == After::Destroy) handler.reset();
        EXPECT_TRUE(ReadFile(Work("_tmp")) == longContent.substr(0, cutAt));
        EXPECT_TRUE(ReadFile(Work("_hash")) == HashFileOf(longContent, blocks));
        if (!handler)
            handler = std::make_unique<HttpRestartableHandler>(std::list<std::uint64_t>{});
        SetUpFile(*handler, item, relay.server.Url("/file"));
        ASSERT_TRUE(handler->NeedToReceive());
        EXPECT_EQ(handler->BytesReceived(), blocks * 10000);
        Fetch(*handler);
        EXPECT_TRUE(ReadFile(Work()) == longContent);
        EXPECT_FALSE(Exists(Work("_hash")));
        EXPECT_FALSE(Exists(Work("_tmp")));
        std::remove(Work().c_str());
    }
}

// The records are written behind the bytes they cover: at no point of a transfer does the
// chunk-hash file hold a record of a block that the work file lacks, or one that differs from it.
TEST_P(HttpRestartableHandlerTest, NoRecordIsOnDiskBeforeTheBytesItCovers) {
    const std::string longContent = Content(3 * (1 << 20) + 5000, 13);
    DownloadFileInfo item = info;
    item.sizeText = "";
    HttpRestartableHandler handler({});
    SetUpFile(handler, item, "http://127.0.0.1:1/file");
    ASSERT_TRUE(handler.NeedToReceive());
    handler.SetHttpStatus(200);
    handler.ProcessResponseHeader(U8(""));
    handler.ReceiveStart();
    std::size_t checkedRecords = 0;
    for (std::size_t at = 0; at < longContent.size(); at += 4096) {
        handler.Receive(ConstData(std::string_view(longContent).substr(at, 4096)));
        struct stat records {
        }, bytes{};
        ASSERT_EQ(::stat(Work("_hash").c_str(), &records), 0);
        ASSERT_EQ(::stat(Work("_tmp").c_str(), &bytes), 0);
        const std::size_t count =
            records.st_size > 64 ? static_cast<std::size_t>(records.st_size - 64) / 64 : 0;
        ASSERT_LE(count * 10000, static_cast<std::size_t>(bytes.st_size)) << "at " << at;
        // The records that appeared match the bytes already there.
        for (; checkedRecords < count; ++checkedRecords) {
            const std::string record = ReadAt(Work("_hash"), 64 + checkedRecords * 64, 64);
            const std::string block = ReadAt(Work("_tmp"), checkedRecords * 10000, 10000);
            ASSERT_EQ(block.size(), 10000u);
            ASSERT_EQ(record, Sha256Hex(block)) << "record " << checkedRecords;
        }
    }
    EXPECT_GT(checkedRecords, 0u);
    handler.Reset();
    EXPECT_TRUE(ReadFile(Work("_tmp")) == longContent);
    EXPECT_TRUE(ReadFile(Work("_hash")) == HashFileOf(longContent, longContent.size() / 10000));
}

// A transfer from offset 0 finds the work file that NeedToReceive left empty and writes into it
// without truncating it again (which would make the file system write the file back at close);
// a work file that still holds bytes (an answer without a range after a resume) is emptied, and
// so is its chunk-hash file.
TEST_P(HttpRestartableHandlerTest, AFreshTransferEmptiesOnlyAWorkFileThatHoldsBytes) {
    const auto modified = [](const std::string& path) {
        struct stat status {};
        ::stat(path.c_str(), &status);
        return status.st_mtime;
    };
    const timeval longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
    DownloadFileInfo item = info;
    item.sizeText = "";
    const std::string fresh = Content(15000, 3);
    for (const bool partial : {false, true}) {
        SCOPED_TRACE(partial);
        std::remove(Work("_tmp").c_str());
        std::remove(Work("_hash").c_str());
        if (partial) {
            WriteFile(Work("_tmp"), content.substr(0, 25000));
            WriteFile(Work("_hash"), HashFileOf(content, 2));
        }
        HttpRestartableHandler handler({});
        SetUpFile(handler, item, "http://127.0.0.1:1/file");
        ASSERT_TRUE(handler.NeedToReceive());
        EXPECT_EQ(handler.BytesReceived(), partial ? 20000u : 0u);
        ASSERT_EQ(::utimes(Work("_tmp").c_str(), longAgo), 0);
        handler.SetHttpStatus(200);
        handler.ProcessResponseHeader(U8(""));
        handler.ReceiveStart();
        EXPECT_EQ(modified(Work("_tmp")) == 1000000000, !partial);
        handler.Receive(ConstData(std::string_view(fresh)));
        handler.Reset();
        EXPECT_TRUE(ReadFile(Work("_tmp")) == fresh);
        EXPECT_TRUE(ReadFile(Work("_hash")) == HashFileOf(fresh, 1));
    }
}

// The empty work file that NeedToReceive makes is the one the transfer writes; but when the
// folder was removed and made again in between, the transfer writes where the folder is now, not
// into the file that went with the old one.
TEST_P(HttpRestartableHandlerTest, AFreshTransferWritesTheWorkFileOfTheFolderThere) {
    DownloadFileInfo item = info;
    item.sizeText = "";
    const std::string fresh = Content(15000, 3);
    for (const bool remade : {false, true}) {
        SCOPED_TRACE(remade);
        std::remove(Work("_tmp").c_str());
        std::remove(Work("_hash").c_str());
        HttpRestartableHandler handler({});
        SetUpFile(handler, item, "http://127.0.0.1:1/file");
        ASSERT_TRUE(handler.NeedToReceive());
        struct stat made {};
        ASSERT_EQ(::stat(Work("_tmp").c_str(), &made), 0);
        EXPECT_EQ(made.st_size, 0);
        handler.SetHttpStatus(200);
        handler.ProcessResponseHeader(U8(""));
        if (remade) {
            std::filesystem::remove_all(folder.Path());
            ASSERT_TRUE(std::filesystem::create_directory(folder.Path()));
        }
        handler.ReceiveStart();
        handler.Receive(ConstData(std::string_view(fresh)));
        handler.Reset();
        EXPECT_TRUE(ReadFile(Work("_tmp")) == fresh);
        EXPECT_TRUE(ReadFile(Work("_hash")) == HashFileOf(fresh, 1));
        struct stat written {};
        ASSERT_EQ(::stat(Work("_tmp").c_str(), &written), 0);
        if (!remade) {
            EXPECT_EQ(written.st_ino, made.st_ino);
        }
    }
}

TEST_P(HttpRestartableHandlerTest, AnAlteredBlockMovesTheResumeBack) {
    struct Case {
        std::size_t alteredAt;
        std::uint64_t resumeAt;
    };
    for (const Case& c : {Case{15000, 10000}, Case{10, 0}, Case{24000, 20000}}) {
        SCOPED_TRACE(c.alteredAt);
        std::string partial = content.substr(0, 25000);
        partial[c.alteredAt] = static_cast<char>(partial[c.alteredAt] ^ 0x5A);
        WriteFile(Work("_tmp"), partial);
        WriteFile(Work("_hash"), HashFileOf(content, 2));
        HttpRestartableHandler handler({});
        SetUpFile(handler, info, "http://127.0.0.1:1/file");
        ASSERT_TRUE(handler.NeedToReceive());
        EXPECT_EQ(handler.BytesReceived(), c.resumeAt);
        if (c.resumeAt == 0) {
            EXPECT_TRUE(ReadFile(Work("_tmp")) == "");
            EXPECT_FALSE(Exists(Work("_hash")));
        }
    }
}

// A record of another version once failed every later attempt alike; it now starts again.
TEST_P(HttpRestartableHandlerTest, AChunkHashFileOfAnotherVersionStartsTheFileAgain) {
    std::string records = HashFileOf(content, 2);
    records.replace(0, 7, "hash1.0");
    WriteFile(Work("_tmp"), content.substr(0, 25000));
    WriteFile(Work("_hash"), records);
    RangeServer relay(content);
    HttpRestartableHandler handler({});
    SetUpFile(handler, info, relay.server.Url("/file"));
    ASSERT_NO_THROW(EXPECT_TRUE(handler.NeedToReceive()));
    EXPECT_EQ(handler.BytesReceived(), 0u);
    EXPECT_EQ(ReadFile(Work("_tmp")), "");
    EXPECT_FALSE(Exists(Work("_hash")));
    Fetch(handler);
    EXPECT_TRUE(ReadFile(Work()) == content);
}

TEST_P(HttpRestartableHandlerTest, AFinalFileInPlaceNeedsNoTransferAndLogsItsSize) {
    WriteFile(Work(), content);
    WriteFile(Work("_tmp"), "partial");
    WriteFile(Work("_hash"), "hash2.0");
    HttpRestartableHandler handler({});
    SetUpFile(handler, info, "http://127.0.0.1:1/file", 3);
    EXPECT_FALSE(handler.NeedToReceive());
    EXPECT_FALSE(Exists(Work("_tmp")));
    EXPECT_FALSE(Exists(Work("_hash")));
    // 30000 = 0x7530 in slot 3: bytes 8 to 11.
    EXPECT_EQ(ReadFile(folder.Child("pending")),
              std::string(8, '\0') + std::string("\x00\x00\x75\x30", 4));
}

TEST_P(HttpRestartableHandlerTest, TheContentLengthLogKeepsOtherSlots) {
    WriteFile(folder.Child("pending"), std::string(12, '\x11'));
    HttpRestartableHandler handler({});
    SetUpFile(handler, info, "http://127.0.0.1:1/file", 2);
    handler.SetContentLengthLog(1ull << 32);
    handler.SetContentLengthLog(5);
    EXPECT_EQ(ReadFile(folder.Child("pending")),
              std::string(4, '\x11') + std::string(4, '\xFF') + std::string(4, '\x11'));
    SetUpFile(handler, info, "http://127.0.0.1:1/file", 0);
    handler.SetContentLengthLog(7);
    EXPECT_EQ(ReadFile(folder.Child("pending"))->size(), 12u);
}

// The answer's head checked against the bytes already received (20000) and the expected size.
TEST_P(HttpRestartableHandlerTest, TheAnswersRangeStatusAndSizeAreChecked) {
    using Check = std::function<void()>;
    struct Case {
        const char* name;
        unsigned long status;
        std::string head;
        std::string expectedSize;
        std::function<void(const Check&)> outcome;
    };
    const auto Accepted = [](const Check& check) { EXPECT_NO_THROW(check()); };
    const auto BadRange = [](const Check& check) {
        EXPECT_THROW(check(), HttpRestartableBadRangeSpecifier);
    };
    const auto Mismatch = [](const Check& check) {
        EXPECT_THROW(check(), HttpRestartableSizeMismatch);
    };
    const Case cases[] = {
        {"the rest", 206, "content-range: bytes 20000-29999/30000\r\n", "30000", Accepted},
        {"short of the end", 206, "content-range: bytes 20000-29998/30000\r\n", "30000", BadRange},
        {"elsewhere", 206, "content-range: bytes 10000-29999/30000\r\n", "30000", BadRange},
        {"from 0", 206, "content-range: bytes 0-29999/30000\r\n", "30000", BadRange},
        {"another total", 206, "content-range: bytes 20000-39999/40000\r\n", "30000", Mismatch},
        {"no size to check", 206, "content-range: bytes 20000-39999/40000\r\n", "", Accepted},
        {"no slash", 206, "content-range: bytes 20000-29999\r\n", "30000", BadRange},
        {"not bytes", 206, "content-range: octets 20000-29999/30000\r\n", "30000", BadRange},
        {"no digits", 206, "content-range: bytes -29999/30000\r\n", "30000", BadRange},
        {"busy", 503, "", "30000",
         [](const Check& check) { EXPECT_THROW(check(), HttpRestartableServerBusy); }},
        {"not found", 404, "", "30000",
         [](const Check& check) {
             try {
                 check();
                 ADD_FAILURE() << "accepted";
             } catch (const HttpRestartableServerBusy&) {
                 ADD_FAILURE() << "busy";
             } catch (const HttpRestartableBadHttpStatus&) {
             }
         }},
        {"bad size text", 206, "content-range: bytes 20000-29999/30000\r\n", "30k",
         [](const Check& check) { EXPECT_THROW(check(), HttpRestartableBadContent); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Work("_tmp"), content.substr(0, 25000));
        WriteFile(Work("_hash"), HashFileOf(content, 2));
        DownloadFileInfo item = info;
        item.sizeText = c.expectedSize;
        HttpRestartableHandler handler({});
        SetUpFile(handler, item, "http://127.0.0.1:1/file");
        ASSERT_TRUE(handler.NeedToReceive());
        ASSERT_EQ(handler.BytesReceived(), 20000u);
        handler.SetHttpStatus(c.status);
        c.outcome([&] { handler.ProcessResponseHeader(StdToUTF8Ref(c.head)); });
    }
}

// A whole answer starts over at 0 and its length is held against the expected size.
TEST_P(HttpRestartableHandlerTest, AWholeAnswerStartsOverAndItsLengthIsChecked) {
    WriteFile(Work("_tmp"), content.substr(0, 25000));
    WriteFile(Work("_hash"), HashFileOf(content, 2));
    HttpRestartableHandler handler({});
    SetUpFile(handler, info, "http://127.0.0.1:1/file");
    ASSERT_TRUE(handler.NeedToReceive());
    handler.SetHttpStatus(200);
    handler.SetContentLength(30000);
    handler.ProcessResponseHeader(U8("x-zel-sendbackchannel: \r\n"));
    EXPECT_EQ(handler.BytesReceived(), 0u);
    EXPECT_FALSE(handler.GetSendBackChannelFlag());
    handler.SetContentLength(29999);
    EXPECT_THROW(handler.ProcessResponseHeader(U8("")), HttpRestartableSizeMismatch);
    handler.SetContentLength(30000);
    handler.ProcessResponseHeader(U8("x-zel-sendbackchannel: yes\r\n"));
    EXPECT_TRUE(handler.GetSendBackChannelFlag());
}

// A piece three blocks long that starts half a block into the file completes three blocks.
TEST_P(HttpRestartableHandlerTest, APieceOverSeveralBlocksWritesARecordForEach) {
    HttpRestartableHandler handler({});
    SetUpFile(handler, info, "http://127.0.0.1:1/file");
    ASSERT_TRUE(handler.NeedToReceive());
    handler.SetHttpStatus(200);
    handler.ProcessResponseHeader(U8(""));
    handler.ReceiveStart();
    handler.Receive(ConstData(std::string_view(content).substr(0, 5000)));
    handler.Receive(ConstData(std::string_view(content).substr(5000, 25000)));
    handler.Reset();
    EXPECT_TRUE(ReadFile(Work("_hash")) == HashFileOf(content, 3));
    EXPECT_EQ(handler.BytesReceived(), 30000u);
}

TEST_P(HttpRestartableHandlerTest, TheCancelAndPauseFlagsStopTheTransfer) {
    HttpRestartableHandler handler({});
    handler.Pause();
    EXPECT_THROW(handler.GetStop(), HttpHandlerPAUSE);
    EXPECT_NO_THROW(handler.GetStop());
    handler.Cancel();
    handler.Pause();
    EXPECT_THROW(handler.GetStop(), HttpHandlerCANCEL);
    EXPECT_THROW(handler.GetStop(), HttpHandlerCANCEL);
}

// Precached files of other actions: "named" first, then the action folder's own files, never
// "removed", whose list grows by each name.
class PrecachedFilesTest : public HttpRestartableHandlerTest {
protected:
    void SetUp() override {
        HttpRestartableHandlerTest::SetUp();
        ::mkdir(folder.Child("7").c_str(), 0700);
        ::mkdir(folder.Child("8").c_str(), 0700);
        ::mkdir(folder.Child("8/named").c_str(), 0700);
        WriteFile(folder.Child("8/named/x"), std::string(100, 'x'));
        WriteFile(folder.Child("8/y"), std::string(50, 'y'));
        WriteFile(folder.Child("8/removed"), "old\n");
    }
    std::string Work7() const { return folder.Child("7/1"); }
    void SetUpIn7(HttpRestartableHandler& handler, const std::string& url, unsigned long long limit,
                  unsigned long long minimumFree = 0) {
        handler.Set(info, URL(StdToUTF8Ref(url)), Location(folder.Child("7")), FileName(U8("1")), 0,
                    0, U8(""), false, 0, 0, 0, true, limit, minimumFree);
    }
};

TEST_P(PrecachedFilesTest, ALimitBelowTheFileRemovesPrecachedFilesOfTheListedActions) {
    RangeServer relay(content);
    HttpRestartableHandler handler({7, 9, 8});
    handler.SetFreeSpace([](const FileLocation&) { return ~0ull; });
    SetUpIn7(handler, relay.server.Url("/file"), 30000 - 120);
    ASSERT_TRUE(handler.NeedToReceive());
    Fetch(handler);
    EXPECT_TRUE(ReadFile(Work7()) == content);
    EXPECT_FALSE(Exists(folder.Child("8/named/x")));
    EXPECT_FALSE(Exists(folder.Child("8/y")));
    EXPECT_EQ(ReadFile(folder.Child("8/removed")), "old\nx\ny\n");
    EXPECT_EQ(handler.BytesFreed(), 150u);
}

TEST_P(PrecachedFilesTest, NotEnoughToRemoveExceedsTheDiskLimit) {
    RangeServer relay(content);
    HttpRestartableHandler handler({8});
    handler.SetFreeSpace([](const FileLocation&) { return ~0ull; });
    SetUpIn7(handler, relay.server.Url("/file"), 30000 - 1000);
    ASSERT_TRUE(handler.NeedToReceive());
    EXPECT_THROW(Fetch(handler), HttpRestartableDiskLimitExceeded);
    EXPECT_EQ(ReadFile(folder.Child("8/removed")), "old\nx\ny\n");
    EXPECT_TRUE(Exists(folder.Child("8/removed")));
}

TEST_P(PrecachedFilesTest, FreeSpaceShortOfTheMinimumExceedsTheFreeSpace) {
    RangeServer relay(content);
    HttpRestartableHandler handler({});
    handler.SetFreeSpace([](const FileLocation&) { return 100000ull; });
    SetUpIn7(handler, relay.server.Url("/file"), ~0ull, 99000);
    ASSERT_TRUE(handler.NeedToReceive());
    EXPECT_THROW(Fetch(handler), HttpRestartableDiskFreeExceeded);
    EXPECT_TRUE(Exists(folder.Child("8/y")));
}

// Without a source set for it, the free space is the download folder's file system's, read on
// the folder held open: a minimum beyond any disk stops the transfer, none lets it through.
TEST_P(PrecachedFilesTest, TheFreeSpaceIsTheDownloadFoldersFileSystems) {
    RangeServer relay(content);
    for (const unsigned long long minimumFree : {1ull << 62, 0ull}) {
        SCOPED_TRACE(minimumFree);
        HttpRestartableHandler handler({});
        SetUpIn7(handler, relay.server.Url("/file"), ~0ull, minimumFree);
        ASSERT_TRUE(handler.NeedToReceive());
        if (minimumFree != 0) {
            EXPECT_THROW(Fetch(handler), HttpRestartableDiskFreeExceeded);
            handler.Reset();
        } else {
            Fetch(handler);
            EXPECT_TRUE(ReadFile(Work7()) == content);
        }
    }
}

// Bytes received but still gathered in memory count against the free space as if written: a disk
// whose free space is taken by the work file runs short at the same byte either way.
TEST_P(PrecachedFilesTest, BytesNotWrittenYetCountAgainstTheFreeSpace) {
    RangeServer relay(content);
    HttpRestartableHandler handler({});
    const std::string work = Work7() + "_tmp";
    handler.SetFreeSpace([&](const FileLocation&) {
        struct stat status {};
        ::stat(work.c_str(), &status);
        return 100000ull - static_cast<unsigned long long>(status.st_size);
    });
    SetUpIn7(handler, relay.server.Url("/file"), ~0ull, 80000);
    ASSERT_TRUE(handler.NeedToReceive());
    EXPECT_THROW(Fetch(handler), HttpRestartableDiskFreeExceeded);
    EXPECT_LE(handler.BytesReceived(), 20000u);
    EXPECT_GT(handler.BytesReceived(), 20000u - 4096u);
    handler.Reset();
    EXPECT_EQ(ReadFile(work).value_or("").size(), handler.BytesReceived());
}

// An answer that runs on past the expected size, with no length to tell: what passes the size
// ends the transfer as a size mismatch before it is written or counted against the disk limit,
// so that no precached file goes for it; the partial file holds the size, and the next attempt
// resumes below it.
TEST_P(PrecachedFilesTest, BytesPastTheExpectedSizeEndTheTransferAndCostNoSpace) {
    Testing::ScriptedHttpServer server;
    server.SetResponder([&](const Testing::ScriptedRequest&) {
        Testing::ScriptedAnswer answer;
        answer.contentLength = false;
        answer.body = content + std::string(200000, ' ');
        return answer;
    });
    HttpRestartableHandler handler({8});
    handler.SetFreeSpace([](const FileLocation&) { return ~0ull; });
    SetUpIn7(handler, server.Url("/file"), 30000);
    ASSERT_TRUE(handler.NeedToReceive());
    EXPECT_THROW(Fetch(handler), HttpRestartableSizeMismatch);
    handler.Reset();
    EXPECT_TRUE(ReadFile(Work7() + "_tmp") == content);
    EXPECT_TRUE(ReadFile(Work7() + "_hash") == HashFileOf(content, 3));
    EXPECT_FALSE(Exists(Work7()));
    EXPECT_TRUE(Exists(folder.Child("8/named/x")));
    EXPECT_TRUE(Exists(folder.Child("8/y")));
    EXPECT_EQ(handler.BytesFreed(), 0u);
    // The whole file is there, yet the last block is asked for again: a range from the end
    // would be no range at all.
    SetUpIn7(handler, server.Url("/file"), 30000);
    ASSERT_TRUE(handler.NeedToReceive());
    EXPECT_EQ(handler.BytesReceived(), 20000u);
}

// A partial file longer than the expected size (left by an answer that ran on) is cut back to the
// size, and the resume starts below it whatever records it has.
TEST_P(HttpRestartableHandlerTest, APartialFilePastTheExpectedSizeIsCutBackToIt) {
    struct Case {
        std::string expectedSize;
        std::uint64_t resumeAt;
        std::size_t keptBytes;
    };
    const std::string longer = content + Content(25000).substr(0, 15000);
    for (const Case& c : {Case{"30000", 20000, 30000}, Case{"25000", 20000, 25000},
                          Case{"10000", 0, 0}, Case{"", 40000, 45000}}) {
        SCOPED_TRACE(c.expectedSize);
        WriteFile(Work("_tmp"), longer);
        WriteFile(Work("_hash"), HashFileOf(longer, 4));
        DownloadFileInfo item = info;
        item.sizeText = c.expectedSize;
        HttpRestartableHandler handler({});
        SetUpFile(handler, item, "http://127.0.0.1:1/file");
        ASSERT_TRUE(handler.NeedToReceive());
        EXPECT_EQ(handler.BytesReceived(), c.resumeAt);
        EXPECT_TRUE(ReadFile(Work("_tmp")) == longer.substr(0, c.keptBytes))
            << ReadFile(Work("_tmp")).value_or("").size();
    }
}

TEST(HttpHandler, FindHeaderValueMatchesOnlyAtALineStart) {
    const UStringRef<UTF8> head =
        U8("x-content-range: no\r\ncontent-range:  \tbytes 1-2/3\r\nb: c");
    EXPECT_EQ(UTF8ToStd(HttpHandler::FindHeaderValue(head, U8("content-range:"))), "bytes 1-2/3");
    EXPECT_EQ(UTF8ToStd(HttpHandler::FindHeaderValue(head, U8("b:"))), "c");
    EXPECT_TRUE(HttpHandler::FindHeaderValue(head, U8("range:")).IsEmpty());
    EXPECT_TRUE(HttpHandler::FindHeaderValue(head, U8("")).IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Locales, HttpRestartableHandlerTest, ::testing::Values("C", "C.UTF-8"));
INSTANTIATE_TEST_SUITE_P(Locales, PrecachedFilesTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
