// The archive manager with its clock, algorithms and build replaced: the schedule (each computer's
// own moment per interval, the stored interval number, the 60-second check period, a clock set
// back), the states after a restart, the merge once the upload worker has taken the container,
// a queued container replaced at the next interval, "archive now" and the submission into the
// upload buffer. Every test runs under the C and the C.UTF-8 locale.
#include "agent/reports/archive/ArchiveManager.h"

#include "agent/control/log/EMsg.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "agent/crypto/envelopes/hashalgorithms/AllowableHashAlgorithms.h"
#include "agent/main/upload/UploadManager.h"
#include "agent/reports/archive/ArchiveContainerBuild.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/errors/ExceptionPL.h"
#include "testing/Fixtures.h"
#include "testing/LoopbackRelay.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Drives ArchiveManager through whole cycles and checks files, stored settings and the global
// archiveState. A turn sets the fake clock and calls DoWork; when an archive is due, the fake
// build fills Next, and the container moves to the upload buffer under its digest. Tests delete
// that buffer file to play the upload worker, after which a later check merges Next into Last.
// ArchiveNow takes the same build and submit steps without the schedule. The state outlives any
// single manager, so the fixture resets it, and restart tests overwrite it by hand.
constexpr std::uint64_t kComputerId = 1000;
// Instant counts microseconds, so this is the factor from seconds.
constexpr std::int64_t kSecond = 1000000;
constexpr std::int64_t kDay = 86400;
// Day 20000 since the epoch; the computer's moment is 1000 seconds into each day.
constexpr std::int64_t kToday = 20000;

Instant At(std::int64_t seconds) {
    return Instant(seconds * kSecond);
}

// Seconds since the epoch of the computer's moment on `day`, plus `after`.
std::int64_t Moment(std::int64_t day, std::int64_t after = 0) {
    // The id can be added as it is because 1000 is less than a day's seconds. Moment(20000, 5) is
    // 20000 * 86400 + 1000 + 5 = 1728001005.
    return day * kDay + static_cast<std::int64_t>(kComputerId) + after;
}

std::string PathOf(const FileLocation& location) {
    return UTF8ToStd(location.GetDisplayPath().Ref());
}

