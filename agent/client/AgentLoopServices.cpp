// The service loop's services on the agent's real managers.
#include "agent/client/AgentLoopServices.h"

#include "agent/client/ClientMain.h"
#include "agent/client/LoopDebugLog.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/offers/VUPOfferManager.h"
#include "agent/client/AgentServices.h"
#include "agent/client/SitesFromMasthead.h"
#include "agent/control/ControlManager.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/gather/GatherManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/polling/CommandPollingManager.h"
#include "agent/control/properties/PropertyManager.h"
#include "agent/eval/fastquery/FastEvaluationManager.h"
#include "agent/main/ProcessTable.h"
#include "agent/main/driver/DriverServices.h"
#include "agent/main/loop/MainLoopHelpers.h"
#include "agent/main/upload/UploadManager.h"
#include "agent/main/workers/WorkerSetup.h"
#include "agent/net/SelectedHostSelectorEntry.h"
#include "agent/net/a2a/A2AServer.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/net/persistent/PersistentConnectionManager.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegisterAgent.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/registration/RelaySelector.h"
#include "agent/reports/ReportManager.h"
#include "agent/reports/archive/ArchiveManager.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/PlatformOptions.h"
#include "agent/settings/UnixSettingStore.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/settings/options/SettingValueReaders.h"
#include "agent/settings/power/PowerHistory.h"
#include "agent/sites/Site.h"
#include "agent/sites/SiteType.h"
#include "agent/sites/advice/AdvicePool.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/content/AdviceList.h"
#include "agent/sites/content/CachedNotation.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/versions/SiteVersionNumbers.h"
#include "agent/ui/UIData.h"
#include "agent/ui/UIMain.h"
#include "agent/ui/compliance/ClientAPIManager.h"
#include "files/storage/ReservedNames.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/formats/url/PercentCoding.h"
#include "foundation/formats/url/URL.h"
#include "foundation/formats/url/URLInfo.h"
#include "foundation/io/fileutil/CpuBudget.h"
#include "foundation/io/measurelog/ClientMeasureLogger.h"
#include "foundation/threads/BackgroundWorker.h"
#include "relevance/inspectors/sessions/SessionInfo.h"

#include <memory>

#include <vector>

namespace {

// Option-cache ids the loop reads directly.
constexpr std::uint32_t cUIRemoteOption = 31;
constexpr std::uint32_t cIgnoreForceRefreshOption = 42;
constexpr std::uint32_t cEnablePowerHistoryOption = 36;
constexpr std::uint32_t cPowerHistoryIdleThresholdOption = 73;
constexpr std::uint32_t cPowerHistoryTrackingWindowOption = 74;
constexpr std::uint32_t cPowerHistoryMonitorPollOption = 75;
constexpr std::uint32_t cPowerHistoryCleanupOption = 76;
constexpr std::uint32_t cPowerHistoryMaximumEventsOption = 77;

OptionsManager& Options() {
    return OptionsManager::The();
}
ControlManager& Control() {
    return ControlManager::The();
}

std::string UrlText(const URL& url) {
    return UTF8ToStd(url.UText());
}

// The registration throttle's view of the control manager.
class ControlThrottle : public RegistrationThrottleControl {
public:
    bool GetAccelerateForUI() const override { return Control().GetAccelerateForUI(); }
    bool IsUnregistered() const override { return Control().IsUnregistered(); }
    void DelayReRegistration(TimeInterval delay) override { Control().DelayReRegistration(delay); }
};

// The evaluation-speed check's view of the agent; no main dialog is ever shown by this agent.
class AgentUICheck : public ClientUICheckServices {
public:
    std::uint32_t GetEvaluationSpeed() override { return Options().GetEvaluationSpeed(); }
    bool ExistsMDVisible() override { return false; }
    bool GetAccelerateForUI() override { return Control().GetAccelerateForUI(); }
    void GoUI() override { EvaluationManager::The().GoUI(); }
    void GoIdle() override { EvaluationManager::The().GoIdle(); }
};

bool& GatherFlag(GatherRequest request) {
    ControlManager& control = Control();
    switch (request) {
    case GatherRequest::All:
        return control.gatherAllPending;
    case GatherRequest::Action:
        return control.gatherActionPending;
    case GatherRequest::Mailbox:
        return control.gatherMailboxPending;
    case GatherRequest::Selected:
        break;
    }
    return control.gatherSelectedPending;
}

Site* MutableSite(const Site* site) {
    // The loop holds the action site read-only; the version to gather is the site's own field.
    return const_cast<Site*>(site);
}

} // namespace

void InstallLoopServices() {
    SetLoopServices(&TheAgentLoopServices());
}

AgentLoopServices& TheAgentLoopServices() {
    static AgentLoopServices services;
    return services;
}

