// The client download manager's job requests and status checks: files already verified in the
// job folder or the cache need no job, cached copies are checked before use, a wrong file after
// a job is a hash mismatch at its position, a missing target is fetched again, the files move
// into the action's folder, and the size still to fetch.
#include "agent/actions/downloads/ClientDownloadManager.h"

#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/downloads/JobThread.h"
#include "agent/actions/downloads/tests/DownloadTestSupport.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "files/storage/StoragePath.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <limits>

namespace {

using namespace DownloadTests;
namespace fs = std::filesystem;

class ClientDownloadJobsTest : public EmptySettingsFixture {
protected:
    void SetUp() override {
        EmptySettingsFixture::SetUp();
        StoragePath::SetStorageLocation(Location(storage));
        fs::create_directories(global);
        DownloadManager::SetDataLoc(Location(storage + "/__ZELData"));
        JobThread::SetDataLoc(Location(storage + "/__ZELData"));
        manager.SetStoragePath(Location(global + "/__Download"));
        manager.SetCacheLoc(Location(global + "/__Cache"));
        manager.SetVornhiveCacheLoc(Location(global + "/__PeerCache"));
    }
    void TearDown() override {
        DownloadManager::SetDataLoc(FileLocation());
        StoragePath::Reset();
    }
    void AddItem(const std::string& content, const std::string& name) {
        list.AddOrdinal("http://origin.invalid/" + name, std::to_string(content.size()),
                        "sha256:" + Sha256Hex(content), name, true, false);
    }
    std::string Job(const std::string& name = "") const {
        return global + "/__Download/site-a/7" + (name.empty() ? "" : "/" + name);
    }
    DownloadManager::Status Request() {
        return manager.ProcessJobRequest(7, "site-a", list, prepared, DownloadConfiguration(),
                                         false, false, 0, 0, 0, {});
    }
    DownloadManager::Status Status() {
        std::uint32_t wait = 0, count = 0;
        return manager.ClientDownloadStatus(7, "site-a", prepared, wait, mismatches, false, 0,
                                            count);
    }
    void Succeeded() { WriteFile(Job("0"), "A"); }

