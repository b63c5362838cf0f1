// The service loop: one pass after another in a fixed order, with the CPU-budget balance points
// and the stop checks between the duties, until a stop is requested. Apart from the balance points
// the pass never sleeps itself: the agent waits inside the evaluation step, and after a pass that
// failed a way it failed before, so that a lasting failure never makes the loop spin.
#include "agent/client/ServiceLoop.h"

#include "agent/client/LoopServices.h"
#include "agent/client/LoopSteps.h"
#include "agent/client/MissingRequiredService.h"
#include "agent/control/ClientBusyTracker.h"
#include "agent/main/loop/MainLoopHelpers.h"
#include "agent/main/upload/UploadManager.h"
#include "foundation/core/time/TimeInterval.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

// The kinds of work the evaluation time intervals are charged to.
enum IntervalKind : unsigned long {
    cIntervalRelaySelection = 2,
    cIntervalGathering = 3,
    cIntervalQuietMode = 4,
    cIntervalArchive = 5,
    cIntervalComplianceInterface = 6,
    cIntervalActions = 7,
    cIntervalEvaluation = 8,
    cIntervalReports = 10,
    cIntervalServerQueries = 11,
    cIntervalOther = 12,
};

// Budget of the compliance-interface and server-pushed query work, per pass.
constexpr std::uint32_t cQueryWorkMilliseconds = 100;
constexpr TimeInterval cConsoleUserCheckInterval = TimeInterval::Second() * 30;
// The slices of the wait after a failing pass: a stop request ends it within one.
constexpr std::uint32_t cFailureWaitSlice = 250;

// Command ids the loop serves that have no name among the client commands.
constexpr std::uint32_t cReachabilityPing = 25;
constexpr std::uint32_t cPersistentConnectionHeartbeat = 27;

constexpr std::uint32_t Id(ClientCommandID id) {
    return static_cast<std::uint32_t>(id);
}

// The loop's state that lives for the process, each part set the first time its step runs.
struct LoopStatics {
    Instant lastConsoleUserCheck = Instant::Jan_1_1970_GMT();
    TimeMark lastTimeMark;
    bool haveLastIPChange = false;
    Instant lastIPChange;
    LoopRelayIdentity previousRelay;
    std::string previousRelayControlServer;
    Instant lastCommandPoll = Instant::Jan_1_1970_GMT();
    bool powerHistoryInitialised = false;
};

LoopStatics& Statics() {
    static LoopStatics statics;
    return statics;
}

// A line about a failure of a pass; when even that cannot be logged, the debug log's line for it.
void LogFailureLine(const LoopServices& services, const std::string& line) {
    try {
        services.log->AgentLog(line);
    } catch (...) {
        services.log->LogUnexpectedError();
    }
}

// Signals that the pass must end the loop now.
struct LeaveLoop {};

class LoopPass {
public:
    LoopPass(const LoopServices& services, ServiceLoopObjects& objects)
        : objects(objects), services(services), statics(Statics()), auth(*objects.authentication),
          busy(*objects.busyTracker) {}

    // False when the loop must be left.
    bool Run();

private:
    void StopCheck() {
        if (services.clock->GetStopRequest()) throw LeaveLoop();
    }
    void Interval(unsigned long kind) { services.clock->StartEvaluationTimeInterval(kind); }
    bool IsPaused(BackgroundWorker* worker) {
        return worker != nullptr && services.workers->IsPaused(*worker);
    }
    void PauseIfRunning(BackgroundWorker* worker) {
        if (worker != nullptr && !services.workers->IsPaused(*worker))
            services.workers->Pause(*worker, 1);
    }
    void Pause(BackgroundWorker* worker) {
        if (worker != nullptr) services.workers->Pause(*worker, 1);
    }
    LoopWorkers Workers() const {
        return {objects.uploadWorker, objects.fastEvaluationWorker, objects.httpServerWorker};
    }
    // New communication settings reach the workers through a pause: a later pass reconfigures
    // and resumes them.
    void ApplyCommunicationChange();

