// The services that the service loop and its steps ask of the agent around them, split by
// concern into narrow interfaces, and LoopServices, the set of them the loop is given. The loop
// sits above nearly every subsystem; going through these interfaces keeps the loop's order of
// work readable and lets a test run it pass by pass against doubles of the interfaces it needs.
//
// No interface has a body of its own: the agent implements each one over its real managers, one
// file per concern in agent/client/loop, and InstallLoopServices (AgentLoopServices.h) puts them
// in place at start-up. A required interface that is missing is an error the start-up reports
// (MissingLoopServices), never a step that silently does nothing. The one optional interface,
// ClientAuthenticationChanges, may be left out (the loop then skips its calls); the agent
// installs it.
//
// A later service joins by adding its operations to the interface of its concern (or a new
// interface with its field here, its name in MissingLoopServices and its implementation under
// agent/client/loop), never by a default body.
#pragma once

#include "agent/control/StopReason.h"
#include "agent/control/commands/ControlCommand.h"
#include "foundation/core/time/Instant.h"
#include "foundation/core/time/TimeMark.h"
#include "foundation/io/net/IPAddressUnified.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class AuthenticationHandler;
class BackgroundWorker;
class ClientBusyTracker;
class ClientMeasureLogger;
class PowerHistory;
class Site;
class UploadManager;

// The selected relay as the registration step compares it before and after registering.
struct LoopRelayIdentity {
    std::string name;
    IPAddressUnified address;
    std::uint16_t port = 0;
};

// The gather requests of the control manager.
enum class GatherRequest { All, Action, Mailbox, Selected };

// What a start-up recovery finds of the action that was running at the last stop.
struct LoopActionEntry {
    std::uint32_t index = 0;
    const Site* site = nullptr;
    // The advice-list flags word of the entry.
    std::uint32_t flags = 0;
};

// The clock, stop requests, sleeping, the CPU budget and the evaluation time intervals.
class LoopClock {
public:
    virtual ~LoopClock() = default;
    virtual Instant Now() = 0;
    virtual TimeMark TimeMarkNow() = 0;
    // False once a stop is requested (the stop is then finished).
    virtual bool ServiceMessageLoop() = 0;
    virtual bool GetStopRequest() = 0;
    virtual void SetStopRequest(StopReason reason) = 0;
    virtual void Sleep(std::uint32_t total, std::uint32_t slice, bool wakeOnMessage) = 0;
    virtual void Balance() = 0;
    virtual void StartEvaluationTimeInterval(unsigned long kind) = 0;
};

// The agent log and the debug log.
class LoopLog {
public:
    virtual ~LoopLog() = default;
    virtual void AgentLog(std::string_view text) = 0;
    virtual void DebugMessage(std::string_view text) = 0;
    // The debug log's line for an error that could not even be logged.
    virtual void LogUnexpectedError() = 0;
    virtual void ActionDebugMessage(std::uint64_t actionId, std::string_view text) = 0;
    virtual void FailedToLoadActionSite() = 0;
    // The debug log's detail, read again from the options.
    virtual void SetLogDetail() = 0;
};

// The workers, their pauses and their configuration.
class WorkerControl {
public:
    virtual ~WorkerControl() = default;
    virtual bool IsPaused(BackgroundWorker& worker) = 0;
    virtual void Pause(BackgroundWorker& worker, unsigned long seconds) = 0;
    virtual void Resume(BackgroundWorker& worker, unsigned long seconds) = 0;
    // Proxy settings, TLS and address family into `authentication`.
    virtual void SetAuthenticationFromOptions(AuthenticationHandler& authentication) = 0;
    // The upload worker's proxy, credentials and settings (it is paused); the caller resumes it.
    virtual void ConfigureUploadWorker(UploadManager* uploadManager) = 0;
    virtual void SetUploadRelayUrl(UploadManager* uploadManager, const std::string& url) = 0;
    virtual void ConfigureAndResumeFastEvaluation(const std::string& reportUrl,
                                                  const std::string& baseRelayUrl) = 0;
    virtual void ConfigureAndResumeHttpServer() = 0;
    // Whether the fast-query worker serves the notices the relay sends: while it does not, the
    // user-interface manager drops them and what waits is dropped too.
    virtual void SetFastQueryNoticesTaken(bool taken) = 0;
};

