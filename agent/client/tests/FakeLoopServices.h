// Doubles of the loop's services for the loop's tests: one small double per interface, all over
// one shared state (a clock that sleeping moves on, settable answers, and a record of the calls
// that the tests look at), and FakeLoopServices, which holds them all and installs them as the
// loop's services for its lifetime. A test that needs other answers from one interface derives
// from that interface's double and puts it in `set`.
#pragma once

#include "agent/client/LoopServices.h"
#include "foundation/threads/BackgroundWorker.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A worker that is never launched; the double keeps its paused state.
class IdleLoopWorker : public BackgroundWorker {
public:
    IdleLoopWorker() : BackgroundWorker(true) {}

protected:
    unsigned long DoWork() override { return 1000; }
};

// What the doubles answer and what they recorded.
struct FakeLoopState {
    // How many times `name` was called.
    std::size_t Count(const std::string& name) const {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), name));
    }
    bool Logged(const std::string& text) const {
        return std::find(agentLog.begin(), agentLog.end(), text) != agentLog.end();
    }
    static ControlCommand Take(std::deque<ControlCommand>& queue) {
        if (queue.empty()) return {};
        ControlCommand command = queue.front();
        queue.pop_front();
        return command;
    }

    std::vector<std::string> calls;

    // The clock.
    Instant now = Instant::Jan_1_1970_GMT() + TimeInterval::Day() * 20000;
    TimeMark mark = TimeMark(1000000);
    // Passes: the loop runs `passes` of them, then a stop is requested.
    int passes = 1;
    int passesRun = 0;
    std::function<void(int pass)> beforePass;
    bool stopRequested = false;
    StopReason stopReason = NoStopReason;
    // How often the loop's message check was asked after a stop request (the stop's main-thread
    // share runs there).
    int stopChecks = 0;
    std::vector<std::uint32_t> sleeps;
    // A stop requested after this many sleeps (0: never).
    std::size_t stopAfterSleeps = 0;
    std::function<void()> onSleep;

    // Logs.
    std::vector<std::string> agentLog, debugLog, debugActions;
    // The lines of commands from the listener queue.
    std::vector<std::string> networkCommandLog;

    // Workers.
    std::set<const BackgroundWorker*> paused;
    // What each pass told of the fast-query notices: whether a worker takes them.
    std::vector<bool> noticesTaken;
    std::vector<unsigned long> pauseSeconds;

    // Options.
    bool communicationChanged = false, queryChanged = false, httpChanged = false;
    bool commandPollEnable = true;
    std::uint32_t commandPollInterval = 3600;
    bool ignoreForceRefresh = false;
    bool quietEnable = true;
    std::string quietStart;
    std::uint32_t quietSeconds = 0;
    Instant quietStartSent, quietEndSent;
    std::uint64_t computerId = 0;
    bool highPriorityActive = false;
    std::uint32_t sleepIdle = 480;

    // Registration and the control manager.
    bool unregistered = false;
    bool allowGather = true;
    std::map<GatherRequest, bool> gatherRequests;
    bool needToRegister = false;
    std::function<void()> onRegister;
    bool registerResult = true;
    bool clientResetPending = false, hardReset = false;
    std::vector<RegisterOrRelaySelectReason> forcedRegistrations, forcedRelaySelections;
    std::deque<ControlCommand> actionCommands, pendingCommands, polledCommands;
    bool authenticationCompatible = false, haveCertificate = false;

    // Companion agent and quarantine.
    bool a2aNewSession = false;
    int quarantineAnswer = -1;
    std::uint32_t quarantineState = 0;
    bool isQuarantined = false;
    std::string computerName;

    // Evaluation.
    bool cycleComplete = false, fullCycleDone = false, adviceListEmpty = true;

    // Gathering.
    bool matchResult = false, matchAction = false, matchOther = false, matchCurrent = false;
    std::uint32_t siteVersion = 0;
    std::uint32_t siteChecksum = 0;

    // Reports.
    std::function<void()> onReport;

    // Content and actions.
    const Site* actionSite = nullptr;
    // What AddActionSiteFromMasthead gives (null: the reset fails).
    const Site* recreatedSite = nullptr;
    bool recreateThrows = false;
    std::function<void()> onRecreate;
    bool activeAction = false;
    std::uint64_t downloadedAction = 0, pendingActionId = 0, workedAction = 0;
    bool downloadsBlocked = false;

    // Start-up recovery.
    std::uint64_t activeActionId = 0;
    std::uint8_t activeActionReason = 0;
    std::optional<LoopActionEntry> actionEntry;
    std::uint32_t actionStateBits = 0;
    bool relevanceF2 = false, relevanceF3 = false;
    std::optional<bool> updatedRelevance;
    std::uint8_t inactiveReason = 0;

    // The storage folders: what the next restore answers, and what it throws (none when empty).
    RestoredFolders restored;
    std::string restoreFailure;
    // Per restore, whether the loop asked for every folder to be looked at after a failure.
    std::vector<bool> restoreAfterFailure;
};

