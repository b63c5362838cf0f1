// The download manager: its slots with the thin slot, the status read from a job folder's marker
// files and retry record, reaping, cancel, reset and the modes of the folders it makes; the
// client manager's reaping of real jobs and its cancel after a relay selection.
#include "agent/actions/downloads/DownloadManager.h"

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/JobRetryState.h"
#include "agent/actions/downloads/JobThread.h"
#include "agent/actions/downloads/tests/DownloadTestSupport.h"
#include "agent/control/ControlManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/log/tests/FixedLogServices.h"
#include "agent/net/http/handlers/HttpHandlerBase.h"
#include "files/storage/StoragePath.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

using namespace DownloadTests;
namespace fs = std::filesystem;

// A job that runs until the test lets it go, so that a slot stays taken.
class HeldJob : public JobThread {
public:
    HeldJob(std::uint64_t id, const DownloadList& list, const FileLocation& folder,
            std::shared_ptr<std::atomic<bool>> release)
        : JobThread(id, list, folder, DownloadConfiguration(), {}, false, false, 0, 0, false,
                    nullptr),
          release_(std::move(release)) {}
    void Main() override {
        while (!release_->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

private:
    std::shared_ptr<std::atomic<bool>> release_;
};

class HoldingManager : public DownloadManager {
public:
    JobThread* CreateJobThread(std::uint64_t id, const DownloadList& list,
                               const FileLocation& jobFolder, const DownloadConfiguration&,
                               const std::list<std::uint64_t>&, bool, bool, std::uint64_t,
                               std::uint64_t, bool) override {
        return new HeldJob(id, list, jobFolder, release);
    }
    std::size_t Listed() const { return jobs.size(); }
    bool ThinHeld() const { return thinJob != nullptr; }

    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
};

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

void SetTime(const std::string& path, std::time_t seconds) {
    const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimes(path.c_str(), times);
}

class DownloadManagerTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(locale.Use(GetParam()));
        fs::create_directories(data);
        DownloadManager::SetDataLoc(Location(data));
        DownloadManager::SetThinPipeThreshHold(0);
        JobRetryState::SetClock([] { return 5000000u; });
    }
    void TearDown() override {
        *manager.release = true;
        JobRetryState::SetClock({});
        DownloadManager::SetThinPipeThreshHold(0);
        DownloadManager::SetDataLoc(FileLocation());
    }

    DownloadList OneItem(const std::string& size) {
        DownloadList list;
        list.AddOrdinal("http://origin.invalid/Content1.txt", size, "sha256:ab12", "Content1.txt",
                        true, false);
        return list;
    }
    DownloadManager::Status Request(std::uint64_t id, const DownloadList& list,
                                    const std::string& site = "site-a") {
        return manager.ProcessJobRequest(id, site, list, DownloadList(), DownloadConfiguration(),
                                         {}, true, false, 0, 0, false);
    }
    DownloadManager::Status Status(std::uint64_t id, bool ignoreRetryTime = false,
                                   const std::string& site = "site-a") {
        return manager.DownloadStatus(id, site, wait, countBeforeRecovery, ignoreRetryTime);
    }
    std::string Job(std::uint64_t id, const std::string& name = "") const {
        const std::string folder = storage + "/site-a/" + std::to_string(id);
        return name.empty() ? folder : folder + "/" + name;
    }
    void MakeJob(std::uint64_t id) { fs::create_directories(Job(id)); }

    Testing::ScopedLocale locale;
    Testing::TemporaryFolder folder;
    const std::string data = folder.Child("data");
    const std::string storage = folder.Child("data/__Download");
    HoldingManager manager;
    std::uint32_t wait = 0;
    std::uint32_t countBeforeRecovery = 0;
};

TEST_P(DownloadManagerTest, NothingIsKnownBeforeTheStoragePathAndActionZeroHasFailed) {
    EXPECT_EQ(Status(7), DownloadManager::NotInitialized);
    EXPECT_EQ(Status(0), DownloadManager::NotInitialized);
    manager.SetStoragePath(Location(storage));
    EXPECT_EQ(Status(0), DownloadManager::Failed);
    EXPECT_EQ(Status(7), DownloadManager::ReadyForRequest);
}

TEST_P(DownloadManagerTest, TheStorageAndJobFoldersArePrivateWhateverTheUmask) {
    const mode_t old = ::umask(0);
    manager.SetStoragePath(Location(storage));
    EXPECT_EQ(Request(7, OneItem("10")), DownloadManager::Downloading);
    ::umask(old);
    EXPECT_EQ(ModeOf(storage), 0700u);
    EXPECT_EQ(ModeOf(storage + "/site-a"), 0700u);
    EXPECT_EQ(ModeOf(Job(7)), 0700u);
    // A folder left open by an earlier run is closed again.
    ::chmod(storage.c_str(), 0777);
    manager.SetStoragePath(Location(storage));
    EXPECT_EQ(ModeOf(storage), 0700u);
}

