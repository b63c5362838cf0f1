// Posting a report to the loopback relay: the request as the relay receives it, success only
// with the status header 1, what a success consumes and a failure keeps, the failure limit that
// triggers a registration, a stop during a silent post and a poster killed in the middle.
#include "agent/reports/tests/ReportFixture.h"

#include "agent/control/commands/ControlCommand.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/download/Download.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/reportseq/ReportSequenceData.h"
#include "foundation/formats/url/URLPath.h"
#include "foundation/io/measurelog/MeasureLogger.h"
#include "testing/LoopbackRelay.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace ReportTesting;

struct RecordingMeasureLog : MeasureLogger {
    std::vector<std::uint32_t> reports;
    void RecordEventReport(const Instant&, std::uint32_t number) override {
        reports.push_back(number);
    }
    void RecordEventFinish(const Instant&) override {}
    void RecordEventApp(LogMeasureEventType, const Instant&, std::uint32_t, const UStringRef<UTF8>&,
                        const UStringRef<UTF8>&, const Instant&) override {}
    bool FindAppEvent(const UStringRef<UTF8>&, MeasureLogStream&) override { return false; }
    void SampleTimeStamp(const Instant&) override {}
    bool EstablishInitialCounts(std::uint64_t&, std::uint64_t, ProcessCounts&,
                                const UStringRef<UTF8>&, Instant&, Instant&) override {
        return false;
    }
};

class ReportPostTest : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        relay = std::make_unique<Testing::LoopbackRelay>();
        const std::string url = relay->Url(reportPath);
        options().SetReportUrl(URLPath(StdToUTF8Ref(url)));
        workFile = folder.Child("__report");
        WriteText(workFile, body);
    }
    void TearDown() override {
        DownloadSock::SetSocketTimeout(0);
        ReportFixture::TearDown();
    }

    bool Post(std::uint32_t seq = 1) {
        return manager().PostReport(true, LocationOf(workFile), true, &measure, auth, false,
                                    nullptr, seq);
    }
    std::vector<Testing::RelayRequest> Posts() {
        std::vector<Testing::RelayRequest> found;
        for (const Testing::RelayRequest& request : relay->Requests())
            if (request.path == reportPath) found.push_back(request);
        return found;
    }

    // What a report consumes when it is posted: a user-notify message of each kind, deleted
    // stores, unsubscription notices, a changed and a reported analysis result, the marker.
    void MakeReportState() {
        MessageFile& file = AddFile(*contentSite, "content1");
        plain = &AddMessage(file, 12, MessageFlag::leaf | MessageFlag::userNotify);
        action = &AddMessage(file, 13, MessageFlag::leaf | MessageFlag::userNotify, 0, 0,
                             ActionState::actionKind);
        quiet = &AddMessage(file, 14, MessageFlag::leaf);
        file.m_siteRecordFlag = true;
        WriteText(contentSite->DeletedStorePath(), "deleted 5\r\n");
        WriteText(actionSite->DeletedStorePath(), "deleted 6\r\n");
        WriteText(actionSite->Data("__0.usd"), "===\r\nunsubscribed\r\n");
        WriteText(actionSite->Data("__7.qtp"), "7 new\r\n");
        WriteText(actionSite->Data("__7.qid"), "7 old\r\n");
        WriteText(actionSite->Data("__8.qid"), "8 kept\r\n");
        options().SetFullReportNeeded(true);
        options().SetReportSequenceNumber(5);
    }
    void ExpectNothingConsumed() {
        EXPECT_EQ(options().GetReportSequenceNumber(), 5u);
        EXPECT_TRUE(plain->HasFlag(MessageFlag::userNotify));
        EXPECT_TRUE(Exists(contentSite->DeletedStorePath()));
        EXPECT_TRUE(Exists(actionSite->DeletedStorePath()));
        EXPECT_TRUE(Exists(actionSite->Data("__0.usd")));
        EXPECT_EQ(ReadText(actionSite->Data("__7.qtp")), "7 new\r\n");
        EXPECT_EQ(ReadText(actionSite->Data("__7.qid")), "7 old\r\n");
        EXPECT_TRUE(FullReportMarked());
        EXPECT_TRUE(measure.reports.empty());
        EXPECT_TRUE(files.front()->m_siteRecordFlag);
    }
    void ExpectConsumed() {
        EXPECT_EQ(options().GetReportSequenceNumber(), 6u);
        EXPECT_FALSE(plain->HasFlag(MessageFlag::userNotify));
        EXPECT_EQ(NotationOf(*plain).ReportSequence(), 5u);
        EXPECT_EQ(NotationOf(*plain).Flags() & MessageFlag::userNotify, 0u);
        // An action keeps its flag until its state is reported by the action manager.
        EXPECT_TRUE(action->HasFlag(MessageFlag::userNotify));
        EXPECT_EQ(NotationOf(*action).ReportSequence(), 0u);
        EXPECT_EQ(NotationOf(*quiet).ReportSequence(), 0u);
        EXPECT_FALSE(Exists(contentSite->DeletedStorePath()));
        EXPECT_FALSE(Exists(actionSite->DeletedStorePath()));
        EXPECT_FALSE(Exists(actionSite->Data("__0.usd")));
        EXPECT_FALSE(Exists(actionSite->Data("__7.qtp")));
        EXPECT_EQ(ReadText(actionSite->Data("__7.qid")), "7 new\r\n");
        EXPECT_EQ(ReadText(actionSite->Data("__8.qid")), "8 kept\r\n");
        EXPECT_FALSE(FullReportMarked());
        EXPECT_EQ(measure.reports, std::vector<std::uint32_t>{6});
        EXPECT_FALSE(files.front()->m_siteRecordFlag);
    }

    std::unique_ptr<Testing::LoopbackRelay> relay;
    AuthenticationHandler auth;
    RecordingMeasureLog measure;
    std::string workFile;
    std::string body = "ResultsMessageVersion: 1.4\r\nComputerID: 12345\r\n\r\n===\r\n=12\r\n";
    MessageLocation* plain = nullptr;
    MessageLocation* action = nullptr;
    MessageLocation* quiet = nullptr;
};