// The base of the doubles: the shared state.
class FakeLoopPart {
public:
    explicit FakeLoopPart(FakeLoopState& state) : s(state) {}

protected:
    FakeLoopState& s;
};

class FakeLoopClock : public LoopClock, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    Instant Now() override { return s.now; }
    TimeMark TimeMarkNow() override { return s.mark; }
    bool ServiceMessageLoop() override {
        if (s.stopRequested) ++s.stopChecks;
        if (s.stopRequested || s.passesRun >= s.passes) return false;
        if (s.beforePass) s.beforePass(s.passesRun);
        ++s.passesRun;
        return true;
    }
    bool GetStopRequest() override { return s.stopRequested; }
    void SetStopRequest(StopReason reason) override {
        s.stopRequested = true;
        if (s.stopReason == NoStopReason) s.stopReason = reason;
    }
    void Sleep(std::uint32_t total, std::uint32_t, bool) override {
        if (s.onSleep) s.onSleep();
        s.sleeps.push_back(total);
        s.now += TimeInterval::Millisecond() * total;
        if (s.stopAfterSleeps != 0 && s.sleeps.size() >= s.stopAfterSleeps) s.stopRequested = true;
    }
    void Balance() override { s.calls.push_back("Balance"); }
    void StartEvaluationTimeInterval(unsigned long) override {}
};

class FakeLoopLog : public LoopLog, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    void AgentLog(std::string_view text) override { s.agentLog.emplace_back(text); }
    void DebugMessage(std::string_view text) override { s.debugLog.emplace_back(text); }
    void LogUnexpectedError() override { s.calls.push_back("LogUnexpectedError"); }
    void ActionDebugMessage(std::uint64_t, std::string_view text) override {
        s.debugActions.emplace_back(text);
    }
    void FailedToLoadActionSite() override { s.calls.push_back("FailedToLoadActionSite"); }
    void SetLogDetail() override {}
};

class FakeWorkerControl : public WorkerControl, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    bool IsPaused(BackgroundWorker& worker) override { return s.paused.count(&worker) != 0; }
    void Pause(BackgroundWorker& worker, unsigned long seconds) override {
        s.paused.insert(&worker);
        s.pauseSeconds.push_back(seconds);
        s.calls.push_back("Pause");
    }
    void Resume(BackgroundWorker& worker, unsigned long) override {
        s.paused.erase(&worker);
        s.calls.push_back("Resume");
    }
    void SetAuthenticationFromOptions(AuthenticationHandler&) override {}
    void ConfigureUploadWorker(UploadManager*) override {}
    void SetUploadRelayUrl(UploadManager*, const std::string&) override {}
    void ConfigureAndResumeFastEvaluation(const std::string&, const std::string&) override {}
    void ConfigureAndResumeHttpServer() override {}
    void SetFastQueryNoticesTaken(bool taken) override { s.noticesTaken.push_back(taken); }
};

