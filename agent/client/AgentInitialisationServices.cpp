// The agent's own initialisation services, over the platform and the managers the start-up
// creates, and the installed ones.
#include "agent/client/AgentInitialisationServices.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/JobThread.h"
#include "agent/client/AgentServices.h"
#include "agent/client/MissingRequiredService.h"
#include "agent/client/SitesFromMasthead.h"
#include "agent/control/ControlManager.h"
#include "agent/control/ThreadKiller.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/gather/GatherManager.h"
#include "agent/control/instance/ClientPlatform.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/operators/OperatorSiteSets.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/crypto/CryptoSetUp.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/eval/context/InspectorLibraryList.h"
#include "agent/eval/evaluator/ClientCpuBudget.h"
#include "agent/eval/fastquery/FastEvaluationManager.h"
#include "agent/main/ProcessTable.h"
#include "agent/main/commands/SettingsUpgrade.h"
#include "agent/main/driver/UIConnect.h"
#include "agent/main/loop/MainLoopHelpers.h"
#include "agent/net/http/download/Download.h"
#include "agent/net/http/tls/HttpsTrustSettings.h"
#include "agent/net/relayselect/RelayNames.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/PlatformOptions.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/sites/advice/AdvicePool.h"
#include "agent/sites/content/MessageCache.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/masthead/Masthead.h"
#include "agent/sites/subscription/CustomSites.h"
#include "files/storage/ReservedNames.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/fileio/FileOperations.h"
#include "relevance/engine/registry/EngineContext.h"

#include <algorithm>

namespace {

InitialisationServices* theInitialisationServices = nullptr;
// The agent's operator-site sets, from the action masthead.
MastheadOperatorSetManager theOperatorSets;

// The FIPS set-up's messages go to the agent log in the local character set.
void FipsModeMessage(const char* message) {
    Log::MakeL8BitEntry(message);
}

} // namespace

ControlManager& AgentInitialisationServices::Control() {
    return ControlManager::The();
}

std::uint32_t AgentInitialisationServices::NumericOption(std::uint32_t id) {
    return GetOptionValueNumeric(id);
}

bool AgentInitialisationServices::BooleanOption(std::uint32_t id) {
    return GetOptionValueBoolean(id);
}

bool AgentInitialisationServices::HasMinimumSystemRequirements() {
    return ::HasMinimumSystemRequirements();
}

void AgentInitialisationServices::UpgradeSettings() {
    ::UpgradeSettings();
}

void AgentInitialisationServices::StartupSleep(std::uint32_t seconds) {
    // The wait takes milliseconds in 32 bits: long sleeps wait a day at a time.
    constexpr std::uint64_t dayMilliseconds = 86400u * 1000u;
    std::uint64_t left = std::uint64_t{seconds} * 1000u;
    while (left > 0) {
        const std::uint64_t now = std::min(left, dayMilliseconds);
        if (ThreadKiller::WaitForKill(static_cast<std::uint32_t>(now))) return;
        left -= now;
    }
}

void AgentInitialisationServices::BalanceCpu() {
    ClientCpuBudget::The().Balance();
}

void AgentInitialisationServices::AddApplicationToModuleList() {
    ::AddApplicationToModuleList();
}

void AgentInitialisationServices::LoadRevocations(const FileLocation& file) {
    ::LoadRevocations(file, X509RevocationStore::The());
}

void AgentInitialisationServices::RefreshProcessTables() {
    ProcessTable& table = ProcessTable::TheProcessTable();
    table.RefreshConflictTable();
    table.RefreshTrickleConflictTable();
    SelectDownloadModule();
}

void AgentInitialisationServices::SetPortRedirectionTunnel(std::uint32_t source,
                                                           std::uint32_t destination) {
    Download::SetPortRedirectionTunnel(source, destination);
    SetRelaySelectPortRedirectionTunnel(source, destination);
}

void AgentInitialisationServices::OverrideHttps(const FileLocation& certificate) {
    ::OverrideHttps(certificate);
    HttpOverrideHttps(certificate);
}

void AgentInitialisationServices::CreateContentManagers() {
    AdvicePool::The();
    NotationCache::TheNotationCache();
    MessageCache::TheMessageCache();
    GatherManager::The();
    EvaluationManager::The();
}

void AgentInitialisationServices::SetUpDownloads(const FileLocation& downloadFolder) {
    ClientDownloadManager& downloads = ClientDownloadManager::The();
    const FileLocation& global = StoragePath::GetGlobalLocation();
    downloads.SetStoragePath(downloadFolder);
    downloads.SetCacheLoc(global.Child(cRESERVED_DIRECTORY_CACHE));
    downloads.SetVornhiveCacheLoc(global.Child(cRESERVED_DIRECTORY_PEERCACHE));
    downloads.GetPluginManager().Initialize(global.Child(cRESERVED_DIRECTORY_PLUGINS));
    // The transfer progress of actions no longer active is dropped at each pass.
    ClientDownloadManager::SetActiveTest(
        [](std::uint64_t id) { return ActionManager::The().ActionOrParentIsActive(id); });
    // The folder into which further CA certificates of direct downloads may be dropped.
    try {
        ForceDirectoryExistence(JobThread::GetAppCaCertPath());
    } catch (const FileIOError&) {
    }
}

