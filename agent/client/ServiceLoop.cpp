// The service loop: one pass after another in a fixed order, with the CPU-budget balance points
// and the stop checks between the duties, until a stop is requested. Apart from the balance points
// the pass never sleeps itself: the agent waits inside the evaluation step.
#include "agent/client/ServiceLoop.h"

#include "agent/client/LoopServices.h"
#include "agent/client/LoopSteps.h"
#include "agent/main/loop/ClientBusyTracker.h"
#include "agent/main/loop/MainLoopHelpers.h"
#include "agent/main/upload/UploadManager.h"
#include "foundation/core/time/TimeInterval.h"

#include <exception>
#include <string>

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

// Signals that the pass must end the loop now.
struct LeaveLoop {};

class LoopPass {
public:
    explicit LoopPass(ServiceLoopObjects& objects)
        : objects(objects), services(TheLoopServices()), statics(Statics()),
          auth(*objects.authentication), busy(*objects.busyTracker) {}

    // False when the loop must be left.
    bool Run();

private:
    void StopCheck() {
        if (services.GetStopRequest()) throw LeaveLoop();
    }
    void Interval(unsigned long kind) { services.StartEvaluationTimeInterval(kind); }
    bool IsPaused(BackgroundWorker* worker) {
        return worker != nullptr && services.IsPaused(*worker);
    }
    void PauseIfRunning(BackgroundWorker* worker) {
        if (worker != nullptr && !services.IsPaused(*worker)) services.Pause(*worker, 1);
    }
    void Pause(BackgroundWorker* worker) {
        if (worker != nullptr) services.Pause(*worker, 1);
    }
    LoopWorkers Workers() const {
        return {objects.uploadWorker, objects.fastEvaluationWorker, objects.httpServerWorker};
    }
    // New communication settings reach the workers through a pause: a later pass reconfigures
    // and resumes them.
    void ApplyCommunicationChange();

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
    void Dispatch(const ::ControlCommand& command);
    bool GatherActionSiteIfNeeded(const ::ControlCommand& command, bool multiPart,
                                  std::string_view upToDateText, std::string_view gatherText);
    void GatherCommand(const ::ControlCommand& command, bool multiPart);
    void GatherHashCommand(const ::ControlCommand& command, bool multiPart);
    void ForceRefreshCommand(const ::ControlCommand& command, bool multiPart);
    void PowerHistory();

    ServiceLoopObjects& objects;
    LoopServices& services;
    LoopStatics& statics;
    AuthenticationHandler& auth;
    ClientBusyTracker& busy;
};

bool LoopPass::Run() {
    try {
        ComputerName();
        CompanionAgentSession();
        const Instant now = services.Now();
        ConsoleUser(now);
        ClockRegression();
        UpdateBootTimeAndUptime();
        if (objects.enterPowerSave) {
            services.EnterPowerSaveMode(auth);
            objects.enterPowerSave = false;
        }
        services.Balance();
        services.ClientUICheck();
        if (services.GetActionSite() == nullptr) {
            services.SetStopRequest(ActionSiteMissing);
            return false;
        }
        services.Balance();
        Interval(cIntervalQuietMode);
        HandleQuietMode(objects.uploadWorker, busy);
        Interval(cIntervalOther);
        services.Balance();
        services.OptionCacheUpdate();
        services.Balance();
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
        return true;
    } catch (const LeaveLoop&) {
        return false;
    }
}

void LoopPass::ComputerName() {
    if (!services.ComputerNameChanged(objects.lastComputerName)) return;
    services.AgentLog("Computer Name changed to: " + objects.lastComputerName);
    services.A2ASendComputerNameChangeNotice(false, objects.lastComputerName);
}

