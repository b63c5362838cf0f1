// The agent's initialisation over a storage folder in a temporary folder and the generated test
// deployment: a fresh start, the reasons it stops for, the start-up sleep, damaged and changed
// sites and mastheads, the allowed-sites file, the revocation counters, the upgrade fix-ups and
// the undoing; under the C and C.UTF-8 locales.
#include "agent/client/AgentInitialisation.h"

#include "agent/client/tests/ClientFixture.h"
#include "agent/sites/GatherURLs.h"
#include "relevance/engine/registry/InspectorContext.h"

#include <chrono>
#include <clocale>
#include <thread>

namespace {

using namespace ClientTesting;
using testing::ElementsAre;

// The generated deployment's action site.
constexpr char cDeploymentURL[] = "http://127.0.0.1:52311/sites/actionsite";
constexpr char cMailboxURL[] = "http://127.0.0.1:52311/sites/mailboxsite12345";

class AgentInitialisationTest : public ClientFixture {
protected:
    // The data folder of a site, which holds its masthead copies and file list.
    static FileLocation SiteData(const std::string& name) {
        return StoragePath::SiteDataLocation(StoragePath::SiteAdviceLocation(StdToUTF8Ref(name)));
    }
    static std::string SiteMasthead(const std::string& name) {
        return PathOf(StoragePath::SiteMastheadLocation(SiteData(name)));
    }
    static std::string SiteAlternateMasthead(const std::string& name) {
        return PathOf(StoragePath::SiteAlternateMastheadLocation(SiteData(name)));
    }
    StopReason Stop() const { return init.control->GetStopReason(); }
    // A first start that makes the action site, then the objects are let go as at a restart.
    void FirstStart() {
        UseDeploymentMasthead();
        ASSERT_TRUE(Initialize()) << DebugLog();
        ForgetLoadedSites();
    }
};

TEST_P(AgentInitialisationTest, AFreshAgentMakesTheActionSiteFromTheMasthead) {
    UseDeploymentMasthead();
    ASSERT_TRUE(Initialize()) << DebugLog();
    ASSERT_NE(init.actionSite, nullptr);
    EXPECT_EQ(Text(init.actionSite->Name()), "actionsite");
    EXPECT_EQ(Text(init.actionSite->m_siteLocator.UText()), cDeploymentURL);
    EXPECT_TRUE(init.actionSite->m_siteType.IsActionSite());
    EXPECT_EQ(Site::FindSite(URL(StdToUTF8Ref(cDeploymentURL))), init.actionSite);
    EXPECT_TRUE(OptionsManager::The().GetFullReportNeeded());
    EXPECT_TRUE(Has(DebugLog(), "Requesting full report as creating actionsite"));
    EXPECT_EQ(ReadFile(SiteMasthead("actionsite")), ReadFile(init.masthead));
    EXPECT_EQ(ReadFile(SiteAlternateMasthead("actionsite")), ReadFile(init.masthead));
    const std::string log = AgentLog();
    EXPECT_TRUE(Has(log, "Initializing Site: actionsite"));
    EXPECT_TRUE(Has(log, "Setting _ZELClient_Download_FastHashVerify enabled: Off"));
    // A start-up sleep of 0 neither waits nor writes an entry.
    EXPECT_FALSE(Has(log, "StartupSleep"));
    EXPECT_FALSE(init.Called("sleep:0"));
    // The masthead's settings reached the options and the operator sites were resolved.
    EXPECT_EQ(UTF8ToStd(OptionsManager::The().RegistrationUrl().UText()),
              "http://127.0.0.1:52311/cgi-bin/vavoravozovu/clientregister.exe");
    EXPECT_TRUE(init.Called("registration"));
    EXPECT_TRUE(init.Called("upgrade-settings"));
    EXPECT_TRUE(init.Called(std::string("resolve-operator-sites:") + cDeploymentURL));
    EXPECT_TRUE(init.Called("resolve-custom-sites"));
    EXPECT_TRUE(init.Called("content-managers"));
    EXPECT_EQ(Stop(), NoStopReason);
    // Without "AllowedSites.json" no lock list is stored.
    EXPECT_TRUE(OptionsManager::The().GetLockAvailableSites().empty());
}

TEST_P(AgentInitialisationTest, StopsWithTheReasonOfWhatIsMissing) {
    const std::string deployment = Deployment();
    const std::string good = ReadFile(deployment + "/actionsite.azqm");
    std::string withNul = good;
    withNul[withNul.size() / 2] = '\0';
    const struct {
        const char* name;
        std::string masthead;
        bool sufficient;
        StopReason reason;
    } cases[] = {
        {"system below requirements", good, false, MinimumSystemRequirements},
        {"truncated masthead", good.substr(0, good.size() / 2), true,
         ActionSiteMastheadLoadFailure},
        {"masthead with a NUL byte", withNul, true, ActionSiteMastheadLoadFailure},
        {"10 MB masthead", std::string(10 * 1024 * 1024, 'x'), true, ActionSiteMastheadLoadFailure},
        {"empty masthead", "", true, ActionSiteMastheadLoadFailure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        init.control = std::make_unique<ControlManager>();
        init.systemSufficient = c.sufficient;
        WriteFile(init.masthead, c.masthead);
        EXPECT_FALSE(Initialize());
        EXPECT_EQ(Stop(), c.reason);
        EXPECT_EQ(Site::Count(), 0u);
        ThreadKiller::ResetForTest();
    }
    EXPECT_TRUE(Has(DebugLog(), "Failed to load action site masthead."));
    EXPECT_TRUE(Has(DebugLog(), "FailedToLoadActionSite"));
}

// A test inspector context: guards are evaluated with the engine's own inspectors.
class PlainInspectorContext : public InspectorContext {};

TEST_P(AgentInitialisationTest, AMastheadThatIsNotRelevantStopsWithReason21) {
    PlainInspectorContext context;
    AdviceListReceiver::context = &context;
    std::string headers = MastheadHeaders(cActionSiteURL);
    headers.replace(headers.find("x-relevant-when: true"), 21, "x-relevant-when: false");
    UseMasthead(PathOf(Signed(MastheadEntity(headers), "irrelevant.azqm")));
    EXPECT_FALSE(Initialize());
    EXPECT_EQ(Stop(), ActionSiteMastheadLoadFailure);
    EXPECT_TRUE(Has(DebugLog(), "MastheadNotRelevant"));
    EXPECT_EQ(Site::Count(), 0u);
}

TEST_P(AgentInitialisationTest, TheStartupSleepIsLoggedAndEndsAtAStopRequest) {
    UseDeploymentMasthead();
    init.numeric[23] = 300;
    init.realSleep = true;
    init.control->StartSignalWatcher();
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        init.control->SetStopRequestFromSignal(ServiceStop);
    });
    const auto start = std::chrono::steady_clock::now();
    Initialize();
    const auto waited = std::chrono::steady_clock::now() - start;
    stopper.join();
    init.control->StopSignalWatcher();
    // Far less than the 300 seconds asked for: the stop request woke the wait.
    EXPECT_LT(waited, std::chrono::seconds(120));
    EXPECT_TRUE(init.Called("sleep:300"));
    EXPECT_TRUE(Has(AgentLog(), "Initialize: Performing StartupSleep per setting "
                                "_ZELClient_Resource_StartupSleepSeconds = 300"));
    EXPECT_TRUE(init.control->GetStopRequest());
}