bool AgentInitialisationServices::UpdateOperatorSet(const FileLocation& file,
                                                    const Masthead& masthead) {
    return theOperatorSets.UpdateSet(file, masthead);
}

void AgentInitialisationServices::ResolveOperatorSites(const FileLocation& file, const URL& url) {
    theOperatorSets.ResolveOperatorSites(file, url);
}

void AgentInitialisationServices::ResolveCustomSites() {
    ::ResolveCustomSites();
}

void AgentInitialisationServices::SetInspectorBlacklist(const std::string& blacklist) {
    static ClientBlacklistLog log;
    Set_Inspector_Blacklist(StdToUTF8Ref(blacklist), &log, nullptr);
}

FileLocation AgentInitialisationServices::AllowedSitesFile() {
    const FileLocation& executable = StoragePath::GetExecutableLocation();
    const FileLocation folder =
        executable.IsEmpty() ? FileLocation(U8("/opt/ZELClient/bin")) : executable.Parent();
    return folder.Child(U8("AllowedSites.json"));
}

FileLocation AgentInitialisationServices::ActionMasthead() {
    return UnixPlatform::ActionMasthead();
}

FileLocation AgentInitialisationServices::ActionMastheadBackup() {
    return UnixPlatform::ActionMastheadBackup();
}

bool AgentInitialisationServices::EvaluateRelevanceAsString(std::string_view expression,
                                                            std::string& out) {
    return EvaluateRelevanceInAgentContext(expression, out);
}

Site* AgentInitialisationServices::ActionSite() {
    return ActionManager::The().GetActionSite();
}

void AgentInitialisationServices::SetActionSite(Site* site) {
    ActionManager::The().SetActionSite(site);
}

void AgentInitialisationServices::StopActiveAction() {
    ActionManager::The().StopActiveAction(true);
}

std::uint32_t AgentInitialisationServices::ReadCounter(std::string_view name) {
    return UnixPlatform::ZELGlobalOptionStore().GetUInt32WithDefault(StdToUTF8Ref(name), 0);
}

void AgentInitialisationServices::WriteCounter(std::string_view name, std::uint32_t value) {
    UnixPlatform::UnixZELSubsectionStore& store = UnixPlatform::ZELGlobalOptionStore();
    if (store.SetUInt32(StdToUTF8Ref(name), value)) store.Flush(StdToUTF8Ref(name));
}

void AgentInitialisationServices::AdjustFileOwnershipAndSecurity(const FileLocation& location) {
    ::AdjustFileOwnershipAndSecurity(location);
}

void AgentInitialisationServices::ReleaseSingleInstanceLock() {
    ::ReleaseSingleInstanceLock();
}

bool AgentInitialisationServices::HaveAuthenticationCertificate() {
    return ClientAuthentication::The().HaveAuthenticationCertificate();
}

bool AgentInitialisationServices::TestClientAuthentication(std::uint64_t computerId,
                                                           const FileLocation& masthead) {
    try {
        ClientAuthentication::The().TestAndSetClientAuthentication(
            computerId, masthead, OptionsManager::The().KeyStorageLocation());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool AgentInitialisationServices::RefreshFipsMode(const FileLocation& masthead) {
    return RefreshFipsModeFromConfiguration(masthead, &FipsModeMessage, 65535);
}

void AgentInitialisationServices::TransferToRegistration(const Masthead& masthead) {
    RegistrationManager::The().TransferActionSiteMastheadInformation(masthead, ActionMasthead());
}

void AgentInitialisationServices::PauseWorkersForNewSettings() {
    if (FastEvaluationManager::IsInitialized() && !FastEvaluationManager::The().IsPaused())
        FastEvaluationManager::The().Pause(1);
}

void AgentInitialisationServices::NewSite(Site& site) {
    UIConnect::NewSite(site);
}

void AgentInitialisationServices::UpdateSite(Site& site) {
    UIConnect::UpdateSite(site);
}

AgentInitialisationServices& TheAgentInitialisationServices() {
    static AgentInitialisationServices services;
    return services;
}

void InitialisationServices::Install(InitialisationServices* services) {
    theInitialisationServices = services;
}

bool InitialisationServices::IsInstalled() {
    return theInitialisationServices != nullptr;
}

InitialisationServices& InitialisationServices::Current() {
    if (theInitialisationServices == nullptr)
        throw MissingRequiredService("initialisation services");
    return *theInitialisationServices;
}