    // A failure of the pass: logged when it is new.
    void PassFailed(const std::exception_ptr& failure);
    // The end of a pass: settled failures logged, and the wait after a failure that came back.
    void EndOfPass();

    void RestoreFolders();
    void ComputerName();
    void CompanionAgentSession();
    void QuarantineState();
    void ConsoleUser(Instant now);
    void ClockRegression();
    void UploadWorker();
    void FastEvaluationWorker();
    void HttpServerWorker();
    void ArchiveAndQueries();
    void IPChange();
    void Registration();
    void ClientReset();
    void CommandPoll();
    void ContentWork();
    void ControlCommand();
    // An agent-log line of the command in hand: one from the listener queue within the lines
    // such commands may write a minute.
    void CommandLog(std::string_view text) {
        if (commandFromNetwork) return services.commands->LogNetworkCommandLine(text);
        services.log->AgentLog(text);
    }
    void Dispatch(const ::ControlCommand& command);
    bool GatherActionSiteIfNeeded(const ::ControlCommand& command, bool multiPart,
                                  std::string_view upToDateText, std::string_view gatherText);
    void GatherCommand(const ::ControlCommand& command, bool multiPart);
    void GatherHashCommand(const ::ControlCommand& command, bool multiPart);
    void ForceRefreshCommand(const ::ControlCommand& command, bool multiPart);
    void PowerHistory();

    ServiceLoopObjects& objects;
    const LoopServices& services;
    LoopStatics& statics;
    AuthenticationHandler& auth;
    ClientBusyTracker& busy;
    // The command in hand came from the listener queue.
    bool commandFromNetwork = false;
};

bool LoopPass::Run() {
    try {
        RestoreFolders();
        ComputerName();
        CompanionAgentSession();
        const Instant now = services.clock->Now();
        ConsoleUser(now);
        ClockRegression();
        UpdateBootTimeAndUptime();
        if (objects.enterPowerSave) {
            services.power->EnterPowerSaveMode(auth);
            objects.enterPowerSave = false;
        }
        services.clock->Balance();
        services.computer->ClientUICheck();
        if (services.actionSite->GetActionSite() == nullptr) {
            services.clock->SetStopRequest(ActionSiteMissing);
            return false;
        }
        services.clock->Balance();
        Interval(cIntervalQuietMode);
        HandleQuietMode(services, objects.uploadWorker, busy);
        Interval(cIntervalOther);
        services.clock->Balance();
        services.refreshes->OptionCacheUpdate();
        services.clock->Balance();
        StopCheck();
        UploadWorker();
        FastEvaluationWorker();
        HttpServerWorker();
        ArchiveAndQueries();
        Registration();
        ClientReset();
        CommandPoll();
        ContentWork();
        ControlCommand();
        Interval(cIntervalOther);
        PowerHistory();
        EndOfPass();
        return true;
    } catch (const LeaveLoop&) {
        return false;
    }
}

void LoopPass::RestoreFolders() {
    RestoredFolders restored;
    try {
        restored =
            services.storage->RestoreMissingFolders(std::exchange(objects.stepFailed, false));
    } catch (...) {
        PassFailed(std::current_exception());
        return;
    }
    if (restored.made.empty()) return;
    std::string made;
    for (const std::string& folder : restored.made)
        made += (made.empty() ? "" : ", ") + folder;
    services.log->AgentLog("Folders that were gone are made again: " + made);
    if (!restored.dataFolder) return;
    // Every site's data went with the folder: the server is told the whole state again.
    services.reset->SetFullReportNeeded(true);
    services.log->DebugMessage("Requesting full report as the data folder was made again");
}