// The option refreshes; each answers whether its settings changed where it answers at all.
class OptionRefreshes {
public:
    virtual ~OptionRefreshes() = default;
    virtual bool RefreshCommunicationControls() = 0;
    virtual bool RefreshPeerControls() = 0;
    virtual bool RefreshHttpServerControls() = 0;
    virtual bool RefreshQueryControls() = 0;
    // The real-time controls, the obfuscated keys and the mini-dump option.
    virtual void RefreshRealtimeControls() = 0;
    virtual void RefreshTimeZoneInfo() = 0;
    virtual void OptionCacheUpdate() = 0;
};

// The settings the loop reads as they stand.
class LoopSettings {
public:
    virtual ~LoopSettings() = default;
    virtual std::uint64_t ComputerId() = 0;
    virtual std::string UIRemote() = 0;
    virtual bool GetCommandPollEnable() = 0;
    virtual std::uint32_t GetCommandPollIntervalSeconds() = 0;
    virtual bool GetIgnoreForceRefresh() = 0;
    virtual bool GetPersistentConnectionEnabled() = 0;
    virtual bool GetDownloadResetOnRelaySwitch() = 0;
    virtual bool GetVornhiveEnabled() = 0;
    // Reading it clears it.
    virtual bool GetProxyConfigChanged() = 0;
    virtual bool GetHighPriorityActive() = 0;
    virtual std::uint32_t GetActionWork() = 0;
    // The idle time of evaluation in milliseconds: the loop's interval when it has no work.
    virtual std::uint32_t GetSleepIdle() = 0;
};

// The quiet-mode window: its settings and the user interface's notices.
class QuietModeServices {
public:
    virtual ~QuietModeServices() = default;
    virtual bool GetQuietEnable() = 0;
    virtual std::string GetQuietStartTime() = 0;
    virtual std::uint32_t GetQuietSeconds() = 0;
    virtual void SendStartQuietMode(Instant start, Instant end) = 0;
    virtual void SendEndQuietMode() = 0;
};

// The relay URLs the options build.
class RelayAddresses {
public:
    virtual ~RelayAddresses() = default;
    virtual std::string BuildUploadParentRelay() = 0;
    virtual std::string BuildReportUrl() = 0;
    virtual std::string GetBaseRelayUrl() = 0;
    // The percent-decoded host and port of the registration URL.
    virtual std::string RegistrationAuthority() = 0;
    virtual std::string RelayControlServer() = 0;
};

// The quarantine state and the relays it allows.
class QuarantineServices {
public:
    virtual ~QuarantineServices() = default;
    virtual bool GetIsQuarantined() = 0;
    virtual void SetIsQuarantined(bool quarantined) = 0;
    virtual bool QuarantineModeRelayListEmpty() = 0;
    virtual void TurnQuarantineModeOff() = 0;
};

// The client reset: whether one is pending, and the settings, stores and report state it clears.
class ClientResetServices {
public:
    virtual ~ClientResetServices() = default;
    virtual bool GetClientResetPending() = 0;
    virtual bool GetHardClientResetPending() = 0;
    virtual void ClearClientResetPending() = 0;
    virtual void SetFullReportNeeded(bool needed) = 0;
    virtual void ResetReportSequenceNumbers() = 0;
    virtual void ClearServerVersionStrings() = 0;
    virtual void ResetStoreDates() = 0;
    virtual void RemoveClientSettingsForReset() = 0;
    virtual void ClearRelaySettings() = 0;
    virtual void FlushSettings() = 0;
    virtual void ResetProperties() = 0;
};

// The control manager's gather requests and whether gathering is allowed.
class GatherRequests {
public:
    virtual ~GatherRequests() = default;
    virtual bool AllowGather() = 0;
    virtual void ClearAllowGather() = 0;
    virtual bool GetGatherRequest(GatherRequest request) = 0;
    virtual void SetGatherRequest(GatherRequest request) = 0;
    virtual void ClearGatherRequests() = 0;
};

