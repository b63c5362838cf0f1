// The reporting cycle against the loopback relay: the caller's interval and the reporting gates,
// the first report after installation, a report that carries no change, a failed post that keeps
// everything for the next report after the retry interval, what a report carries (deletion
// notices, message states, unsubscription notices, analysis results) and the encryption gates.
#include "agent/reports/tests/ReportFixture.h"

#include "agent/crypto/certificates/Certificates.h"

#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/reports/tests/ReportDoubles.h"
#include "foundation/formats/url/URLPath.h"
#include "foundation/io/cryptoseam/OpenSSLError.h"
#include "testing/LoopbackRelay.h"
#include "testing/ScopedLocale.h"

namespace {

using namespace ReportTesting;

class ReportCycleTest : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        relay = std::make_unique<Testing::LoopbackRelay>();
        options().SetReportUrl(URLPath(StdToUTF8Ref(relay->Url(reportPath))));
        WriteText(actionSite->folder + "/content/ActionSiteEpoch.txt", "7\r\n");
        content = &AddFile(*contentSite, "content1");
        relevant = &AddMessage(*content, 12, MessageFlag::leaf | MessageFlag::relevant);
        AddMessage(*content, 13, MessageFlag::leaf);
    }

    bool Send() { return manager().SendChanges(nullptr, auth, busy); }
    void DoWork() { manager().DoWork(nullptr, auth, busy); }
    std::vector<std::string> Bodies() {
        std::vector<std::string> found;
        for (const Testing::RelayRequest& request : relay->Requests())
            if (request.path == reportPath) found.push_back(request.Body());
        return found;
    }
    static bool Holds(const std::string& body, const std::string& text) {
        return body.find(text) != std::string::npos;
    }
    void Advance(std::int64_t seconds) {
        services.now = services.now + TimeInterval(seconds * 1000000);
    }
    // A first full report, so that later ones are regular.
    void FirstReport() {
        ASSERT_TRUE(Send());
        ASSERT_EQ(options().GetReportSequenceNumber(), 2u);
    }

    std::unique_ptr<Testing::LoopbackRelay> relay;
    AuthenticationHandler auth;
    bool busy = false;
    MessageFile* content = nullptr;
    MessageLocation* relevant = nullptr;
};

TEST_F(ReportCycleTest, TheFirstReportIsAFullReportFromZero) {
    ASSERT_TRUE(Send());
    const auto bodies = Bodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_TRUE(Holds(bodies[0], "ResultsMessageVersion: 1.3\r\n")) << bodies[0];
    EXPECT_TRUE(Holds(bodies[0], "ActionSiteEpoch: 7\r\n"));
    EXPECT_TRUE(Holds(bodies[0], "ReportSequenceRangeStart: 0\r\nReportSequenceRangeEnd: 1\r\n"));
    EXPECT_TRUE(Holds(bodies[0], "===\r\nSiteName: content\r\n"));
    EXPECT_TRUE(Holds(bodies[0], "\r\n\r\n=12\r\n===\r\n")) << bodies[0];
    // Never relevant: not reported.
    EXPECT_FALSE(Holds(bodies[0], "13\r\n"));
    EXPECT_TRUE(services.Has(services.log, "Full Report posted successfully"));
    EXPECT_EQ(options().GetReportSequenceNumber(), 2u);
    EXPECT_EQ(options().GetLastFullReportSequenceNumber(), 1u);
    EXPECT_FALSE(content->m_siteRecordFlag);
    EXPECT_FALSE(Exists(GlobalPath("../__report")));
    EXPECT_FALSE(Exists(UTF8ToStd(StoragePath::GetDataLocation().PathRef()) + "/__report"));
    EXPECT_TRUE(services.Has(services.log,
                             "Encryption: optional encryption with no certificate; reports in "
                             "cleartext") == services.encryptionCompatible);
}

