// AgentLoopServices: the service loop's services on the agent's real managers. The start-up gives
// it the few objects that are not reachable from a process-wide instance (the CPU budget, the
// option values), through TheAgentLoopServices().
#pragma once

#include "agent/client/LoopServices.h"

class A2AServer;
class CpuBudget;
class OptionValues;

class AgentLoopServices : public LoopServices {
public:
    // The agent's CPU budget, balanced at the loop's balance points (null: none).
    void SetCpuBudget(CpuBudget* budget) { cpuBudget = budget; }
    // The option values the debug log's detail is read from (null: it is left as it is).
    void SetOptionValues(OptionValues* values) { optionValues = values; }
    // The process's companion-agent server (null: none, no companion session is ever seen).
    void SetA2AServer(A2AServer* server) { a2aServer = server; }

    Instant Now() override;
    TimeMark TimeMarkNow() override;
    bool ServiceMessageLoop() override;
    bool GetStopRequest() override;
    void SetStopRequest(StopReason reason) override;
    void Sleep(std::uint32_t total, std::uint32_t slice, bool wakeOnMessage) override;
    void Balance() override;
    void StartEvaluationTimeInterval(unsigned long kind) override;

    void AgentLog(std::string_view text) override;
    void DebugMessage(std::string_view text) override;
    void LogUnexpectedError() override;
    void ActionDebugMessage(std::uint64_t actionId, std::string_view text) override;
    void FailedToLoadActionSite() override;
    void SetLogDetail() override;

    bool IsPaused(BackgroundWorker& worker) override;
    void Pause(BackgroundWorker& worker, unsigned long seconds) override;
    void Resume(BackgroundWorker& worker, unsigned long seconds) override;
    void SetAuthenticationFromOptions(AuthenticationHandler& authentication) override;
    void ConfigureUploadWorker(UploadManager* uploadManager) override;
    void SetUploadRelayUrl(UploadManager* uploadManager, const std::string& url) override;
    void ConfigureAndResumeFastEvaluation(const std::string& reportUrl,
                                          const std::string& baseRelayUrl) override;
    void ConfigureAndResumeHttpServer() override;

    bool RefreshCommunicationControls() override;
    bool RefreshPeerControls() override;
    bool RefreshHttpServerControls() override;
    bool RefreshQueryControls() override;
    void RefreshRealtimeControls() override;
    void RefreshTimeZoneInfo() override;
    void OptionCacheUpdate() override;
    std::uint64_t ComputerId() override;
    std::string BuildUploadParentRelay() override;
    std::string BuildReportUrl() override;
    std::string GetBaseRelayUrl() override;
    std::string RegistrationAuthority() override;
    std::string RelayControlServer() override;
    std::string UIRemote() override;
    bool GetCommandPollEnable() override;
    std::uint32_t GetCommandPollIntervalSeconds() override;
    bool GetIgnoreForceRefresh() override;
    bool GetPersistentConnectionEnabled() override;
    bool GetDownloadResetOnRelaySwitch() override;
    bool GetVornhiveEnabled() override;
    bool GetProxyConfigChanged() override;
    bool GetHighPriorityActive() override;
    std::uint32_t GetActionWork() override;
    bool GetQuietEnable() override;
    std::string GetQuietStartTime() override;
    std::uint32_t GetQuietSeconds() override;
    bool GetIsQuarantined() override;
    void SetIsQuarantined(bool quarantined) override;
    bool QuarantineModeRelayListEmpty() override;
    void SetFullReportNeeded(bool needed) override;
    void ResetReportSequenceNumbers() override;
    void ClearServerVersionStrings() override;
    std::uint64_t GetActiveActionId() override;
    std::uint8_t GetActiveActionFailureReason() override;
    void ClearActiveAction() override;
    void ClearStartupNormalSpeedSetting() override;

    void ResetStoreDates() override;
    void RemoveClientSettingsForReset() override;
    void ClearRelaySettings() override;
    void FlushSettings() override;

