// Sites from mastheads over a storage folder in a temporary folder and mastheads signed by the
// test authority: the general entry (new, updated, moved by a retired URL, a replaced action
// masthead, a refused second action site), the derived operator and mailbox sites with their
// full-report requests, and the encoding checks of the action masthead's hand-over; under the C
// and C.UTF-8 locales.
#include "agent/client/SitesFromMasthead.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/context/ClientEvaluationContext.h"
#include "agent/client/AgentServices.h"
#include "agent/client/tests/ClientFixture.h"
#include "agent/control/ControlManager.h"
#include "agent/net/a2a/A2AServer.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/settings/encodings/ClientTranscode.h"
#include "agent/sites/GatherURLs.h"
#include "agent/sites/subscription/CustomSites.h"
#include "foundation/io/fileerrors/FileErrorKinds.h"
#include "foundation/io/fileerrors/FormatError.h"
#include "foundation/io/fileio/FileLayerErrors.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace ClientTesting;

constexpr char cMovedURL[] =
    "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/movedsite";

class SitesFromMastheadTest : public ClientFixture {
protected:
    // The transcoding reads the action masthead named by the environment on its first use: none.
    // Only while these tests run: the programs other tests start inherit the environment.
    void SetUp() override {
        ::setenv("ZELClientActionMastheadPath", "/nonexistent/actionsite.azqm", 1);
        ClientFixture::SetUp();
    }
    void TearDown() override {
        isClientInitialized = false;
        ClientTranscode::Reset();
        ClientFixture::TearDown();
        ::unsetenv("ZELClientActionMastheadPath");
    }
    // The full-report requests the subscription heard.
    std::size_t FullReports() const { return services.Of("full-report").size(); }
    static std::string LocalSet() {
        std::string local;
        GetClientTranscodeLocalSetName(local);
        return local;
    }
    Masthead Parsed(const FileLocation& file) {
        Masthead masthead;
        EXPECT_TRUE(ParseMasthead(file, masthead, false));
        return masthead;
    }
};

TEST_P(SitesFromMastheadTest, ANewActionSiteTakesTheMastheadAndItsSettings) {
    const FileLocation masthead = LocationOf(Deployment() + "/actionsite.azqm");
    Site* site = AddSiteFromMasthead(masthead, true);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(Text(site->Name()), "actionsite");
    EXPECT_EQ(ReadFile(PathOf(StoragePath::SiteMastheadLocation(site->m_dataFolder))),
              ReadFile(PathOf(masthead)));
    EXPECT_EQ(ReadFile(PathOf(StoragePath::SiteAlternateMastheadLocation(site->m_dataFolder))),
              ReadFile(PathOf(masthead)));
    EXPECT_TRUE(init.Called("new-site:actionsite"));
    EXPECT_TRUE(init.Called("registration"));
    EXPECT_TRUE(init.Called("update-operator-set"));
    EXPECT_TRUE(init.Called("pause-workers"));
    // The operator sites follow only a changed operator set.
    EXPECT_FALSE(init.Called(std::string("resolve-operator-sites:") + cActionSiteURL));
    // The general entry never asks for a full report.
    EXPECT_EQ(FullReports(), 0u);
    EXPECT_FALSE(services.Of("site-set-changed").empty());
}