TEST_F(ReportCycleTest, WithTimingOnEachStageOfAReportIsTimedInOrder) {
    services.timing = true;
    ASSERT_TRUE(Send());
    EXPECT_EQ(services.timers, (std::vector<std::string>{
                                   "PrepareForReport", "EncryptionSetup", "ClearCaches",
                                   "CarbonCopySetup", "DeletedDravins", "ResampleActionAnalysis",
                                   "DravinStateChanges", "UnsubscribeSites", "AddChangedAnalysis",
                                   "AddAllAnalysis", "TimeToEvaluateProperty", "EvaluateProperties",
                                   "ReportEnd", "UploadReport", "AdvanceState"}));
}

TEST_F(ReportCycleTest, WithinTheIntervalAPendingReportWaitsAndAForcedOneGoesAtOnce) {
    FirstReport();
    DoWork(); // nothing pending
    EXPECT_EQ(Bodies().size(), 1u);
    relevant->SetUserNotify(true);
    manager().SetReportPending();
    Advance(30);
    DoWork();
    EXPECT_EQ(Bodies().size(), 1u);
    manager().ForceReport();
    DoWork();
    ASSERT_EQ(Bodies().size(), 2u);
    EXPECT_TRUE(Holds(Bodies()[1], "ReportSequenceRangeStart: 2\r\nReportSequenceRangeEnd: 2\r\n"));
    EXPECT_TRUE(Holds(Bodies()[1], "\r\n+12\r\n"));
    EXPECT_FALSE(manager().IsReportForced());
    // Past the interval a pending report goes again.
    relevant->SetUserNotify(true);
    manager().SetReportPending();
    Advance(61);
    DoWork();
    EXPECT_EQ(Bodies().size(), 3u);
}

TEST_F(ReportCycleTest, AClockSetBackPassesTheCallerButWaitsInTheGates) {
    FirstReport();
    DoWork();
    relevant->SetUserNotify(true);
    manager().SetReportPending();
    Advance(-30);
    DoWork();
    EXPECT_EQ(Bodies().size(), 1u);
    EXPECT_TRUE(services.Has(services.verbose, "Not sending report because client minimum "
                                               "report interval has not yet been reached."));
    Advance(-60);
    DoWork();
    EXPECT_EQ(Bodies().size(), 2u);
}

TEST_F(ReportCycleTest, ReportedResultsGoOnlyIntoReportsThatStartBeforeTheCurrentSequence) {
    FirstReport();
    WriteText(actionSite->Data("__8.qid"), "8 reported\r\n");
    Advance(61);
    relevant->SetUserNotify(true);
    ASSERT_TRUE(Send());
    EXPECT_FALSE(Holds(Bodies().back(), "8 reported"));
    // A partial refresh from an earlier report resends them, a full report as well.
    manager().SetPartialRefresh(1);
    Advance(61);
    ASSERT_TRUE(Send());
    EXPECT_TRUE(
        Holds(Bodies().back(), "ReportSequenceRangeStart: 1\r\nReportSequenceRangeEnd: 3\r\n"));
    EXPECT_TRUE(Holds(Bodies().back(), "8 reported\r\n"));
    EXPECT_FALSE(manager().IsPartialReport());
}

TEST_F(ReportCycleTest, APartialRefreshAskedForWhileAFullReportWaitsIsIgnored) {
    FirstReport();
    manager().SetRefreshPending();
    manager().SetPartialRefresh(1);
    EXPECT_FALSE(manager().IsPartialReport());
    Advance(61);
    ASSERT_TRUE(manager().SendAll(nullptr, auth, busy));
    EXPECT_TRUE(
        Holds(Bodies().back(), "ReportSequenceRangeStart: 0\r\nReportSequenceRangeEnd: 2\r\n"));
    EXPECT_TRUE(Holds(Bodies().back(), "\r\n=12\r\n"));
    EXPECT_EQ(options().GetLastFullReportSequenceNumber(), 2u);
}

TEST_F(ReportCycleTest, AReportWithNothingChangedIsNotPosted) {
    FirstReport();
    manager().SetReportPending();
    Advance(61);
    EXPECT_FALSE(Send());
    EXPECT_EQ(Bodies().size(), 1u);
    EXPECT_TRUE(
        services.Has(services.verbose, "Not sending report because nothing changed on client."));
    EXPECT_FALSE(manager().IsReportPending());
    EXPECT_EQ(options().GetReportSequenceNumber(), 2u);
}