TEST_F(ReportPostTest, TheRelayReceivesTheReportHeadAndTheWorkFileByteForByte) {
    ASSERT_TRUE(Post());
    const auto posts = Posts();
    ASSERT_EQ(posts.size(), 1u);
    const std::string port = std::to_string(relay->Port());
    EXPECT_EQ(posts[0].rawHead, "POST /cgi-bin/vavoravozovu/PostResults.exe HTTP/1.0\r\n"
                                "Connection: Keep-Alive\r\n"
                                "Content-Length: " +
                                    std::to_string(body.size()) +
                                    "\r\n"
                                    "Host: 127.0.0.1:" +
                                    port +
                                    "\r\n"
                                    "Accept: */*\r\n"
                                    "User-Agent: (Tarnel ZELClient 10.0.16.61)\r\n"
                                    "x-tarnel-ridezevi: 1\r\n"
                                    "Pragma: no-cache\r\n"
                                    "Cache-Control: no-cache\r\n"
                                    "content-type:application/x-tarnel-ridezevi-report\r\n"
                                    "\r\n");
    EXPECT_EQ(posts[0].Body(), body);
    EXPECT_TRUE(services.postErrors.empty());
}

TEST_F(ReportPostTest, ASuccessfulPostConsumesWhatTheReportCarried) {
    MakeReportState();
    manager().SetRefreshPending();
    manager().SetReportPending();
    ASSERT_TRUE(Post(5));
    EXPECT_TRUE(services.Has(services.log, "Full Report posted successfully"));
    EXPECT_TRUE(services.Has(services.debug, "ReportManager - report sent successfully."));
    EXPECT_EQ(options().GetLastFullReportSequenceNumber(), 5u);
    EXPECT_FALSE(manager().IsReportPending());
    EXPECT_FALSE(manager().IsFullReport());
    EXPECT_EQ(services.lastReportTimes.size(), 1u);
    EXPECT_TRUE(services.changedReported);
    ExpectConsumed();
}

TEST_F(ReportPostTest, AReportWithoutChangeIsNotPosted) {
    MakeReportState();
    manager().SetReportPending();
    EXPECT_FALSE(
        manager().PostReport(false, LocationOf(workFile), true, &measure, auth, false, nullptr, 5));
    EXPECT_TRUE(Posts().empty());
    EXPECT_TRUE(
        services.Has(services.verbose, "Not sending report because nothing changed on client."));
    EXPECT_FALSE(manager().IsReportPending());
    ExpectNothingConsumed();
}

// Each way the relay can refuse a report or vanish; none consumes anything, and the same report
// posted again once the relay is healed advances the state.
struct RelayFault {
    const char* name;
    std::function<void(Testing::LoopbackRelay&)> arm;
    // What goes to the post error, or null: any status value the answer's head carried, even
    // the 1 of an answer cut after its head.
    const char* postError;
    bool stopRelay = false;
};

void PrintTo(const RelayFault& fault, std::ostream* out) {
    *out << fault.name;
}