    bool IsUnregistered() override;
    bool AllowGather() override;
    void ClearAllowGather() override;
    bool GetGatherRequest(GatherRequest request) override;
    void SetGatherRequest(GatherRequest request) override;
    void ClearGatherRequests() override;
    Instant IPChanged(Instant now) override;
    void TriggerConnectionEvent(AuthenticationHandler& authentication) override;
    void GetConnectedToZELNetwork(AuthenticationHandler& authentication) override;
    bool NeedToRegister(const std::string& folder, bool& relaySelectNeeded,
                        bool& delayOnIPChange) override;
    bool SkipRegistrationForChildUI() override;
    IPAddressUnified GetConnectedAddress() override;
    bool GetClientResetPending() override;
    bool GetHardClientResetPending() override;
    void ClearClientResetPending() override;
    void RunUnregistered() override;
    void ForceRegister(RegisterOrRelaySelectReason reason) override;
    void ForceRelaySelect(RegisterOrRelaySelectReason reason) override;
    void ClearSelectedRelay() override;
    void EnterPowerSaveMode(AuthenticationHandler& authentication) override;
    ControlCommand TakeActionCommand() override;
    ControlCommand GetPendingCommand() override;
    ControlCommand GetPolledCommand() override;
    void PollForCommands(AuthenticationHandler& authentication, bool logIt) override;

    bool RelaySelectionUnderWay() override;
    bool IsLocalRelay() override;
    bool RegisterAgent(const std::string& actionSiteUrl, const std::string& actionSiteFolder,
                       bool withCurrentRelay, ClientMeasureLogger* measureLogger,
                       bool delayOnIPChange, bool& busy) override;
    LoopRelayIdentity SelectedRelay() override;
    void ClearIPResetCount() override;
    void UpdateAllowedHashAlgorithms() override;
    bool IsUploadCompatible() override;
    bool IsFastEvalCompatible() override;
    bool IsAuthenticationCompatible() override;
    bool IsAppLoggingCompatible() override;
    void UninitializeRelaySelector() override;
    void TurnQuarantineModeOff() override;
    bool HaveAuthenticationCertificate() override;

    bool ComputerNameChanged(std::string& lastSeen) override;
    void UpdateLocalUserOnConsole(const std::string* user) override;
    void ClientUICheck() override;
    void MainLoopCacheRefresh() override;

    bool PendingWork() override;
    void Evaluate() override;
    bool CycleComplete() override;
    bool FullCycleDone() override;
    bool StartupNormalSpeed() override;
    void ClearStartupNormalSpeed() override;
    void UpdateProcessingAction() override;
    void RestartIdle() override;
    void RestartNormal() override;
    void GoNormal() override;
    void ProcessActionSite() override;
    void SetProcessingAction() override;

    void GatherAll(AuthenticationHandler& authentication) override;
    void AutomaticGather(bool force, AuthenticationHandler& authentication) override;
    void GatherAction(AuthenticationHandler& authentication) override;
    void GatherOpSites(AuthenticationHandler& authentication) override;
    void MarkMailboxToGather() override;
    bool GatherMatchingSites(bool& actionSite, bool& otherSite, bool& alreadyCurrent,
                             std::uint32_t version, bool multiPartVersion,
                             std::uint32_t siteChecksum,
                             AuthenticationHandler& authentication) override;
    void CreateMailbox() override;
    std::uint32_t ActionSiteVersion(const Site* site) override;
    std::uint32_t ActionSiteMultiPartChecksum(const Site* site) override;
    void SetVersionToGather(const Site* site, std::uint32_t value, bool multiPart) override;

    void SendChanges(ClientMeasureLogger& logger, AuthenticationHandler& authentication,
                     bool& busy) override;
    void SendAll(ClientMeasureLogger& logger, AuthenticationHandler& authentication,
                 bool& busy) override;
    void ForceReport() override;
    void IgnorePropertySchedules() override;
    void ReportDoWork(ClientMeasureLogger& logger, AuthenticationHandler& authentication,
                      bool& busy) override;