class FakeOptionRefreshes : public OptionRefreshes, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    bool RefreshCommunicationControls() override { return s.communicationChanged; }
    bool RefreshPeerControls() override { return false; }
    bool RefreshHttpServerControls() override { return s.httpChanged; }
    bool RefreshQueryControls() override { return s.queryChanged; }
    void RefreshRealtimeControls() override { s.calls.push_back("RefreshRealtimeControls"); }
    void RefreshTimeZoneInfo() override {}
    void OptionCacheUpdate() override {}
};

class FakeLoopSettings : public LoopSettings, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    std::uint64_t ComputerId() override { return s.computerId; }
    std::string UIRemote() override { return {}; }
    bool GetCommandPollEnable() override { return s.commandPollEnable; }
    std::uint32_t GetCommandPollIntervalSeconds() override { return s.commandPollInterval; }
    bool GetIgnoreForceRefresh() override { return s.ignoreForceRefresh; }
    bool GetPersistentConnectionEnabled() override { return false; }
    bool GetDownloadResetOnRelaySwitch() override { return false; }
    bool GetVornhiveEnabled() override { return false; }
    bool GetProxyConfigChanged() override { return false; }
    bool GetHighPriorityActive() override { return s.highPriorityActive; }
    std::uint32_t GetActionWork() override { return 0; }
    std::uint32_t GetSleepIdle() override { return s.sleepIdle; }
};

class FakeQuietMode : public QuietModeServices, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    bool GetQuietEnable() override { return s.quietEnable; }
    std::string GetQuietStartTime() override { return s.quietStart; }
    std::uint32_t GetQuietSeconds() override { return s.quietSeconds; }
    void SendStartQuietMode(Instant start, Instant end) override {
        s.quietStartSent = start;
        s.quietEndSent = end;
    }
    void SendEndQuietMode() override { s.calls.push_back("SendEndQuietMode"); }
};

class FakeRelayAddresses : public RelayAddresses, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    std::string BuildUploadParentRelay() override { return {}; }
    std::string BuildReportUrl() override { return {}; }
    std::string GetBaseRelayUrl() override { return {}; }
    std::string RegistrationAuthority() override { return {}; }
    std::string RelayControlServer() override { return {}; }
};

class FakeQuarantine : public QuarantineServices, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    bool GetIsQuarantined() override { return s.isQuarantined; }
    void SetIsQuarantined(bool value) override { s.isQuarantined = value; }
    bool QuarantineModeRelayListEmpty() override { return true; }
    void TurnQuarantineModeOff() override { s.calls.push_back("TurnQuarantineModeOff"); }
};

class FakeClientReset : public ClientResetServices, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    bool GetClientResetPending() override { return s.clientResetPending; }
    bool GetHardClientResetPending() override { return s.hardReset; }
    void ClearClientResetPending() override { s.clientResetPending = s.hardReset = false; }
    void SetFullReportNeeded(bool needed) override {
        s.calls.push_back(needed ? "SetFullReportNeeded" : "ClearFullReportNeeded");
    }
    void ResetReportSequenceNumbers() override {}
    void ClearServerVersionStrings() override {}
    void ResetStoreDates() override { s.calls.push_back("ResetStoreDates"); }
    void RemoveClientSettingsForReset() override { s.calls.push_back("RemoveClientSettings"); }
    void ClearRelaySettings() override { s.calls.push_back("ClearRelaySettings"); }
    void FlushSettings() override { s.calls.push_back("FlushSettings"); }
    void ResetProperties() override {}
};

class FakeGatherRequests : public GatherRequests, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    bool AllowGather() override { return s.allowGather; }
    void ClearAllowGather() override {
        s.allowGather = false;
        s.calls.push_back("ClearAllowGather");
    }
    bool GetGatherRequest(GatherRequest request) override { return s.gatherRequests[request]; }
    void SetGatherRequest(GatherRequest request) override { s.gatherRequests[request] = true; }
    void ClearGatherRequests() override { s.gatherRequests.clear(); }
};

class FakeConnectivity : public Connectivity, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    Instant IPChanged(Instant now) override { return now; }
    void TriggerConnectionEvent(AuthenticationHandler&) override {}
    void GetConnectedToZELNetwork(AuthenticationHandler&) override {}
    IPAddressUnified GetConnectedAddress() override { return {}; }
};