void Write(const std::string& path, const std::string& content) {
    // An ofstream does not create folders; without this the write would fail with no error shown.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

HashAlgorithms Algorithms(std::initializer_list<const char*> names) {
    HashAlgorithms list;
    for (const char* name : names)
        list.push_back(StdToUTF8Ref(name));
    return list;
}

class NoUploadLog final : public UploadManagerLog {
public:
    void LogMessage(const UStringRef<UTF8>&) override {}
    void LogDebugMessage(const UStringRef<UTF8>&) override {}
};

// The manager's surroundings: a clock the test sets, the debug messages kept, the algorithm list
// and the UI hurry the test chooses, and a build that writes a small "Next" (an index, a
// container whose bytes the test picks and one collected copy) unless `build` says otherwise.
class TestArchiveServices final : public ArchiveManagerServices {
public:
    Instant Now() override { return now; }
    void DebugMessage(std::string_view text) override { debug.emplace_back(text); }
    HashAlgorithms SignatureAlgorithms() override { return algorithms; }
    bool AccelerateForUI() override { return accelerate; }
    void BuildArchive(const ArchiveFolders& folders, std::uint64_t computerId,
                      const HashAlgorithms&) override {
        // Counted before the hook runs, so a build that throws is counted too.
        ++builds;
        builtFor = computerId;
        // Sampled here because DoWork has cleared the flag again by the time it returns. The
        // pointer is null until the fixture sets it.
        busyDuringBuild = busy && *busy;
        if (build) {
            // A hook replaces the default build entirely, including the change of archiveState.
            // One that wants to reach the submission must set the state itself.
            build(folders);
            return;
        }
        // The index and the copy carry the build number, so a test can tell from a merged file
        // which build it came from.
        Write(PathOf(folders.nextIndex), "index " + std::to_string(builds));
        Write(PathOf(folders.nextArchive), container);
        Write(PathOf(folders.next.Child(U8("Logs_0_a.txt"))), "copy " + std::to_string(builds));
        // The state a finished build leaves behind, from which the manager goes on to submit the
        // container.
        archiveState = BuildingArchive;
    }

    bool Logged(const std::string& text) const {
        return std::find(debug.begin(), debug.end(), text) != debug.end();
    }

    Instant now = At(Moment(kToday, 5));
    std::vector<std::string> debug;
    HashAlgorithms algorithms = Algorithms({"sha256", "sha1"});
    bool accelerate = false;
    std::string container = "abc";
    // When set, runs in place of the default build; it may throw to play a failing one.
    std::function<void(const ArchiveFolders&)> build;
    int builds = 0;
    std::uint64_t builtFor = 0;
    // Points at the flag that Turn passes to DoWork, so the build can see whether the manager has
    // marked itself busy.
    const bool* busy = nullptr;
    bool busyDuringBuild = false;
};

// SHA-1 and SHA-256 of "abc".
const std::string kAbcSha1 = "a9993e364706816aba3e25717850c26c9cd0d89d";
const std::string kAbcSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// The storage folder is fixed once per process (its derived locations are kept), so each test
// starts from an empty global folder.
const Testing::TemporaryFolder& Storage() {
    static const Testing::TemporaryFolder storage;
    return storage;
}

class ArchiveManagerTest : public ConfigFilesFixture,
                           public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(locale.Use(GetParam())) << GetParam();
        // The client config file is emptied and parsed again before any setting is stored below.
        Replace(paths.client, "");
        SetConfigFileToReparse();
        ReparseConfigFile();
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(Storage().Path())));
        // The storage folder is shared by all tests in the process, so containers and indexes of
        // an earlier test have to go before a manager reads its state from them.
        fs::remove_all(PathOf(StoragePath::GetGlobalLocation()));
        // A global that survives both the manager and the test, so it needs its own reset.
        archiveState = Idle;
        InstallArchiveManagerServices(&services);
        services.busy = &busy;
        // Mode 1 archives on schedule, which most tests here need; those for "archive now" switch
        // to mode 2.
        SetU32(ArchiveManager::cOperatingModeSetting, 1);
        options.numeric[6] = 10;
        options.numeric[7] = 52428800;
        // DebugLogged reads this file. The options must be filled in before SetLogDetail takes
        // them over.
        options.files[1] = folder.Child("debug.log");
        EMsg::SetLogDetail(options);
    }
    void TearDown() override {
        // `services` is a member of the fixture and dies with it, so the installed pointer must
        // not outlive the test.
        InstallArchiveManagerServices(nullptr);
        options.numeric[6] = 0;
        EMsg::SetLogDetail(options);
    }

    // Whether the agent's debug log has a line that ends with `text`; the log is then emptied.
    bool DebugLogged(const std::string& text) {
        const std::string path = folder.Child("debug.log");
        // A log file that does not exist counts as empty, so the tests can also ask for the
        // absence of a message.
        const std::string log = Exists(path) ? Testing::ReadWholeFile(path) : std::string();
        fs::remove(path);
        // The leading space and the " \n" tie the text to the end of a line; a longer message that
        // merely starts with it does not match.
        return log.find(" " + text + " \n") != std::string::npos;
    }

    static void SetU32(std::string_view name, std::uint32_t value) {
        // A failed assertion here leaves only this helper. The calling test is marked as failed
        // but runs on.
        ASSERT_TRUE(ZELClientSettingStore().SetUInt32(StdToUTF8Ref(name), value));
    }
    static std::uint32_t GetU32(std::string_view name) {
        // A value never stored reads as 0, so an expected 0 also covers "nothing was written".
        return ZELClientSettingStore().GetUInt32WithDefault(StdToUTF8Ref(name), 0);
    }
    static std::string GetText(std::string_view name) {
        return UTF8ToStd(ZELClientSettingStore().GetStringWithDefault(StdToUTF8Ref(name), U8("")));
    }

    // One turn of the service loop at `seconds` since the epoch.
    void Turn(ArchiveManager& manager, std::int64_t seconds, bool paused = false,
              UploadManager* upload = nullptr) {
        // The clock must be set first, since the manager reads the time through the services
        // during DoWork.
        services.now = At(seconds);
        manager.DoWork(kComputerId, upload, paused, busy);
    }

    static std::string Next(const ArchiveManager& manager, const char* name) {
        return PathOf(manager.Folders().next.Child(StdToUTF8Ref(name)));
    }
    static std::string Last(const ArchiveManager& manager, const char* name) {
        return PathOf(manager.Folders().last.Child(StdToUTF8Ref(name)));
    }
    // A submitted container lies at buffer folder / algorithm name / digest.
    static std::string Buffer(const ArchiveManager& manager, const std::string& folder,
                              const std::string& name) {
        return PathOf(manager.BufferDirectory()) + "/" + folder + "/" + name;
    }

    Testing::ScopedLocale locale;
    FakeOptionValues options;
    TestArchiveServices services;
    bool busy = false;
};

// ---------------------------------------------------------------------------------------------
// The schedule.

TEST_P(ArchiveManagerTest, EachComputerHasItsOwnMomentInEveryInterval) {
    struct Case {
        std::uint64_t id;
        std::uint32_t interval;
        std::uint32_t last;
        std::int64_t now; // seconds since the epoch
        bool arrived;
        std::uint32_t number;
    };
    const std::uint32_t today = kToday;
    // The numbers follow from (now - id modulo interval) / interval + 1, rounded down before the 1
    // is added. For id 30 and interval 60, time 90 gives 60 / 60 + 1 = 2, and 149 gives 119 / 60 +
    // 1 = 2 again. The moment has arrived when the number differs from the stored one. An id or an
    // interval of 0 has no moment and yields 0.
    const Case cases[] = {
        {1000, 86400, today, Moment(kToday, -1), false, today},
        {1000, 86400, today, Moment(kToday), true, today + 1},
        {1000, 86400, today + 1, Moment(kToday, kDay - 1), false, today + 1},
        {1000, 86400, today + 1, Moment(kToday + 1), true, today + 2},
        // The stored 0 of a fresh agent: the first check archives.
        {1000, 86400, 0, Moment(kToday, -500), true, today},
        // The id counts modulo the interval: 87400 has the moment of 1000.
        {87400, 86400, today, Moment(kToday), true, today + 1},
        {0, 86400, 0, Moment(kToday), false, 0},
        {1000, 0, 0, Moment(kToday), false, 0},
        {30, 60, 0, 90, true, 2},
        {30, 60, 2, 149, false, 2},
    };
    ArchiveManager manager;
    for (const Case& c : cases) {
        services.now = At(c.now);
        // A value no row expects, to show that the number is written even when the answer is
        // false.
        std::uint32_t number = 12345;
        EXPECT_EQ(manager.ArchiveTimeHasArrivedImplementation(c.id, c.interval, c.last, number),
                  c.arrived)
            << c.id << " " << c.interval << " " << c.now;
        EXPECT_EQ(number, c.number) << c.id << " " << c.interval << " " << c.now;
    }
}

