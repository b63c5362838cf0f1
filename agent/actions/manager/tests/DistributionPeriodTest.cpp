// The distribution delay drawn from a period and a random number, and the start of an action's
// distribution; the distribution step over an action's download check, and the verdicts that wait
// for a transcoding fault or ten minutes.
#include "agent/actions/manager/DistributionPeriod.h"

#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/downloads/tests/RecordingDownloadManager.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/groups/TestConstraintCache.h"
#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/manager/tests/DownloadWorld.h"
#include "agent/actions/manager/tests/ManagerWorld.h"
#include "agent/actions/relevant/PendingList.h"
#include "agent/actions/relevant/RelevantActionList.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/sites/notation/Notation.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/text/timetext/TimeToText.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct DelayCase {
    std::uint32_t period;
    std::uint32_t random;
    std::uint64_t seconds;
};

class DistributionDelayTest : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DistributionDelayTest, LiesWithinThePeriod) {
    const DelayCase& c = GetParam();
    EXPECT_EQ(DistributionDelaySeconds(c.period, c.random), c.seconds);
    EXPECT_LE(DistributionDelaySeconds(c.period, c.random), 60ull * c.period);
}

INSTANTIATE_TEST_SUITE_P(
    Draws, DistributionDelayTest,
    ::testing::Values(DelayCase{10, 4294967295u, 600}, DelayCase{10, 0, 0},
                      DelayCase{10, 2147483648u, 300}, DelayCase{1, 4294967294u, 59},
                      // Periods above about 71 million minutes overflow a 64-bit product.
                      DelayCase{4294967295u, 4294967295u, 257698037700ull},
                      DelayCase{4294967295u, 2147483648u, 128849018880ull},
                      DelayCase{100000000u, 4294967295u, 6000000000ull}));

using DistributionWorld = ManagerTesting::ManagerWorld;

TEST_F(DistributionWorld, StartingSetsTheDistributionTimeAndLogsTheDelay) {
    ActionState state;
    const Instant now(1'700'000'000LL * 1'000'000);
    EXPECT_EQ(StartDistribution(10, 4294967295u, now, state, {8, 0}), 600u);
    EXPECT_EQ(state.m_distributionTime, now + TimeInterval(600LL * 1'000'000));
    EXPECT_NE(AgentLog().find("ActionLogMessage: (action:8) Action temporal distribution - delay "
                              "for 600 seconds."),
              std::string::npos)
        << AgentLog();
    // A draw of 0 waits no time: the distribution time is now.
    EXPECT_EQ(StartDistribution(10, 0, now, state, {8, 0}), 0u);
    EXPECT_EQ(state.m_distributionTime, now);
}

} // namespace

// ---- The distribution step and the download gate without a period ----