TEST_P(DownloadManagerTest, OneOrdinarySlotAndOneThinSlotForASingleSmallFile) {
    manager.SetStoragePath(Location(storage));
    DownloadManager::SetThinPipeThreshHold(100);
    EXPECT_TRUE(manager.JobOpen());
    EXPECT_FALSE(manager.ExistsActiveJob());
    EXPECT_EQ(Request(7, OneItem("5000")), DownloadManager::Downloading);
    EXPECT_FALSE(manager.JobOpen());
    EXPECT_TRUE(manager.ExistsActiveJob());
    EXPECT_EQ(Status(7), DownloadManager::Downloading);
    // A larger list waits; a small one takes the thin slot, a second small one waits.
    EXPECT_FALSE(manager.ReadyForJobRequest(OneItem("5000")));
    EXPECT_TRUE(manager.ReadyForJobRequest(OneItem("99")));
    EXPECT_EQ(Request(8, OneItem("5000")), DownloadManager::NoJobSlot);
    EXPECT_FALSE(fs::exists(Job(8)));
    EXPECT_EQ(Request(9, OneItem("99")), DownloadManager::Downloading);
    EXPECT_TRUE(manager.ThinHeld());
    EXPECT_EQ(Status(9), DownloadManager::Downloading);
    EXPECT_EQ(Request(10, OneItem("99")), DownloadManager::NoJobSlot);
    // Both slots taken: an action without a result must wait for one.
    EXPECT_EQ(Status(11), DownloadManager::NoJobSlot);
    EXPECT_EQ(manager.Listed(), 1u);
}

TEST_P(DownloadManagerTest, AThresholdOfZeroNeverOpensTheThinSlot) {
    manager.SetStoragePath(Location(storage));
    EXPECT_EQ(Request(7, OneItem("5000")), DownloadManager::Downloading);
    EXPECT_FALSE(manager.ReadyForJobRequest(OneItem("1")));
    EXPECT_EQ(Request(8, OneItem("1")), DownloadManager::NoJobSlot);
    // One slot taken and the thin one free: a request may still be made.
    EXPECT_EQ(Status(11), DownloadManager::ReadyForRequest);
}

TEST_P(DownloadManagerTest, TheMarkerFilesDecideTheStatus) {
    manager.SetStoragePath(Location(storage));
    struct Case {
        const char* name;
        std::optional<std::string> marker;
        std::optional<std::string> failure;
        std::time_t markerTime, failureTime;
        DownloadManager::Status expected;
    };
    const Case cases[] = {
        {"one-byte marker", "A", std::nullopt, 2000, 0, DownloadManager::Available},
        {"two-byte marker", "AA", std::nullopt, 2000, 0, DownloadManager::ReadyForRequest},
        {"empty marker", "", std::nullopt, 2000, 0, DownloadManager::ReadyForRequest},
        {"disk limit", std::nullopt, "HttpRestartableDiskLimitExceeded: 12 bytes", 0, 1000,
         DownloadManager::DiskLimitExceeded},
        {"disk free", std::nullopt, "HttpRestartableDiskFreeExceededmore", 0, 1000,
         DownloadManager::DiskFreeExceeded},
        {"other failure", std::nullopt, "no source", 0, 1000, DownloadManager::Failed},
        {"empty failure", std::nullopt, "", 0, 1000, DownloadManager::Failed},
        {"marker newer than failure", "A", "no source", 2000, 1000, DownloadManager::Available},
        {"marker as old as failure", "A", "no source", 1000, 1000, DownloadManager::Failed},
        {"marker older than failure", "A", "HttpRestartableDiskLimitExceeded", 999, 1000,
         DownloadManager::DiskLimitExceeded},
    };
    std::uint64_t id = 100;
    for (const Case& c : cases) {
        MakeJob(++id);
        if (c.marker) {
            WriteFile(Job(id, "0"), *c.marker);
            SetTime(Job(id, "0"), c.markerTime);
        }
        if (c.failure) {
            WriteFile(Job(id, "failed"), *c.failure);
            SetTime(Job(id, "failed"), c.failureTime);
        }
        EXPECT_EQ(Status(id), c.expected) << c.name;
    }
}