void LoopPass::CompanionAgentSession() {
    if (services.A2ANewPipeOpenFailed() || !services.A2AIsNewSession()) {
        objects.seedNotificationsSent = false;
        return;
    }
    if (objects.seedNotificationsSent) return;
    objects.seedNotificationsSent = true;
    services.AgentLog("New Session active. Sending Seed Notifications.");
    services.A2ASendComputerNameChangeNotice(true, objects.lastComputerName);
    services.A2ASendComputerIdChangeNotice(true, std::to_string(services.ComputerId()));
    services.A2ASendRelaySelectNotice(true, services.RegistrationAuthority());
    services.A2ARequestQuarantineState();
    services.AgentLog(services.A2AIsQuarantineEnabled() ? "Quarantine Capability on"
                                                        : "Quarantine Capability off");
    services.AgentLog(services.A2AIsSyncRemediationEnabled() ? "Remediation Capability on"
                                                             : "Remediation Capability off");
    QuarantineState();
}

void LoopPass::QuarantineState() {
    constexpr int cAttempts = 40;
    std::uint32_t status = 0, state = 0;
    bool answered = false;
    for (int attempt = 0; attempt < cAttempts && !answered; ++attempt) {
        answered = services.A2AGetQuarantineState(status, state) == 0;
        if (!answered) services.Sleep(50, 250, true);
    }
    if (!answered) {
        services.AgentLog(
            "Failed to get Quarantine state from A2A. Using previously saved quarantine state.");
    } else {
        services.AgentLog(std::string("Quarantine State from Sentrel is ") +
                          (state != 0 ? "On" : "Off"));
        const bool persisted = services.GetIsQuarantined();
        if (state != 0 && !persisted) {
            services.AgentLog("Quarantine State mismatch. Can not revert to quarantined state.");
        } else if (state == 0 && persisted) {
            services.AgentLog("Quarantine State mismatch. Reverting to non-quarantine state.");
            services.TurnQuarantineModeOff();
        }
    }
    services.SetIsQuarantined(!services.QuarantineModeRelayListEmpty());
}

void LoopPass::ConsoleUser(Instant now) {
    if (!(now < statics.lastConsoleUserCheck) &&
        !(now - statics.lastConsoleUserCheck > cConsoleUserCheckInterval))
        return;
    statics.lastConsoleUserCheck = now;
    const std::string remote = services.UIRemote();
    services.UpdateLocalUserOnConsole(remote.empty() ? nullptr : &remote);
}

void LoopPass::ClockRegression() {
    const TimeMark mark = services.TimeMarkNow();
    if (mark < statics.lastTimeMark) services.DebugMessage("TimeMark regression");
    statics.lastTimeMark = mark;
}

void LoopPass::ApplyCommunicationChange() {
    services.SetAuthenticationFromOptions(auth);
    PauseIfRunning(objects.uploadWorker);
    services.RefreshQueryControls();
    PauseIfRunning(objects.fastEvaluationWorker);
}

void LoopPass::UploadWorker() {
    if (!services.IsUnregistered() && IsPaused(objects.uploadWorker) &&
        services.IsUploadCompatible()) {
        services.RefreshCommunicationControls();
        services.SetAuthenticationFromOptions(auth);
        const std::string relayUrl = services.BuildUploadParentRelay();
        if (relayUrl != objects.uploadRelayUrl) {
            objects.uploadRelayUrl = relayUrl;
            services.SetUploadRelayUrl(objects.uploadManager, relayUrl);
        }
        services.ConfigureUploadWorker(objects.uploadManager);
        services.Resume(*objects.uploadWorker, 30);
    }
    services.Balance();
}

void LoopPass::FastEvaluationWorker() {
    if (!services.IsUnregistered() && IsPaused(objects.fastEvaluationWorker) &&
        services.IsFastEvalCompatible()) {
        services.RefreshCommunicationControls();
        services.SetAuthenticationFromOptions(auth);
        const std::string reportUrl = services.BuildReportUrl();
        if (reportUrl != objects.reportUrl) objects.reportUrl = reportUrl;
        const std::string baseRelayUrl = services.GetBaseRelayUrl();
        if (baseRelayUrl != objects.baseRelayUrl) objects.baseRelayUrl = baseRelayUrl;
        services.ConfigureAndResumeFastEvaluation(objects.reportUrl, objects.baseRelayUrl);
    }
    services.Balance();
}

