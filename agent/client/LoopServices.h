// LoopServices: everything the service loop and its steps ask of the agent around them, one
// virtual operation per call. The loop sits above nearly every subsystem; going through this one
// class keeps the loop's order of work readable and lets a test run it pass by pass against a
// double. The base class does nothing (false, zero, empty); AgentLoopServices calls the agent's
// real managers and is what the loop uses unless another is installed.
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

class LoopServices {
public:
    virtual ~LoopServices() = default;

    // Clock, stop requests, sleeping, CPU budget and time intervals.
    virtual Instant Now() { return Instant(); }
    virtual TimeMark TimeMarkNow() { return TimeMark(); }
    virtual bool ServiceMessageLoop() { return false; }
    virtual bool GetStopRequest() { return false; }
    virtual void SetStopRequest(StopReason) {}
    virtual void Sleep(std::uint32_t /*total*/, std::uint32_t /*slice*/, bool /*wakeOnMessage*/) {}
    virtual void Balance() {}
    virtual void StartEvaluationTimeInterval(unsigned long /*kind*/) {}

    // Logs.
    virtual void AgentLog(std::string_view) {}
    virtual void DebugMessage(std::string_view) {}
    // The debug log's line for an error that could not even be logged.
    virtual void LogUnexpectedError() {}
    virtual void ActionDebugMessage(std::uint64_t /*actionId*/, std::string_view) {}
    virtual void FailedToLoadActionSite() {}
    virtual void SetLogDetail() {}

    // Workers.
    virtual bool IsPaused(BackgroundWorker&) { return false; }
    virtual void Pause(BackgroundWorker&, unsigned long /*seconds*/) {}
    virtual void Resume(BackgroundWorker&, unsigned long /*seconds*/) {}
    // Proxy settings, TLS and address family into `authentication`.
    virtual void SetAuthenticationFromOptions(AuthenticationHandler&) {}
    // The upload worker's proxy, credentials and settings (it is paused); the caller resumes it.
    virtual void ConfigureUploadWorker(UploadManager*) {}
    virtual void SetUploadRelayUrl(UploadManager*, const std::string&) {}
    virtual void ConfigureAndResumeFastEvaluation(const std::string& /*reportUrl*/,
                                                  const std::string& /*baseRelayUrl*/) {}
    virtual void ConfigureAndResumeHttpServer() {}

    // Options.
    virtual bool RefreshCommunicationControls() { return false; }
    virtual bool RefreshPeerControls() { return false; }
    virtual bool RefreshHttpServerControls() { return false; }
    virtual bool RefreshQueryControls() { return false; }
    // The real-time controls, the obfuscated keys and the mini-dump option.
    virtual void RefreshRealtimeControls() {}
    virtual void RefreshTimeZoneInfo() {}
    virtual void OptionCacheUpdate() {}
    virtual std::uint64_t ComputerId() { return 0; }
    virtual std::string BuildUploadParentRelay() { return {}; }
    virtual std::string BuildReportUrl() { return {}; }
    virtual std::string GetBaseRelayUrl() { return {}; }
    // The percent-decoded host and port of the registration URL.
    virtual std::string RegistrationAuthority() { return {}; }
    virtual std::string RelayControlServer() { return {}; }
    virtual std::string UIRemote() { return {}; }
    virtual bool GetCommandPollEnable() { return false; }
    virtual std::uint32_t GetCommandPollIntervalSeconds() { return 0; }
    virtual bool GetIgnoreForceRefresh() { return false; }
    virtual bool GetPersistentConnectionEnabled() { return false; }
    virtual bool GetDownloadResetOnRelaySwitch() { return false; }
    virtual bool GetVornhiveEnabled() { return false; }
    virtual bool GetProxyConfigChanged() { return false; }
    virtual bool GetHighPriorityActive() { return false; }
    virtual std::uint32_t GetActionWork() { return 0; }
    virtual bool GetQuietEnable() { return false; }
    virtual std::string GetQuietStartTime() { return {}; }
    virtual std::uint32_t GetQuietSeconds() { return 0; }
    virtual bool GetIsQuarantined() { return false; }
    virtual void SetIsQuarantined(bool) {}
    virtual bool QuarantineModeRelayListEmpty() { return true; }
    virtual void SetFullReportNeeded(bool) {}
    virtual void ResetReportSequenceNumbers() {}
    virtual void ClearServerVersionStrings() {}
    virtual std::uint64_t GetActiveActionId() { return 0; }
    virtual std::uint8_t GetActiveActionFailureReason() { return 0; }
    virtual void ClearActiveAction() {}
    // Clears `_ZELClient_Resource_StartupNormalSpeed` in the client settings.
    virtual void ClearStartupNormalSpeedSetting() {}