    void RefreshConfigurationStatistics() override;
    bool ServerStatisticsEnabled() override;
    void SetMeasureLogger(ClientMeasureLogger* logger) override;
    void StartMeasuring(ClientMeasureLogger& logger) override;
    void StopMeasuring(ClientMeasureLogger& logger) override;
    void ResetMeasureLogger(ClientMeasureLogger& logger) override;
    void UpdateClientProcessTable() override;
    void ProcessTableBeginLoop() override;

    bool AdviceListEmpty() override;
    void StopIdle() override;
    void StartIdle() override;
    void DeleteAllSitesFromPool() override;
    void ResetProperties() override;

    void InitializePowerHistory(PowerHistory& history) override;
    void ProcessPowerEvents(PowerHistory& history) override;

    void ArchiveDoWork(std::uint64_t computerId, UploadManager* uploadManager, bool uploadPaused,
                       bool& busy) override;
    const Site* AddActionSiteFromMasthead() override;
    void EvaluateRelevanceNow(const std::string& actionSiteUrl, std::uint64_t id) override;

    const Site* GetActionSite() override;
    void SetActionSite(const Site* site) override;
    bool IsActiveAction() override;
    void StopActiveAction() override;
    void ResetCreateDeleteCount() override;
    void SetScanForHighPriorityActions() override;
    void DownloadDoClientWork(std::uint64_t& actionId, bool& blocked) override;
    void TriggerDownloadsBlockedByBusy() override;
    void RemoveFromDownloadPendingList(std::uint64_t actionId) override;
    void ActionDoWork(std::uint64_t actionId, std::uint32_t workMilliseconds,
                      ClientMeasureLogger& logger, AuthenticationHandler& authentication,
                      ClientBusyTracker& busy) override;
    void OffersDoWork() override;
    void DownloadPause() override;
    void DownloadReset() override;
    bool CheckDownloadDirectSubnetList() override;
    void CancelOngoingDownloads(bool all) override;
    std::uint64_t GetPendingActionID() override;
    void SetEvaluationComplete() override;
    bool IsProcessingRequestFast() override;
    void ClientAPIDoWork(std::uint32_t milliseconds) override;
    void FastQueryDoWork(std::uint32_t milliseconds) override;
    void ClientAPIPause() override;
    void ClientAPIResume() override;
    void SendStartQuietMode(Instant start, Instant end) override;
    void SendEndQuietMode() override;

    bool PersistentConnectionIsEnabled() override;
    void DisablePersistentConnection() override;
    void ConfigurePersistentConnection(bool registered) override;
    void PersistentConnectionUdpReceived() override;
    void PersistentConnectionHeartbeat(std::uint32_t value) override;
    void ReconfigurePeerCache() override;

    bool A2ANewPipeOpenFailed() override;
    bool A2AIsNewSession() override;
    void A2ASendComputerNameChangeNotice(bool seed, const std::string& name) override;
    void A2ASendComputerIdChangeNotice(bool seed, const std::string& id) override;
    void A2ASendRelaySelectNotice(bool seed, const std::string& authority) override;
    void A2ARequestQuarantineState() override;
    int A2AGetQuarantineState(std::uint32_t& status, std::uint32_t& state) override;
    bool A2AIsQuarantineEnabled() override;
    bool A2AIsSyncRemediationEnabled() override;

    std::optional<LoopActionEntry> FindActionEntry(std::uint64_t id) override;
    void ProcessActionCompletion(std::uint64_t id, const LoopActionEntry& entry) override;
    std::uint32_t MarkActionInactive(const LoopActionEntry& entry, std::uint8_t reason) override;
    void EvaluateActionRelevance(const LoopActionEntry& entry, std::uint64_t id, bool& f1, bool& f2,
                                 bool& f3) override;
    void UpdateActionState(std::uint32_t index, bool relevant, bool f3, bool f2) override;
    void RestoreActionStartupState() override;

private:
    CpuBudget* cpuBudget = nullptr;
    OptionValues* optionValues = nullptr;
    A2AServer* a2aServer = nullptr;
};

// The agent's own services.
AgentLoopServices& TheAgentLoopServices();
// Installs the agent's own services for the loop (SetLoopServices); the start-up calls it before
// the first step runs.
void InstallLoopServices();