Instant AgentLoopServices::Now() {
    return Instant::Now();
}
TimeMark AgentLoopServices::TimeMarkNow() {
    return TimeMark::Now();
}
bool AgentLoopServices::ServiceMessageLoop() {
    return Control().ServiceMessageLoop();
}
bool AgentLoopServices::GetStopRequest() {
    return Control().GetStopRequest();
}
void AgentLoopServices::SetStopRequest(StopReason reason) {
    Control().SetStopRequest(reason);
}
void AgentLoopServices::Sleep(std::uint32_t total, std::uint32_t slice, bool wakeOnMessage) {
    Control().Sleep(total, slice, wakeOnMessage);
}
void AgentLoopServices::Balance() {
    if (cpuBudget != nullptr) cpuBudget->Balance();
}
void AgentLoopServices::StartEvaluationTimeInterval(unsigned long kind) {
    EvaluationManager::The().StartEvaluationTimeInterval(kind);
}

void AgentLoopServices::AgentLog(std::string_view text) {
    Log::MakeEntry(text);
}
void AgentLoopServices::DebugMessage(std::string_view text) {
    LoopDebugMessage(text);
}
void AgentLoopServices::LogUnexpectedError() {
    LoopUnexpectedError();
}
void AgentLoopServices::ActionDebugMessage(std::uint64_t actionId, std::string_view text) {
    LoopActionDebugMessage(actionId, text);
}
void AgentLoopServices::FailedToLoadActionSite() {
    LoopFailedToLoadActionSite();
}
void AgentLoopServices::SetLogDetail() {
    if (optionValues != nullptr) LoopSetLogDetail(*optionValues);
}

bool AgentLoopServices::IsPaused(BackgroundWorker& worker) {
    return worker.IsPaused();
}
void AgentLoopServices::Pause(BackgroundWorker& worker, unsigned long seconds) {
    worker.Pause(seconds);
}
void AgentLoopServices::Resume(BackgroundWorker& worker, unsigned long seconds) {
    worker.Resume(seconds);
}

void AgentLoopServices::SetAuthenticationFromOptions(AuthenticationHandler& authentication) {
    OptionsManager& options = Options();
    authentication.Set(StdToUTF8Ref(options.GetProxyUser()), StdToUTF8Ref(options.GetProxyPass()),
                       StdToUTF8Ref(options.GetProxyDomain()), {}, {},
                       StdToUTF8Ref(options.GetProxyServer()), options.GetProxyPort(),
                       options.GetEncryptedProxyCredInUse(), options.GetRequireTLS12(),
                       options.GetIPFamilyPreferred());
}

void AgentLoopServices::ConfigureUploadWorker(UploadManager* uploadManager) {
    if (uploadManager == nullptr) return;
    AuthenticationHandler handler;
    SetAuthenticationFromOptions(handler);
    uploadManager->SetAuthHandler(handler);
    uploadManager->SetClientAuthenticationCredentials(
        ClientAuthentication::The().GetClientAuthenticationCredentials());
    ConfigureUploadManager(uploadManager);
}

void AgentLoopServices::SetUploadRelayUrl(UploadManager* uploadManager, const std::string& url) {
    if (uploadManager != nullptr) uploadManager->SetParentRelayURL(url);
}

void AgentLoopServices::ConfigureAndResumeFastEvaluation(const std::string& reportUrl,
                                                         const std::string& baseRelayUrl) {
    ConfigureAndResumeFastEvaluationManager(Options(), reportUrl, baseRelayUrl);
}

void AgentLoopServices::ConfigureAndResumeHttpServer() {
    ConfigureAndResumeHttpServerManager(Options());
}

bool AgentLoopServices::RefreshCommunicationControls() {
    return Options().RefreshCommunicationControls(true);
}
bool AgentLoopServices::RefreshPeerControls() {
    return Options().RefreshPeerControls();
}
bool AgentLoopServices::RefreshHttpServerControls() {
    return Options().RefreshHttpServerControls();
}
bool AgentLoopServices::RefreshQueryControls() {
    return Options().RefreshQueryControls();
}
void AgentLoopServices::RefreshRealtimeControls() {
    Options().RefreshRealtimeControls();
    Options().RefreshObfuscatedKeys();
    RefreshEnableMiniDump();
}
void AgentLoopServices::RefreshTimeZoneInfo() {
    ::RefreshTimeZoneInfo();
}
void AgentLoopServices::OptionCacheUpdate() {
    OptionCache::The().Update();
    FollowOfferModeSetting();
}
std::uint64_t AgentLoopServices::ComputerId() {
    return Options().ComputerId();
}