void LoopPass::HttpServerWorker() {
    if (!services.IsUnregistered() && IsPaused(objects.httpServerWorker))
        services.ConfigureAndResumeHttpServer();
    services.Balance();
}

void LoopPass::ArchiveAndQueries() {
    Interval(cIntervalArchive);
    services.ArchiveDoWork(services.ComputerId(), objects.uploadManager,
                           IsPaused(objects.uploadWorker), busy.busy);
    StopCheck();
    services.Balance();

    Interval(cIntervalComplianceInterface);
    if (services.IsProcessingRequestFast()) services.GoNormal();
    services.Balance();
    services.ClientAPIDoWork(cQueryWorkMilliseconds);
    services.Balance();
    StopCheck();
    services.Balance();

    Interval(cIntervalServerQueries);
    services.FastQueryDoWork(cQueryWorkMilliseconds);
    services.Balance();
    StopCheck();

    Interval(cIntervalRelaySelection);
    IPChange();
}

void LoopPass::IPChange() {
    if (!statics.haveLastIPChange) {
        statics.haveLastIPChange = true;
        statics.lastIPChange = objects.firstIPChange;
    }
    const Instant changed = services.IPChanged(services.Now());
    if (changed == statics.lastIPChange) {
        services.GetConnectedToZELNetwork(auth);
        return;
    }
    statics.lastIPChange = changed;
    if (services.RefreshCommunicationControls()) ApplyCommunicationChange();
    services.TriggerConnectionEvent(auth);
    PauseIfRunning(objects.httpServerWorker);
}

void LoopPass::Registration() {
    bool relaySelectNeeded = false, delayOnIPChange = false;
    const bool due =
        services.RelaySelectionUnderWay() ||
        services.NeedToRegister(objects.actionSiteFolder, relaySelectNeeded, delayOnIPChange);
    if (!due || services.SkipRegistrationForChildUI()) return;

    const bool wasUnregistered = services.IsUnregistered();
    const IPAddressUnified connectedBefore = services.GetConnectedAddress();
    if (!wasUnregistered) {
        statics.previousRelay = services.SelectedRelay();
        statics.previousRelayControlServer = services.RelayControlServer();
    }
    if (services.RefreshCommunicationControls()) ApplyCommunicationChange();
    const bool persistentSetting = services.GetPersistentConnectionEnabled();
    if (!persistentSetting && services.PersistentConnectionIsEnabled())
        services.DisablePersistentConnection();

    if (!services.RegisterAgent(objects.actionSiteUrl, objects.actionSiteFolder, !relaySelectNeeded,
                                objects.measureLogger, delayOnIPChange, busy.busy)) {
        services.SetStopRequest(RegistrationFailure);
        throw LeaveLoop();
    }

    const bool registered = !services.IsUnregistered();
    if (registered && !(services.GetConnectedAddress() == connectedBefore) &&
        !services.CheckDownloadDirectSubnetList())
        services.CancelOngoingDownloads(true);
    if (registered && services.GetDownloadResetOnRelaySwitch() &&
        services.RelayControlServer() != statics.previousRelayControlServer)
        services.CancelOngoingDownloads(false);
    if (persistentSetting || services.PersistentConnectionIsEnabled())
        services.ConfigurePersistentConnection(registered);
    if (services.GetVornhiveEnabled() && registered) services.ReconfigurePeerCache();
    if (!wasUnregistered && !registered) services.ClearAllowGather();
    if (wasUnregistered && services.AllowGather()) {
        services.SetGatherRequest(GatherRequest::Action);
        services.SetGatherRequest(GatherRequest::Mailbox);
        if (!services.IsLocalRelay())
            services.PollForCommands(auth, false);
        else
            services.SetGatherRequest(GatherRequest::All);
    }
    if (registered) {
        services.ClearIPResetCount();
        services.UpdateAllowedHashAlgorithms();
        const LoopRelayIdentity relay = services.SelectedRelay();
        const LoopRelayIdentity& previous = statics.previousRelay;
        if (relay.name != previous.name || !(relay.address == previous.address) ||
            relay.port != previous.port) {
            services.SetScanForHighPriorityActions();
            services.SetProcessingAction();
            statics.previousRelay = LoopRelayIdentity();
        }
        if (services.GetProxyConfigChanged()) {
            services.SetAuthenticationFromOptions(auth);
            PauseIfRunning(objects.uploadWorker);
            PauseIfRunning(objects.fastEvaluationWorker);
        }
    }
    if (services.ClientAuthenticationChanged()) {
        PauseIfRunning(objects.uploadWorker);
        PauseIfRunning(objects.fastEvaluationWorker);
    }
    if (!registered && !IsPaused(objects.uploadWorker))
        Pause(objects.uploadWorker);
    else if (services.BuildUploadParentRelay() != objects.uploadRelayUrl ||
             !services.IsUploadCompatible())
        Pause(objects.uploadWorker);
    if (!registered && !IsPaused(objects.fastEvaluationWorker))
        Pause(objects.fastEvaluationWorker);
    else if (services.BuildReportUrl() != objects.reportUrl ||
             services.GetBaseRelayUrl() != objects.baseRelayUrl || !services.IsFastEvalCompatible())
        Pause(objects.fastEvaluationWorker);
    PauseIfRunning(objects.httpServerWorker);
}