TEST_P(AgentInitialisationTest, ACrcDamagedActionSiteIsRebuiltWithAFullReport) {
    FirstStart();
    Exec("UPDATE SITEDATA_INFO SET Stats_FailuresCount = 5 WHERE SiteName = 'actionsite'");
    Site::CloseSiteDataDb();
    ASSERT_TRUE(Initialize()) << DebugLog();
    ASSERT_NE(init.actionSite, nullptr);
    EXPECT_EQ(Text(init.actionSite->m_siteLocator.UText()), cDeploymentURL);
    EXPECT_TRUE(Has(AgentLog(), "CRC mismatch while loading Action Site."));
    EXPECT_TRUE(Has(DebugLog(), "Failed Loading Action Site.  Automatically reinitialize."));
    EXPECT_TRUE(OptionsManager::The().GetFullReportNeeded());
    EXPECT_EQ(ReadFile(SiteMasthead("actionsite")), ReadFile(init.masthead));
}

TEST_P(AgentInitialisationTest, ADamagedSiteDatabaseIsSetAsideAndTheActionSiteMadeAgain) {
    FirstStart();
    const std::string database = PathOf(StoragePath::GetSiteDataDbLocation());
    const std::string stored = ReadFile(database);
    ASSERT_FALSE(stored.empty());
    std::string withNul = stored;
    for (std::size_t at = 0; at < withNul.size(); at += 97)
        withNul[at] = '\0';
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated", stored.substr(0, stored.size() / 3)},
        {"NUL bytes", withNul},
        {"10 MB of noise", std::string(10 * 1024 * 1024, '\x5a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetLoadedSites();
        ::unlink((database + "-wal").c_str());
        ::unlink((database + "-shm").c_str());
        WriteFile(database, c.bytes);
        ThreadKiller::ResetForTest();
        ASSERT_TRUE(Initialize()) << DebugLog();
        ASSERT_NE(init.actionSite, nullptr);
        EXPECT_EQ(Text(init.actionSite->m_siteLocator.UText()), cDeploymentURL);
        EXPECT_EQ(Stop(), NoStopReason);
    }
}

TEST_P(AgentInitialisationTest, AnUnchangedActionSiteLoadsFromTheSiteMap) {
    FirstStart();
    ASSERT_TRUE(Initialize()) << DebugLog();
    ASSERT_NE(init.actionSite, nullptr);
    EXPECT_EQ(Text(init.actionSite->Name()), "actionsite");
    EXPECT_FALSE(OptionsManager::The().GetFullReportNeeded()) << DebugLog();
    EXPECT_FALSE(Has(DebugLog(), "Action site masthead changed"));
    EXPECT_FALSE(init.control->GetHardClientResetPending());
}

TEST_P(AgentInitialisationTest, AChangedMastheadWithTheSameKeysReplacesBothCopies) {
    FirstStart();
    // The site holds the deployment's signed file list, as after its first gather.
    WriteFile(PathOf(StoragePath::SiteFileList(SiteData("actionsite"))),
              ReadFile(Deployment() + "/sites/actionsite/2/list"));
    UseDeploymentMasthead("--min-relay-level 9.5.0.0");
    ASSERT_NE(ReadFile(init.masthead), ReadFile(SiteMasthead("actionsite")));
    ASSERT_TRUE(Initialize()) << DebugLog();
    const std::string debug = DebugLog();
    EXPECT_TRUE(Has(debug, "Action site masthead changed"));
    EXPECT_TRUE(Has(debug, "Action site masthead keys are compatible"));
    EXPECT_EQ(ReadFile(SiteMasthead("actionsite")), ReadFile(init.masthead));
    EXPECT_EQ(ReadFile(SiteAlternateMasthead("actionsite")), ReadFile(init.masthead));
    EXPECT_FALSE(init.control->GetHardClientResetPending());
}

TEST_P(AgentInitialisationTest, AChangedMastheadWithOtherKeysStartsAClientReset) {
    FirstStart();
    // No signed file list in the site: the new masthead's keys cannot be matched.
    const std::string before = ReadFile(SiteMasthead("actionsite"));
    UseDeploymentMasthead("--min-relay-level 9.5.0.0");
    ASSERT_TRUE(Initialize()) << DebugLog();
    EXPECT_TRUE(
        Has(AgentLog(), "Action site masthead keys are not compatible, starting client reset"));
    EXPECT_TRUE(init.control->GetHardClientResetPending());
    EXPECT_TRUE(OptionsManager::The().GetFullReportNeeded());
    EXPECT_EQ(OptionsManager::The().ComputerId(), 0u);
    EXPECT_EQ(ReadFile(SiteMasthead("actionsite")), before);
}

TEST_P(AgentInitialisationTest, AMailboxSiteOfAnotherComputerStartsAClientReset) {
    UseDeploymentMasthead();
    MakeSite(SiteType(true, 0, U8(""), U8(""), true), cMailboxURL, "mailboxsite");
    ForgetLoadedSites();
    OptionsManager::The().SetComputerId(777);
    ASSERT_TRUE(Initialize()) << DebugLog();
    EXPECT_TRUE(Has(AgentLog(), "Existing mailbox site (mailboxsite12345) does not match "
                                "computer ID (777), starting client reset"));
    EXPECT_TRUE(init.control->GetHardClientResetPending());
    EXPECT_EQ(OptionsManager::The().ComputerId(), 777u);
}

TEST_P(AgentInitialisationTest, SitesOfTheSiteMapLoadOrAreReportedOneByOne) {
    FirstStart();
    MakeSite(CustomType("good"),
             "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/CustomSite_good",
             "CustomSite_good");
    MakeSite(CustomType("bad"),
             "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/CustomSite_bad",
             "CustomSite_bad");
    ForgetLoadedSites();
    Exec("UPDATE SITEDATA_INFO SET Stats_FailuresCount = 5 WHERE SiteName = 'CustomSite_bad'");
    Site::CloseSiteDataDb();
    ASSERT_TRUE(Initialize()) << DebugLog();
    EXPECT_NE(Site::FindSiteWithName(U8("CustomSite_good")), nullptr);
    EXPECT_EQ(Site::FindSiteWithName(U8("CustomSite_bad")), nullptr);
    const std::string log = AgentLog();
    EXPECT_TRUE(Has(log, "Initializing Site: CustomSite_good"));
    EXPECT_TRUE(Has(log, "CRC mismatch while loading site 'CustomSite_bad'"));
    EXPECT_TRUE(Has(DebugLog(), "FailedToLoadSite"));
}

TEST_P(AgentInitialisationTest, AnOldActionSiteInTheMapIsDeletedWithAClientReset) {
    FirstStart();
    // An action site of an older deployment, at another URL, with its masthead.
    const std::string oldURL =
        "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/oldsite";
    ASSERT_NE(MakeSite(SiteType(), oldURL, "oldsite"), nullptr);
    WriteFile(SiteMasthead("oldsite"), ReadFile(PathOf(SignedMasthead(oldURL))));
    ForgetLoadedSites();
    ASSERT_TRUE(Initialize()) << DebugLog();
    EXPECT_EQ(Site::FindSiteWithName(U8("oldsite")), nullptr);
    EXPECT_TRUE(Has(AgentLog(), "Old action site url mismatch, starting client reset"))
        << DebugLog();
    EXPECT_TRUE(init.control->GetHardClientResetPending());
    EXPECT_TRUE(init.control->IsForceRelaySelect());
    EXPECT_EQ(OptionsManager::The().ComputerId(), 0u);
}

TEST_P(AgentInitialisationTest, AStopRequestEndsTheLoadingBetweenSites) {
    FirstStart();
    MakeSite(CustomType("late"),
             "http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/CustomSite_late",
             "CustomSite_late");
    ForgetLoadedSites();
    init.control->SetStopRequest(ServiceStop);
    EXPECT_FALSE(Initialize());
    EXPECT_EQ(Site::FindSiteWithName(U8("CustomSite_late")), nullptr);
    EXPECT_EQ(init.control->GetStopReason(), NoStopReason); // the service stop reads as 0
}

TEST_P(AgentInitialisationTest, TheAllowedSitesFileSetsTheLockList) {
    UseDeploymentMasthead();
    const struct {
        const char* name;
        std::string content;
        std::set<std::string> sites;
    } cases[] = {
        {"empty array", R"({"AllowedSites": []})", {"NONE"}},
        {"no array", R"({})", {"NONE"}},
        {"two sites",
         R"({"AllowedSites": ["http://a/x", "http://b/y"]})",
         {"http://a/x", "http://b/y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(init.allowedSites, c.content);
        ASSERT_TRUE(Initialize()) << DebugLog();
        std::set<std::string> stored;
        for (const URL& url : OptionsManager::The().GetLockAvailableSites())
            stored.insert(UTF8ToStd(url.UText()));
        EXPECT_EQ(stored, c.sites);
        ForgetLoadedSites();
    }
}

TEST_P(AgentInitialisationTest, AnUnreadableAllowedSitesFileStopsWithReason35) {
    UseDeploymentMasthead();
    const std::string good = R"({"AllowedSites": ["http://a/x"]})";
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"broken", "{\"AllowedSites\": ["},
        {"truncated", good.substr(0, good.size() - 3)},
        {"NUL byte", std::string("{\"AllowedSites\": [\"http://a\0/x\"]}", 33)},
        {"10 MB of brackets", std::string(10 * 1024 * 1024, '[')},
        {"10 MB of blanks around a sound list",
         std::string(10 * 1024 * 1024, ' ') + good + std::string(16, '\n')},
        {"not an array", R"({"AllowedSites": 5})"},
        {"not a text", R"({"AllowedSites": [5]})"},
        {"not an object", R"(["http://a/x"])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        init.control = std::make_unique<ControlManager>();
        OptionsManager::The().SetLockAvailableSites({});
        WriteFile(init.allowedSites, c.content);
        EXPECT_FALSE(Initialize());
        EXPECT_EQ(Stop(), AllowedSitesReadFailure);
        EXPECT_TRUE(OptionsManager::The().GetLockAvailableSites().empty());
        ForgetLoadedSites();
        ThreadKiller::ResetForTest();
    }
    EXPECT_TRUE(Has(AgentLog(), "Error parsing the Allowed Sites file: "));
}

TEST_P(AgentInitialisationTest, ARevocationFileOfZerosCountsBothFailures) {
    UseDeploymentMasthead();
    const std::string revocations = PathOf(OptionsManager::The().GetRevocationLocation());
    ::mkdir(PathOf(OptionsManager::The().GetRevocationLocation().Parent()).c_str(), 0700);
    WriteFile(revocations, std::string(512, '\0'));
    ASSERT_TRUE(Initialize()) << DebugLog();
    EXPECT_EQ(init.counters["Revocation_Read_OpenSSLError"], 1u);
    EXPECT_EQ(init.counters["Revocation_Read_ZerosError"], 1u);
    EXPECT_TRUE(Has(AgentLog(), "Revocation_Read_ZerosError:Revocation file filled with zeros"));
    ::unlink(revocations.c_str());
}

TEST_P(AgentInitialisationTest, RevocationCountersCountFromZero) {
    RevocationLogIncrementCounter("Revocation_Read_OtherError", "first");
    RevocationLogIncrementCounter("Revocation_Read_OtherError", "second");
    EXPECT_EQ(init.counters["Revocation_Read_OtherError"], 2u);
    const std::string log = AgentLog();
    EXPECT_TRUE(Has(log, "Revocation_Read_OtherError:first"));
    EXPECT_TRUE(Has(log, "Revocation_Read_OtherError:second"));
}

TEST_P(AgentInitialisationTest, AnUpgradeFixesTheKeyStorageOnce) {
    const struct {
        const char* last;
        bool fixes;
    } cases[] = {
        {"", true},           {"9.5.0.0", true},     {"10.0", true},
        {"10.0.16.60", true}, {"10.0.16.61", false}, {"11.0.0.0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        init.calls.clear();
        if (*c.last)
            OptionsManager::The().SetLastClientVersionString(c.last);
        else
            Options().global.values.erase("LastClientVersion");
        InitializeOnce();
        EXPECT_EQ(init.calls.size(), c.fixes ? 2u : 0u);
        EXPECT_EQ(OptionsManager::The().GetLastClientVersionString(),
                  c.fixes ? std::string("10.0.16.61") : std::string(c.last));
    }
}

TEST_P(AgentInitialisationTest, UninitializeUndoesTheRunInOrder) {
    FirstStart();
    ASSERT_TRUE(Initialize());
    init.calls.clear();
    Uninitialize();
    EXPECT_THAT(init.calls, ElementsAre("stop-active-action", "release-lock"));
    EXPECT_EQ(Site::Count(), 0u);
    EXPECT_EQ(SiteMapHolder::List(), nullptr);
    const std::string debug = DebugLog();
    std::size_t at = 0;
    for (const char* line : {"StopActiveAction", "SaveChangedSites", "AdvicePool::DestroyAll",
                             "AdviceList::ReleaseAll", "SiteMapHolder::ReleaseAll",
                             "Releasing Single Instance lock.", "Uninitialize() complete"}) {
        const std::size_t found = debug.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }
}

TEST_P(AgentInitialisationTest, TheActionLocaleIsAppliedOnlyWhenEnabled) {
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    const std::string other = before == "C" ? "C.UTF-8" : "C";
    Options().strings[11] = other; // _ZELClient_ActionManager_Locale
    Options().boolean[21] = false; // _ZELClient_ActionManager_LocaleEnable
    SetLocale();
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
    Options().boolean[21] = true;
    SetLocale();
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), other);
    std::setlocale(LC_CTYPE, before.c_str());
}

TEST_P(AgentInitialisationTest, TheSecuritySetupCheckAsksTheEvaluationContext) {
    const struct {
        bool evaluates;
        const char* answer;
        bool fix;
    } cases[] = {{true, "True", true}, {true, "False", false}, {false, "True", false}};
    for (const auto& c : cases) {
        init.evaluates = c.evaluates;
        init.relevanceAnswer = c.answer;
        EXPECT_EQ(ShouldFixPermissionOfSecuritySetup(), c.fix);
    }
    EXPECT_EQ(init.evaluated, "not exists dashwell service and exists folder "
                              "\"/var/opt/ZELCommon\" and exists files whose (other write of it) "
                              "of folder \"/var/opt/ZELCommon\"");
}

INSTANTIATE_TEST_SUITE_P(Locales, AgentInitialisationTest, testing::Values("C", "C.UTF-8"));

} // namespace