std::string AgentLoopServices::BuildUploadParentRelay() {
    URL url;
    Options().BuildUploadParentRelay(url);
    return UrlText(url);
}
std::string AgentLoopServices::BuildReportUrl() {
    URL url;
    Options().BuildReportUrl(url);
    return UrlText(url);
}
std::string AgentLoopServices::GetBaseRelayUrl() {
    URL url;
    Options().GetBaseRelayUrl(url);
    return UrlText(url);
}
std::string AgentLoopServices::RegistrationAuthority() {
    URL url;
    Options().BuildRegistrationUrl(url);
    try {
        const URLInfo info(url);
        if (!info.HasAuthority()) return {};
        const std::string authority = UTF8ToStd(info.Authority().UText());
        return PercentDecode(ConstData(std::string_view(authority)));
    } catch (const std::exception&) {
        return {};
    }
}
std::string AgentLoopServices::RelayControlServer() {
    return Options().RelayControlServer();
}
std::string AgentLoopServices::UIRemote() {
    bool isSet = false;
    return UTF8ToStd(OptionCache::The().GetValueString(cUIRemoteOption, isSet));
}
bool AgentLoopServices::GetCommandPollEnable() {
    return Options().GetCommandPollEnable();
}
std::uint32_t AgentLoopServices::GetCommandPollIntervalSeconds() {
    return Options().GetCommandPollIntervalSeconds();
}
bool AgentLoopServices::GetIgnoreForceRefresh() {
    return OptionCache::The().GetValueBoolean(cIgnoreForceRefreshOption);
}
bool AgentLoopServices::GetPersistentConnectionEnabled() {
    return Options().GetPersistentConnectionEnabled();
}
bool AgentLoopServices::GetDownloadResetOnRelaySwitch() {
    return Options().GetDownloadResetOnRelaySwitch();
}
bool AgentLoopServices::GetVornhiveEnabled() {
    return Options().GetVornhiveEnabled();
}
bool AgentLoopServices::GetProxyConfigChanged() {
    return Options().GetProxyConfigChanged();
}
bool AgentLoopServices::GetHighPriorityActive() {
    return Options().GetHighPriorityActive();
}
std::uint32_t AgentLoopServices::GetActionWork() {
    return Options().GetActionWork();
}
bool AgentLoopServices::GetQuietEnable() {
    return Options().GetQuietEnable();
}
std::string AgentLoopServices::GetQuietStartTime() {
    return Options().GetQuietStartTime();
}
std::uint32_t AgentLoopServices::GetQuietSeconds() {
    return Options().GetQuietSeconds();
}
bool AgentLoopServices::GetIsQuarantined() {
    return Options().GetIsQuarantined();
}
void AgentLoopServices::SetIsQuarantined(bool quarantined) {
    Options().SetIsQuarantined(quarantined);
}
bool AgentLoopServices::QuarantineModeRelayListEmpty() {
    return Options().QuarantineModeRelayList().empty();
}
void AgentLoopServices::SetFullReportNeeded(bool needed) {
    Options().SetFullReportNeeded(needed);
}
void AgentLoopServices::ResetReportSequenceNumbers() {
    Options().SetReportSequenceNumber(1);
    Options().SetLastFullReportSequenceNumber(1);
}
void AgentLoopServices::ClearServerVersionStrings() {
    Options().SetRegistrationServerVersionString("");
    Options().SetLastRelayVersionString("");
}
std::uint64_t AgentLoopServices::GetActiveActionId() {
    return Options().GetActiveActionId();
}
std::uint8_t AgentLoopServices::GetActiveActionFailureReason() {
    return Options().GetActiveActionFailureReason();
}
void AgentLoopServices::ClearActiveAction() {
    Options().SetActiveActionId(0, 0);
}
void AgentLoopServices::ClearStartupNormalSpeedSetting() {
    SetSettingValueBoolean(U8("_ZELClient_Resource_StartupNormalSpeed"), false);
}

void AgentLoopServices::ResetStoreDates() {
    UnixPlatform::ZELSettingStore().ResetDates();
    UnixPlatform::ZELSitesStore().ResetDates();
}
void AgentLoopServices::RemoveClientSettingsForReset() {
    UnixPlatform::UnixSettingStore& store = UnixPlatform::ZELSettingStore();
    store.RemoveSettings(U8("Administrators"));
    store.RemoveSettings(U8("CustomSites"));
    store.RemoveSettingsWithPrefix(U8("Client"), U8("__Group_"));
    store.RemoveSettingsWithPrefix(U8("Client"), U8("__Client_Role_"));
}
void AgentLoopServices::ClearRelaySettings() {
    OptionsManager& options = Options();
    options.SetPrimaryDownloadRelayUrl(URLPath());
    options.SetSecondaryDownloadRelayUrl(URLPath());
    options.SetManualRelayList("");
    options.SetFailoverRelayUrl(URLPath());
    options.SetFailoverRelayList("");
}
void AgentLoopServices::FlushSettings() {
    UnixPlatform::ZELSettingStore().Flush();
}