TEST_F(ReportCycleTest, TheGatesThatRefuseForGoodClearTheForcedReport) {
    struct Gate {
        const char* message;
        std::function<void()> close, open;
    };
    const Gate gates[] = {
        {"Not sending report because client reset is pending.",
         [&] { control.SetSoftClientResetPending(); }, [&] { control.ClearClientResetPending(); }},
        {"Not sending report because client is not registered.",
         [&] { control.RunUnregistered(true); }, [&] { control.Registered(); }},
        {"Not sending report; No valid signing algorithm.", [&] { services.algorithms.clear(); },
         [&] { services.algorithms = {"sha256"}; }},
    };
    for (const Gate& gate : gates) {
        gate.close();
        manager().ForceReport();
        EXPECT_FALSE(Send()) << gate.message;
        EXPECT_TRUE(services.Has(services.verbose, gate.message)) << gate.message;
        EXPECT_FALSE(manager().IsReportForced()) << gate.message;
        gate.open();
    }
    EXPECT_TRUE(Bodies().empty());
    EXPECT_TRUE(Send());
}

TEST_F(ReportCycleTest, RequiredEncryptionWithoutACertificateSendsNothing) {
    ReportOptionValues().strings[23] = "required";
    manager().ForceReport();
    EXPECT_FALSE(Send());
    EXPECT_TRUE(services.Has(services.verbose, "Not sending report; encryption required and "
                                               "server is not compatible."));
    EXPECT_FALSE(manager().IsReportForced());
    services.encryptionCompatible = true;
    manager().ForceReport();
    EXPECT_FALSE(Send());
    EXPECT_TRUE(services.Has(
        services.log, "Encryption: encryption required and no certificate; report not sent"));
    EXPECT_FALSE(manager().IsReportForced());
    EXPECT_TRUE(Bodies().empty());
}

TEST_F(ReportCycleTest, OptionalEncryptionWithoutACertificatePostsInTheClearAndSaysSoOnce) {
    services.encryptionCompatible = true;
    ASSERT_TRUE(Send());
    relevant->SetUserNotify(true);
    Advance(61);
    ASSERT_TRUE(Send());
    EXPECT_EQ(services.Count(services.log, "Encryption: optional encryption with no certificate; "
                                           "reports in cleartext"),
              1);
    ASSERT_EQ(Bodies().size(), 2u);
    EXPECT_EQ(Bodies()[1].rfind("ResultsMessageVersion:", 0), 0u);
}