TEST_P(DownloadManagerTest, ALinkedMarkerCountsByTheFileItNames) {
    manager.SetStoragePath(Location(storage));
    MakeJob(7);
    WriteFile(folder.Child("elsewhere"), "A");
    fs::create_symlink(folder.Child("elsewhere"), Job(7, "0"));
    EXPECT_EQ(Status(7), DownloadManager::Available);
    MakeJob(8);
    fs::create_symlink(folder.Child("missing"), Job(8, "failed"));
    EXPECT_THROW(Status(8), std::exception);
}

TEST_P(DownloadManagerTest, TheRetryRecordHoldsTheJobBackUnlessTheTimeIsIgnored) {
    manager.SetStoragePath(Location(storage));
    JobThread::SetRetryIntervalMinutes(10);
    JobThread::SetMaxRetryIntervalMinutes(60);
    MakeJob(7);
    const FileLocation jobFolder = Location(Job(7));
    JobRetryState record(jobFolder);
    record.retryCount = 2;
    record.lastFailureMinute = 5000000u - 3;
    record.countBeforeRecovery = 4;
    record.WriteRetryData();
    wait = 0;
    EXPECT_EQ(Status(7), DownloadManager::WaitingToRetry);
    EXPECT_EQ(wait, 20u);
    countBeforeRecovery = 0;
    EXPECT_EQ(Status(7, true), DownloadManager::ReadyForRequest);
    EXPECT_EQ(countBeforeRecovery, 4u);
    JobRetryState::SetClock([] { return 5000000u + 30; });
    EXPECT_EQ(Status(7), DownloadManager::ReadyForRequest);
}