void LoopPass::ClientReset() {
    Interval(cIntervalOther);
    if (!services.GetClientResetPending()) return;
    if (!ResetClient(*objects.measureLogger, busy)) {
        services.SetStopRequest(ResetFailure);
        throw LeaveLoop();
    }
    objects.actionSite = services.GetActionSite();
}

void LoopPass::CommandPoll() {
    if (!services.GetCommandPollEnable()) return;
    const Instant now = services.Now();
    const TimeInterval interval =
        TimeInterval::Second() * static_cast<long long>(services.GetCommandPollIntervalSeconds());
    if (!(now < statics.lastCommandPoll) && !(now - statics.lastCommandPoll > interval)) return;
    statics.lastCommandPoll = now;
    services.PollForCommands(auth, true);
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

void LoopPass::ContentWork() {
    try {
        Interval(cIntervalGathering);
        services.ClientUICheck();
        if (ProcessGather(auth, busy)) throw LeaveLoop();
        Interval(cIntervalOther);
        services.MainLoopCacheRefresh();
        Interval(cIntervalEvaluation);
        services.ClientUICheck();
        if (ProcessEvaluation(objects.cycleCommand, auth, Workers(), *objects.measureLogger,
                              objects.measuring, objects.enterPowerSave, objects.actionSite, busy))
            throw LeaveLoop();
        Interval(cIntervalReports);
        services.ClientUICheck();
        services.ReportDoWork(*objects.measureLogger, auth, busy.busy);
        Interval(cIntervalActions);
        services.ClientUICheck();
        ProcessActions(*objects.measureLogger, auth, objects.actionSiteUrl, busy);
    } catch (const LeaveLoop&) {
        throw;
    } catch (...) {
        const std::string text =
            "Unexpected error: " + LoopDiagnosticText(std::current_exception());
        try {
            services.AgentLog(text);
        } catch (...) {
            services.LogUnexpectedError();
        }
    }
    StopCheck();
    Interval(cIntervalOther);
    services.ClientUICheck();
}

void LoopPass::ControlCommand() {
    ::ControlCommand command = services.TakeActionCommand();
    if (command.type == ClientCommandID::NoCommand) {
        command = services.GetPendingCommand();
        if (command.type == ClientCommandID::NoCommand) command = services.GetPolledCommand();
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
        services.AgentLog("ResendReport command received");
        services.ForceRegister(RegisterOrRelaySelectReason::ResendReportCommand);
        objects.cycleCommand = ::ControlCommand();
        break;
    case Id(ClientCommandID::Register):
        services.AgentLog("Register command received");
        services.ForceRegister(RegisterOrRelaySelectReason::RegisterCommand);
        objects.cycleCommand = ::ControlCommand();
        break;
    case cReachabilityPing:
        services.AgentLog("IsReachable ping received.");
        services.PersistentConnectionUdpReceived();
        objects.cycleCommand = ::ControlCommand();
        break;
    case cPersistentConnectionHeartbeat:
        services.PersistentConnectionHeartbeat(command.argument1);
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
    const std::uint32_t current =
        multiPart ? services.ActionSiteMultiPartChecksum(site) : services.ActionSiteVersion(site);
    const bool upToDate = current == command.argument1;
    services.AgentLog(upToDate ? upToDateText : gatherText);
    if (upToDate) return false;
    Interval(cIntervalGathering);
    services.SetVersionToGather(site, command.argument1, multiPart);
    services.GatherAction(auth);
    services.ProcessActionSite();
    return true;
}

void LoopPass::GatherCommand(const ::ControlCommand& command, bool multiPart) {
    const std::string name = CommandName("GatherAction", multiPart);
    if (!services.AllowGather()) {
        services.AgentLog(name + " command ignored while registering.");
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
    if (!services.AllowGather()) {
        services.AgentLog(name + " command ignored while registering.");
        return;
    }
    services.AgentLog(name + " command received.");
    Interval(cIntervalGathering);
    bool actionSite = false, otherSite = false, alreadyCurrent = false;
    if (services.GatherMatchingSites(actionSite, otherSite, alreadyCurrent, command.argument1,
                                     multiPart, command.argument2, auth)) {
        if (actionSite) {
            services.AgentLog("Processing action site.");
            services.ProcessActionSite();
            objects.cycleCommand = CycleCommand(ClientCommandID::GatherHash);
        } else if (otherSite) {
            services.AgentLog("Processing dravin site.");
            services.RestartIdle();
            objects.cycleCommand = CycleCommand(ClientCommandID::GatherHash);
        }
        return;
    }
    services.AgentLog(alreadyCurrent ? "Already have this version of site." : "No matching site.");
    objects.cycleCommand = ::ControlCommand();
}

void LoopPass::ForceRefreshCommand(const ::ControlCommand& command, bool multiPart) {
    const std::string name = CommandName("ForceRefresh", multiPart);
    if (services.GetIgnoreForceRefresh()) {
        services.AgentLog(name + " command ignored via setting.");
        objects.cycleCommand = ::ControlCommand();
        return;
    }
    if (!services.AllowGather()) {
        services.AgentLog(name + " command ignored while registering.");
        return;
    }
    if (objects.actionSite != nullptr) {
        Interval(cIntervalGathering);
        GatherActionSiteIfNeeded(
            command, multiPart, name + " command received.  Version up to date, gather skipped",
            name + " command received.  Version difference, gathering action site.");
        services.AgentLog("Gathering all operator/mailbox sites.");
        services.MarkMailboxToGather();
        services.GatherOpSites(auth);
    }
    services.RestartNormal();
    services.ForceReport();
    objects.cycleCommand = CycleCommand(ClientCommandID::ForceRefresh);
}

void LoopPass::PowerHistory() {
    if (objects.powerHistory == nullptr) return;
    if (!statics.powerHistoryInitialised) {
        statics.powerHistoryInitialised = true;
        services.InitializePowerHistory(*objects.powerHistory);
    }
    services.ProcessPowerEvents(*objects.powerHistory);
}

} // namespace

void ResetServiceLoopStatics() {
    Statics() = LoopStatics();
}

namespace {

LoopServices* installedLoopServices = nullptr;

} // namespace

LoopServices& TheLoopServices() {
    static LoopServices none;
    return installedLoopServices != nullptr ? *installedLoopServices : none;
}

void SetLoopServices(LoopServices* services) {
    installedLoopServices = services;
}

void ServiceLoop(ServiceLoopObjects& objects) {
    if (objects.uploadWorker == nullptr) objects.uploadWorker = objects.uploadManager;
    LoopServices& services = TheLoopServices();
    while (services.ServiceMessageLoop()) {
        LoopPass pass(objects);
        if (!pass.Run()) return;
    }
}