TEST_P(ArchiveManagerTest, TheArrivedIntervalIsStoredAndGrowsByOnePerDay) {
    ArchiveManager manager;
    services.now = At(Moment(kToday, 5));
    // Asking is not free of effects: a true answer also stores the new interval number, and the
    // stored number makes the same question false afterwards.
    EXPECT_TRUE(manager.ArchiveTimeHasArrived(kComputerId));
    EXPECT_EQ(GetU32(ArchiveManager::cLastIntervalNumberSetting), kToday + 1);
    // One second before the next moment the number is still 20001, equal to the stored one.
    services.now = At(Moment(kToday + 1, -1));
    EXPECT_FALSE(manager.ArchiveTimeHasArrived(kComputerId));
    services.now = At(Moment(kToday + 1));
    EXPECT_TRUE(manager.ArchiveTimeHasArrived(kComputerId));
    EXPECT_EQ(GetU32(ArchiveManager::cLastIntervalNumberSetting), kToday + 2);
    // Same instant as the true answer above; only the stored number has changed.
    EXPECT_FALSE(manager.ArchiveTimeHasArrived(kComputerId));
}

TEST_P(ArchiveManagerTest, TurnsArchiveOncePerIntervalAtTheComputersMoment) {
    ArchiveManager manager;
    Turn(manager, Moment(kToday, 5)); // stored 0: the first check archives
    EXPECT_EQ(services.builds, 1);
    EXPECT_EQ(services.builtFor, kComputerId);
    // The busy flag is up while the build runs and down again once the turn is over.
    EXPECT_TRUE(services.busyDuringBuild);
    EXPECT_FALSE(busy);
    EXPECT_EQ(archiveState, Queued);
    fs::remove(Buffer(manager, "sha1", kAbcSha1)); // the upload worker took it
    Turn(manager, Moment(kToday, 100));            // merges
    // The turns at -61, -1 and +59 are each 60 seconds apart, so none is skipped by the check
    // period. The first two come before the moment and build nothing; the third is the first check
    // after it.
    Turn(manager, Moment(kToday + 1, -61));
    Turn(manager, Moment(kToday + 1, -1));
    EXPECT_EQ(services.builds, 1);
    Turn(manager, Moment(kToday + 1, 59));
    EXPECT_EQ(services.builds, 2);
}

TEST_P(ArchiveManagerTest, TurnsUnderAMinuteApartDoNothingAndAClockSetBackChecksAtOnce) {
    const std::string merging = "ArchiveManager: Resolve: merging next into last";
    ArchiveManager manager;
    Turn(manager, Moment(kToday, 5));
    ASSERT_EQ(archiveState, Queued);
    fs::remove(Buffer(manager, "sha1", kAbcSha1)); // the upload worker took it
    services.debug.clear();
    // The last check was at +5, so 59 seconds have passed and the turn is skipped. A skipped turn
    // does not move the time of the last check, or the turn at +65 would be skipped as well.
    Turn(manager, Moment(kToday, 64)); // 59 seconds later
    EXPECT_TRUE(services.debug.empty());
    EXPECT_FALSE(DebugLogged(merging));
    EXPECT_TRUE(fs::exists(Next(manager, "Index.txt")));
    EXPECT_EQ(archiveState, Queued);
    // 65 - 5 = 60: exactly a minute is enough.
    Turn(manager, Moment(kToday, 65)); // a minute after the last check
    EXPECT_TRUE(DebugLogged(merging));
    EXPECT_EQ(archiveState, Idle);

    Turn(manager, Moment(kToday + 1, 5));
    ASSERT_EQ(services.builds, 2);
    fs::remove(Buffer(manager, "sha1", manager.LastPost()));
    // One second after the check at +5, so the removed container is not noticed yet.
    Turn(manager, Moment(kToday + 1, 6));
    EXPECT_EQ(archiveState, Queued);
    // The time now lies before the last check. Waiting for a full minute past that check would
    // stall the manager for over an hour, so a negative distance counts as due.
    Turn(manager, Moment(kToday + 1, 5) - 3600); // the clock was set back an hour
    EXPECT_TRUE(DebugLogged(merging));
    EXPECT_EQ(archiveState, Idle);
}

TEST_P(ArchiveManagerTest, IntervalZeroNeverArchivesOnScheduleButArchiveNowStillWorks) {
    SetU32(ArchiveManager::cIntervalSecondsSetting, 0);
    ArchiveManager manager;
    // Three separate days, each well past the check period, so only the interval of 0 can be what
    // prevents the builds.
    for (std::int64_t day = 0; day < 3; ++day)
        Turn(manager, Moment(kToday + day, 5));
    EXPECT_EQ(services.builds, 0);
    EXPECT_EQ(GetU32(ArchiveManager::cLastIntervalNumberSetting), 0u);
    // ArchiveNow refuses in the scheduled mode, so the mode has to change before the call.
    SetU32(ArchiveManager::cOperatingModeSetting, 2);
    EXPECT_EQ(manager.ArchiveNow(kComputerId), "");
    EXPECT_EQ(services.builds, 1);
    EXPECT_TRUE(fs::exists(Buffer(manager, "sha1", kAbcSha1)));
}