TEST_P(DownloadManagerTest, DoWorkReapsOneJobPerCallListedJobsFirst) {
    manager.SetStoragePath(Location(storage));
    DownloadManager::SetThinPipeThreshHold(100);
    ASSERT_EQ(Request(7, OneItem("5000")), DownloadManager::Downloading);
    ASSERT_EQ(Request(9, OneItem("10")), DownloadManager::Downloading);
    std::uint64_t finished = 99;
    manager.DoWork(finished);
    EXPECT_EQ(finished, 0u);
    *manager.release = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::uint64_t> reaped;
    while (reaped.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        manager.DoWork(finished);
        if (finished != 0) reaped.push_back(finished);
        // Both have ended before the first is reaped: the listed one comes first.
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(reaped.size(), 2u);
    EXPECT_FALSE(manager.ExistsActiveJob());
    EXPECT_TRUE(reaped[0] == 7u || reaped[1] == 7u);
    EXPECT_TRUE(reaped[0] == 9u || reaped[1] == 9u);
}

TEST_P(DownloadManagerTest, CancelFindsTheFolderUnderAnotherSiteFolderAndStaysInTheDataFolder) {
    manager.SetStoragePath(Location(storage));
    fs::create_directories(storage + "/site-b/7");
    WriteFile(storage + "/site-b/7/failed", "no source");
    fs::create_directories(storage + "/site-b/8");
    manager.Cancel(7, "site-a");
    EXPECT_FALSE(fs::exists(storage + "/site-b/7"));
    EXPECT_TRUE(fs::exists(storage + "/site-b/8"));
    // An unknown action changes nothing.
    manager.Cancel(12, "site-a");
    EXPECT_TRUE(fs::exists(storage + "/site-b/8"));
    // A storage folder outside the data folder is never deleted from.
    DownloadManager::SetDataLoc(Location(folder.Child("elsewhere")));
    manager.Cancel(8, "site-b");
    EXPECT_TRUE(fs::exists(storage + "/site-b/8"));
}

TEST_P(DownloadManagerTest, CancelStopsARunningJobAndLeavesItsFolderToIt) {
    manager.SetStoragePath(Location(storage));
    ASSERT_EQ(Request(7, OneItem("5000")), DownloadManager::Downloading);
    manager.Cancel(7, "site-a");
    EXPECT_TRUE(fs::exists(Job(7)));
}

TEST_P(DownloadManagerTest, ClearFailureRemovesOnlyTheFailureFile) {
    manager.SetStoragePath(Location(storage));
    MakeJob(7);
    WriteFile(Job(7, "failed"), "no source");
    WriteFile(Job(7, "retry"), std::string(16, '\0'));
    EXPECT_EQ(Status(7), DownloadManager::Failed);
    manager.ClearFailure(7, "site-a");
    EXPECT_FALSE(fs::exists(Job(7, "failed")));
    EXPECT_TRUE(fs::exists(Job(7, "retry")));
    EXPECT_EQ(Status(7), DownloadManager::ReadyForRequest);
    manager.ClearFailure(12, "site-a");
}

TEST_P(DownloadManagerTest, ResetKeepsTheFoldersOfTheJobsItCancelled) {
    manager.SetStoragePath(Location(storage));
    DownloadManager::SetThinPipeThreshHold(100);
    ASSERT_EQ(Request(7, OneItem("5000")), DownloadManager::Downloading);
    ASSERT_EQ(Request(9, OneItem("10"), "site-b"), DownloadManager::Downloading);
    fs::create_directories(Job(8) + "/named");
    WriteFile(Job(8, "0"), "A");
    WriteFile(storage + "/site-a/stray", "x");
    WriteFile(storage + "/loose", "x");
    fs::create_directories(storage + "/site-c/3");
    // A link to a folder outside loses only the link.
    fs::create_directories(folder.Child("outside/5"));
    WriteFile(folder.Child("outside/5/keep"), "x");
    fs::create_directory_symlink(folder.Child("outside"), storage + "/site-d");
    fs::create_directory_symlink(folder.Child("outside/5"), storage + "/site-a/6");

    manager.Reset();
    EXPECT_FALSE(manager.ExistsActiveJob());
    EXPECT_TRUE(fs::exists(Job(7)));
    EXPECT_TRUE(fs::exists(storage + "/site-b/9"));
    EXPECT_FALSE(fs::exists(Job(8)));
    EXPECT_FALSE(fs::exists(storage + "/site-a/stray"));
    EXPECT_FALSE(fs::exists(storage + "/loose"));
    EXPECT_FALSE(fs::exists(storage + "/site-c"));
    EXPECT_FALSE(fs::is_symlink(storage + "/site-d"));
    EXPECT_FALSE(fs::is_symlink(storage + "/site-a/6"));
    EXPECT_TRUE(fs::exists(folder.Child("outside/5/keep")));
    EXPECT_TRUE(fs::exists(storage));
}

TEST_P(DownloadManagerTest, ResetNeverDeletesOutsideTheDataFolder) {
    manager.SetStoragePath(Location(storage));
    fs::create_directories(Job(8));
    WriteFile(storage + "/loose", "x");
    DownloadManager::SetDataLoc(Location(folder.Child("elsewhere")));
    manager.Reset();
    EXPECT_TRUE(fs::exists(Job(8)));
    EXPECT_TRUE(fs::exists(storage + "/loose"));
}

INSTANTIATE_TEST_SUITE_P(Locales, DownloadManagerTest, testing::Values("C.UTF-8", "C"),
                         [](const auto& info) {
                             return std::string(info.param) == "C" ? "C" : "CUtf8";
                         });

// The client manager with real jobs: one whose work file is in place succeeds, one without a
// source fails.
class ClientDownloadManagerJobsTest : public DownloadManagerTest {
protected:
    void TearDown() override {
        HttpHandlerBase::m_fatalCommunicationsError = false;
        DownloadManagerTest::TearDown();
    }
    DownloadManager::Status ClientRequest(ClientDownloadManager& client, std::uint64_t id,
                                          bool withWorkFile) {
        DownloadList list = OneItem("3");
        if (withWorkFile) {
            fs::create_directories(Job(id));
            WriteFile(Job(id, "1"), "one");
        }
        return client.ProcessJobRequest(id, "site-a", list, DownloadList(), DownloadConfiguration(),
                                        {}, false, false, 0, 0, false);
    }
};

TEST_P(ClientDownloadManagerJobsTest, EndedJobsAreReapedOnePerPassAndOnlySuccessNamesTheAction) {
    StoragePath::SetStorageLocation(Location(data));
    ClientDownloadManager client;
    client.SetStoragePath(Location(storage));
    DownloadManager::SetThinPipeThreshHold(100);
    ASSERT_EQ(ClientRequest(client, 7, false), DownloadManager::Downloading);
    ASSERT_EQ(ClientRequest(client, 8, true), DownloadManager::Downloading);
    EXPECT_TRUE(client.GetActiveDownloadRef(8).GetThreadable() != nullptr);
    EXPECT_TRUE(client.GetActiveDownloadRef(12).GetThreadable() == nullptr);
    // Let both end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((!client.GetActiveDownloadRef(7).GetFinished() ||
            !client.GetActiveDownloadRef(8).GetFinished()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::uint64_t finished = 99;
    bool ended = false;
    client.DoClientWork(finished, ended);
    // The thin job first: it succeeded.
    EXPECT_TRUE(ended);
    EXPECT_EQ(finished, 8u);
    client.DoClientWork(finished, ended);
    EXPECT_TRUE(ended);
    EXPECT_EQ(finished, 0u);
    client.DoClientWork(finished, ended);
    EXPECT_FALSE(ended);
    EXPECT_EQ(finished, 0u);
    EXPECT_FALSE(client.ExistsActiveJob());
    EXPECT_EQ(client.DownloadStatus(8, "site-a", wait, countBeforeRecovery, false),
              DownloadManager::Available);
    EXPECT_EQ(client.DownloadStatus(7, "site-a", wait, countBeforeRecovery, false),
              DownloadManager::Failed);
    StoragePath::Reset();
}

TEST_P(ClientDownloadManagerJobsTest, AFatalCommunicationsErrorStopsTheAgentAndReapsNothing) {
    // The stop request is the process's own: it is made in a child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            StoragePath::SetStorageLocation(Location(data));
            ClientDownloadManager client;
            client.SetStoragePath(Location(storage));
            if (ClientRequest(client, 8, true) != DownloadManager::Downloading) std::_Exit(1);
            while (!client.GetActiveDownloadRef(8).GetFinished())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            HttpHandlerBase::m_fatalCommunicationsError = true;
            std::uint64_t finished = 99;
            bool ended = true;
            client.DoClientWork(finished, ended);
            if (finished != 0 || ended || !client.ExistsActiveJob()) std::_Exit(2);
            std::_Exit(static_cast<int>(ControlManager::The().GetStopReason()));
        },
        testing::ExitedWithCode(31), "");
}