TEST_P(SitesFromMastheadTest, TheActionCommandsSubscribeThroughTheAgentsOwnEntry) {
    init.actionSite = MakeSite(ActionType(), cActionSiteURL, "actionsite");
    ASSERT_NE(init.actionSite, nullptr);
    ActionManager::The().SetActionSite(init.actionSite);
    static A2AServer a2a;
    InstallActionEvaluationContext(a2a);
    auto* context = dynamic_cast<ClientEvaluationContext*>(ActionManager::The().GetEvalContext());
    ASSERT_NE(context, nullptr);
    // The action manager owns the first context it was given.
    InstallActionEvaluationContext(a2a);
    EXPECT_EQ(ActionManager::The().GetEvalContext(), context);

    // The action site's renewed masthead, in a folder with a blank in its name.
    const FileLocation masthead = SignedMasthead();
    const std::string quoted = scratch.Child("new mastheads/actionsite.azqm");
    std::filesystem::create_directories(scratch.Child("new mastheads"));
    WriteFile(quoted, ReadFile(PathOf(masthead)));
    context->SetCurrentSite(init.actionSite);
    std::uint32_t index = 0;
    EXPECT_TRUE(context->SubscribeCommand("\"" + quoted + "\"", index, 0, 33, 0))
        << context->GetLastErrorMessage();
    EXPECT_EQ(ReadFile(init.masthead), ReadFile(quoted));
    EXPECT_TRUE(init.Called("registration"));
    EXPECT_EQ(init.actionSite->m_afterGatherActions & 1u, 1u);
    EXPECT_TRUE(ControlManager::The().gatherSelectedPending);

    // Administrator changes resolve the operator sites against the action site.
    context->EvalResolveOperatorSites();
    EXPECT_TRUE(init.Called(std::string("resolve-operator-sites:") + cActionSiteURL));
    ControlManager::The().gatherSelectedPending = false;
    ActionManager::The().SetEvalContext(nullptr);
    ActionManager::The().SetActionSite(nullptr);
}

TEST_P(SitesFromMastheadTest, AMastheadListingTheOldURLAsRetiredMovesTheSite) {
    Site* old = MakeSite(SiteType(), cMovedURL, "movedsite");
    ASSERT_NE(old, nullptr);
    const FileLocation file =
        SignedMasthead("http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/newurl");
    Masthead masthead = Parsed(file);
    masthead.AddCertRetiredURL(
        URL(U8("http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/never")));
    masthead.AddCertRetiredURL(URL(StdToUTF8Ref(cMovedURL)));
    Site* site = AddSiteFromParsedMasthead(file, masthead, false);
    EXPECT_EQ(site, old);
    EXPECT_EQ(Site::Count(), 1u);
    EXPECT_EQ(Text(old->m_siteLocator.UText()),
              "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/newurl");
    EXPECT_EQ(ReadFile(PathOf(StoragePath::SiteMastheadLocation(old->m_dataFolder))),
              ReadFile(PathOf(file)));
    EXPECT_TRUE(init.Called("update-site:movedsite"));
    // Not the action site: the action masthead and the settings stay.
    EXPECT_FALSE(init.Called("registration"));
}

TEST_P(SitesFromMastheadTest, AReaderOfTheMastheadCopyNeverSeesAPartOfIt) {
    const std::string url =
        "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/readsite";
    Site* site = MakeSite(SiteType(), url, "readsite");
    ASSERT_NE(site, nullptr);
    const std::string first = scratch.Child("first.azqm");
    const std::string second = scratch.Child("second.azqm");
    WriteFile(first, ReadFile(PathOf(SignedMasthead(url, "ZEL Test, First"))));
    WriteFile(second, ReadFile(PathOf(SignedMasthead(url, std::string(3000, 'S') + ", Second"))));
    const std::string copy = PathOf(StoragePath::SiteMastheadLocation(site->m_dataFolder));
    ASSERT_NE(AddSiteFromMasthead(LocationOf(first), false), nullptr);
    const std::string stop = scratch.Child("stop");

    // A second process reads the copy over and over; it counts what is neither whole masthead.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        ::close(pipe[0]);
        const std::string a = ReadFile(first), b = ReadFile(second);
        std::uint32_t torn = 0, reads = 0;
        while (!Exists(stop) || reads < 100) {
            const std::string seen = ReadFile(copy);
            ++reads;
            if (seen != a && seen != b) ++torn;
        }
        (void)!::write(pipe[1], &torn, sizeof torn);
        ::_exit(0);
    }
    ::close(pipe[1]);
    for (int round = 0; round < 200; ++round)
        ASSERT_NE(AddSiteFromMasthead(LocationOf(round % 2 ? first : second), false), nullptr);
    WriteFile(stop, "");
    std::uint32_t torn = 0xFFFFFFFF;
    EXPECT_EQ(::read(pipe[0], &torn, sizeof torn), static_cast<ssize_t>(sizeof torn));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(reader, &status, 0);
    EXPECT_EQ(torn, 0u);
}