bool AgentLoopServices::IsUnregistered() {
    return Control().IsUnregistered();
}
bool AgentLoopServices::AllowGather() {
    return Control().AllowGather();
}
void AgentLoopServices::ClearAllowGather() {
    Control().ClearAllowGather();
}
bool AgentLoopServices::GetGatherRequest(GatherRequest request) {
    return GatherFlag(request);
}
void AgentLoopServices::SetGatherRequest(GatherRequest request) {
    GatherFlag(request) = true;
}
void AgentLoopServices::ClearGatherRequests() {
    for (GatherRequest request : {GatherRequest::All, GatherRequest::Action, GatherRequest::Mailbox,
                                  GatherRequest::Selected})
        GatherFlag(request) = false;
}
Instant AgentLoopServices::IPChanged(Instant now) {
    return Control().IPChanged(now);
}
void AgentLoopServices::TriggerConnectionEvent(AuthenticationHandler& authentication) {
    Control().TriggerConnectionEvent(&authentication);
}
void AgentLoopServices::GetConnectedToZELNetwork(AuthenticationHandler& authentication) {
    Control().GetConnectedToZELNetwork(&authentication);
}
bool AgentLoopServices::NeedToRegister(const std::string& folder, bool& relaySelectNeeded,
                                       bool& delayOnIPChange) {
    return Control().NeedToRegister(folder, relaySelectNeeded, delayOnIPChange);
}
bool AgentLoopServices::SkipRegistrationForChildUI() {
    ControlThrottle throttle;
    return ::SkipRegistrationForChildUI(throttle);
}
IPAddressUnified AgentLoopServices::GetConnectedAddress() {
    return Control().GetConnectedAddress();
}
bool AgentLoopServices::GetClientResetPending() {
    return Control().GetClientResetPending();
}
bool AgentLoopServices::GetHardClientResetPending() {
    return Control().GetHardClientResetPending();
}
void AgentLoopServices::ClearClientResetPending() {
    Control().ClearClientResetPending();
}
void AgentLoopServices::RunUnregistered() {
    Control().RunUnregistered(false);
}
void AgentLoopServices::ForceRegister(RegisterOrRelaySelectReason reason) {
    Control().ForceRegister(reason);
}
void AgentLoopServices::ForceRelaySelect(RegisterOrRelaySelectReason reason) {
    Control().ForceRelaySelect(reason);
}
void AgentLoopServices::ClearSelectedRelay() {
    Control().ClearSelectedRelay();
}
void AgentLoopServices::EnterPowerSaveMode(AuthenticationHandler& authentication) {
    Control().EnterPowerSaveMode(authentication);
}
ControlCommand AgentLoopServices::TakeActionCommand() {
    return ::TakeActionCommand();
}
ControlCommand AgentLoopServices::GetPendingCommand() {
    return Control().GetPendingCommand();
}
ControlCommand AgentLoopServices::GetPolledCommand() {
    return CommandPollingManager::The().GetPendingCommand();
}
void AgentLoopServices::PollForCommands(AuthenticationHandler& authentication, bool logIt) {
    CommandPollingManager::The().PollForCommands(authentication, logIt);
}

bool AgentLoopServices::RelaySelectionUnderWay() {
    return !RelaySelector::The().IsIdle();
}
bool AgentLoopServices::IsLocalRelay() {
    return RelaySelector::The().UsesLocalRelay();
}
bool AgentLoopServices::RegisterAgent(const std::string& actionSiteUrl,
                                      const std::string& actionSiteFolder, bool withCurrentRelay,
                                      ClientMeasureLogger* measureLogger, bool delayOnIPChange,
                                      bool& busy) {
    return ::RegisterAgent(URL(StdToUTF8Ref(actionSiteUrl)),
                           FileLocation(StdToUTF8Ref(actionSiteFolder)), withCurrentRelay,
                           *measureLogger, delayOnIPChange, busy);
}
LoopRelayIdentity AgentLoopServices::SelectedRelay() {
    const HostSelectorEntry& entry = SelectedHostSelectorEntry();
    return {entry.hostName, entry.address, entry.port};
}
void AgentLoopServices::ClearIPResetCount() {
    RelaySelector::The().ClearIPResetCount();
}
void AgentLoopServices::UpdateAllowedHashAlgorithms() {
    ::UpdateAllowedHashAlgorithms();
}
bool AgentLoopServices::IsUploadCompatible() {
    return RegistrationManager::The().IsUploadCompatible();
}
bool AgentLoopServices::IsFastEvalCompatible() {
    return RegistrationManager::The().IsFastEvalCompatible();
}
bool AgentLoopServices::IsAuthenticationCompatible() {
    return RegistrationManager::The().IsAuthenticationCompatible();
}
bool AgentLoopServices::IsAppLoggingCompatible() {
    return RegistrationManager::The().IsappLoggingCompatible();
}
void AgentLoopServices::UninitializeRelaySelector() {
    RelaySelector::The().Uninitialize();
}
void AgentLoopServices::TurnQuarantineModeOff() {
    RelaySelector::The().SetupRelayQuarantineMode(false, nullptr, nullptr);
    RelaySelector::The().ApplyRelayQuarantineMode(true);
}
bool AgentLoopServices::HaveAuthenticationCertificate() {
    return ClientAuthentication::The().HaveAuthenticationCertificate();
}