namespace {

using DistributeWorld = ManagerTesting::ManagerWorld;

const Instant cNow(1'700'000'000LL * 1'000'000);
constexpr std::uint32_t cLargestRandom = 4294967295u;

// A distribution step of action 8 with an item whose downloads the check answers as `check`.
struct Step {
    explicit Step(DownloadCheck answer) : answer(answer) {
        context.id = {8, 0};
        context.now = cNow;
        context.random = [this] {
            ++draws;
            return random;
        };
        context.check = [this] {
            ++checks;
            return this->answer;
        };
        context.constraint = &constraint;
        context.hasItem = true;
        context.itemHasDownloads = true;
        data.siteContext = "http://relay.example:52311/cgi-bin/zelgather.exe?url=actionsite";
    }
    DistributionOutcome Run() { return DistributeAction(context, state, data, result); }

    DownloadCheck answer;
    DistributionContext context;
    TestConstraint constraint;
    ActionState state;
    ActionData data;
    DownloadCheck result;
    std::uint32_t random = cLargestRandom;
    int draws = 0;
    int checks = 0;
};

constexpr DownloadCheck cReady{true, true, false, DownloadManager::Available};
constexpr DownloadCheck cNothingYet{true, false, false, DownloadManager::ReadyForRequest};

TEST_F(DistributeWorld, TheFirstPassDrawsTheDelayAndWaitsWithoutAVerdict) {
    for (const std::uint32_t random : {cLargestRandom, 0u}) {
        Step step(cReady);
        step.context.periodMinutes = 10;
        step.random = random;
        EXPECT_EQ(step.Run(), DistributionOutcome::wait) << random;
        EXPECT_EQ(step.draws, 1);
        const std::int64_t seconds = random == 0 ? 0 : 600;
        EXPECT_EQ(step.state.m_distributionTime, cNow + TimeInterval(seconds * 1'000'000));
        // The draw itself leaves the verdict alone: even a delay of 0 waits one more pass.
        EXPECT_FALSE(step.data.constrained);
        EXPECT_EQ(step.data.constraintCode, 0u);
        EXPECT_FALSE(step.constraint.isSet);
    }
    EXPECT_NE(AgentLog().find("ActionLogMessage: (action:8) Action temporal distribution - delay "
                              "for 600 seconds."),
              std::string::npos)
        << AgentLog();
    EXPECT_NE(AgentLog().find("delay for 0 seconds."), std::string::npos) << AgentLog();
}

TEST_F(DistributeWorld, BeforeItsTimeTheActionWaitsUntilThenWithoutAskingTheDownloads) {
    Step step(cReady);
    step.context.periodMinutes = 10;
    const Instant start = cNow + TimeInterval(60'000'000);
    step.state.m_distributionTime = start;
    EXPECT_EQ(step.Run(), DistributionOutcome::wait);
    EXPECT_EQ(step.checks, 0);
    EXPECT_TRUE(step.data.constrained);
    EXPECT_EQ(step.data.constraintCode, 208u);
    EXPECT_TRUE(step.constraint.isSet);
    EXPECT_EQ(step.constraint.actionId, 8u);
    EXPECT_EQ(step.constraint.reason, 208u);
    EXPECT_EQ(step.constraint.waitUntil, start);
    EXPECT_TRUE(step.constraint.mirrorCheck);
    EXPECT_EQ(step.state.m_distributionTime, start);
}

TEST_F(DistributeWorld, DownloadsStillPendingWhenTheTimeComesClearTheDistributionTime) {
    Step step(cNothingYet);
    step.context.periodMinutes = 10;
    step.state.m_distributionTime = cNow - TimeInterval(1'000'000);
    EXPECT_EQ(step.Run(), DistributionOutcome::wait);
    EXPECT_EQ(step.state.m_distributionTime, Instant());
    EXPECT_EQ(step.data.constraintCode, 208u);
    EXPECT_TRUE(step.data.constrained);
    EXPECT_EQ(step.constraint.waitUntil, Instant());
    // The next pass draws a new delay once the files are there.
    step.answer = cReady;
    EXPECT_EQ(step.Run(), DistributionOutcome::wait);
    EXPECT_EQ(step.draws, 1);
    EXPECT_EQ(step.state.m_distributionTime, cNow + TimeInterval(600LL * 1'000'000));
}

// When the time has come the downloads decide, and the log says why the action goes on.
struct ArrivalCase {
    const char* name;
    DownloadCheck check;
    bool itemHasDownloads;
    bool offerAwaitingAcceptance;
    const char* line; // nullptr: no line
};

class DistributionArrivalTest : public ManagerTesting::ManagerWorld,
                                public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(DistributionArrivalTest, GoesOnToTheDownloads) {
    const ArrivalCase& c = GetParam();
    Step step(c.check);
    step.context.periodMinutes = 10;
    step.context.itemHasDownloads = c.itemHasDownloads;
    step.context.offerAwaitingAcceptance = c.offerAwaitingAcceptance;
    step.state.m_distributionTime = cNow;
    EXPECT_EQ(step.Run(), DistributionOutcome::downloadPhase);
    EXPECT_FALSE(step.data.constrained);
    EXPECT_EQ(step.state.m_distributionTime, cNow);
    const std::string log = AgentLog();
    for (const char* line : {"Distributed - DownloadsAvailable", "Distributed - time has arrived"})
        EXPECT_EQ(log.find(line) != std::string::npos,
                  c.line != nullptr && std::string(c.line) == line)
            << line << "\n"
            << log;
}

INSTANTIATE_TEST_SUITE_P(
    Arrivals, DistributionArrivalTest,
    ::testing::Values(ArrivalCase{"Ready", cReady, true, false, "Distributed - time has arrived"},
                      ArrivalCase{"AvailableFromTheRelay",
                                  {true, false, true, DownloadManager::ReadyForRequest},
                                  true,
                                  false,
                                  "Distributed - DownloadsAvailable"},
                      ArrivalCase{"NoDownloads", cNothingYet, false, false,
                                  "Distributed - time has arrived"},
                      ArrivalCase{"AnOfferNotYetAccepted", cReady, true, true, nullptr},
                      ArrivalCase{"TheCheckFailed",
                                  {false, false, false, DownloadManager::ReadyForRequest},
                                  true,
                                  false,
                                  nullptr}),
    [](const ::testing::TestParamInfo<ArrivalCase>& info) { return std::string(info.param.name); });

// Without a period: which statuses let an action with unready downloads go on.
struct GateCase {
    DownloadManager::Status status;
    bool retryHashMismatch;
    bool available;
    bool waits;
};

class DownloadGateTest : public ManagerTesting::ManagerWorld,
                         public ::testing::WithParamInterface<GateCase> {};

TEST_P(DownloadGateTest, WaitsWith209OnlyWhenNothingCanComeOfTheJob) {
    const GateCase& c = GetParam();
    Step step(DownloadCheck{true, false, c.available, c.status});
    step.context.retryHashMismatch = c.retryHashMismatch;
    EXPECT_EQ(step.Run(), c.waits ? DistributionOutcome::wait : DistributionOutcome::downloadPhase);
    EXPECT_EQ(step.result.status, c.status);
    EXPECT_EQ(step.draws, 0);
    EXPECT_EQ(step.data.constrained, c.waits);
    EXPECT_EQ(step.data.constraintCode, c.waits ? 209u : 0u);
    EXPECT_EQ(step.constraint.isSet, c.waits);
    if (c.waits) {
        EXPECT_EQ(step.constraint.reason, 209u);
        EXPECT_EQ(step.constraint.subject, step.data.siteContext);
    }
    EXPECT_EQ(AgentLog().find("Non-Distributed - DownloadsAvailable") != std::string::npos,
              c.available && !c.waits &&
                  !(c.status == DownloadManager::HashMismatch && c.retryHashMismatch))
        << AgentLog();
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, DownloadGateTest,
    ::testing::Values(GateCase{DownloadManager::HashMismatch, false, false, true},
                      GateCase{DownloadManager::HashMismatch, true, false, false},
                      GateCase{DownloadManager::NoJobSlot, true, false, true},
                      GateCase{DownloadManager::Failed, true, false, true},
                      GateCase{DownloadManager::ReadyForRequest, true, false, true},
                      GateCase{DownloadManager::ReadyForRequest, true, true, false},
                      GateCase{DownloadManager::Downloading, true, false, false},
                      GateCase{DownloadManager::WaitingToRetry, true, false, false},
                      GateCase{DownloadManager::DiskLimitExceeded, true, false, false},
                      GateCase{DownloadManager::SizeLimitExceeded, true, false, false},
                      GateCase{DownloadManager::RelayNoSpace, true, false, false}));

TEST_F(DistributeWorld, WithoutAnItemOrItsDownloadsNothingWaits) {
    for (const bool hasItem : {false, true}) {
        Step step(DownloadCheck{true, false, false, DownloadManager::Failed});
        step.context.hasItem = hasItem;
        step.context.itemHasDownloads = !hasItem;
        EXPECT_EQ(step.Run(), DistributionOutcome::downloadPhase) << hasItem;
        EXPECT_FALSE(step.data.constrained);
    }
}

// ---- Verdicts that other passes re-check ----

TEST_F(DistributeWorld, AScriptThatDoesNotTranscodeLeavesThePendingListWith237) {
    const std::uint32_t index = Add(ManagerTesting::cLeaf, 44);
    PendingList::Add(44, PendingList::Now(), TimeInterval(60'000'000), {RelevantDownloadItem{}},
                     DownloadManager::Downloading);
    ASSERT_TRUE(PendingList::InList(44));
    RelevantActionItem item(index, 44);
    item.constraint.SetConstraint(99, 3, "old", "false");
    ActionData data;
    SetTranscodeConstraint(data, index, &item);
    EXPECT_FALSE(PendingList::InList(44));
    EXPECT_TRUE(data.constrained);
    EXPECT_EQ(data.constraintCode, 237u);
    EXPECT_EQ(item.constraint.actionId, 44u);
    EXPECT_EQ(item.constraint.reason, 237u);
    EXPECT_EQ(item.constraint.subject, "");
    EXPECT_EQ(item.constraint.relevance, "");
    EXPECT_NE(AgentLog().find("ActionLogMessage: (action:44) Action bytes did not transcode to "
                              "UTF8."),
              std::string::npos)
        << AgentLog();
    // Without an item only the verdict and the log line.
    ActionData alone;
    SetTranscodeConstraint(alone, index, nullptr);
    EXPECT_EQ(alone.constraintCode, 237u);
}

TEST_F(DistributeWorld, ATimedWaitHoldsTenMinutesAndClearsTheJobsFailure) {
    RecordingDownloadManager downloads;
    const ScopedDownloadManager installed(downloads);
    const Testing::TemporaryFolder jobs;
    downloads.SetStoragePath(FileLocation(StdToUTF8Ref(jobs.Path())));
    const std::string failure = jobs.Path() + "/actionsite/51/" + DownloadManager::cError;
    std::filesystem::create_directories(jobs.Path() + "/actionsite/51");
    std::ofstream(failure) << "x";
    ActionData data;
    data.constraintCode = 231;
    data.siteContext = "http://relay.example:52311/cgi-bin/zelgather.exe?url=actionsite";
    data.siteName = "actionsite";
    TestConstraint test;
    SetupTimedConstraint(test, 51, data, cNow);
    EXPECT_TRUE(test.isSet);
    EXPECT_EQ(test.actionId, 51u);
    EXPECT_EQ(test.reason, 231u);
    EXPECT_EQ(test.subject, data.siteContext);
    EXPECT_EQ(test.relevance, "absolute value of (now - local time \"" +
                                  std::string(TimeToText(cNow, TimeZone::Local()).CString()) +
                                  "\") > 10 * minute");
    EXPECT_FALSE(std::filesystem::exists(failure));
}

TEST_F(DistributeWorld, RemovedPreCachedFilesAreLoggedOnceForEachSubActionThatHasTheMarker) {
    const std::uint32_t group = AddGroup(70, {71, 72, 73});
    const std::string downloads =
        UTF8ToStd(StoragePath::GetGlobalLocation().PathRef()) + "/__Download/actionsite/";
    // The marker is the list of the files the download side removed.
    for (const char* member : {"71", "73"}) {
        std::filesystem::create_directories(downloads + member);
        std::ofstream(downloads + member + "/removed") << "file1\n";
    }
    std::filesystem::create_directories(downloads + "72");
    // A marker of another site's folder is not this group's.
    const std::string elsewhere =
        UTF8ToStd(StoragePath::GetGlobalLocation().PathRef()) + "/__Download/72/removed";
    std::filesystem::create_directories(elsewhere);

    LogRemovedFiles(group, "actionsite");
    const std::string log = AgentLog();
    for (const char* member : {"71", "73"}) {
        EXPECT_NE(log.find(std::string("ActionLogMessage: (group:70,action") + member +
                           ") Removed pre-cached files due to setting."),
                  std::string::npos)
            << member << "\n"
            << log;
        EXPECT_FALSE(std::filesystem::exists(downloads + member + "/removed")) << member;
    }
    EXPECT_EQ(log.find("action72) Removed"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(downloads + "72"));
    EXPECT_TRUE(std::filesystem::exists(elsewhere));
    // The markers are gone: a second walk logs nothing more.
    const std::size_t lines = log.size();
    LogRemovedFiles(group, "actionsite");
    EXPECT_EQ(AgentLog().size(), lines);
}

// ---- The download phase ----

struct PhaseCase {
    const char* name;
    DownloadManager::Status status;
    bool available;
    bool continueWhenDiskLimited;
    bool retryHashMismatch;
    bool ready; // the answer
    std::uint8_t code;
    const char* line;
    std::vector<std::string> calls;
};

class DownloadPhaseTest : public ManagerTesting::ManagerWorld,
                          public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(DownloadPhaseTest, ActsOnTheJobsStatus) {
    const PhaseCase& c = GetParam();
    Step step(DownloadCheck{true, false, c.available, c.status});
    step.context.retryHashMismatch = c.retryHashMismatch;
    step.data.siteName = "actionsite";
    ManagerTesting::RecordingPhase services;
    const DownloadList none;
    EXPECT_EQ(ProcessDownloadPhase(step.context, step.answer, 3, c.continueWhenDiskLimited,
                                   step.data, none, services),
              c.ready);
    EXPECT_EQ(step.data.constraintCode, c.code);
    EXPECT_EQ(step.data.constrained, c.code != 0);
    EXPECT_EQ(services.calls, c.calls);
    if (c.line != nullptr) {
        EXPECT_NE(AgentLog().find(std::string("ActionLogMessage: (action:8) ") + c.line),
                  std::string::npos)
            << AgentLog();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, DownloadPhaseTest,
    ::testing::Values(
        PhaseCase{"SizeLimited",
                  DownloadManager::SizeLimitExceeded,
                  true,
                  false,
                  true,
                  false,
                  241,
                  "JobSizeLimited - try again when Download Limit changes",
                  {}},
        PhaseCase{"DiskLimitedInThePreCacheStage",
                  DownloadManager::DiskLimitExceeded,
                  true,
                  true,
                  true,
                  true,
                  0,
                  "Bypassing JobDiskLimited due to pre-cache setting",
                  {"clear-failure:8:actionsite"}},
        PhaseCase{"DiskLimited",
                  DownloadManager::DiskLimitExceeded,
                  true,
                  false,
                  true,
                  false,
                  231,
                  "JobDiskLimited - try again in 10 minutes",
                  {"clear-failure:8:actionsite"}},
        PhaseCase{"DiskFreeLimited",
                  DownloadManager::DiskFreeExceeded,
                  true,
                  false,
                  true,
                  false,
                  232,
                  "JobDiskFreeLimited - try again in 10 minutes",
                  {"clear-failure:8:actionsite"}},
        PhaseCase{"HashMismatchRetried",
                  DownloadManager::HashMismatch,
                  true,
                  false,
                  true,
                  false,
                  236,
                  "JobHashMismatch - try again in 10 minutes",
                  {"clear-failure:8:actionsite"}},
        PhaseCase{"NoSpace",
                  DownloadManager::RelayNoSpace,
                  true,
                  false,
                  true,
                  false,
                  247,
                  "ActiveDownloadsNoSpace - try again in 10 minutes",
                  {}},
        PhaseCase{"NotAvailableAnswersReady",
                  DownloadManager::Downloading,
                  false,
                  false,
                  true,
                  false,
                  0,
                  nullptr,
                  {}},
        PhaseCase{"Busy",
                  DownloadManager::NoJobSlot,
                  true,
                  false,
                  true,
                  false,
                  209,
                  "Busy - retry in an hour",
                  {"settings", "pending:8:3600:0"}},
        PhaseCase{"Ready",
                  DownloadManager::Available,
                  true,
                  false,
                  true,
                  true,
                  0,
                  "JobReady - ok to start",
                  {"settings"}},
        PhaseCase{"InProgress",
                  DownloadManager::Downloading,
                  true,
                  false,
                  true,
                  false,
                  209,
                  nullptr,
                  {"settings", "debug:8:JobInProgress - add to pending list", "pending:8:3600:4"}},
        PhaseCase{"WaitingToRetry",
                  DownloadManager::WaitingToRetry,
                  true,
                  false,
                  true,
                  false,
                  209,
                  nullptr,
                  {"settings", "debug:8:JobWaitingForRetry - add to pending list eta + 10",
                   "pending:8:190:6"}}),
    [](const ::testing::TestParamInfo<PhaseCase>& info) { return std::string(info.param.name); });

TEST_F(DistributeWorld, TimedWaitsRecordTenMinutesInTheItem) {
    Step step(DownloadCheck{true, false, true, DownloadManager::DiskFreeExceeded});
    ManagerTesting::RecordingPhase services;
    EXPECT_FALSE(
        ProcessDownloadPhase(step.context, step.answer, 1, false, step.data, {}, services));
    EXPECT_EQ(step.constraint.reason, 232u);
    EXPECT_EQ(step.constraint.relevance, TenMinutesAfter(cNow));
    // Over the size limit the item waits for the limit to change instead.
    step.answer.status = DownloadManager::SizeLimitExceeded;
    EXPECT_FALSE(
        ProcessDownloadPhase(step.context, step.answer, 1, false, step.data, {}, services));
    EXPECT_EQ(step.constraint.reason, 241u);
    EXPECT_EQ(step.constraint.relevance, "");
    EXPECT_FALSE(step.constraint.subject.empty());
}

TEST_F(DistributeWorld, JobsThatMustFailAreCancelledFirst) {
    struct Failing {
        DownloadManager::Status status;
        bool retryHashMismatch;
        std::vector<std::string> calls;
    };
    for (const Failing& f : {Failing{DownloadManager::HashMismatch, false, {"cancel:8:actionsite"}},
                             Failing{DownloadManager::Failed, true, {"cancel:8:actionsite"}},
                             Failing{DownloadManager::NotInitialized, true, {"settings"}}}) {
        Step step(DownloadCheck{true, false, true, f.status});
        step.context.retryHashMismatch = f.retryHashMismatch;
        step.data.siteName = "actionsite";
        ManagerTesting::RecordingPhase services;
        try {
            ProcessDownloadPhase(step.context, step.answer, 1, false, step.data, {}, services);
            ADD_FAILURE() << f.status;
        } catch (const DownloadJobHashMismatch&) {
            EXPECT_EQ(f.status, DownloadManager::HashMismatch);
        } catch (const DownloadJobFailed&) {
            EXPECT_EQ(f.status, DownloadManager::Failed);
        } catch (const DownloadConfigurationError&) {
            EXPECT_EQ(f.status, DownloadManager::NotInitialized);
        }
        EXPECT_EQ(services.calls, f.calls) << f.status;
    }
    const std::string log = AgentLog();
    for (const char* line :
         {"JobHashMismatch - cancel and fail action", "JobFailed - cancel and fail action",
          "ConfigurationError - failing action"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// A job with no request yet is asked for; what comes back decides.
TEST_F(DistributeWorld, ASubmittedJobInProgressListsItsFilesAndWaitsOffThePendingList) {
    Step step(DownloadCheck{true, false, true, DownloadManager::ReadyForRequest});
    DownloadList downloads;
    downloads.AddOrdinal("http://files.example/one.bin", "10", "aa", "", true, false);
    downloads.AddOrdinal("http://files.example/two.bin", "20", "bb", "", false, false);
    ManagerTesting::RecordingPhase services;
    EXPECT_FALSE(
        ProcessDownloadPhase(step.context, step.answer, 1, false, step.data, downloads, services));
    EXPECT_EQ(step.data.constraintCode, 209u);
    EXPECT_EQ(services.calls,
              (std::vector<std::string>{
                  "settings", "request", "announce:8",
                  "debug:8:Download url: 'http://files.example/one.bin'",
                  "debug:8:Download url: 'http://files.example/two.bin' (skip non relevant)"}));
    EXPECT_TRUE(step.constraint.useRecordedStatus);
    EXPECT_EQ(step.constraint.lastDownloadStatus, DownloadManager::Downloading);
    EXPECT_NE(AgentLog().find("(action:8) Submitting download request"), std::string::npos);
}

TEST_F(DistributeWorld, ASubmittedJobAnsweredOtherwiseIsRetriedAsItSays) {
    struct Answer {
        DownloadManager::Status status;
        bool ready;
        const char* line;
        const char* pending; // nullptr: not listed
    };
    for (const Answer& a :
         {Answer{DownloadManager::Available, true, "JobReady - ok to start", nullptr},
          Answer{DownloadManager::NoJobSlot, false,
                 "Busy after ProcessJobRequest -  add to pending list for 1 hour",
                 "pending:8:3600:0"},
          Answer{DownloadManager::DiskLimitExceeded, false,
                 "Error after ProcessJobRequest -  add to pending list for 1 minute",
                 "pending:8:60:7"}}) {
        Step step(DownloadCheck{true, false, true, DownloadManager::ReadyForRequest});
        ManagerTesting::RecordingPhase services;
        services.requested = a.status;
        EXPECT_EQ(
            ProcessDownloadPhase(step.context, step.answer, 1, false, step.data, {}, services),
            a.ready)
            << a.status;
        std::vector<std::string> calls{"settings", "request"};
        if (a.pending != nullptr) calls.emplace_back(a.pending);
        EXPECT_EQ(services.calls, calls) << a.status;
        EXPECT_EQ(step.data.constraintCode, a.ready ? 0u : 209u) << a.status;
        EXPECT_NE(AgentLog().find(a.line), std::string::npos) << a.line;
    }
    // A request that cannot be made fails the action.
    Step step(DownloadCheck{true, false, true, DownloadManager::ReadyForRequest});
    ManagerTesting::RecordingPhase services;
    services.requestThrows = true;
    EXPECT_THROW(ProcessDownloadPhase(step.context, step.answer, 1, false, step.data, {}, services),
                 DownloadJobFailed);
}

// ---- The peer cache's part in the download phase ----

// A peer cache that shares action 8's downloads, installed for the test.
class PeerPhaseWorld : public ManagerTesting::ManagerWorld {
protected:
    void SetUp() override {
        ManagerWorld::SetUp();
        Share(peers);
    }
    // Makes `cache` share action 8's downloads and installs it.
    void Share(VornhiveDownloadCache& cache) {
        PeerCacheSettings settings;
        settings.enabled = true;
        settings.retryLimit = 1;
        settings.cacheFolder = peerFolder.Path();
        cache.SetLogs([](std::string_view) {}, {});
        cache.ConfigurePeerCache(settings);
        cache.AddVornhiveAction(8);
        VornhiveDownloadCache::Install(&cache);
    }
    void TearDown() override {
        VornhiveDownloadCache::Install(nullptr);
        PendingList::RemoveFromList(8);
        ManagerWorld::TearDown();
    }
    bool Phase(DownloadManager::Status status, bool retryHashMismatch = true) {
        Step step(DownloadCheck{true, false, true, status});
        step.context.retryHashMismatch = retryHashMismatch;
        step.data.siteName = "actionsite";
        const bool answer =
            ProcessDownloadPhase(step.context, step.answer, 1, false, step.data, {}, services);
        code = step.data.constraintCode;
        return answer;
    }

    Testing::TemporaryFolder peerFolder;
    VornhiveDownloadCache peers;
    ManagerTesting::RecordingPhase services;
    std::uint8_t code = 0;
};

TEST_F(PeerPhaseWorld, NoRoomForAPeerActionMakesThisAgentPassive) {
    struct Case {
        DownloadManager::Status status;
        std::uint8_t code;
        const char* line;
    };
    for (const Case& c : {Case{DownloadManager::SizeLimitExceeded, 241,
                               "JobSizeLimited in peer action - set this client as passive"},
                          Case{DownloadManager::DiskLimitExceeded, 231,
                               "JobDiskLimited in peer action - set this client as passive"},
                          Case{DownloadManager::DiskFreeExceeded, 232,
                               "JobDiskFreeLimited in peer action - set this client as passive"}}) {
        VornhiveDownloadCache fresh;
        Share(fresh);
        ASSERT_TRUE(fresh.IsPeerClientActive());
        EXPECT_FALSE(Phase(c.status)) << c.line;
        EXPECT_EQ(code, c.code) << c.line;
        EXPECT_FALSE(fresh.IsPeerClientActive()) << c.line;
        EXPECT_EQ(fresh.GetActionJobStatus(8), JobBlocked) << c.line;
        VornhiveDownloadCache::Install(&peers);
        EXPECT_NE(AgentLog().find(std::string("(action:8) ") + c.line), std::string::npos)
            << c.line;
    }
}

TEST_F(PeerPhaseWorld, AMismatchInAPeerActionIsRetriedOnceThenFallsBackOnTheRelay) {
    PendingList::Add(8, PendingList::Now(), TimeInterval(60'000'000), {RelevantDownloadItem{}},
                     DownloadManager::Downloading);
    // The cache allows one retry.
    EXPECT_FALSE(Phase(DownloadManager::HashMismatch));
    EXPECT_EQ(code, 236u);
    EXPECT_TRUE(PendingList::InList(8));
    services.calls.clear();
    EXPECT_FALSE(Phase(DownloadManager::HashMismatch));
    EXPECT_EQ(code, 209u);
    EXPECT_FALSE(PendingList::InList(8));
    EXPECT_EQ(services.calls, std::vector<std::string>{"clear-failure:8:actionsite"});
    EXPECT_EQ(peers.GetActionJobStatus(8), JobGaveUp);
    EXPECT_NE(AgentLog().find("(action:8) JobHashMismatch in peer action - fallback on relay"),
              std::string::npos);
    // Without retries of mismatches the fallback comes at once, and nothing throws.
    peers.SetActionJobStatus(8, JobProcessing);
    EXPECT_FALSE(Phase(DownloadManager::HashMismatch, false));
    EXPECT_EQ(code, 209u);
}

TEST_F(PeerPhaseWorld, AFailedJobOfAPeerActionNoPeerOfferedIsCancelledAndFailsTheAction) {
    EXPECT_THROW(Phase(DownloadManager::Failed), DownloadJobFailed);
    EXPECT_EQ(services.calls, std::vector<std::string>{"cancel:8:actionsite"});
    // The cache has been told that the peers failed it.
    EXPECT_EQ(peers.GetActionJobStatus(8), JobFailed);
}

} // namespace