TEST_F(ReportCycleTest, AFailedPostKeepsEverythingAndTheNextOneAfterTheRetryTimeCarriesIt) {
    FirstReport();
    relevant->SetUserNotify(true);
    WriteText(contentSite->DeletedStorePath(), "-99\r\n");
    WriteText(actionSite->Data("__3.usd"), "===\r\nSiteName: gone\r\n\r\n-5\r\n");
    WriteText(actionSite->Data("__7.qtp"), "7 new\r\n");
    relay->ArmFault(reportPath, "status", "1", {{"status", "500"}});
    Advance(61);
    EXPECT_FALSE(Send());
    ASSERT_EQ(relay->Requests().back().status, 500);
    const std::string failed = relay->Requests().back().Body();
    EXPECT_EQ(options().GetReportSequenceNumber(), 2u);
    EXPECT_TRUE(relevant->HasFlag(MessageFlag::userNotify));
    EXPECT_TRUE(Exists(contentSite->DeletedStorePath()));
    EXPECT_TRUE(Exists(actionSite->Data("__3.usd")));
    EXPECT_TRUE(Exists(actionSite->Data("__7.qtp")));
    EXPECT_FALSE(FullReportMarked());
    EXPECT_FALSE(Exists(UTF8ToStd(StoragePath::GetDataLocation().PathRef()) + "/__report"));

    // Within the retry interval nothing is tried, not even a forced report.
    Advance(1);
    manager().ForceReport();
    EXPECT_FALSE(Send());
    EXPECT_TRUE(services.Has(services.verbose,
                             "Not sending report; waiting for retry interval to timeout."));
    EXPECT_EQ(Bodies().size(), 2u);
    EXPECT_TRUE(manager().IsReportForced());
    services.now = manager().GetRetryTimer().NextTry() + TimeInterval(1000000);
    ASSERT_TRUE(Send());
    const auto bodies = Bodies();
    ASSERT_EQ(bodies.size(), 3u);
    // The same report apart from its date.
    const auto withoutDate = [](std::string text) {
        const auto at = text.find("Date: ");
        return text.erase(at, text.find("\r\n", at) - at);
    };
    EXPECT_EQ(withoutDate(bodies[2]), withoutDate(failed));
    EXPECT_TRUE(Holds(bodies[2], "ReportSequenceRangeEnd: 2\r\n"));
    EXPECT_TRUE(Holds(bodies[2], "-99\r\n"));
    EXPECT_TRUE(Holds(bodies[2], "\r\n+12\r\n"));
    EXPECT_TRUE(Holds(bodies[2], "===\r\nSiteName: gone\r\n\r\n-5\r\n"));
    EXPECT_TRUE(Holds(bodies[2], "7 new\r\n"));
    EXPECT_EQ(options().GetReportSequenceNumber(), 3u);
    EXPECT_FALSE(Exists(contentSite->DeletedStorePath()));
    EXPECT_FALSE(Exists(actionSite->Data("__3.usd")));
    EXPECT_EQ(ReadText(actionSite->Data("__7.qid")), "7 new\r\n");
}

// The background evaluation's passes as a full report sees them: `finished` is the number of the
// last pass that reached the end of the sites, `begun` the passes begun.
void Passes(ManagerServicesDouble& services, std::uint64_t begun, std::uint64_t finished) {
    services.passesBegun = begun;
    services.lastFinishedPass = finished;
}

constexpr const char* cEvaluationNotCompleted =
    "Not sending report because digest merge in progress or Full Report needed and evaluation "
    "is not completed.";

TEST_F(ReportCycleTest, AFullReportWaitsForTheEndOfAPassThatBeganOnceItWasNeeded) {
    FirstReport();
    Passes(services, 3, 2);
    manager().SetRefreshPending();
    Advance(61);
    // Pass 3 was under way when the full report became needed: its end does not count.
    for (const auto& [begun, finished] : {std::pair{3, 2}, {3, 3}, {4, 3}}) {
        Passes(services, begun, finished);
        manager().ForceReport();
        EXPECT_FALSE(Send()) << begun << " " << finished;
        EXPECT_TRUE(services.Has(services.verbose, cEvaluationNotCompleted));
        EXPECT_EQ(Bodies().size(), 1u);
    }
    Passes(services, 4, 4);
    ASSERT_TRUE(Send());
    EXPECT_TRUE(
        Holds(Bodies().back(), "ReportSequenceRangeStart: 0\r\nReportSequenceRangeEnd: 2\r\n"));
    EXPECT_TRUE(Holds(Bodies().back(), "\r\n=12\r\n"));
    // The next full report waits for a pass of its own.
    manager().SetRefreshPending();
    Advance(61);
    EXPECT_FALSE(Send());
    Passes(services, 5, 5);
    EXPECT_TRUE(Send());
}

TEST_F(ReportCycleTest, AFullReportNeededAtStartWaitsForTheFirstPass) {
    Passes(services, 1, 0);
    options().SetFullReportNeeded(true);
    manager().ForceReport();
    EXPECT_FALSE(Send());
    EXPECT_TRUE(services.Has(services.verbose, cEvaluationNotCompleted));
    // Passes cut short before the first one finished change nothing: any finished pass will do.
    Passes(services, 2, 0);
    EXPECT_FALSE(Send());
    Passes(services, 2, 2);
    ASSERT_TRUE(Send());
    EXPECT_TRUE(Holds(Bodies().back(), "ReportSequenceRangeStart: 0\r\n"));
    EXPECT_FALSE(FullReportMarked());
}