// The network: address changes and connection events.
class Connectivity {
public:
    virtual ~Connectivity() = default;
    // The instant of the last address change the control manager saw.
    virtual Instant IPChanged(Instant now) = 0;
    virtual void TriggerConnectionEvent(AuthenticationHandler& authentication) = 0;
    virtual void GetConnectedToZELNetwork(AuthenticationHandler& authentication) = 0;
    virtual IPAddressUnified GetConnectedAddress() = 0;
};

// The commands waiting for the loop, and the command poll.
class CommandIntake {
public:
    virtual ~CommandIntake() = default;
    // The command an action set, then the one queued from the relay's notifications, then the
    // one of the last poll.
    virtual ControlCommand TakeActionCommand() = 0;
    virtual ControlCommand GetPendingCommand() = 0;
    virtual ControlCommand GetPolledCommand() = 0;
    // An agent-log line of the command GetPendingCommand gave, within the lines that commands
    // from the network may write a minute.
    virtual void LogNetworkCommandLine(std::string_view text) = 0;
    virtual void PollForCommands(AuthenticationHandler& authentication, bool logIt) = 0;
};

// Registration with a relay and relay selection, as the registration step runs them.
class LoopRegistration {
public:
    virtual ~LoopRegistration() = default;
    virtual bool IsUnregistered() = 0;
    virtual bool NeedToRegister(const std::string& folder, bool& relaySelectNeeded,
                                bool& delayOnIPChange) = 0;
    virtual bool SkipRegistrationForChildUI() = 0;
    virtual bool RelaySelectionUnderWay() = 0;
    virtual bool IsLocalRelay() = 0;
    // False only when the registration gave up because a stop was requested.
    virtual bool RegisterAgent(const std::string& actionSiteUrl,
                               const std::string& actionSiteFolder, bool withCurrentRelay,
                               ClientMeasureLogger* measureLogger, bool delayOnIPChange,
                               bool& busy) = 0;
    virtual LoopRelayIdentity SelectedRelay() = 0;
    virtual void ClearIPResetCount() = 0;
    virtual void UpdateAllowedHashAlgorithms() = 0;
    virtual bool HaveAuthenticationCertificate() = 0;
};

// What other steps ask of registration: a registration or relay selection forced, running
// unregistered, the selected relay cleared.
class RegistrationRequests {
public:
    virtual ~RegistrationRequests() = default;
    virtual void RunUnregistered() = 0;
    virtual void ForceRegister(RegisterOrRelaySelectReason reason) = 0;
    virtual void ForceRelaySelect(RegisterOrRelaySelectReason reason) = 0;
    virtual void ClearSelectedRelay() = 0;
    virtual void UninitializeRelaySelector() = 0;
};

// What the relay the agent registered with can serve.
class ServerCapabilities {
public:
    virtual ~ServerCapabilities() = default;
    virtual bool IsUploadCompatible() = 0;
    virtual bool IsFastEvalCompatible() = 0;
    virtual bool IsAuthenticationCompatible() = 0;
    virtual bool IsAppLoggingCompatible() = 0;
};

// The changes of the client-authentication credentials: whether they changed since the last
// question (asking clears it), and their reset. Optional: without it the loop neither pauses the
// workers for new credentials nor resets them.
class ClientAuthenticationChanges {
public:
    virtual ~ClientAuthenticationChanges() = default;
    virtual bool ClientAuthenticationChanged() = 0;
    virtual void ResetClientAuthentication() = 0;
};

// The persistent connection to the parent relay and the peer cache.
class PeerConnections {
public:
    virtual ~PeerConnections() = default;
    virtual bool PersistentConnectionIsEnabled() = 0;
    virtual void DisablePersistentConnection() = 0;
    virtual void ConfigurePersistentConnection(bool registered) = 0;
    virtual void PersistentConnectionUdpReceived() = 0;
    virtual void PersistentConnectionHeartbeat(std::uint32_t value) = 0;
    // The peer settings that may change while the agent runs, and the computer id and listen
    // port of the last registration.
    virtual void ReconfigurePeerCache() = 0;
};