TEST_P(ArchiveManagerTest, TurnsDoNotArchiveOutsideModeOneWhilePausedOrWithoutComputerId) {
    for (const std::uint32_t mode : {0u, 2u, 3u}) {
        SetU32(ArchiveManager::cOperatingModeSetting, mode);
        // A new manager for each mode: the turns share one moment, and with a single manager the
        // check period would skip the later ones, so their zero builds would prove nothing.
        ArchiveManager manager;
        Turn(manager, Moment(kToday, 5));
        EXPECT_EQ(services.builds, 0) << mode;
    }
    SetU32(ArchiveManager::cOperatingModeSetting, 1);
    ArchiveManager manager;
    Turn(manager, Moment(kToday, 5), true);
    EXPECT_EQ(services.builds, 0);
    services.now = At(Moment(kToday, 500));
    // Computer id 0 means the agent has none yet. This call must leave no trace: the turn below
    // comes at the same instant and still builds, so the check period was not started here.
    manager.DoWork(0, nullptr, false, busy);
    EXPECT_EQ(services.builds, 0);
    // Neither the paused turn nor the one without an id used up the interval, so the archive is
    // still due.
    EXPECT_EQ(GetU32(ArchiveManager::cLastIntervalNumberSetting), 0u);
    Turn(manager, Moment(kToday, 500));
    EXPECT_EQ(services.builds, 1);
}

TEST_P(ArchiveManagerTest, WithoutAllowedAlgorithmsATurnOnlySaysSo) {
    ArchiveManager manager;
    services.algorithms = HashAlgorithms();
    Turn(manager, Moment(kToday, 5));
    // The whole list is compared, so any further message would fail the test.
    EXPECT_EQ(services.debug,
              std::vector<std::string>{"ArchiveManager: DoWork: No valid hash algorithms"});
    EXPECT_EQ(services.builds, 0);
    // The interval stays unstored, which keeps the archive due for when algorithms become
    // available.
    EXPECT_EQ(GetU32(ArchiveManager::cLastIntervalNumberSetting), 0u);
}

TEST_P(ArchiveManagerTest, AFailedBuildClearsNextAndWaitsForTheNextInterval) {
    ArchiveManager manager;
    services.build = [](const ArchiveFolders& folders) {
        // A partial file written before the throw gives the clean-up something to remove.
        Write(PathOf(folders.nextIndexTmp), "partial");
        throw ArchiveManagerBuildArchiveError();
    };
    Turn(manager, Moment(kToday, 5));
    EXPECT_TRUE(services.Logged("ArchiveManager: DoWork: error, clearing archive"));
    EXPECT_FALSE(fs::exists(Next(manager, "Index.tmp")));
    EXPECT_EQ(archiveState, Idle);
    EXPECT_FALSE(busy);
    // 95 seconds later the check does run, but the interval counts as used although its build
    // failed. There is no retry before the next moment.
    Turn(manager, Moment(kToday, 100));
    EXPECT_EQ(services.builds, 1);
    services.build = nullptr;
    Turn(manager, Moment(kToday + 1, 5));
    EXPECT_EQ(services.builds, 2);
    EXPECT_EQ(archiveState, Queued);
}

TEST_P(ArchiveManagerTest, AHurryingUserInterfaceHoldsTheBuildOff) {
    ArchiveManager manager;
    services.accelerate = true;
    Turn(manager, Moment(kToday, 5));
    EXPECT_EQ(services.builds, 0);
    EXPECT_EQ(archiveState, Idle);
    services.accelerate = false;
    // The retry is placed in the next interval; the test does not settle whether the held-off
    // interval could still be made up.
    Turn(manager, Moment(kToday + 1, 5));
    EXPECT_EQ(services.builds, 1);
}

// ---------------------------------------------------------------------------------------------
// States after a restart and the merge.

TEST_P(ArchiveManagerTest, TheProcessHasOneManagerUntilReset) {
    ArchiveManager& manager = ArchiveManager::The();
    EXPECT_EQ(&manager, &ArchiveManager::The());
    Turn(manager, Moment(kToday, 5));
    EXPECT_EQ(services.builds, 1);
    // Drops the process's manager, so the next The() constructs one that reads the last post from
    // the settings, much as after a restart.
    ArchiveManager::ResetForTest();
    ArchiveManager& fresh = ArchiveManager::The();
    EXPECT_EQ(fresh.LastPost(), kAbcSha1);
    EXPECT_EQ(archiveState, Queued);
    // Leaves no manager behind for later tests, which start from an emptied storage folder.
    ArchiveManager::ResetForTest();
}