TEST_F(ReportCycleTest, AFailedFullPostIsRetriedOnTheRetryTimerWithoutWaitingForAnotherPass) {
    FirstReport();
    Passes(services, 3, 2);
    manager().SetRefreshPending();
    Passes(services, 4, 4);
    relay->ArmFault(reportPath, "status", "1", {{"status", "500"}});
    Advance(61);
    EXPECT_FALSE(Send());
    EXPECT_TRUE(FullReportMarked());
    // Pass 5 is under way and will not end before the retry.
    Passes(services, 5, 4);
    services.now = manager().GetRetryTimer().NextTry() + TimeInterval(1000000);
    ASSERT_TRUE(Send());
    EXPECT_TRUE(Holds(Bodies().back(), "ReportSequenceRangeStart: 0\r\n"));
    EXPECT_FALSE(FullReportMarked());
}

TEST_F(ReportCycleTest, TheMarkerThatARegularPostSetsForItsOwnSpanArmsNoWait) {
    FirstReport();
    // The evaluation is stuck in pass 7: a full report would have to wait for it.
    Passes(services, 7, 6);
    relevant->SetUserNotify(true);
    relay->ArmFault(reportPath, "status", "1", {{"status", "500"}});
    Advance(61);
    EXPECT_FALSE(Send());
    EXPECT_FALSE(FullReportMarked());
    services.now = manager().GetRetryTimer().NextTry() + TimeInterval(1000000);
    ASSERT_TRUE(Send());
    EXPECT_TRUE(Holds(Bodies().back(), "ReportSequenceRangeStart: 2\r\n"));
    EXPECT_TRUE(Holds(Bodies().back(), "\r\n+12\r\n"));
}

TEST_F(ReportCycleTest, ActionSiteMessagesAreReportedByKindAndNeverFromQuestionFiles) {
    MessageFile& actions = AddFile(*actionSite, "actionsite.zqv");
    MessageFile& questions = AddFile(*actionSite, "QUESTIONS1");
    const MessageFlags notified = MessageFlag::leaf | MessageFlag::relevant;
    AddMessage(actions, 40, notified, 0, 0, 0x40);
    AddMessage(actions, 41, notified, 0, 0, 0x80);
    AddMessage(actions, 42, notified, 0, 0, ActionState::actionKind);
    AddMessage(actions, 43, notified, 0, 0, 0x20);
    AddMessage(questions, 44, notified, 0, 0, 0x20);
    ASSERT_TRUE(Send());
    const std::string body = Bodies().at(0);
    EXPECT_TRUE(Holds(body, "\r\n=40\r\n"));
    EXPECT_FALSE(Holds(body, "41\r\n"));
    EXPECT_FALSE(Holds(body, "42\r\n"));
    EXPECT_TRUE(Holds(body, "\r\n=43\r\n"));
    EXPECT_FALSE(Holds(body, "44\r\n"));
}

TEST_F(ReportCycleTest, TheNoticeOfASiteLeftWhileTenWaitGoesUpWithTheNextReport) {
    for (int k = 0; k < 10; ++k)
        WriteText(actionSite->Data("__" + std::to_string(k) + ".usd"),
                  "===\r\nSiteName: gone" + std::to_string(k) + "\r\n\r\n");
    TestSite left("CustomSite_left", folder.Path());
    left.custom = true;
    WriteText(left.DeletedStorePath(), "-77\r\n");
    manager().UnsubscribeSite(&left);
    ASSERT_TRUE(Send());
    const std::string body = Bodies().at(0);
    for (int k = 0; k < 10; ++k)
        EXPECT_TRUE(Holds(body, "SiteName: gone" + std::to_string(k) + "\r\n")) << k;
    EXPECT_TRUE(Holds(body, "\r\n-77\r\n")) << body;
    for (int k = 0; k <= 10; ++k)
        EXPECT_FALSE(Exists(actionSite->Data("__" + std::to_string(k) + ".usd"))) << k;
}