void LoopPass::ComputerName() {
    if (!services.computer->ComputerNameChanged(objects.lastComputerName)) return;
    services.log->AgentLog("Computer Name changed to: " + objects.lastComputerName);
    services.companion->A2ASendComputerNameChangeNotice(false, objects.lastComputerName);
}

void LoopPass::CompanionAgentSession() {
    if (services.companion->A2ANewPipeOpenFailed() || !services.companion->A2AIsNewSession()) {
        objects.seedNotificationsSent = false;
        return;
    }
    if (objects.seedNotificationsSent) return;
    objects.seedNotificationsSent = true;
    services.log->AgentLog("New Session active. Sending Seed Notifications.");
    services.companion->A2ASendComputerNameChangeNotice(true, objects.lastComputerName);
    services.companion->A2ASendComputerIdChangeNotice(
        true, std::to_string(services.settings->ComputerId()));
    services.companion->A2ASendRelaySelectNotice(true, services.relays->RegistrationAuthority());
    services.companion->A2ARequestQuarantineState();
    services.log->AgentLog(services.companion->A2AIsQuarantineEnabled()
                               ? "Quarantine Capability on"
                               : "Quarantine Capability off");
    services.log->AgentLog(services.companion->A2AIsSyncRemediationEnabled()
                               ? "Remediation Capability on"
                               : "Remediation Capability off");
    QuarantineState();
}

void LoopPass::QuarantineState() {
    constexpr int cAttempts = 40;
    std::uint32_t status = 0, state = 0;
    bool answered = false;
    for (int attempt = 0; attempt < cAttempts && !answered; ++attempt) {
        answered = services.companion->A2AGetQuarantineState(status, state) == 0;
        if (!answered) services.clock->Sleep(50, 250, true);
    }
    if (!answered) {
        services.log->AgentLog(
            "Failed to get Quarantine state from A2A. Using previously saved quarantine state.");
    } else {
        services.log->AgentLog(std::string("Quarantine State from Sentrel is ") +
                               (state != 0 ? "On" : "Off"));
        const bool persisted = services.quarantine->GetIsQuarantined();
        if (state != 0 && !persisted) {
            services.log->AgentLog(
                "Quarantine State mismatch. Can not revert to quarantined state.");
        } else if (state == 0 && persisted) {
            services.log->AgentLog("Quarantine State mismatch. Reverting to non-quarantine state.");
            services.quarantine->TurnQuarantineModeOff();
        }
    }
    services.quarantine->SetIsQuarantined(!services.quarantine->QuarantineModeRelayListEmpty());
}

void LoopPass::ConsoleUser(Instant now) {
    if (!(now < statics.lastConsoleUserCheck) &&
        !(now - statics.lastConsoleUserCheck > cConsoleUserCheckInterval))
        return;
    statics.lastConsoleUserCheck = now;
    const std::string remote = services.settings->UIRemote();
    services.computer->UpdateLocalUserOnConsole(remote.empty() ? nullptr : &remote);
}

void LoopPass::ClockRegression() {
    const TimeMark mark = services.clock->TimeMarkNow();
    if (mark < statics.lastTimeMark) services.log->DebugMessage("TimeMark regression");
    statics.lastTimeMark = mark;
}

void LoopPass::ApplyCommunicationChange() {
    services.workers->SetAuthenticationFromOptions(auth);
    PauseIfRunning(objects.uploadWorker);
    services.refreshes->RefreshQueryControls();
    PauseIfRunning(objects.fastEvaluationWorker);
}

void LoopPass::UploadWorker() {
    if (!services.registration->IsUnregistered() && IsPaused(objects.uploadWorker) &&
        services.capabilities->IsUploadCompatible()) {
        services.refreshes->RefreshCommunicationControls();
        services.workers->SetAuthenticationFromOptions(auth);
        const std::string relayUrl = services.relays->BuildUploadParentRelay();
        if (relayUrl != objects.uploadRelayUrl) {
            objects.uploadRelayUrl = relayUrl;
            services.workers->SetUploadRelayUrl(objects.uploadManager, relayUrl);
        }
        services.workers->ConfigureUploadWorker(objects.uploadManager);
        services.workers->Resume(*objects.uploadWorker, 30);
    }
    services.clock->Balance();
}