bool AgentLoopServices::ComputerNameChanged(std::string& lastSeen) {
    CopiedUString<UTF8> name(StdToUTF8Ref(lastSeen));
    if (!IfComputerNameChangedAndUpdate(name)) return false;
    lastSeen = UTF8ToStd(name.Ref());
    return true;
}
void AgentLoopServices::UpdateLocalUserOnConsole(const std::string* user) {
    // The setting is UTF-8; the session code matches it as bytes of the local encoding, which
    // for every name it can hold is the same.
    UpdateLocalUserOnConsoleFromMainThread(user != nullptr ? user->c_str() : nullptr);
}
void AgentLoopServices::ClientUICheck() {
    AgentUICheck check;
    ::ClientUICheck(check);
}
void AgentLoopServices::MainLoopCacheRefresh() {
    ::MainLoopCacheRefresh::The().CallFunctions();
}

bool AgentLoopServices::PendingWork() {
    return EvaluationManager::The().PendingWork();
}
void AgentLoopServices::Evaluate() {
    EvaluationManager::The().Evaluate();
}
bool AgentLoopServices::CycleComplete() {
    return EvaluationManager::The().m_cycleComplete;
}
bool AgentLoopServices::FullCycleDone() {
    return EvaluationManager::The().m_fullCycleDone;
}
bool AgentLoopServices::StartupNormalSpeed() {
    return EvaluationManager::The().m_startupNormalSpeed;
}
void AgentLoopServices::ClearStartupNormalSpeed() {
    EvaluationManager::The().m_startupNormalSpeed = false;
}
void AgentLoopServices::UpdateProcessingAction() {
    EvaluationManager::The().UpdateProcessingAction();
}
void AgentLoopServices::RestartIdle() {
    EvaluationManager::The().RestartIdle(false);
}
void AgentLoopServices::RestartNormal() {
    EvaluationManager::The().RestartNormal();
}
void AgentLoopServices::GoNormal() {
    EvaluationManager::The().GoNormal();
}
void AgentLoopServices::ProcessActionSite() {
    EvaluationManager::The().ProcessActionSite(false);
}
void AgentLoopServices::SetProcessingAction() {
    EvaluationManager::The().SetProcessingAction();
}

void AgentLoopServices::GatherAll(AuthenticationHandler& authentication) {
    GatherManager::The().GatherAll(authentication);
}
void AgentLoopServices::AutomaticGather(bool force, AuthenticationHandler& authentication) {
    GatherManager::The().AutomaticGather(force, authentication);
}
void AgentLoopServices::GatherAction(AuthenticationHandler& authentication) {
    GatherManager::The().GatherAction(authentication);
}
void AgentLoopServices::GatherOpSites(AuthenticationHandler& authentication) {
    GatherManager::The().GatherOpSites(authentication);
}
void AgentLoopServices::MarkMailboxToGather() {
    GatherManager::The().MarkMailboxToGather();
}
bool AgentLoopServices::GatherMatchingSites(bool& actionSite, bool& otherSite, bool& alreadyCurrent,
                                            std::uint32_t version, bool multiPartVersion,
                                            std::uint32_t siteChecksum,
                                            AuthenticationHandler& authentication) {
    return GatherManager::The().GatherMatchingSites(actionSite, otherSite, alreadyCurrent, version,
                                                    multiPartVersion, siteChecksum, authentication);
}
void AgentLoopServices::CreateMailbox() {
    GatherManager::The().CreateMailbox();
}
std::uint32_t AgentLoopServices::ActionSiteVersion(const Site* site) {
    return site->m_currentVersion;
}
std::uint32_t AgentLoopServices::ActionSiteMultiPartChecksum(const Site* site) {
    return CRC(WithoutTrailingZeroes(site->m_currentManyVersion));
}
void AgentLoopServices::SetVersionToGather(const Site* site, std::uint32_t value, bool multiPart) {
    Site* target = MutableSite(site);
    target->m_requestedVersion = value;
    target->m_requestedByManyVersion = multiPart;
}

