// The agent's side of the download phase over the real client download manager in the test's
// storage: a job asked for with the stage's disk budget, its retry record kept and the
// non-timer trigger taken, the job settings from the options, the pending list, failures cleared
// and jobs cancelled in the action's folder, and the announcement to the user interface; under
// the C and C.UTF-8 locales.
#include "agent/client/AgentDownloadPhaseServices.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/downloads/JobThread.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/relevant/PendingList.h"
#include "agent/client/tests/ClientFixture.h"
#include "agent/ui/UIData.h"
#include "agent/ui/UIMain.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>
#include <thread>

namespace {

using namespace ClientTesting;
namespace fs = std::filesystem;

constexpr std::uint64_t cMiB = 1'048'576;

// The real download manager, noting what each job it makes is given.
class NotingDownloadManager : public ClientDownloadManager {
public:
    JobThread* CreateJobThread(std::uint64_t id, const DownloadList& list,
                               const FileLocation& jobFolder,
                               const DownloadConfiguration& configuration,
                               const std::list<std::uint64_t>& precacheIds, bool retryEnabled,
                               bool diskChecks, std::uint64_t diskLimit, std::uint64_t minimumFree,
                               bool passThroughFlag) override {
        ++jobs;
        noted = {retryEnabled, diskChecks,  diskLimit,
                 minimumFree,  precacheIds, configuration.proxyServer};
        return ClientDownloadManager::CreateJobThread(id, list, jobFolder, configuration,
                                                      precacheIds, retryEnabled, diskChecks,
                                                      diskLimit, minimumFree, passThroughFlag);
    }
    // Reaps the jobs started, waiting at most ten seconds.
    void ReapAll() {
        for (int i = 0; i < 1000 && ExistsActiveJob(); ++i) {
            std::uint64_t finished = 0;
            DoWork(finished);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    struct Noted {
        bool retryEnabled = false;
        bool diskChecks = false;
        std::uint64_t diskLimit = 0;
        std::uint64_t minimumFree = 0;
        std::list<std::uint64_t> precacheIds;
        std::string proxyServer;
    } noted;
    int jobs = 0;
};

class AgentDownloadPhaseTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        StoragePath::CreateDataLocation();
        StoragePath::CreateGlobalLocation();
        DownloadManager::SetDataLoc(StoragePath::GetDataLocation());
        downloads.SetStoragePath(Root());
        downloads.SetCacheLoc(StoragePath::GetGlobalLocation().Child(U8("__Cache")));
        ClientDownloadManager::Install(&downloads);
        FakeOptionValues& options = Options();
        options.numeric[52] = 20;   // _ZELClient_Download_MinimumDiskFreeMB
        options.numeric[53] = 2048; // _ZELClient_Download_NormalStageDiskLimitMB
        options.numeric[54] = 250;  // _ZELClient_Download_PreCacheStageDiskLimitMB
        data.siteName = "actionsite";
        data.downloadList.AddOrdinal("http://127.0.0.1:9/Content1.txt", "3",
                                     "sha1:a9993e364706816aba3e25717850c26c9cd0d89d",
                                     "Content1.txt", true, false);
        data.downloadList.complete = true;
    }
    void TearDown() override {
        downloads.ReapAll();
        ClientDownloadManager::Install(nullptr);
        DownloadManager::SetDataLoc(FileLocation());
        PendingList::RemoveFromList(8);
        ClientFixture::TearDown();
    }
    static FileLocation Root() { return StoragePath::GetGlobalLocation().Child(U8("__Download")); }
    static std::string RootPath() { return UTF8ToStd(Root().PathRef()); }
    static void Fill(const std::string& path, std::size_t bytes) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    }

    NotingDownloadManager downloads;
    AgentDownloadPhaseServices services;
    ActionData data;
};

TEST_P(AgentDownloadPhaseTest, TheSpaceOfAJobIsTheLimitLessWhatOtherActionsHold) {
    Fill(RootPath() + "/actionsite/8/1", 500);
    Fill(RootPath() + "/actionsite/9/1", 1000);
    Fill(RootPath() + "/othersite/4/named/a", 200);
    EXPECT_EQ(DownloadSpaceForAction(Root(), "actionsite", 8, 3000), 1800u);
    EXPECT_EQ(DownloadSpaceForAction(Root(), "actionsite", 9, 3000), 2300u);
    EXPECT_EQ(DownloadSpaceForAction(Root(), "actionsite", 8, 1200), 0u);
    EXPECT_EQ(DownloadSpaceForAction(Root(), "actionsite", 8, 1000), 0u);
    // Without a site the action's folder lies in the root itself.
    Fill(RootPath() + "/8/1", 100);
    EXPECT_EQ(DownloadSpaceForAction(Root(), "", 8, 3000), 1300u);
}