class RelayFaultTest : public ReportPostTest, public ::testing::WithParamInterface<RelayFault> {};

TEST_P(RelayFaultTest, NothingIsConsumedAndTheHealedRelayTakesTheSameReport) {
    const RelayFault& fault = GetParam();
    MakeReportState();
    DownloadSock::SetSocketTimeout(1000000);
    fault.arm(*relay);
    std::uint16_t port = relay->Port();
    if (fault.stopRelay) relay.reset();
    EXPECT_FALSE(Post(5));
    ExpectNothingConsumed();
    EXPECT_TRUE(services.Has(services.debug, "ReportManager - Post Report First Failure."));
    EXPECT_EQ(services.postErrors, fault.postError ? std::vector<std::string>{fault.postError}
                                                   : std::vector<std::string>{});
    ASSERT_FALSE(services.log.empty());
    EXPECT_EQ(services.log.back().rfind("Error posting report to: '", 0), 0u)
        << services.log.back();
    EXPECT_FALSE(control.GetStopRequest());

    if (!relay) return; // a stopped relay keeps its port only as long as nobody takes it
    (void)port;
    relay->ClearFaults();
    relay->Set("report-status", "1");
    ASSERT_TRUE(Post(5));
    ExpectConsumed();
    const auto posts = Posts();
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.back().Body(), body);
}

void ArmOnReport(Testing::LoopbackRelay& relay, const std::string& kind,
                 const std::vector<std::pair<std::string, std::string>>& parameters = {}) {
    relay.ArmFault(reportPath, kind, "1", parameters);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RelayFaultTest,
    ::testing::Values(
        RelayFault{"Status500",
                   [](Testing::LoopbackRelay& r) {
                       ArmOnReport(r, "status", {{"status", "500"}});
                   },
                   nullptr},
        RelayFault{"Status404",
                   [](Testing::LoopbackRelay& r) {
                       ArmOnReport(r, "status", {{"status", "404"}});
                   },
                   nullptr},
        RelayFault{"StatusHeaderZero",
                   [](Testing::LoopbackRelay& r) { r.Set("report-status", "0"); }, "0"},
        RelayFault{"StatusHeaderTwo",
                   [](Testing::LoopbackRelay& r) { r.Set("report-status", "2"); }, "2"},
        RelayFault{"NoStatusHeader", [](Testing::LoopbackRelay& r) { r.Set("report-status", ""); },
                   nullptr},
        RelayFault{"ResetAtAccept",
                   [](Testing::LoopbackRelay& r) { r.ArmFault("*", "reset-accept"); }, nullptr},
        RelayFault{"ResetAfterHead",
                   [](Testing::LoopbackRelay& r) { ArmOnReport(r, "reset-head"); }, "1"},
        RelayFault{"ResetMidBody", [](Testing::LoopbackRelay& r) { ArmOnReport(r, "reset-body"); },
                   "1"},
        RelayFault{"Silence", [](Testing::LoopbackRelay& r) { ArmOnReport(r, "silence"); },
                   nullptr},
        RelayFault{"RelayStopped", [](Testing::LoopbackRelay&) {}, nullptr, true}),
    [](const ::testing::TestParamInfo<RelayFault>& info) { return info.param.name; });

TEST_F(ReportPostTest, FailuresWithinTheLimitWaitAndOneBeyondItTriggersARegistration) {
    relay->ArmFault(reportPath, "status", "always", {{"status", "500"}});
    const Instant start = services.now;
    const auto at = [&](std::int64_t seconds) {
        services.now = start + TimeInterval(seconds * 1000000);
        EXPECT_FALSE(Post());
    };
    const std::string first = "ReportManager - Post Report First Failure.";
    const std::string waiting =
        "ReportManager - Post Report Failure.  Waiting for limit to be exceeded.";
    const std::string exceeded =
        "ReportManager - Post Report Failure limit exceeded. Triggering registration.";
    at(0);
    at(300);
    at(600);
    EXPECT_EQ(services.Count(services.debug, first), 1);
    EXPECT_EQ(services.Count(services.debug, waiting), 2);
    EXPECT_FALSE(control.IsForceRegister());
    at(601);
    EXPECT_EQ(services.Count(services.debug, exceeded), 1);
    EXPECT_TRUE(control.IsForceRegister());
    EXPECT_EQ(control.GetRegistrationReason(), RegisterOrRelaySelectReason::ReportFailureLimit);
    EXPECT_EQ(manager().LastReportFailureTime(), Instant::First());
    // The next failure starts a new run.
    at(602);
    EXPECT_EQ(services.Count(services.debug, first), 2);
    EXPECT_TRUE(manager().GetRetryTimer().IsFailing());
}