    // The settings and sites stores, for the client reset.
    virtual void ResetStoreDates() {}
    virtual void RemoveClientSettingsForReset() {}
    virtual void ClearRelaySettings() {}
    virtual void FlushSettings() {}

    // The control manager.
    virtual bool IsUnregistered() { return false; }
    virtual bool AllowGather() { return false; }
    virtual void ClearAllowGather() {}
    virtual bool GetGatherRequest(GatherRequest) { return false; }
    virtual void SetGatherRequest(GatherRequest) {}
    virtual void ClearGatherRequests() {}
    virtual Instant IPChanged(Instant now) { return now; }
    virtual void TriggerConnectionEvent(AuthenticationHandler&) {}
    virtual void GetConnectedToZELNetwork(AuthenticationHandler&) {}
    virtual bool NeedToRegister(const std::string& /*folder*/, bool& /*relaySelectNeeded*/,
                                bool& /*delayOnIPChange*/) {
        return false;
    }
    virtual bool SkipRegistrationForChildUI() { return false; }
    virtual IPAddressUnified GetConnectedAddress() { return {}; }
    virtual bool GetClientResetPending() { return false; }
    virtual bool GetHardClientResetPending() { return false; }
    virtual void ClearClientResetPending() {}
    virtual void RunUnregistered() {}
    virtual void ForceRegister(RegisterOrRelaySelectReason) {}
    virtual void ForceRelaySelect(RegisterOrRelaySelectReason) {}
    virtual void ClearSelectedRelay() {}
    virtual void EnterPowerSaveMode(AuthenticationHandler&) {}
    // The command queued from the relay's notifications, then the one of the last poll.
    virtual ControlCommand TakeActionCommand() { return {}; }
    virtual ControlCommand GetPendingCommand() { return {}; }
    virtual ControlCommand GetPolledCommand() { return {}; }
    virtual void PollForCommands(AuthenticationHandler&, bool /*logIt*/) {}

    // Registration and relay selection.
    virtual bool RelaySelectionUnderWay() { return false; }
    virtual bool IsLocalRelay() { return false; }
    virtual bool RegisterAgent(const std::string& /*actionSiteUrl*/,
                               const std::string& /*actionSiteFolder*/, bool /*withCurrentRelay*/,
                               ClientMeasureLogger*, bool /*delayOnIPChange*/, bool& /*busy*/) {
        return true;
    }
    virtual LoopRelayIdentity SelectedRelay() { return {}; }
    virtual void ClearIPResetCount() {}
    virtual void UpdateAllowedHashAlgorithms() {}
    virtual bool IsUploadCompatible() { return false; }
    virtual bool IsFastEvalCompatible() { return false; }
    virtual bool IsAuthenticationCompatible() { return false; }
    virtual bool IsAppLoggingCompatible() { return false; }
    virtual void UninitializeRelaySelector() {}
    virtual void TurnQuarantineModeOff() {}
    virtual bool ClientAuthenticationChanged() { return false; }
    virtual bool HaveAuthenticationCertificate() { return false; }
    virtual void ResetClientAuthentication() {}