struct EncryptingServices : ReportTest::FakeReportServices {
    bool fail = false;
    std::unique_ptr<EncryptedFileWriter> MakeEncryptedFileWriter() override {
        return std::make_unique<ReportTest::EncryptingDouble>(&fail);
    }
};

struct CertificateServices : ManagerServicesDouble {
    // Never looked into: the encrypter double only passes it on.
    X509* LoadEncryptionCertificate() override { return reinterpret_cast<X509*>(&certificate); }
    void SetEncryptReportContext(bool encrypted, bool desired, std::string_view failure) override {
        contexts.push_back(std::to_string(encrypted) + std::to_string(desired) + " " +
                           std::string(failure));
    }
    int certificate = 0;
    std::vector<std::string> contexts;
};

TEST_F(ReportCycleTest, UnderOptionalEncryptionACryptoFailureSendsTheNextReportInTheClear) {
    CertificateServices crypto;
    crypto.control = &control;
    crypto.sites = services.sites;
    crypto.actionSite = services.actionSite;
    crypto.encryptionCompatible = true;
    crypto.now = services.now;
    SetReportManagerServices(&crypto);
    EncryptingServices writers;
    SetReportFileServices(&writers);
    writers.fail = true;
    EXPECT_FALSE(manager().SendChanges(nullptr, auth, busy));
    ASSERT_FALSE(crypto.log.empty());
    EXPECT_EQ(crypto.log.back().rfind("Openssl error while building report: ", 0), 0u)
        << crypto.log.back();
    EXPECT_EQ(crypto.contexts.back(), "01 " + crypto.log.back());
    EXPECT_TRUE(Bodies().empty());
    writers.fail = false;
    ASSERT_TRUE(manager().SendChanges(nullptr, auth, busy));
    relevant->SetUserNotify(true);
    crypto.now = crypto.now + TimeInterval(61 * 1000000LL);
    ASSERT_TRUE(manager().SendChanges(nullptr, auth, busy));
    const auto bodies = Bodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0].rfind("ResultsMessageVersion: ", 0), 0u);
    EXPECT_EQ(bodies[1].rfind("E(", 0), 0u);
    EXPECT_TRUE(crypto.Has(crypto.log, "Encrypted Report posted successfully"));
    SetReportFileServices(&writer);
    SetReportManagerServices(&services);
}

struct SigningServices : ManagerServicesDouble {
    bool IsSignedReportCompatible() override { return compatible; }
    bool SigningCredentials(ClientAuthenticationCredentials& credentials) override {
        if (!holds) return false;
        // Never looked into: the signing double only passes them on.
        credentials.certificate = CreateX509();
        credentials.privateKey = CreateEmptyPublicKey();
        return true;
    }
    bool compatible = false, holds = false;
};