TEST_F(ReportPostTest, TheRetryTimerTakesChangedSettingsAtMostHourly) {
    const auto minimum = [&] { return manager().GetRetryTimer().DelayAfterFirstFailure(); };
    EXPECT_LT(minimum().Microseconds(), 91LL * 1000000);
    ReportOptionValues().numeric[minimumReportIntervalOption] = 120;
    services.now = services.now + TimeInterval(1800LL * 1000000);
    EXPECT_LT(minimum().Microseconds(), 91LL * 1000000);
    services.now = services.now + TimeInterval(1801LL * 1000000);
    EXPECT_GE(minimum().Microseconds(), 120LL * 1000000);
    EXPECT_EQ(manager().GetRetryTimer().DelayAfterSuccess().Microseconds() > 112LL * 1000000, true);
}

TEST_F(ReportPostTest, AStopEndsASilentPostAtOnce) {
    MakeReportState();
    ArmOnReport(*relay, "silence");
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        control.SetStopRequestFromSignal(StopReason::UnexpectedError);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Post(5));
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_TRUE(services.Has(services.log, "Report failure after post (shutdown in progress)."));
    ExpectNothingConsumed();
    // With the stop still requested the next report is not even sent.
    EXPECT_FALSE(Post(5));
    EXPECT_TRUE(
        services.Has(services.log, "Aborting report prior to post (shutdown in progress)."));
}

TEST_F(ReportPostTest, APosterKilledMidPostLeavesEverythingForTheNextRun) {
    MakeReportState();
    ArmOnReport(*relay, "silence");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Post(5);
        ::_exit(0);
    }
    // Killed once the relay holds the whole request.
    const auto held = relay->WaitForRequest(
        [](const Testing::RelayRequest& request) { return request.path == reportPath; },
        std::chrono::seconds(20));
    if (!held) std::this_thread::sleep_for(std::chrono::seconds(2));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(Exists(contentSite->DeletedStorePath()));
    EXPECT_TRUE(Exists(actionSite->Data("__0.usd")));
    EXPECT_EQ(ReadText(actionSite->Data("__7.qtp")), "7 new\r\n");
    EXPECT_TRUE(FullReportMarked());
    // The next run posts the same report and advances.
    relay->ClearFaults();
    ASSERT_TRUE(Post(5));
    ExpectConsumed();
}

TEST_F(ReportPostTest, AnEncryptedReportIsCopiedOncePerSequenceNumber) {
    const std::string copies = folder.Child("copies");
    global()["EncryptedCarbonCopyPath"] = copies;
    ASSERT_TRUE(
        manager().PostReport(true, LocationOf(workFile), true, &measure, auth, true, nullptr, 42));
    EXPECT_TRUE(services.Has(services.log, "Encrypted Report posted successfully"));
    EXPECT_EQ(ReadText(copies + "/0000002a.enc"), body);
    WriteText(workFile, "second");
    ASSERT_TRUE(
        manager().PostReport(true, LocationOf(workFile), true, &measure, auth, true, nullptr, 42));
    EXPECT_EQ(ReadText(copies + "/0000002a.enc"), body);
}

// The encrypted copy's folder reached through another user's link to a folder of root's: nothing
// is made or written there.
TEST_F(ReportPostTest, AnEncryptedCopyNeverGoesThroughAUsersLink) {
    const std::string roots = folder.Child("roots");
    std::filesystem::create_directories(roots + "/copies");
    const std::string link = folder.Child("users-link");
    ASSERT_EQ(::symlink(roots.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
    for (const char* below : {"/copies", "/new/copies"}) {
        SCOPED_TRACE(below);
        global()["EncryptedCarbonCopyPath"] = link + below;
        ASSERT_TRUE(manager().PostReport(true, LocationOf(workFile), true, &measure, auth, true,
                                         nullptr, 42));
        EXPECT_TRUE(std::filesystem::is_empty(roots + "/copies"));
        EXPECT_FALSE(std::filesystem::exists(roots + "/new"));
    }
}

TEST_F(ReportPostTest, WithoutAdvancingTheStateASuccessChangesOnlyTheReportTime) {
    MakeReportState();
    EXPECT_FALSE(
        manager().PostReport(true, LocationOf(workFile), false, &measure, auth, false, nullptr, 5));
    EXPECT_EQ(Posts().size(), 1u);
    EXPECT_EQ(services.lastReportTimes.size(), 1u);
    EXPECT_EQ(options().GetReportSequenceNumber(), 5u);
    EXPECT_TRUE(Exists(actionSite->Data("__0.usd")));
}

} // namespace