TEST_P(ArchiveManagerTest, TheFoldersGiveTheState) {
    struct Case {
        bool indexTmp, index, container, inBuffer, algorithms;
        ArchiveState state;
    };
    // Index.tmp decides first: with a container it means BuildingArchive, without one
    // BuildingIndex, whatever else exists. Next comes Index.txt: with a container the submission
    // was under way; without one the buffer tells Queued from Dequeued. With no allowed algorithm
    // the container in the buffer is not found, hence Dequeued. Without either index the state is
    // Idle, even if a container is lying there.
    const Case cases[] = {
        {true, false, true, false, true, BuildingArchive},
        {true, true, true, false, true, BuildingArchive},
        {true, false, false, false, true, BuildingIndex},
        {true, true, false, true, true, BuildingIndex},
        {false, true, true, false, true, Submitting},
        {false, true, false, true, false, Dequeued},
        {false, true, false, true, true, Queued},
        {false, true, false, false, true, Dequeued},
        {false, false, true, true, true, Idle},
        {false, false, false, false, true, Idle},
    };
    ArchiveManager manager;
    // The buffer is searched for this name, so without it no row could come out as Queued.
    manager.SetLastPost(kAbcSha1);
    for (const Case& c : cases) {
        // Both folders are cleared for every row, as a file left by the previous row would change
        // the result.
        fs::remove_all(PathOf(manager.Folders().next));
        fs::remove_all(PathOf(manager.BufferDirectory()));
        if (c.indexTmp) Write(Next(manager, "Index.tmp"), "i");
        if (c.index) Write(Next(manager, "Index.txt"), "i");
        if (c.container) Write(Next(manager, "Archive.dat"), "c");
        if (c.inBuffer) Write(Buffer(manager, "sha1", kAbcSha1), "abc");
        services.algorithms = c.algorithms ? Algorithms({"sha256", "sha1"}) : HashAlgorithms();
        EXPECT_EQ(manager.GetCurrentStateFromFileSystem(), c.state)
            << c.indexTmp << c.index << c.container << c.inBuffer << c.algorithms;
    }
}

TEST_P(ArchiveManagerTest, ARestartMidCycleEmptiesNextAndStoresTheBufferFolder) {
    for (const bool container : {false, true}) {
        {
            // Serves only to supply the folder paths; its scope ends before the second manager
            // plays the restarted agent.
            ArchiveManager first;
            Write(Next(first, "Index.tmp"), "i");
            Write(Next(first, "Logs_0_a.txt"), "copy");
            if (container) Write(Next(first, "Archive.dat"), "c");
        }
        // Set to something other than Idle, so that the Idle below must be the work of the
        // constructor.
        archiveState = BuildingIndex;
        ArchiveManager manager;
        EXPECT_EQ(archiveState, Idle);
        // A half-built archive is not continued: the collected copies go together with the
        // temporary index.
        EXPECT_TRUE(fs::is_empty(PathOf(manager.Folders().next)));
        bool found = false;
        const FileLocation stored = ZELClientSettingStore().GetFileLocation(
            StdToUTF8Ref(ArchiveManager::cBufferDirectorySetting), found);
        EXPECT_TRUE(found);
        EXPECT_EQ(PathOf(stored), PathOf(StoragePath::GetGlobalLocation()) + "/Upload");
    }
}

TEST_P(ArchiveManagerTest, AfterARestartAQueuedContainerIsFollowedUntilTheWorkerTookIt) {
    {
        ArchiveManager first;
        Turn(first, Moment(kToday, 5));
        ASSERT_EQ(archiveState, Queued);
    }
    // The process has not really ended, so the global is reset by hand. The Queued below can then
    // come only from the folders.
    archiveState = Idle;
    ArchiveManager manager; // a new process: the state comes from the folders
    EXPECT_EQ(archiveState, Queued);
    EXPECT_EQ(manager.LastPost(), kAbcSha1);
    // The check runs, but the container is still in the buffer, so Next has to stay for a later
    // merge.
    Turn(manager, Moment(kToday, 100));
    EXPECT_EQ(archiveState, Queued);
    EXPECT_TRUE(fs::exists(Next(manager, "Index.txt")));
    EXPECT_FALSE(DebugLogged("ArchiveManager: Resolve: merging next into last"));
    fs::remove(Buffer(manager, "sha1", kAbcSha1));
    services.debug.clear();
    // 160 - 100 = 60 seconds after the last check, the earliest turn that can notice the missing
    // container.
    Turn(manager, Moment(kToday, 160));
    EXPECT_TRUE(DebugLogged("ArchiveManager: Resolve: merging next into last"));
    EXPECT_EQ(archiveState, Idle);
    EXPECT_EQ(Testing::ReadWholeFile(Last(manager, "Index.txt")), "index 1");
    EXPECT_EQ(Testing::ReadWholeFile(Last(manager, "Logs_0_a.txt")), "copy 1");
    EXPECT_FALSE(fs::exists(Next(manager, "Index.txt")));
    EXPECT_EQ(services.builds, 1);
}

TEST_P(ArchiveManagerTest, AContainerStillQueuedAtTheNextIntervalIsReplaced) {
    ArchiveManager manager;
    Turn(manager, Moment(kToday, 5));
    ASSERT_TRUE(fs::exists(Buffer(manager, "sha1", kAbcSha1)));
    // Other bytes give another digest and so another file name. With the same content, a replaced
    // container could not be told from one left in place.
    services.container = "abcd";
    Turn(manager, Moment(kToday + 1, 5));
    EXPECT_EQ(services.builds, 2);
    EXPECT_FALSE(fs::exists(Buffer(manager, "sha1", kAbcSha1)));
    EXPECT_NE(manager.LastPost(), kAbcSha1);
    EXPECT_EQ(Testing::ReadWholeFile(Buffer(manager, "sha1", manager.LastPost())), "abcd");
    EXPECT_EQ(archiveState, Queued);
}