// The companion agent.
class CompanionAgent {
public:
    virtual ~CompanionAgent() = default;
    virtual bool A2ANewPipeOpenFailed() = 0;
    virtual bool A2AIsNewSession() = 0;
    virtual void A2ASendComputerNameChangeNotice(bool seed, const std::string& name) = 0;
    virtual void A2ASendComputerIdChangeNotice(bool seed, const std::string& id) = 0;
    virtual void A2ASendRelaySelectNotice(bool seed, const std::string& authority) = 0;
    virtual void A2ARequestQuarantineState() = 0;
    // 0 on success, with `state` filled.
    virtual int A2AGetQuarantineState(std::uint32_t& status, std::uint32_t& state) = 0;
    virtual bool A2AIsQuarantineEnabled() = 0;
    virtual bool A2AIsSyncRemediationEnabled() = 0;
};

// The computer around the agent: its name, the console user, the user-interface check and the
// caches refreshed once per pass.
class ComputerState {
public:
    virtual ~ComputerState() = default;
    virtual bool ComputerNameChanged(std::string& lastSeen) = 0;
    // `user` null: no remote user setting.
    virtual void UpdateLocalUserOnConsole(const std::string* user) = 0;
    virtual void ClientUICheck() = 0;
    virtual void MainLoopCacheRefresh() = 0;
};

// The evaluation cycle: its work, its end and the start-up's normal speed.
class EvaluationCycle {
public:
    virtual ~EvaluationCycle() = default;
    virtual bool PendingWork() = 0;
    virtual void Evaluate() = 0;
    virtual bool CycleComplete() = 0;
    virtual bool FullCycleDone() = 0;
    virtual bool AdviceListEmpty() = 0;
    virtual bool StartupNormalSpeed() = 0;
    virtual void ClearStartupNormalSpeed() = 0;
    // Clears `_ZELClient_Resource_StartupNormalSpeed` in the client settings.
    virtual void ClearStartupNormalSpeedSetting() = 0;
};

// The evaluation modes and background evaluation.
class EvaluationModes {
public:
    virtual ~EvaluationModes() = default;
    virtual void UpdateProcessingAction() = 0;
    virtual void RestartIdle() = 0;
    virtual void RestartNormal() = 0;
    virtual void GoNormal() = 0;
    virtual void ProcessActionSite() = 0;
    virtual void SetProcessingAction() = 0;
    // Asks the next UpdateProcessingAction for action-only evaluation.
    virtual void SetProcessingActionRequest() = 0;
    virtual void StopIdle() = 0;
    virtual void StartIdle() = 0;
};

// Gathering.
class LoopGathers {
public:
    virtual ~LoopGathers() = default;
    virtual void GatherAll(AuthenticationHandler& authentication) = 0;
    virtual void AutomaticGather(bool force, AuthenticationHandler& authentication) = 0;
    virtual void GatherAction(AuthenticationHandler& authentication) = 0;
    virtual void GatherOpSites(AuthenticationHandler& authentication) = 0;
    virtual void MarkMailboxToGather() = 0;
    virtual bool GatherMatchingSites(bool& actionSite, bool& otherSite, bool& alreadyCurrent,
                                     std::uint32_t version, bool multiPartVersion,
                                     std::uint32_t siteChecksum,
                                     AuthenticationHandler& authentication) = 0;
    virtual void CreateMailbox() = 0;
    // The action site's version number, and the checksum of its multi-part version.
    virtual std::uint32_t ActionSiteVersion(const Site* site) = 0;
    virtual std::uint32_t ActionSiteMultiPartChecksum(const Site* site) = 0;
    // The version the next gather of the action site is to fetch, and whether it is a
    // multi-part-version checksum.
    virtual void SetVersionToGather(const Site* site, std::uint32_t value, bool multiPart) = 0;
};