TEST_P(SitesFromMastheadTest, ASecondActionSiteIsRefused) {
    init.actionSite = MakeSite(ActionType(), cActionSiteURL, "actionsite");
    // Another action site's masthead: same kind, another URL.
    const FileLocation second = SignedMasthead(
        "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/otheractionsite");
    EXPECT_EQ(AddSiteFromMasthead(second, true), nullptr);
    EXPECT_EQ(AddSiteFromMasthead(second, false), nullptr);
    EXPECT_TRUE(Has(DebugLog(), "ReplaceMastheadFailed"));
    EXPECT_EQ(Site::Count(), 1u);
}

TEST_P(SitesFromMastheadTest, TheActionSitesMastheadUpdatedAsAnotherSiteReplacesTheActionMasthead) {
    init.actionSite = MakeSite(ActionType(), cActionSiteURL, "actionsite");
    const FileLocation masthead = SignedMasthead();
    Site* site = AddSiteFromMasthead(masthead, false);
    ASSERT_EQ(site, init.actionSite);
    EXPECT_EQ(ReadFile(init.masthead), ReadFile(PathOf(masthead)));
    EXPECT_TRUE(init.Called("refresh-fips"));
    EXPECT_TRUE(init.Called("registration"));
    EXPECT_FALSE(Exists(init.masthead + ".bak1024"));
}

