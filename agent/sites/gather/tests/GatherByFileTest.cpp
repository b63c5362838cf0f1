// The file-by-file pass on a local site: the cost estimate's sorting of entries into new and
// changed files (what it settles without reading content, what it stages from the site folder,
// what it leaves alone), and the downloads from a scripted server: the first failure ends the
// pass and what was staged before it stays, and a cancel writes no failure line.
// Under the C and C.UTF-8 locales.
#include "agent/sites/gather/Gather.h"

#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/engine/RequestEngine.h"
#include "agent/sites/gather/SiteGatherHooks.h"
#include "agent/sites/gather/tests/GatherFixture.h"
#include "foundation/io/fileio/FileItem.h"
#include "testing/ScriptedHttpServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using namespace GatherTesting;

std::vector<std::string> Names(const std::vector<STDFileItem>& items) {
    std::vector<std::string> names;
    for (const STDFileItem& item : items)
        names.push_back(UTF8ToStd(item.Name().NameURef()));
    return names;
}

std::int64_t ModifiedSeconds(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mtime;
}

void SetModified(const std::string& path, std::int64_t seconds) {
    FileItem item(FileLocation(StdToUTF8Ref(path)));
    item.SetModificationTime(Instant(seconds * 1'000'000));
}

class GatherByFileTest : public SiteFixture {
protected:
    void SetUp() override {
        SiteFixture::SetUp();
        AllowableHashAlgorithms::PushDefaultAllowed(hashes);
    }
    void TearDown() override {
        SetSiteGatherHooks(QuietHooks());
        SiteFixture::TearDown();
    }
    std::string Local(const Site& site, const std::string& name) const {
        return PathOf(site.m_siteFolder) + "/" + name;
    }
    std::string Staged(const Site& site, const std::string& name) const {
        return StagePath(site) + "/" + name;
    }

    HashAlgorithms hashes;
    AuthenticationHandler auth;
};