TEST_P(ArchiveManagerTest, AQueuedContainerBeingUploadedIsKept) {
    NoUploadLog log;
    UploadManagerEnvironment environment;
    ArchiveManager manager;
    // Both managers must use the same buffer folder, since the container is handed over as a file
    // in it.
    environment.bufferFolder = PathOf(manager.BufferDirectory());
    // Resume is not called, so nothing uploads here; the test sets the progress text itself.
    UploadManager upload("upload", log, true, "", environment);
    Turn(manager, Moment(kToday, 5), false, &upload);
    std::string progress = kAbcSha1;
    // The progress is in upper case and the last post in lower case, so the match has to ignore
    // case.
    std::transform(progress.begin(), progress.end(), progress.begin(), ::toupper);
    upload.SetUploadProgress(progress, false);
    services.container = "abcd";
    Turn(manager, Moment(kToday + 1, 5), false, &upload);
    // The interval has arrived, yet replacing the container would pull the file away in the middle
    // of its upload, so no build takes place.
    EXPECT_EQ(services.builds, 1);
    EXPECT_TRUE(fs::exists(Buffer(manager, "sha1", kAbcSha1)));
    EXPECT_EQ(manager.LastPost(), kAbcSha1);
    EXPECT_EQ(archiveState, Queued);
    // Another text in progress: the container goes.
    upload.SetUploadProgress(kAbcSha1 + ": 10 of 20 bytes in 0 seconds", false);
    Turn(manager, Moment(kToday + 2, 5), false, &upload);
    EXPECT_EQ(services.builds, 2);
    EXPECT_FALSE(fs::exists(Buffer(manager, "sha1", kAbcSha1)));
}

TEST_P(ArchiveManagerTest, APausedWorkerStillLetsTheMergeHappen) {
    ArchiveManager manager;
    Turn(manager, Moment(kToday, 5));
    fs::remove(Buffer(manager, "sha1", kAbcSha1));
    // A paused turn at the next moment: the merge goes through, and only the new build is held
    // back.
    Turn(manager, Moment(kToday + 1, 5), true);
    EXPECT_TRUE(fs::exists(Last(manager, "Index.txt")));
    EXPECT_EQ(archiveState, Idle);
    EXPECT_EQ(services.builds, 1);
}

// ---------------------------------------------------------------------------------------------
// "Archive now".

TEST_P(ArchiveManagerTest, ArchiveNowRefusesWithItsReasonAndChangesNothing) {
    struct Case {
        std::uint64_t id;
        bool algorithms;
        std::uint32_t mode;
        bool queued;
        std::string text;
    };
    // Each row breaks one condition and satisfies the others, so the text returned belongs to that
    // condition alone.
    const Case cases[] = {
        {0, true, 2, false, "No valid computer id"},
        {kComputerId, false, 2, false,
         "Unable to archive now because there are no valid hash algorithms."},
        {kComputerId, true, 1, false,
         "Unable to archive now because ArchiveManager not in Manual Operating Mode"},
        {kComputerId, true, 0, false,
         "Unable to archive now because ArchiveManager not in Manual Operating Mode"},
        {kComputerId, true, 2, true,
         "Unable to archive now because last archive is still in the UploadManager queue."},
    };
    for (const Case& c : cases) {
        fs::remove_all(PathOf(StoragePath::GetGlobalLocation()));
        SetU32(ArchiveManager::cOperatingModeSetting, c.mode);
        ArchiveManager manager;
        if (c.queued) {
            manager.SetLastPost(kAbcSha1);
            Write(Buffer(manager, "sha1", kAbcSha1), "abc");
        }
        // Written after construction, because the constructor takes its state from the folders.
        // Together with Dequeued this is a merge waiting to happen, which a refused call must
        // leave alone.
        Write(Next(manager, "Index.txt"), "pending merge");
        archiveState = Dequeued;
        services.algorithms = c.algorithms ? Algorithms({"sha256", "sha1"}) : HashAlgorithms();
        EXPECT_EQ(manager.ArchiveNow(c.id), c.text);
        EXPECT_EQ(services.builds, 0);
        EXPECT_EQ(archiveState, Dequeued);
        EXPECT_EQ(Testing::ReadWholeFile(Next(manager, "Index.txt")), "pending merge");
        EXPECT_EQ(GetU32(ArchiveManager::cLastIntervalNumberSetting), 0u);
    }
}