class FakeCommandIntake : public CommandIntake, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    ControlCommand TakeActionCommand() override { return FakeLoopState::Take(s.actionCommands); }
    ControlCommand GetPendingCommand() override { return FakeLoopState::Take(s.pendingCommands); }
    ControlCommand GetPolledCommand() override { return FakeLoopState::Take(s.polledCommands); }
    void LogNetworkCommandLine(std::string_view text) override {
        s.networkCommandLog.emplace_back(text);
    }
    void PollForCommands(AuthenticationHandler&, bool logIt) override {
        s.calls.push_back(logIt ? "PollForCommands" : "PollForCommandsQuietly");
    }
};

class FakeLoopRegistration : public LoopRegistration, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    bool IsUnregistered() override { return s.unregistered; }
    bool NeedToRegister(const std::string&, bool&, bool&) override { return s.needToRegister; }
    bool SkipRegistrationForChildUI() override { return false; }
    bool RelaySelectionUnderWay() override { return false; }
    bool IsLocalRelay() override { return false; }
    bool RegisterAgent(const std::string&, const std::string&, bool, ClientMeasureLogger*, bool,
                       bool&) override {
        s.calls.push_back("RegisterAgent");
        if (s.onRegister) s.onRegister();
        return s.registerResult;
    }
    LoopRelayIdentity SelectedRelay() override { return {}; }
    void ClearIPResetCount() override {}
    void UpdateAllowedHashAlgorithms() override {}
    bool HaveAuthenticationCertificate() override { return s.haveCertificate; }
};

class FakeRegistrationRequests : public RegistrationRequests, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    void RunUnregistered() override { s.calls.push_back("RunUnregistered"); }
    void ForceRegister(RegisterOrRelaySelectReason reason) override {
        s.forcedRegistrations.push_back(reason);
    }
    void ForceRelaySelect(RegisterOrRelaySelectReason reason) override {
        s.forcedRelaySelections.push_back(reason);
    }
    void ClearSelectedRelay() override { s.calls.push_back("ClearSelectedRelay"); }
    void UninitializeRelaySelector() override { s.calls.push_back("UninitializeRelaySelector"); }
};

class FakeServerCapabilities : public ServerCapabilities, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    bool IsUploadCompatible() override { return false; }
    bool IsFastEvalCompatible() override { return false; }
    bool IsAuthenticationCompatible() override { return s.authenticationCompatible; }
    bool IsAppLoggingCompatible() override { return false; }
};

class FakeAuthenticationChanges : public ClientAuthenticationChanges, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    bool ClientAuthenticationChanged() override { return false; }
    void ResetClientAuthentication() override { s.calls.push_back("ResetClientAuthentication"); }
};

class FakePeerConnections : public PeerConnections, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    bool PersistentConnectionIsEnabled() override { return false; }
    void DisablePersistentConnection() override {}
    void ConfigurePersistentConnection(bool) override {}
    void PersistentConnectionUdpReceived() override {}
    void PersistentConnectionHeartbeat(std::uint32_t) override {}
    void ReconfigurePeerCache() override {}
};

class FakeCompanionAgent : public CompanionAgent, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    bool A2ANewPipeOpenFailed() override { return false; }
    bool A2AIsNewSession() override { return s.a2aNewSession; }
    void A2ASendComputerNameChangeNotice(bool seed, const std::string&) override {
        s.calls.push_back(seed ? "SeedComputerName" : "ComputerNameNotice");
    }
    void A2ASendComputerIdChangeNotice(bool, const std::string&) override {}
    void A2ASendRelaySelectNotice(bool, const std::string&) override {}
    void A2ARequestQuarantineState() override {}
    int A2AGetQuarantineState(std::uint32_t&, std::uint32_t& state) override {
        state = s.quarantineState;
        return s.quarantineAnswer;
    }
    bool A2AIsQuarantineEnabled() override { return false; }
    bool A2AIsSyncRemediationEnabled() override { return false; }
};