void AgentLoopServices::SendChanges(ClientMeasureLogger& logger,
                                    AuthenticationHandler& authentication, bool& busy) {
    ReportManager::The().SendChanges(&logger, authentication, busy);
}
void AgentLoopServices::SendAll(ClientMeasureLogger& logger, AuthenticationHandler& authentication,
                                bool& busy) {
    ReportManager::The().SendAll(&logger, authentication, busy);
}
void AgentLoopServices::ForceReport() {
    ReportManager::The().ForceReport();
}
void AgentLoopServices::IgnorePropertySchedules() {
    ReportManager::The().IgnorePropertySchedules();
}
void AgentLoopServices::ReportDoWork(ClientMeasureLogger& logger,
                                     AuthenticationHandler& authentication, bool& busy) {
    ReportManager::The().DoWork(&logger, authentication, busy);
}

void AgentLoopServices::RefreshConfigurationStatistics() {
    ProcessTable::TheProcessTable().RefreshConfigurationStatistics(
        StoragePath::GetGlobalLocation().Child(cRESERVED_USAGE_DIRECTORY_STATISTICS));
}
bool AgentLoopServices::ServerStatisticsEnabled() {
    return ProcessTable::TheProcessTable().ServerStatisticsEnabled();
}
void AgentLoopServices::SetMeasureLogger(ClientMeasureLogger* logger) {
    ProcessTable::TheProcessTable().SetMeasureLogger(logger);
}
void AgentLoopServices::StartMeasuring(ClientMeasureLogger& logger) {
    logger.Startup();
}
void AgentLoopServices::StopMeasuring(ClientMeasureLogger& logger) {
    logger.Shutdown();
}
void AgentLoopServices::ResetMeasureLogger(ClientMeasureLogger& logger) {
    logger.Reset();
}
void AgentLoopServices::UpdateClientProcessTable() {
    ::UpdateClientProcessTable(false);
}
void AgentLoopServices::ProcessTableBeginLoop() {
    ProcessTable::TheProcessTable().BeginLoop();
}

bool AgentLoopServices::AdviceListEmpty() {
    return AdviceList::TheAdviceList().Count() == 0;
}
void AgentLoopServices::StopIdle() {
    AdvicePool::The().StopIdle();
}
void AgentLoopServices::StartIdle() {
    AdvicePool::The().StartIdle();
}
void AgentLoopServices::DeleteAllSitesFromPool() {
    // Deleting a site unlinks it: collect the list first.
    std::vector<Site*> sites;
    for (Site* site = Site::m_list; site != nullptr; site = site->Next())
        sites.push_back(site);
    for (Site* site : sites)
        AdvicePool::DeleteSite(*site);
}
void AgentLoopServices::ResetProperties() {
    PropertyManager::The().Reset();
}

void AgentLoopServices::InitializePowerHistory(PowerHistory& history) {
    OptionCache& cache = OptionCache::The();
    history.Initialize(
        TimeInterval::Day() * cache.GetValueNumeric(cPowerHistoryTrackingWindowOption),
        TimeInterval::Second() * cache.GetValueNumeric(cPowerHistoryMonitorPollOption),
        TimeInterval::Minute() * cache.GetValueNumeric(cPowerHistoryCleanupOption),
        TimeInterval::Minute() * 2,
        TimeInterval::Second() * cache.GetValueNumeric(cPowerHistoryIdleThresholdOption),
        cache.GetValueNumeric(cPowerHistoryMaximumEventsOption),
        cache.GetValueBoolean(cEnablePowerHistoryOption), StoragePath::GetPowerHistoryLocation());
}
void AgentLoopServices::ProcessPowerEvents(PowerHistory& history) {
    history.ProcessEventsAndMonitors();
}

void AgentLoopServices::ArchiveDoWork(std::uint64_t computerId, UploadManager* uploadManager,
                                      bool uploadPaused, bool& busy) {
    ArchiveManager::The().DoWork(computerId, uploadManager, uploadPaused, busy);
}

const Site* AgentLoopServices::AddActionSiteFromMasthead() {
    Site* site = AddSiteFromMasthead(UnixPlatform::ActionMasthead(), true);
    if (site == nullptr) return nullptr;
    site->m_siteType.SetMasterActionType();
    ActionManager::The().SetActionSite(site);
    site->MarkForAutomaticGather();
    return site;
}

namespace {

// The advice list as the agent builds it (null before it is installed).
ContentAdviceList* AgentAdviceList() {
    return dynamic_cast<ContentAdviceList*>(&AdviceList::TheAdviceList());
}

} // namespace