TEST_P(AgentDownloadPhaseTest, AJobGetsTheDiskBudgetOfItsStageAndKeepsItsRetryRecord) {
    struct Case {
        bool prefetch;
        bool triggered;
        std::uint64_t limitMB;
    };
    Fill(RootPath() + "/actionsite/9/1", 4096);
    // Whether a ping triggered the request or not, a failing download is retried and counted.
    for (const Case& c : {Case{false, false, 2048 + 250}, Case{true, true, 250}}) {
        if (c.triggered) ActionManager::The().NonTimerTriggerPendingDownloads();
        const DownloadManager::Status status =
            services.RequestJob(8, data, 0, c.prefetch, {21, 22});
        EXPECT_EQ(status, DownloadManager::Downloading) << c.prefetch;
        EXPECT_TRUE(downloads.noted.retryEnabled);
        EXPECT_TRUE(downloads.noted.diskChecks);
        EXPECT_EQ(downloads.noted.diskLimit, c.limitMB * cMiB - 4096) << c.prefetch;
        EXPECT_EQ(downloads.noted.minimumFree, 20 * cMiB);
        EXPECT_EQ(downloads.noted.precacheIds, (std::list<std::uint64_t>{21, 22}));
        EXPECT_FALSE(ActionManager::The().NonTimerTriggered());
        downloads.ReapAll();
        // The job had no source: it failed, and the next request is a new job.
        downloads.Cancel(8, "actionsite");
    }
    EXPECT_EQ(downloads.jobs, 2);
}

TEST_P(AgentDownloadPhaseTest, FilesAlreadyInTheCacheNeedNoJob) {
    std::ofstream(UTF8ToStd(StoragePath::GetGlobalLocation().PathRef()) +
                      "/__Cache/Downloads/a9993e364706816aba3e25717850c26c9cd0d89d",
                  std::ios::binary)
        << "abc";
    EXPECT_EQ(services.RequestJob(8, data, 0, false, {}), DownloadManager::Available);
    EXPECT_EQ(downloads.jobs, 0);
    EXPECT_TRUE(fs::exists(RootPath() + "/actionsite/8/1"));
}

TEST_P(AgentDownloadPhaseTest, TheJobSettingsComeFromTheOptions) {
    FakeOptionValues& options = Options();
    options.numeric[42] = 3;     // _ZELClient_Download_RetryLimit
    options.numeric[41] = 7;     // _ZELClient_Download_RetryMinutes
    options.numeric[47] = 1000;  // _ZELClient_Download_LimitBytesPerSecond
    options.numeric[48] = 45;    // _ZELClient_Download_InactivityTimeout
    options.numeric[43] = 65536; // _ZELClient_Download_ChannelThreshold
    services.ApplyJobSettings();
    EXPECT_EQ(JobThread::GetMaxRetries(), 3u);
    EXPECT_EQ(JobThread::GetRetryIntervalMinutes(), 7u);
    EXPECT_EQ(JobThread::GetDownloadLimitBytesPerSecond(), 1000u);
    EXPECT_EQ(JobThread::GetInactivityTimeout(), TimeInterval(45'000'000));
    EXPECT_EQ(DownloadManager::GetThinPipeThreshHold(), 65536u);
}

TEST_P(AgentDownloadPhaseTest, FailuresAreClearedAndJobsCancelledInTheActionsFolder) {
    Fill(RootPath() + "/actionsite/8/" + DownloadManager::cError, 4);
    services.ClearFailure(8, "actionsite");
    EXPECT_FALSE(fs::exists(RootPath() + "/actionsite/8/" + DownloadManager::cError));
    EXPECT_TRUE(fs::exists(RootPath() + "/actionsite/8"));
    services.Cancel(8, "actionsite");
    EXPECT_FALSE(fs::exists(RootPath() + "/actionsite/8"));
}

TEST_P(AgentDownloadPhaseTest, AWaitingActionJoinsThePendingListWithItsDownloads) {
    const std::list<RelevantDownloadItem> items{RelevantDownloadItem{}};
    services.AddToPendingList(8, TimeInterval(60'000'000), items, DownloadManager::NoJobSlot);
    EXPECT_TRUE(PendingList::InList(8));
    EXPECT_EQ(PendingList::GetStatus(8), DownloadManager::NoJobSlot);
    // Without downloads to wait for there is nothing to list.
    PendingList::RemoveFromList(8);
    services.AddToPendingList(8, TimeInterval(60'000'000), {}, DownloadManager::NoJobSlot);
    EXPECT_FALSE(PendingList::InList(8));
}

TEST_P(AgentDownloadPhaseTest, TheStartOfADownloadIsAnnouncedToTheUserInterface) {
    UIDataList drained;
    GetUIMainToIOManQueue().ReadMessages(drained);
    services.AnnounceDownload(8);
    UIDataList items;
    GetUIMainToIOManQueue().ReadMessages(items);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front()->Type(), 38u);
    EXPECT_EQ(static_cast<const UIStartingDownload&>(*items.front()).id, 8u);
}

INSTANTIATE_TEST_SUITE_P(Locales, AgentDownloadPhaseTest, testing::Values("C", "C.UTF-8"));

} // namespace