TEST_P(GatherByFileTest, TheCostEstimateSortsEntriesAndReadsOnlyWhatTheQuickCheckLeaves) {
    Site& site = MakeSite();
    const std::int64_t oldTime = 1'600'000'000, newTime = 1'700'000'000;
    // Same size, time and best hash as in the current list, while the bytes on disk differ:
    // settled as unchanged without reading them, its time moved to the new entry's.
    WriteBytes(Local(site, "same.txt"), "XXXX");
    SetModified(Local(site, "same.txt"), oldTime);
    // The right bytes, but not the old list's time: staged from the site folder.
    WriteBytes(Local(site, "moved.txt"), "moved");
    SetModified(Local(site, "moved.txt"), oldTime - 10);
    // Other bytes of the same size: changed.
    WriteBytes(Local(site, "edited.txt"), "old!!");
    // Another size: changed.
    WriteBytes(Local(site, "grown.txt"), "small");
    // A folder where the list expects a file: left alone.
    ::mkdir(Local(site, "folder.txt").c_str(), 0700);
    // A reserved name: never touched.
    // Already staged: queued, not counted.
    WriteBytes(Staged(site, "staged.txt"), "whatever");

    const STDFileList current = ListOf({Entry("same.txt", "same", oldTime)});
    STDFileList list =
        ListOf({Entry("same.txt", "same", newTime), Entry("moved.txt", "moved"),
                Entry("edited.txt", "new!!"), Entry("grown.txt", "grown up"),
                Entry("folder.txt", "f"), Entry("__reserved", "r"),
                Entry("new.txt", std::string(8192, 'n')), Entry("staged.txt", "staged")});
    STDFileList currentCopy = current;
    std::vector<STDFileItem> newFiles, changedFiles;
    Gather gather(advice, site, hashes);
    const std::uint64_t cost =
        gather.SyncSiteByFileCost(list, currentCopy, true, newFiles, changedFiles, auth);

    EXPECT_EQ(Names(newFiles), (std::vector<std::string>{"new.txt", "staged.txt"}));
    EXPECT_EQ(Names(changedFiles), (std::vector<std::string>{"edited.txt", "grown.txt"}));
    // Three counted downloads (edited, grown, new) of 5 + 8 + 8192 bytes.
    EXPECT_EQ(cost, Gather::SyncCost(3, 5 + 8 + 8192));
    EXPECT_EQ(cost, (5u + 8u + 8192u) / 4096u * 3u * 3u);
    EXPECT_EQ(ReadBytes(Local(site, "same.txt")), "XXXX");
    EXPECT_EQ(ModifiedSeconds(Local(site, "same.txt")), newTime);
    EXPECT_EQ(ReadBytes(Staged(site, "moved.txt")), "moved");
    EXPECT_EQ(ModifiedSeconds(Staged(site, "moved.txt")), 1'700'000'000);
    EXPECT_FALSE(Exists(Staged(site, "folder.txt")));
    EXPECT_FALSE(Exists(Staged(site, "__reserved")));
}

TEST_P(GatherByFileTest, WhenEveryEntryIsToBeFetchedTheCostIsTheLargest) {
    Site& site = MakeSite();
    STDFileList list = ListOf({Entry("a.txt", "a"), Entry("b.txt", "b")});
    STDFileList none(ClientFilesOnly, nullptr);
    std::vector<STDFileItem> newFiles, changedFiles;
    Gather gather(advice, site, hashes);
    EXPECT_EQ(gather.SyncSiteByFileCost(list, none, false, newFiles, changedFiles, auth),
              std::numeric_limits<std::uint64_t>::max());
    // Once one of them is staged, the cost is that of the other alone.
    WriteBytes(Staged(site, "a.txt"), "a");
    EXPECT_EQ(gather.SyncSiteByFileCost(list, none, false, newFiles, changedFiles, auth),
              Gather::SyncCost(1, 1));
    EXPECT_EQ(Names(newFiles), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_P(GatherByFileTest, TheMasterActionSiteSkipsItsOmittedFiles) {
    SiteType type;
    type.SetMasterActionType();
    Site& site = MakeSite("actionsite", type);
    site.m_omittedFiles.AddOmittedFile(FileName(U8("skipped.txt")));
    STDFileList list = ListOf({Entry("skipped.txt", "s"), Entry("kept.txt", "k")});
    STDFileList none(ClientFilesOnly, nullptr);
    std::vector<STDFileItem> newFiles, changedFiles;
    Gather gather(advice, site, hashes);
    gather.SyncSiteByFileCost(list, none, false, newFiles, changedFiles, auth);
    EXPECT_EQ(Names(newFiles), std::vector<std::string>{"kept.txt"});
}

TEST_P(GatherByFileTest, DownloadsStopAtTheFirstFailureAndKeepWhatWasStaged) {
    Site& site = MakeSite();
    Testing::ScriptedHttpServer server;
    std::vector<std::string> downloads;
    SiteGatherHooks services = QuietHooks();
    services.downloadLog = [&](const Site&, std::string_view url, const FileLocation&, bool ok) {
        downloads.push_back((ok ? "ok " : "failed ") + std::string(url));
    };
    SetSiteGatherHooks(std::move(services));
    auto entry = [&](const std::string& name, const std::string& content) {
        return STDFileItem(STDFileItem::ClientFileType(), URL(StdToUTF8Ref(server.Url("/" + name))),
                           StdToUTF8Ref(name), Instant(1'700'000'000'000'000), content.size(),
                           {HashOf(content)}, ManyVersion{1}, ManyVersion{1}, U8(""));
    };
    STDFileList list =
        ListOf({entry("a.txt", "aaa"), entry("b.txt", "bbb"), entry("c.txt", "ccc")});
    std::vector<STDFileItem> items = {list[0], list[1], list[2]};
    // "b.txt" comes with other bytes than listed.
    server.SetResponder([](const Testing::ScriptedRequest& request) {
        Testing::ScriptedAnswer answer;
        answer.body = request.target == "/b.txt" ? "bad" : request.target.substr(1, 1) + "aa";
        if (request.target != "/b.txt") answer.body = std::string(3, request.target[1]);
        return answer;
    });
    Gather gather(advice, site, hashes);
    unsigned long long bytes = 0;
    const TransportStatus status =
        gather.GetFilesNotInStaging(list, items, bytes, U8("Tarnel ZELClient"), auth, false);
    EXPECT_EQ(status.Code(), TransportStatus::StatusChecksumError);
    EXPECT_EQ(ReadBytes(Staged(site, "a.txt")), "aaa");
    EXPECT_EQ(ModifiedSeconds(Staged(site, "a.txt")), 1'700'000'000);
    EXPECT_FALSE(Exists(Staged(site, "b.txt")));
    EXPECT_FALSE(Exists(Staged(site, "c.txt")));
    EXPECT_EQ(downloads, (std::vector<std::string>{"ok " + server.Url("/a.txt"),
                                                   "failed " + server.Url("/b.txt")}));
    // A cancelled transfer ends the pass too, without a failure line.
    downloads.clear();
    Gather::SetTransferSeamForTests(
        [](const URL&, TransportStatus) { return TransportStatus::UserCanceled(); });
    const TransportStatus cancelled =
        gather.GetFilesNotInStaging(list, items, bytes, U8("Tarnel ZELClient"), auth, false);
    Gather::SetTransferSeamForTests({});
    EXPECT_TRUE(cancelled.GetUserCanceled());
    EXPECT_TRUE(downloads.empty());
    EXPECT_FALSE(Exists(Staged(site, "b.txt")));
    EXPECT_EQ(ReadBytes(Staged(site, "a.txt")), "aaa");
    EXPECT_TRUE(WaitForRequestWorkers(std::chrono::seconds(10)));
}

INSTANTIATE_TEST_SUITE_P(Locales, GatherByFileTest, testing::Values("C", "C.UTF-8"));

} // namespace