class FakeComputerState : public ComputerState, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    bool ComputerNameChanged(std::string& lastSeen) override {
        if (s.computerName.empty() || s.computerName == lastSeen) return false;
        lastSeen = s.computerName;
        return true;
    }
    void UpdateLocalUserOnConsole(const std::string*) override {
        s.calls.push_back("UpdateLocalUserOnConsole");
    }
    void ClientUICheck() override {}
    void MainLoopCacheRefresh() override {}
};

class FakeEvaluationCycle : public EvaluationCycle, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    bool PendingWork() override { return false; }
    void Evaluate() override {}
    bool CycleComplete() override { return s.cycleComplete; }
    bool FullCycleDone() override { return s.fullCycleDone; }
    bool AdviceListEmpty() override { return s.adviceListEmpty; }
    bool StartupNormalSpeed() override { return false; }
    void ClearStartupNormalSpeed() override {}
    void ClearStartupNormalSpeedSetting() override {}
};

class FakeEvaluationModes : public EvaluationModes, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    void UpdateProcessingAction() override { s.calls.push_back("UpdateProcessingAction"); }
    void RestartIdle() override { s.calls.push_back("RestartIdle"); }
    void RestartNormal() override { s.calls.push_back("RestartNormal"); }
    void GoNormal() override {}
    void ProcessActionSite() override { s.calls.push_back("ProcessActionSite"); }
    void SetProcessingAction() override {}
    void SetProcessingActionRequest() override { s.calls.push_back("SetProcessingActionRequest"); }
    void StopIdle() override { s.calls.push_back("StopIdle"); }
    void StartIdle() override { s.calls.push_back("StartIdle"); }
};

class FakeLoopGathers : public LoopGathers, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    void GatherAll(AuthenticationHandler&) override { s.calls.push_back("GatherAll"); }
    void AutomaticGather(bool force, AuthenticationHandler&) override {
        s.calls.push_back(force ? "AutomaticGatherForced" : "AutomaticGather");
    }
    void GatherAction(AuthenticationHandler&) override { s.calls.push_back("GatherAction"); }
    void GatherOpSites(AuthenticationHandler&) override { s.calls.push_back("GatherOpSites"); }
    void MarkMailboxToGather() override { s.calls.push_back("MarkMailboxToGather"); }
    bool GatherMatchingSites(bool& action, bool& other, bool& current, std::uint32_t, bool,
                             std::uint32_t, AuthenticationHandler&) override {
        s.calls.push_back("GatherMatchingSites");
        action = s.matchAction;
        other = s.matchOther;
        current = s.matchCurrent;
        return s.matchResult;
    }
    void CreateMailbox() override { s.calls.push_back("CreateMailbox"); }
    std::uint32_t ActionSiteVersion(const Site*) override { return s.siteVersion; }
    std::uint32_t ActionSiteMultiPartChecksum(const Site*) override { return s.siteChecksum; }
    void SetVersionToGather(const Site*, std::uint32_t, bool) override {
        s.calls.push_back("SetVersionToGather");
    }
};

class FakeLoopReports : public LoopReports, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    void SendChanges(ClientMeasureLogger&, AuthenticationHandler&, bool&) override {
        s.calls.push_back("SendChanges");
    }
    void SendAll(ClientMeasureLogger&, AuthenticationHandler&, bool&) override {
        s.calls.push_back("SendAll");
    }
    void ForceReport() override { s.calls.push_back("ForceReport"); }
    void IgnorePropertySchedules() override {}
    void ReportDoWork(ClientMeasureLogger&, AuthenticationHandler&, bool&) override {
        s.calls.push_back("ReportDoWork");
        if (s.onReport) s.onReport();
    }
    void ArchiveDoWork(std::uint64_t, UploadManager*, bool, bool&) override {
        s.calls.push_back("ArchiveDoWork");
    }
};

class FakeMeasuring : public Measuring, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    void RefreshConfigurationStatistics() override {}
    bool ServerStatisticsEnabled() override { return false; }
    void SetMeasureLogger(ClientMeasureLogger*) override {}
    void StartMeasuring(ClientMeasureLogger&) override {}
    void StopMeasuring(ClientMeasureLogger&) override {}
    void ResetMeasureLogger(ClientMeasureLogger&) override {}
    void UpdateClientProcessTable() override {}
    void ProcessTableBeginLoop() override {}
};