// Reports and archives.
class LoopReports {
public:
    virtual ~LoopReports() = default;
    virtual void SendChanges(ClientMeasureLogger& logger, AuthenticationHandler& authentication,
                             bool& busy) = 0;
    virtual void SendAll(ClientMeasureLogger& logger, AuthenticationHandler& authentication,
                         bool& busy) = 0;
    virtual void ForceReport() = 0;
    virtual void IgnorePropertySchedules() = 0;
    virtual void ReportDoWork(ClientMeasureLogger& logger, AuthenticationHandler& authentication,
                              bool& busy) = 0;
    virtual void ArchiveDoWork(std::uint64_t computerId, UploadManager* uploadManager,
                               bool uploadPaused, bool& busy) = 0;
};

// Measuring and the process table.
class Measuring {
public:
    virtual ~Measuring() = default;
    virtual void RefreshConfigurationStatistics() = 0;
    virtual bool ServerStatisticsEnabled() = 0;
    virtual void SetMeasureLogger(ClientMeasureLogger* logger) = 0;
    virtual void StartMeasuring(ClientMeasureLogger& logger) = 0;
    virtual void StopMeasuring(ClientMeasureLogger& logger) = 0;
    virtual void ResetMeasureLogger(ClientMeasureLogger& logger) = 0;
    virtual void UpdateClientProcessTable() = 0;
    virtual void ProcessTableBeginLoop() = 0;
};

// The master action site and the subscribed sites' content.
class ActionSiteHolder {
public:
    virtual ~ActionSiteHolder() = default;
    virtual const Site* GetActionSite() = 0;
    virtual void SetActionSite(const Site* site) = 0;
    // Adds the action site from the action masthead and makes it the master action site; null
    // when it cannot be added.
    virtual const Site* AddActionSiteFromMasthead() = 0;
    virtual void DeleteAllSitesFromPool() = 0;
};

// Actions and offers.
class LoopActions {
public:
    virtual ~LoopActions() = default;
    virtual bool IsActiveAction() = 0;
    virtual void StopActiveAction() = 0;
    virtual void ResetCreateDeleteCount() = 0;
    virtual void SetScanForHighPriorityActions() = 0;
    virtual void ActionDoWork(std::uint64_t actionId, std::uint32_t workMilliseconds,
                              ClientMeasureLogger& logger, AuthenticationHandler& authentication,
                              ClientBusyTracker& busy) = 0;
    virtual void EvaluateRelevanceNow(const std::string& actionSiteUrl, std::uint64_t id) = 0;
    virtual void OffersDoWork() = 0;
};

// Downloads.
class LoopDownloads {
public:
    virtual ~LoopDownloads() = default;
    virtual void DownloadDoClientWork(std::uint64_t& actionId, bool& blocked) = 0;
    virtual void TriggerDownloadsBlockedByBusy() = 0;
    virtual void RemoveFromDownloadPendingList(std::uint64_t actionId) = 0;
    virtual void DownloadPause() = 0;
    virtual void DownloadReset() = 0;
    virtual bool CheckDownloadDirectSubnetList() = 0;
    virtual void CancelOngoingDownloads(bool all) = 0;
};

// The local compliance interface and the server-pushed queries.
class LocalQueries {
public:
    virtual ~LocalQueries() = default;
    virtual std::uint64_t GetPendingActionID() = 0;
    virtual void SetEvaluationComplete() = 0;
    virtual bool IsProcessingRequestFast() = 0;
    virtual void ClientAPIDoWork(std::uint32_t milliseconds) = 0;
    virtual void FastQueryDoWork(std::uint32_t milliseconds) = 0;
    virtual void ClientAPIPause() = 0;
    virtual void ClientAPIResume() = 0;
};