void LoopPass::FastEvaluationWorker() {
    const bool serves = objects.fastEvaluationWorker != nullptr &&
                        !services.registration->IsUnregistered() &&
                        services.capabilities->IsFastEvalCompatible();
    // Also while it is paused for new settings: this step resumes it.
    services.workers->SetFastQueryNoticesTaken(serves);
    if (serves && IsPaused(objects.fastEvaluationWorker)) {
        services.refreshes->RefreshCommunicationControls();
        services.workers->SetAuthenticationFromOptions(auth);
        const std::string reportUrl = services.relays->BuildReportUrl();
        if (reportUrl != objects.reportUrl) objects.reportUrl = reportUrl;
        const std::string baseRelayUrl = services.relays->GetBaseRelayUrl();
        if (baseRelayUrl != objects.baseRelayUrl) objects.baseRelayUrl = baseRelayUrl;
        services.workers->ConfigureAndResumeFastEvaluation(objects.reportUrl, objects.baseRelayUrl);
    }
    services.clock->Balance();
}

void LoopPass::HttpServerWorker() {
    if (!services.registration->IsUnregistered() && IsPaused(objects.httpServerWorker))
        services.workers->ConfigureAndResumeHttpServer();
    services.clock->Balance();
}

void LoopPass::ArchiveAndQueries() {
    Interval(cIntervalArchive);
    services.reports->ArchiveDoWork(services.settings->ComputerId(), objects.uploadManager,
                                    IsPaused(objects.uploadWorker), busy.busy);
    StopCheck();
    services.clock->Balance();

    Interval(cIntervalComplianceInterface);
    if (services.queries->IsProcessingRequestFast()) services.modes->GoNormal();
    services.clock->Balance();
    services.queries->ClientAPIDoWork(cQueryWorkMilliseconds);
    services.clock->Balance();
    StopCheck();
    services.clock->Balance();

    Interval(cIntervalServerQueries);
    services.queries->FastQueryDoWork(cQueryWorkMilliseconds);
    services.clock->Balance();
    StopCheck();

    Interval(cIntervalRelaySelection);
    IPChange();
}

void LoopPass::IPChange() {
    if (!statics.haveLastIPChange) {
        statics.haveLastIPChange = true;
        statics.lastIPChange = objects.firstIPChange;
    }
    const Instant changed = services.connectivity->IPChanged(services.clock->Now());
    if (changed == statics.lastIPChange) {
        services.connectivity->GetConnectedToZELNetwork(auth);
        return;
    }
    statics.lastIPChange = changed;
    if (services.refreshes->RefreshCommunicationControls()) ApplyCommunicationChange();
    services.connectivity->TriggerConnectionEvent(auth);
    PauseIfRunning(objects.httpServerWorker);
}