    // Persistent connection and peer cache.
    virtual bool PersistentConnectionIsEnabled() { return false; }
    virtual void DisablePersistentConnection() {}
    virtual void ConfigurePersistentConnection(bool /*registered*/) {}
    virtual void PersistentConnectionUdpReceived() {}
    virtual void PersistentConnectionHeartbeat(std::uint32_t /*value*/) {}
    virtual void ReconfigurePeerCache() {}

    // Companion agent.
    virtual bool A2ANewPipeOpenFailed() { return false; }
    virtual bool A2AIsNewSession() { return false; }
    virtual void A2ASendComputerNameChangeNotice(bool /*seed*/, const std::string&) {}
    virtual void A2ASendComputerIdChangeNotice(bool /*seed*/, const std::string&) {}
    virtual void A2ASendRelaySelectNotice(bool /*seed*/, const std::string&) {}
    virtual void A2ARequestQuarantineState() {}
    // 0 on success, with `state` filled.
    virtual int A2AGetQuarantineState(std::uint32_t& /*status*/, std::uint32_t& /*state*/) {
        return -1;
    }
    virtual bool A2AIsQuarantineEnabled() { return false; }
    virtual bool A2AIsSyncRemediationEnabled() { return false; }

    // Console user, computer name, platform.
    virtual bool ComputerNameChanged(std::string& /*lastSeen*/) { return false; }
    // `user` null: no remote user setting.
    virtual void UpdateLocalUserOnConsole(const std::string* /*user*/) {}
    virtual void ClientUICheck() {}
    virtual void MainLoopCacheRefresh() {}

    // Evaluation.
    virtual bool PendingWork() { return false; }
    virtual void Evaluate() {}
    virtual bool CycleComplete() { return false; }
    virtual bool FullCycleDone() { return false; }
    virtual bool StartupNormalSpeed() { return false; }
    virtual void ClearStartupNormalSpeed() {}
    virtual void UpdateProcessingAction() {}
    virtual void RestartIdle() {}
    virtual void RestartNormal() {}
    virtual void GoNormal() {}
    virtual void ProcessActionSite() {}
    virtual void SetProcessingAction() {}

    // Gathering.
    virtual void GatherAll(AuthenticationHandler&) {}
    virtual void AutomaticGather(bool /*force*/, AuthenticationHandler&) {}
    virtual void GatherAction(AuthenticationHandler&) {}
    virtual void GatherOpSites(AuthenticationHandler&) {}
    virtual void MarkMailboxToGather() {}
    virtual bool GatherMatchingSites(bool& /*actionSite*/, bool& /*otherSite*/,
                                     bool& /*alreadyCurrent*/, std::uint32_t /*version*/,
                                     bool /*multiPartVersion*/, std::uint32_t /*siteChecksum*/,
                                     AuthenticationHandler&) {
        return false;
    }
    virtual void CreateMailbox() {}
    // The action site's version number, and the checksum of its multi-part version.
    virtual std::uint32_t ActionSiteVersion(const Site*) { return 0; }
    virtual std::uint32_t ActionSiteMultiPartChecksum(const Site*) { return 0; }
    // The version the next gather of the action site is to fetch, and whether it is a
    // multi-part-version checksum.
    virtual void SetVersionToGather(const Site*, std::uint32_t /*value*/, bool /*multiPart*/) {}

    // Reports and archives.
    virtual void SendChanges(ClientMeasureLogger&, AuthenticationHandler&, bool& /*busy*/) {}
    virtual void SendAll(ClientMeasureLogger&, AuthenticationHandler&, bool& /*busy*/) {}
    virtual void ForceReport() {}
    virtual void IgnorePropertySchedules() {}
    virtual void ReportDoWork(ClientMeasureLogger&, AuthenticationHandler&, bool& /*busy*/) {}
    virtual void ArchiveDoWork(std::uint64_t /*computerId*/, UploadManager*, bool /*uploadPaused*/,
                               bool& /*busy*/) {}