TEST_F(ReportCycleTest, AReportIsSignedWhenTheServerTakesSignedReportsAndACertificateIsHeld) {
    SigningServices signing;
    signing.control = &control;
    signing.sites = services.sites;
    signing.actionSite = services.actionSite;
    signing.now = services.now;
    SetReportManagerServices(&signing);
    ReportTest::FakeReportServices writers;
    SetReportFileServices(&writers);
    for (const auto& [compatible, holds] :
         {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
        SCOPED_TRACE(std::to_string(compatible) + std::to_string(holds));
        signing.compatible = compatible;
        signing.holds = holds;
        relevant->SetUserNotify(true);
        manager().ForceReport();
        ASSERT_TRUE(manager().SendChanges(nullptr, auth, busy));
        const std::string body = Bodies().back();
        EXPECT_EQ(body.rfind("S(ResultsMessageVersion: ", 0) == 0, compatible && holds) << body;
        signing.now = signing.now + TimeInterval(61 * 1000000LL);
    }
    SetReportFileServices(&writer);
    SetReportManagerServices(&services);
}

TEST_F(ReportCycleTest, WhileAUserInterfaceHurriesTheAgentReportsAreSkippedUnlessAnActionRuns) {
    control.SetAccelerateForUI(true);
    for (int attempt = 0; attempt < 5; ++attempt)
        EXPECT_FALSE(Send()) << attempt;
    EXPECT_TRUE(Bodies().empty());
    services.actionActive = true;
    EXPECT_TRUE(Send());
    EXPECT_EQ(Bodies().size(), 1u);
}

TEST_F(ReportCycleTest, ARegistrationLiftsTheRetryWait) {
    FirstReport();
    relevant->SetUserNotify(true);
    relay->ArmFault(reportPath, "status", "1", {{"status", "500"}});
    Advance(61);
    EXPECT_FALSE(Send());
    manager().ForceReport();
    EXPECT_FALSE(Send());
    EXPECT_EQ(Bodies().size(), 2u);
    manager().ResetLastReportFailureTime();
    EXPECT_TRUE(Send());
    EXPECT_EQ(Bodies().size(), 3u);
}

TEST_F(ReportCycleTest, ThePlainCarbonCopyHoldsTheReportTextUnderItsSequenceNumber) {
    const std::string copies = folder.Child("copies");
    global()["CarbonCopyPath"] = copies;
    WriteText(copies + "/00000001.txt", "an older copy");
    ASSERT_TRUE(Send());
    EXPECT_EQ(ReadText(copies + "/00000001.txt"), Bodies().at(0));
    // A folder that cannot be made leaves the report without a copy.
    WriteText(folder.Child("blocked"), "a file");
    global()["CarbonCopyPath"] = folder.Child("blocked") + "/copies";
    relevant->SetUserNotify(true);
    Advance(61);
    EXPECT_TRUE(Send());
}

// The copy folder reached through another user's link to a folder of root's: nothing is made,
// removed or written there, and the report goes without its copy.
TEST_F(ReportCycleTest, ThePlainCarbonCopyNeverGoesThroughAUsersLink) {
    const std::string roots = folder.Child("roots");
    WriteText(roots + "/copies/00000001.txt", "root's own");
    const std::string link = folder.Child("users-link");
    ASSERT_EQ(::symlink(roots.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
    global()["CarbonCopyPath"] = link + "/copies";
    ASSERT_TRUE(Send());
    EXPECT_EQ(ReadText(roots + "/copies/00000001.txt"), "root's own");
    global()["CarbonCopyPath"] = link + "/new/copies";
    relevant->SetUserNotify(true);
    Advance(61);
    EXPECT_TRUE(Send());
    EXPECT_FALSE(std::filesystem::exists(roots + "/new"));
}

// The agent runs as a service without LANG: a folder name beyond ASCII works in the C locale as
// well as in a UTF-8 one.
class NonAsciiFolderTest : public ReportCycleTest,
                           public ::testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(Locales, NonAsciiFolderTest, ::testing::Values("C", "C.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUtf8";
                         });

TEST_P(NonAsciiFolderTest, NoticesAndResultsAreCarriedAndConsumed) {
    Testing::ScopedLocale locale;
    ASSERT_TRUE(locale.Use(GetParam())) << GetParam() << " is not installed";
    TestSite accented("Aktionsseite-\xc3\xbc\xe2\x82\xac", folder.Path(), true);
    services.sites = {&accented, contentSite.get()};
    services.actionSite = &accented;
    WriteText(accented.folder + "/content/ActionSiteEpoch.txt", "7\r\n");
    WriteText(accented.Data("__4.usd"), "===\r\nSiteName: left\r\n\r\n-4\r\n");
    WriteText(accented.Data("__9.qtp"), "9 changed\r\n");
    WriteText(accented.DeletedStorePath(), "-8\r\n");
    ASSERT_TRUE(Send());
    const std::string body = Bodies().at(0);
    EXPECT_TRUE(Holds(body, "SiteName: left\r\n\r\n-4\r\n")) << body;
    EXPECT_TRUE(Holds(body, "9 changed\r\n")) << body;
    EXPECT_TRUE(Holds(body, "\r\n-8\r\n")) << body;
    EXPECT_FALSE(Exists(accented.Data("__4.usd")));
    EXPECT_EQ(ReadText(accented.Data("__9.qid")), "9 changed\r\n");
    EXPECT_FALSE(Exists(accented.DeletedStorePath()));
}

} // namespace