void LoopPass::Registration() {
    bool relaySelectNeeded = false, delayOnIPChange = false;
    const bool due = services.registration->RelaySelectionUnderWay() ||
                     services.registration->NeedToRegister(objects.actionSiteFolder,
                                                           relaySelectNeeded, delayOnIPChange);
    if (!due || services.registration->SkipRegistrationForChildUI()) return;

    const bool wasUnregistered = services.registration->IsUnregistered();
    const IPAddressUnified connectedBefore = services.connectivity->GetConnectedAddress();
    if (!wasUnregistered) {
        statics.previousRelay = services.registration->SelectedRelay();
        statics.previousRelayControlServer = services.relays->RelayControlServer();
    }
    if (services.refreshes->RefreshCommunicationControls()) ApplyCommunicationChange();
    const bool persistentSetting = services.settings->GetPersistentConnectionEnabled();
    if (!persistentSetting && services.peers->PersistentConnectionIsEnabled())
        services.peers->DisablePersistentConnection();

    if (!services.registration->RegisterAgent(objects.actionSiteUrl, objects.actionSiteFolder,
                                              !relaySelectNeeded, objects.measureLogger,
                                              delayOnIPChange, busy.busy)) {
        services.clock->SetStopRequest(RegistrationFailure);
        throw LeaveLoop();
    }

    const bool registered = !services.registration->IsUnregistered();
    if (registered && !(services.connectivity->GetConnectedAddress() == connectedBefore) &&
        !services.downloads->CheckDownloadDirectSubnetList())
        services.downloads->CancelOngoingDownloads(true);
    if (registered && services.settings->GetDownloadResetOnRelaySwitch() &&
        services.relays->RelayControlServer() != statics.previousRelayControlServer)
        services.downloads->CancelOngoingDownloads(false);
    if (persistentSetting || services.peers->PersistentConnectionIsEnabled())
        services.peers->ConfigurePersistentConnection(registered);
    if (services.settings->GetVornhiveEnabled() && registered)
        services.peers->ReconfigurePeerCache();
    if (!wasUnregistered && !registered) services.gatherRequests->ClearAllowGather();
    if (wasUnregistered && services.gatherRequests->AllowGather()) {
        services.gatherRequests->SetGatherRequest(GatherRequest::Action);
        services.gatherRequests->SetGatherRequest(GatherRequest::Mailbox);
        if (!services.registration->IsLocalRelay())
            services.commands->PollForCommands(auth, false);
        else
            services.gatherRequests->SetGatherRequest(GatherRequest::All);
    }
    if (registered) {
        services.registration->ClearIPResetCount();
        services.registration->UpdateAllowedHashAlgorithms();
        const LoopRelayIdentity relay = services.registration->SelectedRelay();
        const LoopRelayIdentity& previous = statics.previousRelay;
        if (relay.name != previous.name || !(relay.address == previous.address) ||
            relay.port != previous.port) {
            services.actions->SetScanForHighPriorityActions();
            services.modes->SetProcessingAction();
            statics.previousRelay = LoopRelayIdentity();
        }
        if (services.settings->GetProxyConfigChanged()) {
            services.workers->SetAuthenticationFromOptions(auth);
            PauseIfRunning(objects.uploadWorker);
            PauseIfRunning(objects.fastEvaluationWorker);
        }
    }
    if (services.authenticationChanges != nullptr &&
        services.authenticationChanges->ClientAuthenticationChanged()) {
        PauseIfRunning(objects.uploadWorker);
        PauseIfRunning(objects.fastEvaluationWorker);
    }
    if (!registered && !IsPaused(objects.uploadWorker))
        Pause(objects.uploadWorker);
    else if (services.relays->BuildUploadParentRelay() != objects.uploadRelayUrl ||
             !services.capabilities->IsUploadCompatible())
        Pause(objects.uploadWorker);
    if (!registered && !IsPaused(objects.fastEvaluationWorker))
        Pause(objects.fastEvaluationWorker);
    else if (services.relays->BuildReportUrl() != objects.reportUrl ||
             services.relays->GetBaseRelayUrl() != objects.baseRelayUrl ||
             !services.capabilities->IsFastEvalCompatible())
        Pause(objects.fastEvaluationWorker);
    PauseIfRunning(objects.httpServerWorker);
}

void LoopPass::ClientReset() {
    Interval(cIntervalOther);
    if (!services.reset->GetClientResetPending()) return;
    if (!ResetClient(services, *objects.measureLogger, busy)) {
        services.clock->SetStopRequest(ResetFailure);
        throw LeaveLoop();
    }
    objects.actionSite = services.actionSite->GetActionSite();
}

