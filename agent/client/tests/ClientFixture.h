// What the initialisation and masthead-site tests share: the subscription fixture's storage
// folder, advice list and signed mastheads under the C or C.UTF-8 locale; the options over a
// double of the option cache; the debug and agent logs read back; deployments made by the test
// deployment generator; and initialisation services that record what they are asked.
#pragma once

#include "agent/client/AgentInitialisationServices.h"
#include "agent/client/tests/DebugLogDetail.h"
#include "agent/control/ControlManager.h"
#include "agent/control/ThreadKiller.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/log/LogDate.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/options/tests/FakeOptionValues.h"
#include "agent/registration/tests/PluggedRegistrationDoubles.h"
#include "agent/settings/configfiles/RegistrySimulator.h"
#include "agent/settings/configfiles/SettingsText.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/sites/advice/AdviceListReceiver.h"
#include "agent/sites/subscription/tests/SubscriptionFixture.h"
#include "foundation/formats/sqlite/SQLiteDatabase.h"
#include "testing/Fixtures.h"
#include "testing/SourceTree.h"
#include "testing/TestCertificateAuthority.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ControlManager;

namespace ClientTesting {

using namespace SubscriptionTesting;

// The option cache double of the test program, installed before the first options manager use.
inline FakeOptionValues& Options() {
    static FakeOptionValues values;
    static const bool installed = [] {
        OptionsManager::InstallOptionValues(values);
        return true;
    }();
    (void)installed;
    return values;
}

// A deployment of the test deployment generator for port 52311 with the extra arguments, made once
// per test program; its folder.
inline std::string Deployment(const std::string& arguments = "") {
    static std::map<std::string, std::unique_ptr<Testing::TemporaryFolder>> made;
    auto& folder = made[arguments];
    if (!folder) {
        folder = std::make_unique<Testing::TemporaryFolder>();
        const std::string command =
            std::string(ZEL_PYTHON3) + " '" + Testing::SourcePath(ZEL_DEPLOY_SCRIPT) +
            "' make --ca '" + Testing::TestCAFolder() + "' --out '" + folder->Child("deployment") +
            "' --port 52311 " + arguments + " > '" + folder->Child("make.out") + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    return folder->Child("deployment");
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline bool Exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Records what the initialisation asks of its services; a test sets the answers.
class RecordingInitialisationServices : public InitialisationServices {
public:
    ControlManager& Control() override { return *control; }
    std::uint32_t NumericOption(std::uint32_t id) override { return numeric[id]; }
    bool BooleanOption(std::uint32_t id) override { return boolean[id]; }
    void LoadRevocations(const FileLocation& file) override {
        TheAgentInitialisationServices().LoadRevocations(file);
    }
    bool HasMinimumSystemRequirements() override { return systemSufficient; }
    void UpgradeSettings() override { calls.push_back("upgrade-settings"); }
    void StartupSleep(std::uint32_t seconds) override {
        calls.push_back("sleep:" + std::to_string(seconds));
        if (realSleep) TheAgentInitialisationServices().StartupSleep(seconds);
    }
    void BalanceCpu() override {}
    void AddApplicationToModuleList() override {}
    void RefreshProcessTables() override { calls.push_back("process-tables"); }
    void SetPortRedirectionTunnel(std::uint32_t source, std::uint32_t destination) override {
        calls.push_back("tunnel:" + std::to_string(source) + ":" + std::to_string(destination));
    }
    void OverrideHttps(const FileLocation&) override { calls.push_back("override-https"); }
    void CreateContentManagers() override {
        calls.push_back("content-managers");
        AdvicePool::The();
    }
    void SetUpDownloads(const FileLocation&) override { calls.push_back("downloads"); }
    bool UpdateOperatorSet(const FileLocation&, const Masthead&) override {
        calls.push_back("update-operator-set");
        return operatorSetChanged;
    }
    void ResolveOperatorSites(const FileLocation&, const URL& url) override {
        calls.push_back("resolve-operator-sites:" + UTF8ToStd(url.UText()));
    }
    void ResolveCustomSites() override { calls.push_back("resolve-custom-sites"); }
    void SetInspectorBlacklist(const std::string& text) override {
        calls.push_back("blacklist:" + text);
    }
    FileLocation AllowedSitesFile() override { return LocationOf(allowedSites); }
    FileLocation ActionMasthead() override { return LocationOf(masthead); }
    FileLocation ActionMastheadBackup() override { return LocationOf(masthead + ".bak1024"); }
    Site* ActionSite() override { return actionSite; }
    void SetActionSite(Site* site) override { actionSite = site; }
    void StopActiveAction() override { calls.push_back("stop-active-action"); }
    std::uint32_t ReadCounter(std::string_view name) override {
        const auto found = counters.find(std::string(name));
        return found == counters.end() ? 0 : found->second;
    }
    void WriteCounter(std::string_view name, std::uint32_t value) override {
        counters[std::string(name)] = value;
    }
    void AdjustFileOwnershipAndSecurity(const FileLocation& location) override {
        calls.push_back("adjust:" + UTF8ToStd(location.Name().NameURef()));
    }
    void ReleaseSingleInstanceLock() override { calls.push_back("release-lock"); }
    bool HaveAuthenticationCertificate() override { return haveCertificate; }
    bool TestClientAuthentication(std::uint64_t, const FileLocation& file) override {
        return validMastheads.count(PathOf(file)) != 0;
    }
    bool RefreshFipsMode(const FileLocation&) override {
        calls.push_back("refresh-fips");
        return fipsRefreshes;
    }
    void TransferToRegistration(const Masthead&) override { calls.push_back("registration"); }
    void PauseWorkersForNewSettings() override { calls.push_back("pause-workers"); }
    bool EvaluateRelevanceAsString(std::string_view expression, std::string& out) override {
        evaluated = std::string(expression);
        out = relevanceAnswer;
        return evaluates;
    }
    void NewSite(Site& site) override {
        calls.push_back("new-site:" + UTF8ToStd(site.Name()));
        if (newSiteFailure) newSiteFailure();
    }
    void UpdateSite(Site& site) override {
        calls.push_back("update-site:" + UTF8ToStd(site.Name()));
    }

    bool Called(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    std::unique_ptr<ControlManager> control = std::make_unique<ControlManager>();
    std::map<std::uint32_t, std::uint32_t> numeric;
    std::map<std::uint32_t, bool> boolean;
    std::map<std::string, std::uint32_t> counters;
    std::vector<std::string> calls;
    std::set<std::string> validMastheads;
    std::string masthead, allowedSites, evaluated, relevanceAnswer;
    Site* actionSite = nullptr;
    // Thrown from NewSite, as a failure after the site was made.
    std::function<void()> newSiteFailure;
    bool systemSufficient = true, realSleep = false, operatorSetChanged = false;
    bool haveCertificate = false, fipsRefreshes = true, evaluates = false;
};

class ClientFixture : public SubscriptionFixture {
protected:
    void SetUp() override {
        SubscriptionFixture::SetUp();
        StoragePath::Create();
        SiteMapHolder::ResetCheckedForTests();
        FakeOptionValues& options = Options();
        options.global.values.clear();
        options.boolean.clear();
        options.strings.clear();
        options.numeric.clear();
        options.numeric[6] = 10;
        options.numeric[7] = 52428800;
        options.numeric[62] = 90;        // the agent log's days
        options.numeric[63] = 104857600; // and its size limit
        options.files[1] = scratch.Child("debug.log");
        options.mastheadLocation = LocationOf(scratch.Child("actionsite.azqm"));
        SetDebugLogDetail(options);
        Log::ResetForTest();
        UseConfigFiles(ConfigFilePathsIn(scratch));
        SetConfigFileToReparse();
        ThreadKiller::ResetForTest();
        OptionsManager::The().SetFullReportNeeded(false);
        OptionsManager::The().SetComputerId(12345);
        init.masthead = scratch.Child("actionsite.azqm");
        init.allowedSites = scratch.Child("AllowedSites.json");
        InitialisationServices::Install(&init);
    }
    void TearDown() override {
        InitialisationServices::Install(nullptr);
        // The settings files are the process's: later tests (and their children) find the
        // installed ones again, not this test's deleted scratch copies.
        UseConfigFiles(ConfigFilePaths{});
        AdviceListReceiver::context = nullptr;
        Log::ResetForTest();
        Options().numeric[6] = 0;
        SetDebugLogDetail(Options());
        ThreadKiller::ResetForTest();
        // The advice pool made its own advice list.
        AdvicePool::DestroyAll();
        ContentAdviceList::ReleaseAll();
        AdviceList::Install(advice.get());
        SubscriptionFixture::TearDown();
    }

    // Puts the masthead file in place as the action masthead.
    void UseMasthead(const std::string& path) { WriteFile(init.masthead, ReadFile(path)); }
    void UseDeploymentMasthead(const std::string& arguments = "") {
        UseMasthead(Deployment(arguments) + "/actionsite.azqm");
    }

    // Client settings in the settings file, parsed again.
    void ClientSettings(const std::vector<std::pair<std::string, std::string>>& settings) {
        WriteFile(scratch.Child("zelclient.config"), ClientSettingsText(settings));
        SetConfigFileToReparse();
        ReparseConfigFile();
    }

    // The lines so far.
    std::string DebugLog() const { return ReadFile(scratch.Child("debug.log")); }
    static std::string AgentLog() {
        return ReadFile(reinterpret_cast<const char*>(LogDate().PathLocation().LibPath().begin()));
    }
    static bool Has(const std::string& log, const std::string& text) {
        return log.find(text) != std::string::npos;
    }

    // What survives a restart of the agent: the stored sites, not the objects.
    void ForgetLoadedSites() {
        AdvicePool::DestroyAll();
        Site::DestroyAll();
        SiteMapHolder::ReleaseAll();
        Site::CloseSiteDataDb();
        SiteMapHolder::ResetCheckedForTests();
        init.actionSite = nullptr;
        init.control = std::make_unique<ControlManager>();
        OptionsManager::The().SetFullReportNeeded(false);
    }
    static void Exec(const std::string& sql) { SQLite::exec(Site::GetSiteDataDb(), sql.c_str()); }

    // Registration's services and client authentication, for the managers that reach them.
    PluggedRegistrationDoubles registrationDoubles;
    RecordingInitialisationServices init;
};

} // namespace ClientTesting