class FakeActionSiteHolder : public ActionSiteHolder, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    const Site* GetActionSite() override { return s.actionSite; }
    void SetActionSite(const Site* site) override { s.actionSite = site; }
    const Site* AddActionSiteFromMasthead() override {
        s.calls.push_back("AddActionSiteFromMasthead");
        if (s.onRecreate) s.onRecreate();
        if (s.recreateThrows) throw std::runtime_error("masthead");
        return s.recreatedSite;
    }
    void DeleteAllSitesFromPool() override {}
};

class FakeLoopActions : public LoopActions, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    bool IsActiveAction() override { return s.activeAction; }
    void StopActiveAction() override {}
    void ResetCreateDeleteCount() override {}
    void SetScanForHighPriorityActions() override {}
    void ActionDoWork(std::uint64_t actionId, std::uint32_t, ClientMeasureLogger&,
                      AuthenticationHandler&, ClientBusyTracker&) override {
        s.calls.push_back("ActionDoWork");
        s.workedAction = actionId;
    }
    void EvaluateRelevanceNow(const std::string&, std::uint64_t) override {
        s.calls.push_back("EvaluateRelevanceNow");
    }
    void OffersDoWork() override { s.calls.push_back("OffersDoWork"); }
};

class FakeLoopDownloads : public LoopDownloads, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    void DownloadDoClientWork(std::uint64_t& actionId, bool& blocked) override {
        s.calls.push_back("DownloadDoClientWork");
        actionId = s.downloadedAction;
        blocked = s.downloadsBlocked;
    }
    void TriggerDownloadsBlockedByBusy() override {
        s.calls.push_back("TriggerDownloadsBlockedByBusy");
    }
    void RemoveFromDownloadPendingList(std::uint64_t) override {
        s.calls.push_back("RemoveFromDownloadPendingList");
    }
    void DownloadPause() override { s.calls.push_back("DownloadPause"); }
    void DownloadReset() override {}
    bool CheckDownloadDirectSubnetList() override { return true; }
    void CancelOngoingDownloads(bool) override {}
};

class FakeLocalQueries : public LocalQueries, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    std::uint64_t GetPendingActionID() override { return s.pendingActionId; }
    void SetEvaluationComplete() override { s.calls.push_back("SetEvaluationComplete"); }
    bool IsProcessingRequestFast() override { return false; }
    void ClientAPIDoWork(std::uint32_t) override {}
    void FastQueryDoWork(std::uint32_t) override {}
    void ClientAPIPause() override { s.calls.push_back("ClientAPIPause"); }
    void ClientAPIResume() override { s.calls.push_back("ClientAPIResume"); }
};

class FakeActionRecovery : public ActionRecovery, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    std::uint64_t GetActiveActionId() override { return s.activeActionId; }
    std::uint8_t GetActiveActionFailureReason() override { return s.activeActionReason; }
    void ClearActiveAction() override { s.calls.push_back("ClearActiveAction"); }
    std::optional<LoopActionEntry> FindActionEntry(std::uint64_t) override { return s.actionEntry; }
    void ProcessActionCompletion(std::uint64_t, const LoopActionEntry&) override {
        s.calls.push_back("ProcessActionCompletion");
    }
    std::uint32_t MarkActionInactive(const LoopActionEntry&, std::uint8_t reason) override {
        s.calls.push_back("MarkActionInactive");
        s.inactiveReason = reason;
        return s.actionStateBits;
    }
    void EvaluateActionRelevance(const LoopActionEntry&, std::uint64_t, bool& f1, bool& f2,
                                 bool& f3) override {
        s.calls.push_back("EvaluateActionRelevance");
        f1 = false;
        f2 = s.relevanceF2;
        f3 = s.relevanceF3;
    }
    void UpdateActionState(std::uint32_t, bool relevant, bool, bool) override {
        s.updatedRelevance = relevant;
    }
    void RestoreActionStartupState() override { s.calls.push_back("RestoreActionStartupState"); }
};

