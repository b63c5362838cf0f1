// A LoopServices double for the loop's tests: a clock that sleeping moves on, settable answers,
// and a record of the calls that the tests look at.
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
#include <vector>

// A worker that is never launched; the double keeps its paused state.
class IdleLoopWorker : public BackgroundWorker {
public:
    IdleLoopWorker() : BackgroundWorker(true) {}

protected:
    unsigned long DoWork() override { return 1000; }
};

class FakeLoopServices : public LoopServices {
public:
    // Installs itself for its lifetime, putting back the double it replaced.
    FakeLoopServices() : previous(installed) {
        installed = this;
        SetLoopServices(this);
    }
    ~FakeLoopServices() override {
        installed = previous;
        SetLoopServices(previous);
    }
    FakeLoopServices(const FakeLoopServices&) = delete;
    FakeLoopServices& operator=(const FakeLoopServices&) = delete;

    // How many times `name` was called.
    std::size_t Count(const std::string& name) const {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), name));
    }
    bool Logged(const std::string& text) const {
        return std::find(agentLog.begin(), agentLog.end(), text) != agentLog.end();
    }

    // The clock.
    Instant now = Instant::Jan_1_1970_GMT() + TimeInterval::Day() * 20000;
    TimeMark mark = TimeMark(1000000);
    Instant Now() override { return now; }
    TimeMark TimeMarkNow() override { return mark; }

    // Passes: the loop runs `passes` of them, then a stop is requested.
    int passes = 1;
    int passesRun = 0;
    std::function<void(int pass)> beforePass;
    bool ServiceMessageLoop() override {
        if (stopRequested || passesRun >= passes) return false;
        if (beforePass) beforePass(passesRun);
        ++passesRun;
        return true;
    }
    bool stopRequested = false;
    StopReason stopReason = NoStopReason;
    bool GetStopRequest() override { return stopRequested; }
    void SetStopRequest(StopReason reason) override {
        stopRequested = true;
        if (stopReason == NoStopReason) stopReason = reason;
    }
    std::vector<std::uint32_t> sleeps;
    // A stop requested after this many sleeps (0: never).
    std::size_t stopAfterSleeps = 0;
    std::function<void()> onSleep;
    void Sleep(std::uint32_t total, std::uint32_t, bool) override {
        if (onSleep) onSleep();
        sleeps.push_back(total);
        now += TimeInterval::Millisecond() * total;
        if (stopAfterSleeps != 0 && sleeps.size() >= stopAfterSleeps) stopRequested = true;
    }
    void Balance() override { calls.push_back("Balance"); }
    std::vector<std::string> debugActions;
    void ActionDebugMessage(std::uint64_t, std::string_view text) override {
        debugActions.emplace_back(text);
    }

    std::vector<std::string> agentLog, debugLog;
    void AgentLog(std::string_view text) override { agentLog.emplace_back(text); }
    void DebugMessage(std::string_view text) override { debugLog.emplace_back(text); }
    void LogUnexpectedError() override { calls.push_back("LogUnexpectedError"); }
    void FailedToLoadActionSite() override { calls.push_back("FailedToLoadActionSite"); }

    // Workers.
    std::set<const BackgroundWorker*> paused;
    std::vector<unsigned long> pauseSeconds;
    bool IsPaused(BackgroundWorker& worker) override { return paused.count(&worker) != 0; }
    void Pause(BackgroundWorker& worker, unsigned long seconds) override {
        paused.insert(&worker);
        pauseSeconds.push_back(seconds);
        calls.push_back("Pause");
    }
    void Resume(BackgroundWorker& worker, unsigned long) override {
        paused.erase(&worker);
        calls.push_back("Resume");
    }

    // Options.
    bool communicationChanged = false, queryChanged = false, httpChanged = false;
    bool RefreshCommunicationControls() override { return communicationChanged; }
    bool RefreshHttpServerControls() override { return httpChanged; }
    bool RefreshQueryControls() override { return queryChanged; }
    void RefreshRealtimeControls() override { calls.push_back("RefreshRealtimeControls"); }
    bool commandPollEnable = true;
    std::uint32_t commandPollInterval = 3600;
    bool GetCommandPollEnable() override { return commandPollEnable; }
    std::uint32_t GetCommandPollIntervalSeconds() override { return commandPollInterval; }
    bool ignoreForceRefresh = false;
    bool GetIgnoreForceRefresh() override { return ignoreForceRefresh; }
    bool quietEnable = true;
    std::string quietStart;
    std::uint32_t quietSeconds = 0;
    bool GetQuietEnable() override { return quietEnable; }
    std::string GetQuietStartTime() override { return quietStart; }
    std::uint32_t GetQuietSeconds() override { return quietSeconds; }
    void SetFullReportNeeded(bool needed) override {
        calls.push_back(needed ? "SetFullReportNeeded" : "ClearFullReportNeeded");
    }
    std::uint64_t activeActionId = 0;
    std::uint8_t activeActionReason = 0;
    std::uint64_t GetActiveActionId() override { return activeActionId; }
    std::uint8_t GetActiveActionFailureReason() override { return activeActionReason; }
    void ClearActiveAction() override { calls.push_back("ClearActiveAction"); }
    void ResetStoreDates() override { calls.push_back("ResetStoreDates"); }
    void RemoveClientSettingsForReset() override { calls.push_back("RemoveClientSettings"); }
    void ClearRelaySettings() override { calls.push_back("ClearRelaySettings"); }
    void FlushSettings() override { calls.push_back("FlushSettings"); }

    // Control manager.
    bool unregistered = false;
    bool allowGather = true;
    bool IsUnregistered() override { return unregistered; }
    bool AllowGather() override { return allowGather; }
    void ClearAllowGather() override {
        allowGather = false;
        calls.push_back("ClearAllowGather");
    }
    std::map<GatherRequest, bool> gatherRequests;
    bool GetGatherRequest(GatherRequest request) override { return gatherRequests[request]; }
    void SetGatherRequest(GatherRequest request) override { gatherRequests[request] = true; }
    void ClearGatherRequests() override { gatherRequests.clear(); }
    bool needToRegister = false;
    std::function<void()> onRegister;
    bool registerResult = true;
    bool NeedToRegister(const std::string&, bool&, bool&) override { return needToRegister; }
    bool RegisterAgent(const std::string&, const std::string&, bool, ClientMeasureLogger*, bool,
                       bool&) override {
        calls.push_back("RegisterAgent");
        if (onRegister) onRegister();
        return registerResult;
    }
    bool clientResetPending = false, hardReset = false;
    bool GetClientResetPending() override { return clientResetPending; }
    bool GetHardClientResetPending() override { return hardReset; }
    void ClearClientResetPending() override { clientResetPending = hardReset = false; }
    void RunUnregistered() override { calls.push_back("RunUnregistered"); }
    std::vector<RegisterOrRelaySelectReason> forcedRegistrations, forcedRelaySelections;
    void ForceRegister(RegisterOrRelaySelectReason reason) override {
        forcedRegistrations.push_back(reason);
    }
    void ForceRelaySelect(RegisterOrRelaySelectReason reason) override {
        forcedRelaySelections.push_back(reason);
    }
    void ClearSelectedRelay() override { calls.push_back("ClearSelectedRelay"); }
    std::deque<ControlCommand> actionCommands, pendingCommands, polledCommands;
    static ControlCommand Take(std::deque<ControlCommand>& queue) {
        if (queue.empty()) return {};
        ControlCommand command = queue.front();
        queue.pop_front();
        return command;
    }
    ControlCommand TakeActionCommand() override { return Take(actionCommands); }
    ControlCommand GetPendingCommand() override { return Take(pendingCommands); }
    ControlCommand GetPolledCommand() override { return Take(polledCommands); }
    void PollForCommands(AuthenticationHandler&, bool logIt) override {
        calls.push_back(logIt ? "PollForCommands" : "PollForCommandsQuietly");
    }
    void UninitializeRelaySelector() override { calls.push_back("UninitializeRelaySelector"); }
    bool authenticationCompatible = false, haveCertificate = false;
    std::uint64_t computerId = 0;
    bool IsAuthenticationCompatible() override { return authenticationCompatible; }
    bool HaveAuthenticationCertificate() override { return haveCertificate; }
    std::uint64_t ComputerId() override { return computerId; }
    void ResetClientAuthentication() override { calls.push_back("ResetClientAuthentication"); }
    void CreateMailbox() override { calls.push_back("CreateMailbox"); }

    // Companion agent.
    bool a2aNewSession = false;
    int quarantineAnswer = -1;
    std::uint32_t quarantineState = 0;
    bool isQuarantined = false;
    bool A2AIsNewSession() override { return a2aNewSession; }
    void A2ASendComputerNameChangeNotice(bool seed, const std::string&) override {
        calls.push_back(seed ? "SeedComputerName" : "ComputerNameNotice");
    }
    int A2AGetQuarantineState(std::uint32_t&, std::uint32_t& state) override {
        state = quarantineState;
        return quarantineAnswer;
    }
    bool GetIsQuarantined() override { return isQuarantined; }
    void TurnQuarantineModeOff() override { calls.push_back("TurnQuarantineModeOff"); }
    void SetIsQuarantined(bool value) override { isQuarantined = value; }

    std::string computerName;
    bool ComputerNameChanged(std::string& lastSeen) override {
        if (computerName.empty() || computerName == lastSeen) return false;
        lastSeen = computerName;
        return true;
    }
    void UpdateLocalUserOnConsole(const std::string*) override {
        calls.push_back("UpdateLocalUserOnConsole");
    }

    // Evaluation.
    bool cycleComplete = false, fullCycleDone = false, adviceListEmpty = true;
    bool CycleComplete() override { return cycleComplete; }
    bool FullCycleDone() override { return fullCycleDone; }
    bool AdviceListEmpty() override { return adviceListEmpty; }
    void UpdateProcessingAction() override { calls.push_back("UpdateProcessingAction"); }
    void RestartIdle() override { calls.push_back("RestartIdle"); }
    void RestartNormal() override { calls.push_back("RestartNormal"); }
    void ProcessActionSite() override { calls.push_back("ProcessActionSite"); }
    void SetEvaluationComplete() override { calls.push_back("SetEvaluationComplete"); }
    void EnterPowerSaveMode(AuthenticationHandler&) override {
        calls.push_back("EnterPowerSaveMode");
    }

    // Gathering.
    void GatherAll(AuthenticationHandler&) override { calls.push_back("GatherAll"); }
    void AutomaticGather(bool force, AuthenticationHandler&) override {
        calls.push_back(force ? "AutomaticGatherForced" : "AutomaticGather");
    }
    void GatherAction(AuthenticationHandler&) override { calls.push_back("GatherAction"); }
    void GatherOpSites(AuthenticationHandler&) override { calls.push_back("GatherOpSites"); }
    void MarkMailboxToGather() override { calls.push_back("MarkMailboxToGather"); }
    bool matchResult = false, matchAction = false, matchOther = false, matchCurrent = false;
    bool GatherMatchingSites(bool& action, bool& other, bool& current, std::uint32_t, bool,
                             std::uint32_t, AuthenticationHandler&) override {
        calls.push_back("GatherMatchingSites");
        action = matchAction;
        other = matchOther;
        current = matchCurrent;
        return matchResult;
    }
    std::uint32_t siteVersion = 0;
    std::uint32_t ActionSiteVersion(const Site*) override { return siteVersion; }
    std::uint32_t siteChecksum = 0;
    std::uint32_t ActionSiteMultiPartChecksum(const Site*) override { return siteChecksum; }
    void SetVersionToGather(const Site*, std::uint32_t, bool) override {
        calls.push_back("SetVersionToGather");
    }

    // Reports.
    std::function<void()> onReport;
    void SendChanges(ClientMeasureLogger&, AuthenticationHandler&, bool&) override {
        calls.push_back("SendChanges");
    }
    void SendAll(ClientMeasureLogger&, AuthenticationHandler&, bool&) override {
        calls.push_back("SendAll");
    }
    void ForceReport() override { calls.push_back("ForceReport"); }
    void ReportDoWork(ClientMeasureLogger&, AuthenticationHandler&, bool&) override {
        calls.push_back("ReportDoWork");
        if (onReport) onReport();
    }
    void ArchiveDoWork(std::uint64_t, UploadManager*, bool, bool&) override {
        calls.push_back("ArchiveDoWork");
    }

    // Content and actions.
    void StopIdle() override { calls.push_back("StopIdle"); }
    void StartIdle() override { calls.push_back("StartIdle"); }
    const Site* actionSite = nullptr;
    // What AddActionSiteFromMasthead gives (null: the reset fails).
    const Site* recreatedSite = nullptr;
    bool recreateThrows = false;
    std::function<void()> onRecreate;
    const Site* AddActionSiteFromMasthead() override {
        calls.push_back("AddActionSiteFromMasthead");
        if (onRecreate) onRecreate();
        if (recreateThrows) throw std::runtime_error("masthead");
        return recreatedSite;
    }
    const Site* GetActionSite() override { return actionSite; }
    void SetActionSite(const Site* site) override { actionSite = site; }
    bool activeAction = false;
    bool IsActiveAction() override { return activeAction; }
    std::uint64_t downloadedAction = 0, pendingActionId = 0, workedAction = 0;
    bool downloadsBlocked = false, highPriorityActive = false;
    bool GetHighPriorityActive() override { return highPriorityActive; }
    void DownloadDoClientWork(std::uint64_t& actionId, bool& blocked) override {
        calls.push_back("DownloadDoClientWork");
        actionId = downloadedAction;
        blocked = downloadsBlocked;
    }
    void TriggerDownloadsBlockedByBusy() override {
        calls.push_back("TriggerDownloadsBlockedByBusy");
    }
    void RemoveFromDownloadPendingList(std::uint64_t) override {
        calls.push_back("RemoveFromDownloadPendingList");
    }
    std::uint64_t GetPendingActionID() override { return pendingActionId; }
    void EvaluateRelevanceNow(const std::string&, std::uint64_t) override {
        calls.push_back("EvaluateRelevanceNow");
    }
    void ActionDoWork(std::uint64_t actionId, std::uint32_t, ClientMeasureLogger&,
                      AuthenticationHandler&, ClientBusyTracker&) override {
        calls.push_back("ActionDoWork");
        workedAction = actionId;
    }
    void OffersDoWork() override { calls.push_back("OffersDoWork"); }
    void DownloadPause() override { calls.push_back("DownloadPause"); }
    void ClientAPIPause() override { calls.push_back("ClientAPIPause"); }
    void ClientAPIResume() override { calls.push_back("ClientAPIResume"); }
    Instant quietStartSent, quietEndSent;
    void SendStartQuietMode(Instant start, Instant end) override {
        quietStartSent = start;
        quietEndSent = end;
    }
    void SendEndQuietMode() override { calls.push_back("SendEndQuietMode"); }

    // Start-up recovery.
    std::optional<LoopActionEntry> actionEntry;
    std::uint32_t actionStateBits = 0;
    bool relevanceF2 = false, relevanceF3 = false;
    std::optional<bool> updatedRelevance;
    std::uint8_t inactiveReason = 0;
    std::optional<LoopActionEntry> FindActionEntry(std::uint64_t) override { return actionEntry; }
    void ProcessActionCompletion(std::uint64_t, const LoopActionEntry&) override {
        calls.push_back("ProcessActionCompletion");
    }
    std::uint32_t MarkActionInactive(const LoopActionEntry&, std::uint8_t reason) override {
        calls.push_back("MarkActionInactive");
        inactiveReason = reason;
        return actionStateBits;
    }
    void EvaluateActionRelevance(const LoopActionEntry&, std::uint64_t, bool& f1, bool& f2,
                                 bool& f3) override {
        calls.push_back("EvaluateActionRelevance");
        f1 = false;
        f2 = relevanceF2;
        f3 = relevanceF3;
    }
    void UpdateActionState(std::uint32_t, bool relevant, bool, bool) override {
        updatedRelevance = relevant;
    }
    void RestoreActionStartupState() override { calls.push_back("RestoreActionStartupState"); }

    void ProcessPowerEvents(PowerHistory&) override { calls.push_back("PowerHistory"); }

    std::vector<std::string> calls;

private:
    static inline FakeLoopServices* installed = nullptr;
    FakeLoopServices* previous;
};