void LoopPass::CommandPoll() {
    if (!services.settings->GetCommandPollEnable()) return;
    const Instant now = services.clock->Now();
    const TimeInterval interval =
        TimeInterval::Second() *
        static_cast<long long>(services.settings->GetCommandPollIntervalSeconds());
    if (!(now < statics.lastCommandPoll) && !(now - statics.lastCommandPoll > interval)) return;
    statics.lastCommandPoll = now;
    services.commands->PollForCommands(auth, true);
}

// What an exception's diagnostic line shows.
std::string LoopDiagnosticText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

void LoopPass::PassFailed(const std::exception_ptr& failure) {
    objects.stepFailed = true;
    const std::string line =
        objects.failures.Failed(LoopDiagnosticText(failure), services.clock->Now());
    if (!line.empty()) LogFailureLine(services, line);
}

void LoopPass::EndOfPass() {
    std::vector<std::string> settled;
    const std::uint32_t wait = objects.failures.PassEnded(services.settings->GetSleepIdle(),
                                                          services.clock->Now(), settled);
    for (const std::string& line : settled)
        LogFailureLine(services, line);
    if (wait != 0) services.clock->Sleep(wait, cFailureWaitSlice, false);
}

void LoopPass::ContentWork() {
    try {
        Interval(cIntervalGathering);
        services.computer->ClientUICheck();
        if (ProcessGather(*services.clock, *services.gatherRequests, *services.gathers, auth))
            throw LeaveLoop();
        Interval(cIntervalOther);
        services.computer->MainLoopCacheRefresh();
        Interval(cIntervalEvaluation);
        services.computer->ClientUICheck();
        if (ProcessEvaluation(services, objects.cycleCommand, auth, Workers(),
                              *objects.measureLogger, objects.measuring, objects.enterPowerSave,
                              objects.actionSite, busy))
            throw LeaveLoop();
        Interval(cIntervalReports);
        services.computer->ClientUICheck();
        services.reports->ReportDoWork(*objects.measureLogger, auth, busy.busy);
        Interval(cIntervalActions);
        services.computer->ClientUICheck();
        ProcessActions(services, *objects.measureLogger, auth, objects.actionSiteUrl, busy);
    } catch (const LeaveLoop&) {
        throw;
    } catch (...) {
        PassFailed(std::current_exception());
    }
    StopCheck();
    Interval(cIntervalOther);
    services.computer->ClientUICheck();
}

void LoopPass::ControlCommand() {
    ::ControlCommand command = services.commands->TakeActionCommand();
    commandFromNetwork = false;
    if (command.type == ClientCommandID::NoCommand) {
        command = services.commands->GetPendingCommand();
        commandFromNetwork = command.type != ClientCommandID::NoCommand;
        if (command.type == ClientCommandID::NoCommand)
            command = services.commands->GetPolledCommand();
    }
    Dispatch(command);
    if (objects.cycleCommand.type != ClientCommandID::NoCommand) objects.enterPowerSave = false;
}

// A new cycle command with only its id set.
::ControlCommand CycleCommand(ClientCommandID id) {
    ::ControlCommand command;
    command.type = id;
    return command;
}

void LoopPass::Dispatch(const ::ControlCommand& command) {
    switch (Id(command.type)) {
    case Id(ClientCommandID::GatherAction):
        GatherCommand(command, false);
        break;
    case Id(ClientCommandID::GatherActionMV):
        GatherCommand(command, true);
        break;
    case Id(ClientCommandID::GatherHash):
        GatherHashCommand(command, false);
        break;
    case Id(ClientCommandID::GatherHashMV):
        GatherHashCommand(command, true);
        break;
    case Id(ClientCommandID::ForceRefresh):
        ForceRefreshCommand(command, false);
        break;
    case Id(ClientCommandID::ForceRefreshMV):
        ForceRefreshCommand(command, true);
        break;
    case Id(ClientCommandID::ResendReport):
        CommandLog("ResendReport command received");
        services.registrationRequests->ForceRegister(
            RegisterOrRelaySelectReason::ResendReportCommand);
        objects.cycleCommand = ::ControlCommand();
        break;
    case Id(ClientCommandID::Register):
        CommandLog("Register command received");
        services.registrationRequests->ForceRegister(RegisterOrRelaySelectReason::RegisterCommand);
        objects.cycleCommand = ::ControlCommand();
        break;
    case cReachabilityPing:
        CommandLog("IsReachable ping received.");
        services.peers->PersistentConnectionUdpReceived();
        objects.cycleCommand = ::ControlCommand();
        break;
    case cPersistentConnectionHeartbeat:
        services.peers->PersistentConnectionHeartbeat(command.argument1);
        objects.cycleCommand = ::ControlCommand();
        break;
    default:
        break;
    }
}