void AgentLoopServices::EvaluateRelevanceNow(const std::string& actionSiteUrl, std::uint64_t id) {
    if (ContentAdviceList* list = AgentAdviceList())
        list->EvaluateDravinRelevance(URL(StdToUTF8Ref(actionSiteUrl)), id);
}

const Site* AgentLoopServices::GetActionSite() {
    return ActionManager::The().GetActionSite();
}
void AgentLoopServices::SetActionSite(const Site* site) {
    // The action manager keeps the site it is given; the loop only hands it over.
    ActionManager::The().SetActionSite(MutableSite(site));
}
bool AgentLoopServices::IsActiveAction() {
    return ActionManager::The().IsActiveAction();
}
void AgentLoopServices::StopActiveAction() {
    ActionManager::The().StopActiveAction(false);
}
void AgentLoopServices::ResetCreateDeleteCount() {
    ActionManager::The().ResetCreateDeleteCount();
}
void AgentLoopServices::SetScanForHighPriorityActions() {
    ActionManager::The().SetScanForHighPriorityActions();
}
void AgentLoopServices::DownloadDoClientWork(std::uint64_t& actionId, bool& blocked) {
    ClientDownloadManager::The().DoClientWork(actionId, blocked);
}
void AgentLoopServices::TriggerDownloadsBlockedByBusy() {
    ActionManager::The().TriggerDownloadsBlockedByBusy();
}
void AgentLoopServices::RemoveFromDownloadPendingList(std::uint64_t actionId) {
    ActionManager::The().RemoveFromDownloadPendingList(actionId);
}
void AgentLoopServices::ActionDoWork(std::uint64_t actionId, std::uint32_t workMilliseconds,
                                     ClientMeasureLogger& logger,
                                     AuthenticationHandler& authentication,
                                     ClientBusyTracker& busy) {
    ActionManager::The().DoWork(actionId, TimeInterval::Millisecond() * workMilliseconds, logger,
                                authentication, busy);
}
void AgentLoopServices::OffersDoWork() {
    VUPOfferManager::The().DoWork();
}
void AgentLoopServices::DownloadPause() {
    ClientDownloadManager::The().Pause();
}
void AgentLoopServices::DownloadReset() {
    ClientDownloadManager::The().Reset();
}
bool AgentLoopServices::CheckDownloadDirectSubnetList() {
    return ::CheckDownloadDirectSubnetList(0);
}
void AgentLoopServices::CancelOngoingDownloads(bool all) {
    ClientDownloadManager::The().CancelOngoingDownloads(all);
}
std::uint64_t AgentLoopServices::GetPendingActionID() {
    return ClientAPIManager::The().GetPendingActionID();
}
void AgentLoopServices::SetEvaluationComplete() {
    ClientAPIManager::The().SetEvaluationComplete();
}
bool AgentLoopServices::IsProcessingRequestFast() {
    return ClientAPIManager::The().IsProcessingRequestFast();
}
void AgentLoopServices::ClientAPIDoWork(std::uint32_t milliseconds) {
    ClientAPIManager::The().DoWork(TimeInterval::Millisecond() * milliseconds);
}
void AgentLoopServices::FastQueryDoWork(std::uint32_t milliseconds) {
    if (FastEvaluationManager::IsInitialized())
        FastEvaluationManager::The().DoClientQueryWork(TimeInterval::Millisecond() * milliseconds);
}
void AgentLoopServices::ClientAPIPause() {
    ClientAPIManager::The().Pause();
}
void AgentLoopServices::ClientAPIResume() {
    ClientAPIManager::The().Resume();
}
void AgentLoopServices::SendStartQuietMode(Instant start, Instant end) {
    WriteToIOMan(std::make_unique<UIStartQuietModeData>(start, end));
}
void AgentLoopServices::SendEndQuietMode() {
    WriteToIOMan(std::make_unique<UIEndQuietModeData>());
}

bool AgentLoopServices::PersistentConnectionIsEnabled() {
    return PersistentConnectionManager::The().IsEnabled();
}
void AgentLoopServices::DisablePersistentConnection() {
    PersistentConnectionManager::The().SetEnabled(false);
}
void AgentLoopServices::ConfigurePersistentConnection(bool registered) {
    OptionsManager& options = Options();
    PersistentConnectionData data;
    data.enabled = options.GetPersistentConnectionEnabled();
    data.listenPort = options.ListenPort();
    data.computerId = options.ComputerId();
    data.retryLimit = options.GetPersistentConnectionRetries();
    data.retryIntervalSeconds = options.GetPersistentConnectionRetryInterval();
    PersistentConnectionManager::The().ConfigurePersistentConnection(data, registered);
}
void AgentLoopServices::PersistentConnectionUdpReceived() {
    PersistentConnectionManager::The().SetUDPMessageReceived(true);
}
void AgentLoopServices::PersistentConnectionHeartbeat(std::uint32_t value) {
    PersistentConnectionManager::The().ReceivedHeartbeat(value);
}
void AgentLoopServices::ReconfigurePeerCache() {
    PeerCacheSettings settings;
    settings.enabled = Options().GetVornhiveEnabled();
    VornhiveDownloadCache::The().ReconfigurePeerCache(settings);
}