    // Measuring and the process table.
    virtual void RefreshConfigurationStatistics() {}
    virtual bool ServerStatisticsEnabled() { return false; }
    virtual void SetMeasureLogger(ClientMeasureLogger*) {}
    virtual void StartMeasuring(ClientMeasureLogger&) {}
    virtual void StopMeasuring(ClientMeasureLogger&) {}
    virtual void ResetMeasureLogger(ClientMeasureLogger&) {}
    virtual void UpdateClientProcessTable() {}
    virtual void ProcessTableBeginLoop() {}

    // Content.
    virtual bool AdviceListEmpty() { return true; }
    virtual void StopIdle() {}
    virtual void StartIdle() {}
    virtual void SetProcessingActionRequest() {}
    virtual void DeleteAllSitesFromPool() {}
    virtual void ResetProperties() {}
    // Adds the action site from the action masthead and makes it the master action site; null
    // when it cannot be added.
    virtual const Site* AddActionSiteFromMasthead() { return nullptr; }
    virtual void EvaluateRelevanceNow(const std::string& /*actionSiteUrl*/, std::uint64_t /*id*/) {}

    // Actions, downloads, compliance interface, offers.
    virtual const Site* GetActionSite() { return nullptr; }
    virtual void SetActionSite(const Site*) {}
    virtual bool IsActiveAction() { return false; }
    virtual void StopActiveAction() {}
    virtual void ResetCreateDeleteCount() {}
    virtual void SetScanForHighPriorityActions() {}
    virtual void DownloadDoClientWork(std::uint64_t& /*actionId*/, bool& /*blocked*/) {}
    virtual void TriggerDownloadsBlockedByBusy() {}
    virtual void RemoveFromDownloadPendingList(std::uint64_t) {}
    virtual void ActionDoWork(std::uint64_t /*actionId*/, std::uint32_t /*workMilliseconds*/,
                              ClientMeasureLogger&, AuthenticationHandler&, ClientBusyTracker&) {}
    virtual void OffersDoWork() {}
    virtual void DownloadPause() {}
    virtual void DownloadReset() {}
    virtual bool CheckDownloadDirectSubnetList() { return true; }
    virtual void CancelOngoingDownloads(bool /*all*/) {}
    virtual std::uint64_t GetPendingActionID() { return 0; }
    virtual void SetEvaluationComplete() {}
    virtual bool IsProcessingRequestFast() { return false; }
    virtual void ClientAPIDoWork(std::uint32_t /*milliseconds*/) {}
    virtual void FastQueryDoWork(std::uint32_t /*milliseconds*/) {}
    virtual void ClientAPIPause() {}
    virtual void ClientAPIResume() {}
    virtual void SendStartQuietMode(Instant /*start*/, Instant /*end*/) {}
    virtual void SendEndQuietMode() {}

    // The action recovered at start-up.
    virtual std::optional<LoopActionEntry> FindActionEntry(std::uint64_t /*id*/) {
        return std::nullopt;
    }
    virtual void ProcessActionCompletion(std::uint64_t /*id*/, const LoopActionEntry&) {}
    // Marks the entry's action state inactive (failed with `reason` when it is not 0); answers
    // the state's bits afterwards.
    virtual std::uint32_t MarkActionInactive(const LoopActionEntry&, std::uint8_t /*reason*/) {
        return 0;
    }
    virtual void EvaluateActionRelevance(const LoopActionEntry&, std::uint64_t /*id*/, bool& f1,
                                         bool& f2, bool& f3) {
        f1 = f2 = f3 = false;
    }
    virtual void UpdateActionState(std::uint32_t /*index*/, bool /*relevant*/, bool /*f3*/,
                                   bool /*f2*/) {}
    virtual void RestoreActionStartupState() {}

    // Power history.
    virtual void InitializePowerHistory(PowerHistory&) {}
    virtual void ProcessPowerEvents(PowerHistory&) {}
};

// The installed services; until some are installed, services that do nothing (and so a loop
// that stops at once).
LoopServices& TheLoopServices();
// Null: none again. The caller keeps `services` alive.
void SetLoopServices(LoopServices* services);

// Resets the loop's function-local state, as a new process would start with; for tests.
void ResetServiceLoopStatics();