TEST_P(SitesFromMastheadTest, TheOldActionMastheadIsBackedUpOnlyWhenOnlyItHoldsTheCertificate) {
    const std::string oldMasthead = "old masthead";
    const struct {
        const char* name;
        bool certificate, validNew, validOld, backup;
    } cases[] = {
        {"no certificate", false, false, true, false},
        {"certificate fits the new one", true, true, true, false},
        {"certificate fits only the old one", true, false, true, true},
        {"certificate fits neither", true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        init.actionSite = MakeSite(ActionType(), cActionSiteURL, "actionsite");
        WriteFile(init.masthead, oldMasthead);
        ::unlink((init.masthead + ".bak1024").c_str());
        const FileLocation masthead = SignedMasthead();
        init.haveCertificate = c.certificate;
        init.validMastheads.clear();
        if (c.validNew) init.validMastheads.insert(PathOf(masthead));
        if (c.validOld) init.validMastheads.insert(init.masthead);
        ASSERT_NE(AddSiteFromMasthead(masthead, false), nullptr);
        EXPECT_EQ(Exists(init.masthead + ".bak1024"), c.backup);
        if (c.backup) {
            EXPECT_EQ(ReadFile(init.masthead + ".bak1024"), oldMasthead);
        }
        Site::DestroyAll();
        SiteMapHolder::ReleaseAll();
    }
}

TEST_P(SitesFromMastheadTest, AFailedReplacementOfTheActionMastheadGivesNull) {
    init.actionSite = MakeSite(ActionType(), cActionSiteURL, "actionsite");
    const FileLocation masthead = SignedMasthead();
    init.fipsRefreshes = false;
    EXPECT_EQ(AddSiteFromMasthead(masthead, false), nullptr);
    EXPECT_TRUE(Has(AgentLog(), "ReplaceMastheadFailed"));
    EXPECT_FALSE(init.Called("registration"));
}

TEST_P(SitesFromMastheadTest, AnUnusableMastheadGivesNull) {
    const std::string good = ReadFile(Deployment() + "/actionsite.azqm");
    std::string withNul = good;
    withNul[withNul.size() / 3] = '\0';
    for (const std::string& bytes :
         {good.substr(0, good.size() / 2), withNul, std::string(10 * 1024 * 1024, 'm')}) {
        const std::string path = scratch.WriteFile("bad.azqm", bytes);
        EXPECT_EQ(AddSiteFromMasthead(LocationOf(path), true), nullptr);
        EXPECT_EQ(AddMailboxSiteFromMasthead(LocationOf(path), 12345), nullptr);
        EXPECT_EQ(AddOperatorSiteFromMasthead(LocationOf(path), U8("op"), 1), nullptr);
    }
    EXPECT_EQ(Site::Count(), 0u);
}

TEST_P(SitesFromMastheadTest, DerivedSitesAskForAFullReportOnlyWhenTheyMay) {
    const FileLocation masthead = SignedMasthead();
    Site* mailbox = AddMailboxSiteFromMasthead(masthead, 12345);
    ASSERT_NE(mailbox, nullptr);
    EXPECT_TRUE(mailbox->m_siteType.IsMailboxSite());
    EXPECT_EQ(Text(mailbox->m_siteLocator.UText()),
              "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/mailboxsite12345");
    EXPECT_EQ(FullReports(), 0u);

    Site* early = AddOperatorSiteFromMasthead(masthead, U8("first"), 1);
    ASSERT_NE(early, nullptr);
    EXPECT_TRUE(early->m_siteType.IsOperatorSite());
    EXPECT_EQ(FullReports(), 1u);

    isClientInitialized = true;
    ASSERT_NE(AddOperatorSiteFromMasthead(masthead, U8("second"), 2), nullptr);
    EXPECT_EQ(FullReports(), 1u);
    EXPECT_TRUE(init.Called("new-site:mailboxsite"));
}

TEST_P(SitesFromMastheadTest, AFailureAfterMakingASiteRemovesItAgain) {
    const FileLocation masthead = SignedMasthead();
    const struct {
        const char* name;
        std::function<void()> failure;
        const char* message;
    } cases[] = {
        {"disk full", [] { throw FileDiskFullError(2); }, "DiskFullError"},
        {"permission", [] { throw FilePermissionError(13); }, "FilePermissionError"},
        {"other file error", [] { throw FileIOError(5); }, "FileIOError"},
        {"format", [] { throw FormatError(); }, "FormatError"},
        {"anything else", [] { throw std::runtime_error("boom"); }, "UnexpectedError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        init.newSiteFailure = c.failure;
        WriteFile(scratch.Child("debug.log"), "");
        EXPECT_EQ(AddMailboxSiteFromMasthead(masthead, 12345), nullptr);
        EXPECT_EQ(AddOperatorSiteFromMasthead(masthead, U8("op"), 3), nullptr);
        EXPECT_EQ(AddSiteFromMasthead(masthead, true), nullptr);
        EXPECT_EQ(Site::Count(), 0u);
        EXPECT_TRUE(Has(DebugLog(), c.message));
    }
}

TEST_P(SitesFromMastheadTest, AnExistingDerivedSiteIsReturnedUntouched) {
    const FileLocation masthead = SignedMasthead();
    Site* mailbox = AddMailboxSiteFromMasthead(masthead, 12345);
    ASSERT_NE(mailbox, nullptr);
    mailbox->SetPublisherRepeat(17);
    init.calls.clear();
    EXPECT_EQ(AddMailboxSiteFromMasthead(masthead, 12345), mailbox);
    EXPECT_EQ(mailbox->m_publisherRepeat, 17u);
    EXPECT_TRUE(init.calls.empty());
}

// A custom site takes the derived sites' shape: the agent log names it, it is gathered as often
// as the action masthead asks, and the user interface hears of it; an existing one is returned
// untouched.
TEST_P(SitesFromMastheadTest, ACustomSiteIsSubscribedLikeTheOtherDerivedSites) {
    const FileLocation masthead = Signed(
        MastheadEntity(MastheadHeaders(cActionSiteURL) + "x-dravin-site-update-frequency: Week\n"),
        "weekly.azqm");
    Site* site = AddCustomSiteFromActionMasthead(masthead, U8("CustomSite_a"));
    ASSERT_NE(site, nullptr);
    EXPECT_TRUE(site->m_siteType.IsCustomSite());
    EXPECT_EQ(Text(site->m_siteLocator.UText()),
              "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/CustomSite_a");
    EXPECT_EQ(site->m_publisherRepeat, 7u * 86400u);
    EXPECT_TRUE(Has(AgentLog(), "Adding custom site (CustomSite_a)")) << AgentLog();
    EXPECT_TRUE(init.Called("new-site:CustomSite_a"));

    site->SetPublisherRepeat(17);
    init.calls.clear();
    EXPECT_EQ(AddCustomSiteFromActionMasthead(masthead, U8("CustomSite_a")), site);
    EXPECT_EQ(site->m_publisherRepeat, 17u);
    EXPECT_TRUE(init.calls.empty());
    EXPECT_EQ(Site::Count(), 1u);
    EXPECT_THROW(AddCustomSiteFromActionMasthead(masthead, U8("other")), BadSiteTag);
}

TEST_P(SitesFromMastheadTest, NoEncodingAnywhereReturnsToTheLocalSetOnlyWhenItDiffers) {
    const Masthead unnamed = Parsed(SignedMasthead());
    ASSERT_TRUE(unnamed.zqvCharset.empty());
    ASSERT_TRUE(unnamed.reportCharset.empty());

    // The content set in use came from a setting that is gone now.
    ClientSettings({{"_ZELClient_ZqvEncoding_IANAName", "ISO-8859-2"}});
    ClientTranscode::Reset();
    ClientTranscode::Configure();
    ClientSettings({});
    OptionsManager::The().SetTranscodeRestartNeeded(false);
    TransferActionSiteMastheadInformation(unnamed);
    const std::string expected =
        "Detected Masthead ZQV Encoding empty. Returning to " + LocalSet() + ". Scheduling restart";
    EXPECT_TRUE(Has(AgentLog(), expected)) << expected << "\n" << AgentLog();
    EXPECT_FALSE(Has(AgentLog(), "Detected Masthead Report Encoding"));
    EXPECT_TRUE(OptionsManager::The().GetTranscodeRestartNeeded());

    // The set in use is the local one already: nothing to do.
    Log::ResetForTest();
    ::unlink(reinterpret_cast<const char*>(LogDate().PathLocation().LibPath().begin()));
    ClientTranscode::Reset();
    ClientTranscode::Configure();
    OptionsManager::The().SetTranscodeRestartNeeded(false);
    TransferActionSiteMastheadInformation(unnamed);
    EXPECT_FALSE(Has(AgentLog(), "Detected Masthead")) << AgentLog();
    EXPECT_FALSE(OptionsManager::The().GetTranscodeRestartNeeded());
}

TEST_P(SitesFromMastheadTest, AnEncodingTheMastheadNamesIsComparedWithTheOneInUse) {
    const Masthead named =
        Parsed(LocationOf(Deployment("--zqv-charset ISO-8859-2") + "/actionsite.azqm"));
    ASSERT_EQ(named.zqvCharset, "ISO-8859-2");
    ClientTranscode::Reset();
    ClientTranscode::Configure();
    std::string inUse;
    GetClientTranscodeZqvSetName(inUse);
    OptionsManager::The().SetTranscodeRestartNeeded(false);
    TransferActionSiteMastheadInformation(named);
    EXPECT_TRUE(Has(AgentLog(), "Detected Masthead ZQV Encoding change from " + inUse +
                                    " to ISO-8859-2. Scheduling restart"))
        << AgentLog();
    EXPECT_TRUE(OptionsManager::The().GetTranscodeRestartNeeded());
}

TEST_P(SitesFromMastheadTest, TheHandOverFillsTheOptions) {
    const Masthead masthead =
        Parsed(LocationOf(Deployment("--min-relay-level 9.5.0.0") + "/actionsite.azqm"));
    TransferActionSiteMastheadInformation(masthead);
    OptionsManager& options = OptionsManager::The();
    EXPECT_EQ(UTF8ToStd(options.RegistrationUrl().UText()),
              UTF8ToStd(masthead.registrationURL.UText()));
    EXPECT_EQ(UTF8ToStd(options.ReportUrl().UText()), UTF8ToStd(masthead.reportURL.UText()));
    EXPECT_EQ(options.GetRequireTLS12(), masthead.requireTLS12);
    EXPECT_EQ(options.FallbackServer(), masthead.fallbackServer);
    EXPECT_EQ(init.control->MinimumSupportedRelay().AsString(), "9.5.0.0");
}

// Each masthead taken over gives the peer cache its deployment id: its site serial number.
TEST_P(SitesFromMastheadTest, EveryHandOverGivesThePeerCacheTheDeploymentId) {
    VornhiveDownloadCache cache;
    VornhiveDownloadCache::Install(&cache);
    Masthead masthead = Parsed(LocationOf(Deployment() + "/actionsite.azqm"));
    for (const std::uint32_t id : {masthead.siteSerialNumber, 12u, 13u, 0u}) {
        masthead.siteSerialNumber = id;
        TransferActionSiteMastheadInformation(masthead);
        EXPECT_EQ(cache.GetDeploymentId(), id);
    }
    VornhiveDownloadCache::Install(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Locales, SitesFromMastheadTest, testing::Values("C", "C.UTF-8"));

} // namespace