// The name the log texts give a command: "GatherAction" or "GatherActionMV".
std::string CommandName(std::string_view name, bool multiPart) {
    return std::string(name) + (multiPart ? "MV" : "");
}

bool LoopPass::GatherActionSiteIfNeeded(const ::ControlCommand& command, bool multiPart,
                                        std::string_view upToDateText,
                                        std::string_view gatherText) {
    const Site* site = objects.actionSite;
    const std::uint32_t current = multiPart ? services.gathers->ActionSiteMultiPartChecksum(site)
                                            : services.gathers->ActionSiteVersion(site);
    const bool upToDate = current == command.argument1;
    CommandLog(upToDate ? upToDateText : gatherText);
    if (upToDate) return false;
    Interval(cIntervalGathering);
    services.gathers->SetVersionToGather(site, command.argument1, multiPart);
    services.gathers->GatherAction(auth);
    services.modes->ProcessActionSite();
    return true;
}

void LoopPass::GatherCommand(const ::ControlCommand& command, bool multiPart) {
    const std::string name = CommandName("GatherAction", multiPart);
    if (!services.gatherRequests->AllowGather()) {
        CommandLog(name + " command ignored while registering.");
        return;
    }
    if (objects.actionSite == nullptr) return;
    if (GatherActionSiteIfNeeded(
            command, multiPart, name + " command received.  Version up to date, gathering skipped.",
            name + " command received.  Version difference, gathering action site."))
        objects.cycleCommand = CycleCommand(ClientCommandID::GatherAction);
}

void LoopPass::GatherHashCommand(const ::ControlCommand& command, bool multiPart) {
    const std::string name = CommandName("GatherHash", multiPart);
    if (!services.gatherRequests->AllowGather()) {
        CommandLog(name + " command ignored while registering.");
        return;
    }
    CommandLog(name + " command received.");
    Interval(cIntervalGathering);
    bool actionSite = false, otherSite = false, alreadyCurrent = false;
    if (services.gathers->GatherMatchingSites(actionSite, otherSite, alreadyCurrent,
                                              command.argument1, multiPart, command.argument2,
                                              auth)) {
        if (actionSite) {
            CommandLog("Processing action site.");
            services.modes->ProcessActionSite();
            objects.cycleCommand = CycleCommand(ClientCommandID::GatherHash);
        } else if (otherSite) {
            CommandLog("Processing dravin site.");
            services.modes->RestartIdle();
            objects.cycleCommand = CycleCommand(ClientCommandID::GatherHash);
        }
        return;
    }
    CommandLog(alreadyCurrent ? "Already have this version of site." : "No matching site.");
    objects.cycleCommand = ::ControlCommand();
}