class FakePowerServices : public PowerServices, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    void InitializePowerHistory(PowerHistory&) override {}
    void ProcessPowerEvents(PowerHistory&) override { s.calls.push_back("PowerHistory"); }
    void EnterPowerSaveMode(AuthenticationHandler&) override {
        s.calls.push_back("EnterPowerSaveMode");
    }
};

// Every double over one state, installed as the loop's services for its lifetime (putting back
// the set it replaced). The optional client-authentication changes are absent unless a test puts
// `authenticationChanges` in.
class FakeStorageFolders : public StorageFolders, protected FakeLoopPart {
public:
    using FakeLoopPart::FakeLoopPart;
    RestoredFolders RestoreMissingFolders(bool afterFailure) override {
        s.calls.push_back("RestoreMissingFolders");
        s.restoreAfterFailure.push_back(afterFailure);
        if (!s.restoreFailure.empty()) throw std::runtime_error(s.restoreFailure);
        return std::exchange(s.restored, RestoredFolders());
    }
};

class FakeLoopServices : public FakeLoopState {
public:
    FakeLoopServices() : previous(installed) {
        set.clock = &clock;
        set.log = &log;
        set.workers = &workers;
        set.refreshes = &refreshes;
        set.settings = &settings;
        set.quietMode = &quietMode;
        set.relays = &relays;
        set.quarantine = &quarantine;
        set.reset = &reset;
        set.gatherRequests = &gatherRequestsDouble;
        set.connectivity = &connectivity;
        set.commands = &commands;
        set.registration = &registration;
        set.registrationRequests = &registrationRequests;
        set.capabilities = &capabilities;
        set.peers = &peers;
        set.companion = &companion;
        set.computer = &computer;
        set.cycle = &cycle;
        set.modes = &modes;
        set.gathers = &gathers;
        set.reports = &reports;
        set.measuring = &measuring;
        set.actionSite = &actionSiteHolder;
        set.actions = &actions;
        set.downloads = &downloads;
        set.queries = &queries;
        set.recovery = &recovery;
        set.power = &power;
        set.storage = &storage;
        installed = this;
        SetLoopServices(&set);
    }
    ~FakeLoopServices() {
        installed = previous;
        SetLoopServices(previous != nullptr ? &previous->set : nullptr);
    }
    FakeLoopServices(const FakeLoopServices&) = delete;
    FakeLoopServices& operator=(const FakeLoopServices&) = delete;

    FakeLoopClock clock{*this};
    FakeLoopLog log{*this};
    FakeWorkerControl workers{*this};
    FakeOptionRefreshes refreshes{*this};
    FakeLoopSettings settings{*this};
    FakeQuietMode quietMode{*this};
    FakeRelayAddresses relays{*this};
    FakeQuarantine quarantine{*this};
    FakeClientReset reset{*this};
    FakeGatherRequests gatherRequestsDouble{*this};
    FakeConnectivity connectivity{*this};
    FakeCommandIntake commands{*this};
    FakeLoopRegistration registration{*this};
    FakeRegistrationRequests registrationRequests{*this};
    FakeServerCapabilities capabilities{*this};
    FakeAuthenticationChanges authenticationChanges{*this};
    FakePeerConnections peers{*this};
    FakeCompanionAgent companion{*this};
    FakeComputerState computer{*this};
    FakeEvaluationCycle cycle{*this};
    FakeEvaluationModes modes{*this};
    FakeLoopGathers gathers{*this};
    FakeLoopReports reports{*this};
    FakeMeasuring measuring{*this};
    FakeActionSiteHolder actionSiteHolder{*this};
    FakeLoopActions actions{*this};
    FakeLoopDownloads downloads{*this};
    FakeLocalQueries queries{*this};
    FakeActionRecovery recovery{*this};
    FakePowerServices power{*this};
    FakeStorageFolders storage{*this};

    // What the loop is given; a test may put a double of its own in a field.
    LoopServices set;

private:
    static inline FakeLoopServices* installed = nullptr;
    FakeLoopServices* previous;
};