TEST_P(ArchiveManagerTest, ArchiveNowInManualModeBuildsSubmitsAndStoresTheInterval) {
    SetU32(ArchiveManager::cOperatingModeSetting, 2);
    ArchiveManager manager;
    EXPECT_EQ(manager.ArchiveNow(kComputerId), "");
    EXPECT_EQ(services.builds, 1);
    EXPECT_EQ(Testing::ReadWholeFile(Buffer(manager, "sha1", kAbcSha1)), "abc");
    EXPECT_EQ(GetText(ArchiveManager::cLastArchiveSetting), kAbcSha1);
    // A manual archive also uses up the interval: at five seconds past the moment of day 20000 the
    // number stored is 20001.
    EXPECT_EQ(GetU32(ArchiveManager::cLastIntervalNumberSetting), kToday + 1);
    EXPECT_EQ(archiveState, Queued);
    // Manual mode makes nothing on schedule.
    fs::remove(Buffer(manager, "sha1", kAbcSha1));
    // The turn still merges the archive the worker has taken. The mode decides only about new
    // builds.
    Turn(manager, Moment(kToday + 1, 5));
    EXPECT_EQ(services.builds, 1);
    EXPECT_TRUE(fs::exists(Last(manager, "Index.txt")));
}

TEST_P(ArchiveManagerTest, ArchiveNowNamesTheFailingStep) {
    SetU32(ArchiveManager::cOperatingModeSetting, 2);
    ArchiveManager manager;
    services.build = [](const ArchiveFolders& folders) {
        // Left behind on purpose: the folder must be empty afterwards although the build threw.
        Write(PathOf(folders.nextIndex), "i");
        throw ExceptionPL(U8("Not sending archive; encryption required and server is not "
                             "compatible"));
    };
    EXPECT_EQ(manager.ArchiveNow(kComputerId),
              "Unable to archive now; failure while building archive: Not sending archive; "
              "encryption required and server is not compatible");
    EXPECT_TRUE(fs::is_empty(PathOf(manager.Folders().next)));
    EXPECT_EQ(archiveState, Idle);

    // A build that leaves no container fails its submission.
    services.build = [](const ArchiveFolders& folders) {
        Write(PathOf(folders.nextIndex), "i");
        // Mimics a finished build, so the manager goes on to the submission and fails there
        // because Archive.dat is absent.
        archiveState = BuildingArchive;
    };
    const std::string text = manager.ArchiveNow(kComputerId);
    // Only the start is compared, as the rest is the text of the underlying failure.
    EXPECT_EQ(text.rfind("Unable to archive now; failure while submitting archive: ", 0), 0u)
        << text;
    EXPECT_TRUE(fs::is_empty(PathOf(manager.Folders().next)));
    EXPECT_EQ(archiveState, Idle);
    // The last post is not recorded when the submission fails; otherwise the manager would look
    // for a container that was never queued.
    EXPECT_EQ(manager.LastPost(), "");
}

// ---------------------------------------------------------------------------------------------
// The submission and the last post.

TEST_P(ArchiveManagerTest, TheContainerGoesToTheWeakestAlgorithmsFolderUnderItsDigest) {
    struct Case {
        HashAlgorithms algorithms;
        std::string folder, digest;
    };
    // The folder takes the algorithm's name exactly as the list spells it, so "SHA256" stays in
    // upper case while the digest is in lower case. In the last row "pgp-sha1" is passed over and
    // SHA-256 is used.
    const Case cases[] = {
        {Algorithms({"sha256", "sha1"}), "sha1", kAbcSha1},
        {Algorithms({"sha256"}), "sha256", kAbcSha256},
        {Algorithms({"SHA256", "pgp-sha1"}), "SHA256", kAbcSha256},
    };
    for (const Case& c : cases) {
        fs::remove_all(PathOf(StoragePath::GetGlobalLocation()));
        ArchiveManager manager;
        services.algorithms = c.algorithms;
        // The build count doubles as a day offset of 0, 1 and 2, so an interval number stored by
        // an earlier row cannot hold back this one.
        Turn(manager, Moment(kToday + services.builds, 5));
        EXPECT_EQ(Testing::ReadWholeFile(Buffer(manager, c.folder, c.digest)), "abc");
        EXPECT_FALSE(fs::exists(Next(manager, "Archive.dat")));
        EXPECT_TRUE(fs::exists(Next(manager, "Index.txt"))); // kept until the merge
        EXPECT_EQ(manager.LastPost(), c.digest);
        EXPECT_EQ(GetText(ArchiveManager::cLastArchiveSetting), c.digest);
        EXPECT_TRUE(manager.UploadManagerHasLastArch(c.folder));
        // An empty folder name never finds the container, even right after a submission.
        EXPECT_FALSE(manager.UploadManagerHasLastArch(""));
        // Nothing is left under the temporary name.
        EXPECT_FALSE(fs::exists(Buffer(manager, c.folder, "_" + c.digest)));
        EXPECT_TRUE(services.Logged("ArchiveManager: SubmitArchive: submit file."));
    }
}

TEST_P(ArchiveManagerTest, SubmittingWithoutAlgorithmsFails) {
    ArchiveManager manager;
    Write(Next(manager, "Archive.dat"), "abc");
    try {
        manager.SubmitArchive(HashAlgorithms());
        // Without this line a call that returned normally would pass the test unnoticed.
        ADD_FAILURE() << "no failure";
    } catch (const ExceptionPL& error) {
        EXPECT_EQ(UTF8ToStd(error.uwhat()), "Not sending archive; No valid hash algorithm");
    }
    EXPECT_TRUE(services.Logged("ArchiveManager: SubmitArchive: no valid hash algorithm."));
    // A refused submission leaves the container in Next.
    EXPECT_TRUE(fs::exists(Next(manager, "Archive.dat")));
}