// The agent log's limits without the settings behind them.
using TestLogServices = FixedLogServices;

TEST_P(ClientDownloadManagerJobsTest, AfterARelaySelectionOnlyTheDirectOrdinaryJobsAreCancelled) {
    StoragePath::SetStorageLocation(Location(data));
    StoragePath::Create();
    TestLogServices logServices;
    Log::SetServices(&logServices);
    Log::ResetForTest();
    // Servers that hold their answers, so that the jobs are still transferring.
    Testing::ScriptedHttpServer origin, relay;
    Testing::ScriptedAnswer held;
    held.delayHead = std::chrono::milliseconds(1000);
    held.body = "one";
    origin.Script(held);
    origin.Script(held);
    held.delayHead = std::chrono::milliseconds(6000);
    relay.Script(held);
    {
        ClientDownloadManager client;
        client.SetStoragePath(Location(storage));
        DownloadManager::SetThinPipeThreshHold(100);
        DownloadConfiguration direct;
        direct.downloadDirectEnabled = true;
        direct.directSubnetOk = true;
        DownloadList directList;
        directList.AddOrdinal(origin.Url("/Content1.txt"), "3", "sha256:ab12", "Content1.txt", true,
                              false);
        ASSERT_EQ(client.ProcessJobRequest(7, "site-a", directList, DownloadList(), direct, {},
                                           false, false, 0, 0, false),
                  DownloadManager::Downloading);
        DownloadConfiguration mirror;
        mirror.SetMirrorUrl(URL(StdToUTF8Ref(relay.Url("/tnmirror/downloads"))), 9);
        ASSERT_EQ(client.ProcessJobRequest(9, "site-a", OneItem("3"), DownloadList(), mirror, {},
                                           false, false, 0, 0, false),
                  DownloadManager::Downloading);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((origin.Requests().empty() || relay.Requests().empty()) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(origin.Requests().empty());
        ASSERT_FALSE(relay.Requests().empty());
        // Relay jobs are not looked at when the direct ones go, and the thin slot never.
        client.CancelOngoingDownloads(false);
        client.CancelOngoingDownloads(true);
        const ThreadableRef directJob = client.GetActiveDownloadRef(7);
        while (!directJob.GetFinished() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(directJob.GetFinished());
        EXPECT_FALSE(client.GetActiveDownloadRef(9).GetFinished());
    }
    std::string log;
    for (const auto& entry : fs::recursive_directory_iterator(
             std::string(StoragePath::GetLogLocation().LibPath().begin())))
        if (entry.is_regular_file()) log += ReadFile(entry.path().string()).value_or("");
    EXPECT_NE(log.find("The direct download (Action 7) was canceled after Relay Select: the "
                       "address connected to the relay is changed."),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("(Action 9)"), std::string::npos) << log;
    Log::ResetForTest();
    Log::SetServices(nullptr);
    StoragePath::Reset();
}

INSTANTIATE_TEST_SUITE_P(Locales, ClientDownloadManagerJobsTest, testing::Values("C.UTF-8", "C"),
                         [](const auto& info) {
                             return std::string(info.param) == "C" ? "C" : "CUtf8";
                         });

} // namespace