void LoopPass::ForceRefreshCommand(const ::ControlCommand& command, bool multiPart) {
    const std::string name = CommandName("ForceRefresh", multiPart);
    if (services.settings->GetIgnoreForceRefresh()) {
        CommandLog(name + " command ignored via setting.");
        objects.cycleCommand = ::ControlCommand();
        return;
    }
    if (!services.gatherRequests->AllowGather()) {
        CommandLog(name + " command ignored while registering.");
        return;
    }
    if (objects.actionSite != nullptr) {
        Interval(cIntervalGathering);
        GatherActionSiteIfNeeded(
            command, multiPart, name + " command received.  Version up to date, gather skipped",
            name + " command received.  Version difference, gathering action site.");
        CommandLog("Gathering all operator/mailbox sites.");
        services.gathers->MarkMailboxToGather();
        services.gathers->GatherOpSites(auth);
    }
    services.modes->RestartNormal();
    services.reports->ForceReport();
    objects.cycleCommand = CycleCommand(ClientCommandID::ForceRefresh);
}

void LoopPass::PowerHistory() {
    if (objects.powerHistory == nullptr) return;
    if (!statics.powerHistoryInitialised) {
        statics.powerHistoryInitialised = true;
        services.power->InitializePowerHistory(*objects.powerHistory);
    }
    services.power->ProcessPowerEvents(*objects.powerHistory);
}

} // namespace

void ResetServiceLoopStatics() {
    Statics() = LoopStatics();
}

namespace {

const LoopServices* installedLoopServices = nullptr;

} // namespace

std::vector<std::string> MissingLoopServices(const LoopServices& s) {
    const std::pair<const char*, const void*> required[] = {
        {"loop clock", s.clock},
        {"loop log", s.log},
        {"worker control", s.workers},
        {"option refreshes", s.refreshes},
        {"loop settings", s.settings},
        {"quiet mode", s.quietMode},
        {"relay addresses", s.relays},
        {"quarantine", s.quarantine},
        {"client reset", s.reset},
        {"gather requests", s.gatherRequests},
        {"connectivity", s.connectivity},
        {"command intake", s.commands},
        {"loop registration", s.registration},
        {"registration requests", s.registrationRequests},
        {"server capabilities", s.capabilities},
        {"peer connections", s.peers},
        {"companion agent", s.companion},
        {"computer state", s.computer},
        {"evaluation cycle", s.cycle},
        {"evaluation modes", s.modes},
        {"loop gathers", s.gathers},
        {"loop reports", s.reports},
        {"measuring", s.measuring},
        {"action site holder", s.actionSite},
        {"loop actions", s.actions},
        {"loop downloads", s.downloads},
        {"local queries", s.queries},
        {"action recovery", s.recovery},
        {"power services", s.power},
        {"storage folders", s.storage},
    };
    std::vector<std::string> missing;
    for (const auto& [name, service] : required)
        if (service == nullptr) missing.push_back(std::string("loop service: ") + name);
    return missing;
}

std::vector<std::string> AbsentLoopServices(const LoopServices& s) {
    std::vector<std::string> absent;
    if (s.authenticationChanges == nullptr)
        absent.push_back("loop service: client authentication changes");
    return absent;
}

const LoopServices& TheLoopServices() {
    if (installedLoopServices == nullptr) throw MissingRequiredService("loop services");
    const std::vector<std::string> missing = MissingLoopServices(*installedLoopServices);
    if (!missing.empty()) throw MissingRequiredService(missing.front());
    return *installedLoopServices;
}

const LoopServices* InstalledLoopServicesOrNull() {
    return installedLoopServices;
}

void SetLoopServices(const LoopServices* services) {
    installedLoopServices = services;
}

void ServiceLoop(ServiceLoopObjects& objects) {
    if (objects.uploadWorker == nullptr) objects.uploadWorker = objects.uploadManager;
    const LoopServices& services = TheLoopServices();
    while (services.clock->ServiceMessageLoop()) {
        LoopPass pass(services, objects);
        if (pass.Run()) continue;
        // A pass that saw the stop request left at once: the stop's main-thread share (the saved
        // evaluation states) still runs, as the message check does it once per stop.
        services.clock->ServiceMessageLoop();
        break;
    }
    for (const std::string& line : objects.failures.Settle())
        LogFailureLine(services, line);
}