TEST_P(ArchiveManagerTest, ALastPostThatLeavesItsFolderIsNone) {
    // Seen from the sha1 folder, "../victim" and "a/b" name these two files. They exist, so a
    // lookup that merely joined the paths would find them.
    Write(PathOf(StoragePath::GetGlobalLocation()) + "/Upload/victim", "keep");
    Write(PathOf(StoragePath::GetGlobalLocation()) + "/Upload/sha1/a/b", "keep");
    for (const std::string name : {"../victim", "a/b", "a\\b", ".."}) {
        ASSERT_TRUE(ZELClientSettingStore().SetString(
            StdToUTF8Ref(ArchiveManager::cLastArchiveSetting), StdToUTF8Ref(name)));
        ArchiveManager manager;
        // LastPost returns the stored text as it is, while GetLastPost returns an empty name for
        // one that would lead out of the algorithm folder.
        EXPECT_EQ(manager.LastPost(), name);
        EXPECT_EQ(manager.GetLastPost(), "");
        EXPECT_FALSE(manager.UploadManagerHasLastArch("sha1"));
    }
    // A damaged last post in the Queued state deletes nothing at the next interval.
    ArchiveManager manager;
    // The setting still holds "..", the last name of the loop. The state is forced to Queued so
    // that the turn has to deal with that name.
    archiveState = Queued;
    Turn(manager, Moment(kToday, 5));
    EXPECT_EQ(Testing::ReadWholeFile(PathOf(StoragePath::GetGlobalLocation()) + "/Upload/victim"),
              "keep");
    EXPECT_EQ(services.builds, 0); // the merge of the damaged queue came first
    Turn(manager, Moment(kToday + 1, 5));
    EXPECT_EQ(services.builds, 1);
    EXPECT_EQ(Testing::ReadWholeFile(PathOf(StoragePath::GetGlobalLocation()) + "/Upload/victim"),
              "keep");
}

// The algorithm folder holds containers of collected client files: only the agent may read them,
// whatever umask the agent was started with.
TEST_P(ArchiveManagerTest, TheAlgorithmFolderIsPrivateWhateverTheUmask) {
    for (const mode_t mask : {mode_t{0}, mode_t{022}}) {
        fs::remove_all(PathOf(StoragePath::GetGlobalLocation()));
        // Set before the manager exists, so every folder it makes is created under this mask. It
        // is restored before the assertions, as a failed ASSERT_EQ would return early and leave it
        // in place.
        const mode_t previous = ::umask(mask);
        ArchiveManager manager;
        Turn(manager, Moment(kToday + services.builds, 5));
        ::umask(previous);
        struct stat status {};
        ASSERT_EQ(::stat((PathOf(manager.BufferDirectory()) + "/sha1").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u) << std::oct << mask;
    }
}

// ---------------------------------------------------------------------------------------------
// With the upload worker running on its own thread and the loopback relay.

TEST_P(ArchiveManagerTest, ArchiveNowHandsTheContainerToTheWorkerAndTheNextTurnMerges) {
    Testing::LoopbackRelay relay;
    SetU32(ArchiveManager::cOperatingModeSetting, 2);
    ArchiveManager manager;
    services.container.clear();
    // 7 and 256 share no factor, so the pattern runs through all 256 byte values, zeros and line
    // ends included, before it repeats. Any text handling on the way would damage it.
    for (int i = 0; i < 200000; ++i)
        services.container += static_cast<char>((i * 7) % 256);
    NoUploadLog log;
    UploadManagerEnvironment environment;
    environment.bufferFolder = PathOf(manager.BufferDirectory());
    UploadManager upload("upload", log, true, "", environment);
    // The relay address is set before Resume starts the work.
    upload.SetParentRelayURL(relay.Url(""));
    ASSERT_TRUE(upload.Resume(10));

    ASSERT_EQ(manager.ArchiveNow(kComputerId), "");
    const std::string digest = manager.LastPost();
    ASSERT_EQ(digest.size(), 40u);
    const std::string filed = Buffer(manager, "sha1", digest);
    // The worker runs on its own thread, so the test polls: 1200 waits of 50 milliseconds, at most
    // about a minute.
    for (int wait = 0; wait < 1200 && fs::exists(filed); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(fs::exists(filed)) << "the worker did not take the container";
    EXPECT_EQ(Testing::ReadWholeFile(relay.UploadPath("sha1", digest)), services.container);
    // The worker was already running while the container was being written to the buffer. The
    // underscore marks a temporary name, and no request may carry one.
    for (const Testing::RelayRequest& request : relay.Requests())
        EXPECT_EQ(request.target.find("=_"), std::string::npos) << request.target;
    EXPECT_TRUE(relay.Errors().empty());

    // The worker only takes the file away; moving Next into Last is left to the manager's next
    // check.
    Turn(manager, Moment(kToday, 100), false, &upload);
    EXPECT_TRUE(DebugLogged("ArchiveManager: Resolve: merging next into last"));
    EXPECT_EQ(archiveState, Idle);
    EXPECT_EQ(Testing::ReadWholeFile(Last(manager, "Index.txt")), "index 1");
    EXPECT_EQ(Testing::ReadWholeFile(Last(manager, "Logs_0_a.txt")), "copy 1");
    EXPECT_FALSE(fs::exists(Next(manager, "Index.txt")));
}

INSTANTIATE_TEST_SUITE_P(Locales, ArchiveManagerTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
