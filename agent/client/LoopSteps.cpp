// The service loop's single steps. Each works through the installed LoopServices, so that the
// order of the work is all that lives here.
#include "agent/client/LoopSteps.h"

#include "agent/client/LoopServices.h"
#include "agent/control/ClientBusyTracker.h"
#include "agent/main/loop/MainLoopHelpers.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/core/time/TimeZone.h"
#include "foundation/threads/WakeSignal.h"

#include <optional>
#include <string_view>

namespace {

// An action stopped by the restart it asked for: its completion is recorded at start-up.
constexpr std::uint8_t cActionRestartCompletion = 233;

// The advice-list flag bits and action-state bits the start-up recovery looks at.
constexpr std::uint32_t cEntryFlagActionA = 0x10;
constexpr std::uint32_t cEntryFlagActionB = 0x200;
constexpr std::uint32_t cEntryFlagActionC = 0x800;
constexpr std::uint32_t cActionStateBitA = 2;
constexpr std::uint32_t cActionStateBitB = 4;

void PauseIfRunning(WorkerControl& workers, BackgroundWorker* worker, unsigned long seconds) {
    if (worker != nullptr && !workers.IsPaused(*worker)) workers.Pause(*worker, seconds);
}

// Hours and minutes of a quiet start time "H:M" (one or more digits each; anything after a
// second colon is not read).
struct QuietStart {
    unsigned hours = 0, minutes = 0;
};

// The digits from `at` up to a colon or the end; at least one, and no other character.
std::optional<unsigned> QuietStartField(std::string_view text, std::size_t& at) {
    unsigned value = 0;
    std::size_t digits = 0;
    for (; at < text.size() && text[at] != ':'; ++at, ++digits) {
        const char c = text[at];
        if (c < '0' || c > '9') return std::nullopt;
        // Anything this long is out of range anyway; stop before it can overflow.
        if (value > 1000) return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (digits == 0) return std::nullopt;
    return value;
}

std::optional<QuietStart> ParseQuietStartTime(std::string_view text) {
    std::size_t at = 0;
    const auto hours = QuietStartField(text, at);
    if (!hours) return std::nullopt;
    if (at < text.size()) ++at;
    const auto minutes = QuietStartField(text, at);
    if (!minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    return QuietStart{*hours, *minutes};
}

constexpr std::uint32_t cMaximumQuietSeconds = 72000;

} // namespace

bool ProcessGather(LoopClock& clock, GatherRequests& requests, LoopGathers& gathers,
                   AuthenticationHandler& authentication) {
    if (!requests.AllowGather()) return clock.GetStopRequest();
    const bool all = requests.GetGatherRequest(GatherRequest::All);
    const bool action = requests.GetGatherRequest(GatherRequest::Action);
    const bool mailbox = requests.GetGatherRequest(GatherRequest::Mailbox);
    const bool selected = requests.GetGatherRequest(GatherRequest::Selected);
    if (all) {
        gathers.GatherAll(authentication);
    } else if (!selected && !action && !mailbox) {
        gathers.AutomaticGather(false, authentication);
    } else {
        if (mailbox) gathers.MarkMailboxToGather();
        if (action)
            gathers.GatherAction(authentication);
        else
            gathers.AutomaticGather(true, authentication);
    }
    requests.ClearGatherRequests();
    return clock.GetStopRequest();
}

namespace {

// The report the cycle command asks for at the end of an evaluation cycle.
void ReportForCycleCommand(const LoopServices& services, ControlCommand& cycleCommand,
                           ClientMeasureLogger& measureLogger,
                           AuthenticationHandler& authentication, bool& keepBusy) {
    switch (cycleCommand.type) {
    case ClientCommandID::NoCommand:
    case ClientCommandID::GatherAction:
    case ClientCommandID::GatherHash:
        services.reports->SendChanges(measureLogger, authentication, keepBusy);
        services.modes->UpdateProcessingAction();
        services.modes->RestartIdle();
        services.log->SetLogDetail();
        cycleCommand = ControlCommand();
        break;
    case ClientCommandID::ForceRefresh:
        if (services.settings->GetIgnoreForceRefresh()) {
            services.log->AgentLog("ForceRefresh command ignored via setting.");
        } else {
            services.reports->ForceReport();
            services.reports->IgnorePropertySchedules();
            services.reports->SendAll(measureLogger, authentication, keepBusy);
            services.modes->UpdateProcessingAction();
            services.modes->RestartIdle();
        }
        cycleCommand = ControlCommand();
        break;
    default:
        break;
    }
}

// Starts or stops measure logging when whether it is wanted changed.
void UpdateMeasuring(const LoopServices& services, ClientMeasureLogger& measureLogger,
                     bool& measuring) {
    services.measuring->RefreshConfigurationStatistics();
    const bool wanted = services.capabilities->IsAppLoggingCompatible() &&
                        services.measuring->ServerStatisticsEnabled();
    if (wanted == measuring) return;
    measuring = wanted;
    if (wanted)
        services.measuring->StartMeasuring(measureLogger);
    else
        services.measuring->StopMeasuring(measureLogger);
    services.measuring->ResetMeasureLogger(measureLogger);
    services.measuring->SetMeasureLogger(wanted ? &measureLogger : nullptr);
    services.measuring->UpdateClientProcessTable();
}

} // namespace

bool ProcessEvaluation(const LoopServices& services, ControlCommand& cycleCommand,
                       AuthenticationHandler& authentication, const LoopWorkers& workers,
                       ClientMeasureLogger& measureLogger, bool& measuring, bool& enterPowerSave,
                       const Site*& actionSite, ClientBusyTracker& busy) {
    actionSite = services.actionSite->GetActionSite();
    if (actionSite == nullptr) {
        services.clock->SetStopRequest(ActionSiteMissing);
        return true;
    }
    if (services.cycle->PendingWork()) {
        services.cycle->Evaluate();
        if (services.clock->GetStopRequest()) return true;
    }
    // The end-of-cycle work runs after a completed cycle, or in every pass while there is no
    // content at all.
    if (!services.cycle->CycleComplete() && !services.cycle->AdviceListEmpty()) return false;

    services.queries->SetEvaluationComplete();
    if ((services.cycle->FullCycleDone() || services.cycle->AdviceListEmpty()) &&
        services.cycle->StartupNormalSpeed()) {
        services.cycle->ClearStartupNormalSpeedSetting();
        services.cycle->ClearStartupNormalSpeed();
    }
    ReportForCycleCommand(services, cycleCommand, measureLogger, authentication, busy.busy);

    services.actions->ResetCreateDeleteCount();
    services.refreshes->RefreshRealtimeControls();
    if (services.refreshes->RefreshCommunicationControls()) {
        services.workers->SetAuthenticationFromOptions(authentication);
        PauseIfRunning(*services.workers, workers.upload, 1);
    }
    if (services.refreshes->RefreshPeerControls()) services.peers->ReconfigurePeerCache();
    if (services.refreshes->RefreshHttpServerControls())
        PauseIfRunning(*services.workers, workers.httpServer, 1);
    if (services.refreshes->RefreshQueryControls())
        PauseIfRunning(*services.workers, workers.fastEvaluation, 1);
    services.refreshes->RefreshTimeZoneInfo();
    UpdateMeasuring(services, measureLogger, measuring);

    if (services.clock->GetStopRequest()) return true;
    if (cycleCommand.type == ClientCommandID::NoCommand && services.cycle->FullCycleDone())
        enterPowerSave = true;
    return false;
}

void ProcessActions(const LoopServices& services, ClientMeasureLogger& measureLogger,
                    AuthenticationHandler& authentication, const std::string& actionSiteUrl,
                    ClientBusyTracker& busy) {
    // This step takes up what raised the loop's wake; from here the loop may sleep again.
    MainLoopWake().Clear();
    if (services.settings->GetHighPriorityActive()) return;
    std::uint64_t actionId = 0;
    bool blocked = false;
    if (!services.actions->IsActiveAction())
        services.downloads->DownloadDoClientWork(actionId, blocked);
    if (blocked) services.downloads->TriggerDownloadsBlockedByBusy();
    if (actionId != 0) {
        services.log->ActionDebugMessage(actionId, "Download manager finished with this download.");
        services.downloads->RemoveFromDownloadPendingList(actionId);
    } else {
        actionId = services.queries->GetPendingActionID();
        if (actionId != 0) services.actions->EvaluateRelevanceNow(actionSiteUrl, actionId);
    }
    const std::uint32_t workBudget = services.settings->GetActionWork();
    services.clock->Balance();
    services.actions->ActionDoWork(actionId, workBudget, measureLogger, authentication, busy);
    services.clock->Balance();
    services.actions->OffersDoWork();
    services.clock->Balance();
}

void HandleQuietMode(const LoopServices& services, BackgroundWorker* uploadWorker,
                     ClientBusyTracker& busy) {
    if (services.actions->IsActiveAction() || !services.quietMode->GetQuietEnable()) return;
    const auto quietStart = ParseQuietStartTime(services.quietMode->GetQuietStartTime());
    if (!quietStart) return;
    const std::uint32_t seconds = services.quietMode->GetQuietSeconds();
    if (seconds < 1 || seconds > cMaximumQuietSeconds) return;

    Instant now = services.clock->Now();
    TimeObject today(now, TimeZone::Local());
    today.time = TimeOfDay(static_cast<std::uint8_t>(quietStart->hours),
                           static_cast<std::uint8_t>(quietStart->minutes), 0);
    Instant start(today);
    Instant end = start + TimeInterval::Second() * seconds;
    // A window that began yesterday and runs past midnight.
    if (end - now > TimeInterval::Day()) {
        start -= TimeInterval::Day();
        end -= TimeInterval::Day();
    }
    if (now < start || !(now < end)) return;

    BusySetter busySetter(busy.busy);
    services.downloads->DownloadPause();
    services.queries->ClientAPIPause();
    if (uploadWorker != nullptr && !services.workers->IsPaused(*uploadWorker))
        services.workers->Pause(*uploadWorker, 0);
    services.quietMode->SendStartQuietMode(start, end);
    services.log->AgentLog("Start quiet mode.");
    while (start <= now && now < end) {
        services.clock->Sleep(60000, 250, false);
        if (services.clock->GetStopRequest()) break;
        services.measuring->ProcessTableBeginLoop();
        now = services.clock->Now();
    }
    services.quietMode->SendEndQuietMode();
    services.log->AgentLog("End quiet mode.");
    services.queries->ClientAPIResume();
}

void ResetSettings(ClientResetServices& reset, RegistrationRequests& registration, bool hard) {
    reset.ResetStoreDates();
    reset.RemoveClientSettingsForReset();
    if (hard) {
        registration.ClearSelectedRelay();
        reset.ClearRelaySettings();
    }
    reset.FlushSettings();
}

namespace {

// Re-creates the action site from the action masthead; a failure leaves it missing.
void RecreateActionSite(const LoopServices& services) {
    try {
        const Site* site = services.actionSite->AddActionSiteFromMasthead();
        if (site != nullptr) services.actionSite->SetActionSite(site);
    } catch (...) {
        // The caller reports a missing action site.
    }
}

void ResetClientAuthenticationState(const LoopServices& services) {
    if (!services.capabilities->IsAuthenticationCompatible()) return;
    if (!services.registration->HaveAuthenticationCertificate()) {
        services.registrationRequests->ForceRelaySelect(
            RegisterOrRelaySelectReason::NeedAuthenticationCertificate);
        return;
    }
    if (services.settings->ComputerId() == 0) {
        if (services.authenticationChanges != nullptr)
            services.authenticationChanges->ResetClientAuthentication();
        services.reset->ClearServerVersionStrings();
    } else {
        services.gathers->CreateMailbox();
    }
}

} // namespace

bool ResetClient(const LoopServices& services, ClientMeasureLogger& measureLogger,
                 ClientBusyTracker& busy) {
    BusySetter busySetter(busy.busy);
    services.log->AgentLog("Client resetting");
    services.modes->StopIdle();
    services.reset->SetFullReportNeeded(true);
    const bool hard = services.reset->GetHardClientResetPending();
    services.reset->ClearClientResetPending();
    if (hard) {
        services.registrationRequests->UninitializeRelaySelector();
        services.registrationRequests->RunUnregistered();
        services.gatherRequests->ClearAllowGather();
    }
    services.reset->ResetReportSequenceNumbers();
    services.actions->StopActiveAction();
    services.downloads->DownloadReset();
    services.measuring->ResetMeasureLogger(measureLogger);
    services.actionSite->DeleteAllSitesFromPool();
    services.actionSite->SetActionSite(nullptr);
    ResetSettings(*services.reset, *services.registrationRequests, hard);
    services.reset->ResetProperties();
    services.modes->SetProcessingActionRequest();

    RecreateActionSite(services);
    if (services.actionSite->GetActionSite() == nullptr) {
        services.log->FailedToLoadActionSite();
        services.modes->StartIdle();
        return false;
    }
    if (hard)
        services.registrationRequests->ForceRelaySelect(RegisterOrRelaySelectReason::ClientReset);
    ResetClientAuthenticationState(services);
    services.modes->StartIdle();
    return true;
}

void InitializeActionsOnStartup(ActionRecovery& recovery) {
    const std::uint64_t id = recovery.GetActiveActionId();
    const std::uint8_t reason = recovery.GetActiveActionFailureReason();
    recovery.ClearActiveAction();
    const auto entry = id != 0 ? recovery.FindActionEntry(id) : std::nullopt;
    if (entry && reason == cActionRestartCompletion) {
        recovery.ProcessActionCompletion(id, *entry);
    } else if (entry) {
        const std::uint32_t state = recovery.MarkActionInactive(*entry, reason);
        if ((entry->flags & cEntryFlagActionA) != 0 && (entry->flags & cEntryFlagActionB) != 0) {
            bool f1 = false, f2 = false, f3 = false;
            recovery.EvaluateActionRelevance(*entry, id, f1, f2, f3);
            const bool relevant = f2 || ((entry->flags & cEntryFlagActionC) != 0 &&
                                         (state & (cActionStateBitA | cActionStateBitB)) == 0);
            recovery.UpdateActionState(entry->index, relevant, f3, f2);
        }
    }
    recovery.RestoreActionStartupState();
}