    const std::string storage = folder.Child("storage");
    const std::string global = folder.Child("storage/__ZELData/__Global");
    const std::string one = Content(3000, 1);
    const std::string two = Content(4000, 2);
    ClientDownloadManager manager;
    DownloadList list, prepared;
    DownloadHashMismatchErrorInfo mismatches;
};

TEST_P(ClientDownloadJobsTest, FilesVerifiedInTheJobFolderOrTheCacheNeedNoJob) {
    AddItem(one, "Content1.txt");
    AddItem(two, "Content2.txt");
    fs::create_directories(Job());
    WriteFile(Job("1"), one);
    const std::string cached = global + "/__Cache/Downloads/sha256_" + Sha256Hex(two);
    WriteFile(cached, two);
    struct timeval old[2] = {{1000, 0}, {1000, 0}};
    ::utimes(cached.c_str(), old);
    EXPECT_EQ(Request(), DownloadManager::Available);
    EXPECT_FALSE(manager.ExistsActiveJob());
    EXPECT_EQ(manager.GetTransferProgressEstimate(7).totalBytes, 0u);
    // The cached copy went to the job folder and its use was noted.
    EXPECT_EQ(ReadFile(Job("2")), two);
    struct stat info {};
    ::stat(cached.c_str(), &info);
    EXPECT_GT(info.st_mtime, 1000);
    ASSERT_EQ(prepared.GetCount(), 2u);
    EXPECT_TRUE(prepared.complete);
    EXPECT_TRUE(prepared.GetDownloadFileInfo(0).alreadyPresent);
    EXPECT_TRUE(prepared.GetDownloadFileInfo(1).alreadyPresent);
}

TEST_P(ClientDownloadJobsTest, WrongFilesAreDeletedAndTheRestIsFetchedWithItsProgress) {
    AddItem(one, "Content1.txt");
    AddItem(two, "Content2.txt");
    fs::create_directories(Job());
    WriteFile(Job("1"), one);
    WriteFile(Job("2"), "wrong");
    const std::string cached = global + "/__Cache/Downloads/sha256_" + Sha256Hex(two);
    WriteFile(cached, "also wrong");
    EXPECT_EQ(Request(), DownloadManager::Downloading);
    EXPECT_FALSE(Exists(cached));
    const ClientDownloadManager::TransferProgress progress = manager.GetTransferProgressEstimate(7);
    EXPECT_EQ(progress.completedBytes, 3000u);
    EXPECT_EQ(progress.totalBytes, 7000u);
    EXPECT_TRUE(progress.totalKnown);
    EXPECT_TRUE(prepared.GetDownloadFileInfo(0).alreadyPresent);
    EXPECT_FALSE(prepared.GetDownloadFileInfo(1).alreadyPresent);
    manager.Cancel(7, "site-a");
    EXPECT_EQ(manager.GetTransferProgressEstimate(7).totalBytes, 0u);
}

TEST_P(ClientDownloadJobsTest, ADynamicItemOrAnUnknownSizeLeavesTheTotalUnknown) {
    list.AddHashItem("http://origin.invalid/x", "10", "sha256:" + Sha256Hex("x"), "x", true, false);
    EXPECT_EQ(Request(), DownloadManager::Downloading);
    EXPECT_FALSE(manager.GetTransferProgressEstimate(7).totalKnown);
    EXPECT_EQ(manager.GetActualDownloadSize(list, 0), 10u);
    DownloadList unknown;
    unknown.AddOrdinal("http://origin.invalid/y", "null", "sha256:ab", "y", true, false);
    EXPECT_EQ(manager.GetActualDownloadSize(unknown, 5), std::numeric_limits<std::uint64_t>::max());
    // A cached file counts as present.
    WriteFile(global + "/__Cache/Downloads/sha256_" + Sha256Hex("x"), "x");
    EXPECT_EQ(manager.GetActualDownloadSize(list, 4), 4u);
}

TEST_P(ClientDownloadJobsTest, ASuccessCountsOnlyWithEveryHashRightAndEveryTargetInPlace) {
    AddItem(one, "Content1.txt");
    AddItem(two, "Content2.txt");
    // Not prepared by a request: asked again.
    fs::create_directories(Job());
    Succeeded();
    std::uint32_t wait = 0, count = 0;
    DownloadList unprepared = list;
    EXPECT_EQ(
        manager.ClientDownloadStatus(7, "site-a", unprepared, wait, mismatches, false, 0, count),
        DownloadManager::ReadyForRequest);
    // Prepared, the job left both files: the targets are put in place.
    WriteFile(Job("1"), one);
    WriteFile(Job("2"), two);
    ASSERT_EQ(Request(), DownloadManager::Available);
    EXPECT_EQ(Status(), DownloadManager::Available);
    EXPECT_EQ(ReadFile(Job("named/Content1.txt")), one);
    EXPECT_EQ(ReadFile(Job("named/Content2.txt")), two);
    // A target gone and its work file too: fetched again.
    fs::remove(Job("named/Content2.txt"));
    fs::remove(Job("2"));
    EXPECT_EQ(Status(), DownloadManager::ReadyForRequest);
}

TEST_P(ClientDownloadJobsTest, AWrongSecondFileIsAMismatchAtPositionTwoAndTheFolderGoes) {
    AddItem(one, "Content1.txt");
    AddItem(two, "Content2.txt");
    fs::create_directories(Job());
    WriteFile(Job("1"), one);
    WriteFile(Job("2"), two);
    ASSERT_EQ(Request(), DownloadManager::Available);
    WriteFile(Job("2"), "tampered");
    Succeeded();
    EXPECT_EQ(Status(), DownloadManager::HashMismatch);
    EXPECT_EQ(mismatches.badIndices, "2");
    EXPECT_EQ(mismatches.badHashes, Sha256Hex("tampered"));
    EXPECT_FALSE(Exists(Job()));
}

TEST_P(ClientDownloadJobsTest, TheNamedFilesMoveIntoTheActionsFolder) {
    fs::create_directories(Job("named/sub"));
    WriteFile(Job("named/Content1.txt"), "new");
    const std::string action = folder.Child("action");
    fs::create_directories(action);
    WriteFile(action + "/Content1.txt", "old");
    EXPECT_FALSE(manager.MoveFiles(7, "", Location(action)));
    EXPECT_TRUE(Exists(Job("named/Content1.txt")));
    EXPECT_TRUE(manager.MoveFiles(7, "site-a", Location(action)));
    EXPECT_EQ(ReadFile(action + "/Content1.txt"), "new");
    EXPECT_FALSE(Exists(action + "/sub"));
    EXPECT_FALSE(Exists(Job()));
}

// The files an action runs come out of the job readable by all and writable by their owner only,
// into a folder that lost group and other write, whatever the umask or the job's own modes.
TEST_P(ClientDownloadJobsTest, MovedFilesAreWritableByTheirOwnerOnly) {
    const mode_t oldMask = ::umask(0);
    fs::create_directories(Job("named"));
    WriteFile(Job("named/Content1.txt"), "new");
    ::chmod(Job("named/Content1.txt").c_str(), 0600);
    const std::string action = folder.Child("action");
    fs::create_directories(action);
    ::chmod(action.c_str(), 0777);
    EXPECT_TRUE(manager.MoveFiles(7, "site-a", Location(action)));
    ::umask(oldMask);
    struct stat status {};
    ASSERT_EQ(::stat((action + "/Content1.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    ASSERT_EQ(::stat(action.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
}

INSTANTIATE_TEST_SUITE_P(Locales, ClientDownloadJobsTest, testing::Values("C.UTF-8", "C"));

} // namespace