// The recovery at start-up of the action that was running at the last stop.
class ActionRecovery {
public:
    virtual ~ActionRecovery() = default;
    virtual std::uint64_t GetActiveActionId() = 0;
    virtual std::uint8_t GetActiveActionFailureReason() = 0;
    virtual void ClearActiveAction() = 0;
    virtual std::optional<LoopActionEntry> FindActionEntry(std::uint64_t id) = 0;
    virtual void ProcessActionCompletion(std::uint64_t id, const LoopActionEntry& entry) = 0;
    // Marks the entry's action state inactive (failed with `reason` when it is not 0); answers
    // the state's bits afterwards.
    virtual std::uint32_t MarkActionInactive(const LoopActionEntry& entry, std::uint8_t reason) = 0;
    virtual void EvaluateActionRelevance(const LoopActionEntry& entry, std::uint64_t id, bool& f1,
                                         bool& f2, bool& f3) = 0;
    virtual void UpdateActionState(std::uint32_t index, bool relevant, bool f3, bool f2) = 0;
    virtual void RestoreActionStartupState() = 0;
};

// The power history and power save.
class PowerServices {
public:
    virtual ~PowerServices() = default;
    virtual void InitializePowerHistory(PowerHistory& history) = 0;
    virtual void ProcessPowerEvents(PowerHistory& history) = 0;
    virtual void EnterPowerSaveMode(AuthenticationHandler& authentication) = 0;
};

// What RestoreMissingFolders made again.
struct RestoredFolders {
    // The data folder itself was gone (and with it every site's data).
    bool dataFolder = false;
    // The folders made again, as paths, in the order made.
    std::vector<std::string> made;
};

// The agent's own folders in its storage folder, which an action or a person may remove under
// the running agent.
class StorageFolders {
public:
    virtual ~StorageFolders() = default;
    // Makes again each folder the start-up makes that is gone (nothing at all stands at its
    // name), and has what holds files in them open those files anew there; `made` is empty when
    // none was gone. Throws the file error when a folder cannot be made. `afterFailure`: a step
    // of the previous pass failed, which a folder that is gone may have caused, so every folder
    // is looked at now; otherwise they may be looked at only when the data folder is seen
    // removed or a while has passed since the last look.
    virtual RestoredFolders RestoreMissingFolders(bool afterFailure) = 0;
};

// The interfaces the loop and its steps are given (not owned). Every one is required except
// `authenticationChanges`.
struct LoopServices {
    LoopClock* clock = nullptr;
    LoopLog* log = nullptr;
    WorkerControl* workers = nullptr;
    OptionRefreshes* refreshes = nullptr;
    LoopSettings* settings = nullptr;
    QuietModeServices* quietMode = nullptr;
    RelayAddresses* relays = nullptr;
    QuarantineServices* quarantine = nullptr;
    ClientResetServices* reset = nullptr;
    GatherRequests* gatherRequests = nullptr;
    Connectivity* connectivity = nullptr;
    CommandIntake* commands = nullptr;
    LoopRegistration* registration = nullptr;
    RegistrationRequests* registrationRequests = nullptr;
    ServerCapabilities* capabilities = nullptr;
    ClientAuthenticationChanges* authenticationChanges = nullptr;
    PeerConnections* peers = nullptr;
    CompanionAgent* companion = nullptr;
    ComputerState* computer = nullptr;
    EvaluationCycle* cycle = nullptr;
    EvaluationModes* modes = nullptr;
    LoopGathers* gathers = nullptr;
    LoopReports* reports = nullptr;
    Measuring* measuring = nullptr;
    ActionSiteHolder* actionSite = nullptr;
    LoopActions* actions = nullptr;
    LoopDownloads* downloads = nullptr;
    LocalQueries* queries = nullptr;
    ActionRecovery* recovery = nullptr;
    PowerServices* power = nullptr;
    StorageFolders* storage = nullptr;
};

// The names of the required interfaces that `services` lacks, in declaration order.
std::vector<std::string> MissingLoopServices(const LoopServices& services);
// The names of the optional interfaces that `services` lacks: services not built yet.
std::vector<std::string> AbsentLoopServices(const LoopServices& services);

// The installed services. Throws MissingRequiredService when a required one is missing (also
// before any are installed).
const LoopServices& TheLoopServices();
// The installed set as it stands, complete or not; null before one is installed.
const LoopServices* InstalledLoopServicesOrNull();
// Null: none again. The caller keeps `services` and what it points at alive.
void SetLoopServices(const LoopServices* services);

// Resets the loop's function-local state, as a new process would start with; for tests.
void ResetServiceLoopStatics();