bool AgentLoopServices::A2ANewPipeOpenFailed() {
    return a2aServer != nullptr && a2aServer->IsNewPipeOpenFailed();
}
bool AgentLoopServices::A2AIsNewSession() {
    return a2aServer != nullptr && a2aServer->IsNewSession();
}
void AgentLoopServices::A2ASendComputerNameChangeNotice(bool seed, const std::string& name) {
    if (a2aServer != nullptr) a2aServer->SendComputerNameChangeNotice(seed, name);
}
void AgentLoopServices::A2ASendComputerIdChangeNotice(bool seed, const std::string& id) {
    if (a2aServer != nullptr) a2aServer->SendComputerIdChangeNotice(seed, id);
}
void AgentLoopServices::A2ASendRelaySelectNotice(bool seed, const std::string& authority) {
    if (a2aServer != nullptr) a2aServer->SendRelaySelectNotice(seed, authority);
}
void AgentLoopServices::A2ARequestQuarantineState() {
    if (a2aServer != nullptr) a2aServer->GetQuarantineState(nullptr, nullptr);
}
int AgentLoopServices::A2AGetQuarantineState(std::uint32_t& status, std::uint32_t& state) {
    return a2aServer != nullptr ? a2aServer->GetQuarantineState(&status, &state) : -1;
}
bool AgentLoopServices::A2AIsQuarantineEnabled() {
    return a2aServer != nullptr && a2aServer->IsQuarantineEnabled();
}
bool AgentLoopServices::A2AIsSyncRemediationEnabled() {
    return a2aServer != nullptr && a2aServer->IsSyncRemediationEnabled();
}

std::optional<LoopActionEntry> AgentLoopServices::FindActionEntry(std::uint64_t id) {
    AdviceList& list = AdviceList::TheAdviceList();
    for (std::uint32_t index = 0; index < list.Count(); ++index) {
        MessageLocation& location = list[index];
        const MessageFileOwner& owner = location.File().Owner();
        if (!owner.IsActionSite() || location.DravinID() != id ||
            !list.IsLeafOrGroupLeader(location, index))
            continue;
        return LoopActionEntry{index, dynamic_cast<const Site*>(&owner), location.Flags()};
    }
    return std::nullopt;
}

void AgentLoopServices::ProcessActionCompletion(std::uint64_t id, const LoopActionEntry& entry) {
    ActionManager::The().ProcessActionCompletion(true, id, entry.index, MutableSite(entry.site));
}

namespace {

// Holds a notation reference for its scope.
class HeldNotation {
public:
    explicit HeldNotation(MessageLocation& location)
        : cache(NotationCache::TheNotationCache()), notation(cache.AddReference(location)) {}
    ~HeldNotation() { cache.DeleteCacheReference(notation); }
    HeldNotation(const HeldNotation&) = delete;
    HeldNotation& operator=(const HeldNotation&) = delete;
    CachedNotation& Get() { return notation; }

private:
    NotationCache& cache;
    CachedNotation& notation;
};

} // namespace

std::uint32_t AgentLoopServices::MarkActionInactive(const LoopActionEntry& entry,
                                                    std::uint8_t reason) {
    HeldNotation reference(AdviceList::TheAdviceList()[entry.index]);
    ActionState& state = reference.Get().SettableNotation()->GetActionState();
    if (reason != 0)
        state.SetInactiveFailure(reason);
    else
        state.SetInactive();
    return state.m_actionFlags;
}

void AgentLoopServices::EvaluateActionRelevance(const LoopActionEntry& entry, std::uint64_t id,
                                                bool& f1, bool& f2, bool& f3) {
    f1 = f2 = f3 = false;
    if (ContentAdviceList* list = AgentAdviceList())
        list->EvaluateDravinRelevance(entry.site, id, f1, f2, f3);
}

void AgentLoopServices::UpdateActionState(std::uint32_t index, bool relevant, bool f3, bool f2) {
    ActionManager::The().UpdateActionState(index, relevant, f3, f2, false, false);
}

void AgentLoopServices::RestoreActionStartupState() {
    ActionManager& actions = ActionManager::The();
    actions.InitPendingRestart();
    actions.UpdatePendingLogin();
    actions.PurgeNonRelevantPreCacheDownloads();
    actions.InitializeActionHistory(StoragePath::GetActionHistoryLocation());
}
