// The service loop's single steps. Each works through the installed LoopServices, so that the
// order of the work is all that lives here.
#include "agent/client/LoopSteps.h"

#include "agent/client/LoopServices.h"
#include "agent/main/loop/ClientBusyTracker.h"
#include "agent/main/loop/MainLoopHelpers.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/core/time/TimeZone.h"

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

void PauseIfRunning(LoopServices& services, BackgroundWorker* worker, unsigned long seconds) {
    if (worker != nullptr && !services.IsPaused(*worker)) services.Pause(*worker, seconds);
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

bool ProcessGather(AuthenticationHandler& authentication, ClientBusyTracker& /*busy*/) {
    LoopServices& services = TheLoopServices();
    if (!services.AllowGather()) return services.GetStopRequest();
    const bool all = services.GetGatherRequest(GatherRequest::All);
    const bool action = services.GetGatherRequest(GatherRequest::Action);
    const bool mailbox = services.GetGatherRequest(GatherRequest::Mailbox);
    const bool selected = services.GetGatherRequest(GatherRequest::Selected);
    if (all) {
        services.GatherAll(authentication);
    } else if (!selected && !action && !mailbox) {
        services.AutomaticGather(false, authentication);
    } else {
        if (mailbox) services.MarkMailboxToGather();
        if (action)
            services.GatherAction(authentication);
        else
            services.AutomaticGather(true, authentication);
    }
    services.ClearGatherRequests();
    return services.GetStopRequest();
}

namespace {

// The report the cycle command asks for at the end of an evaluation cycle.
void ReportForCycleCommand(LoopServices& services, ControlCommand& cycleCommand,
                           ClientMeasureLogger& measureLogger,
                           AuthenticationHandler& authentication, bool& keepBusy) {
    switch (cycleCommand.type) {
    case ClientCommandID::NoCommand:
    case ClientCommandID::GatherAction:
    case ClientCommandID::GatherHash:
        services.SendChanges(measureLogger, authentication, keepBusy);
        services.UpdateProcessingAction();
        services.RestartIdle();
        services.SetLogDetail();
        cycleCommand = ControlCommand();
        break;
    case ClientCommandID::ForceRefresh:
        if (services.GetIgnoreForceRefresh()) {
            services.AgentLog("ForceRefresh command ignored via setting.");
        } else {
            services.ForceReport();
            services.IgnorePropertySchedules();
            services.SendAll(measureLogger, authentication, keepBusy);
            services.UpdateProcessingAction();
            services.RestartIdle();
        }
        cycleCommand = ControlCommand();
        break;
    default:
        break;
    }
}

// Starts or stops measure logging when whether it is wanted changed.
void UpdateMeasuring(LoopServices& services, ClientMeasureLogger& measureLogger, bool& measuring) {
    services.RefreshConfigurationStatistics();
    const bool wanted = services.IsAppLoggingCompatible() && services.ServerStatisticsEnabled();
    if (wanted == measuring) return;
    measuring = wanted;
    if (wanted)
        services.StartMeasuring(measureLogger);
    else
        services.StopMeasuring(measureLogger);
    services.ResetMeasureLogger(measureLogger);
    services.SetMeasureLogger(wanted ? &measureLogger : nullptr);
    services.UpdateClientProcessTable();
}

} // namespace

bool ProcessEvaluation(ControlCommand& cycleCommand, AuthenticationHandler& authentication,
                       const LoopWorkers& workers, ClientMeasureLogger& measureLogger,
                       bool& measuring, bool& enterPowerSave, const Site*& actionSite,
                       ClientBusyTracker& busy) {
    LoopServices& services = TheLoopServices();
    actionSite = services.GetActionSite();
    if (actionSite == nullptr) {
        services.SetStopRequest(ActionSiteMissing);
        return true;
    }
    if (services.PendingWork()) {
        services.Evaluate();
        if (services.GetStopRequest()) return true;
    }
    // The end-of-cycle work runs after a completed cycle, or in every pass while there is no
    // content at all.
    if (!services.CycleComplete() && !services.AdviceListEmpty()) return false;

    services.SetEvaluationComplete();
    if ((services.FullCycleDone() || services.AdviceListEmpty()) && services.StartupNormalSpeed()) {
        services.ClearStartupNormalSpeedSetting();
        services.ClearStartupNormalSpeed();
    }
    ReportForCycleCommand(services, cycleCommand, measureLogger, authentication, busy.busy);

    services.ResetCreateDeleteCount();
    services.RefreshRealtimeControls();
    if (services.RefreshCommunicationControls()) {
        services.SetAuthenticationFromOptions(authentication);
        PauseIfRunning(services, workers.upload, 1);
    }
    if (services.RefreshPeerControls()) services.ReconfigurePeerCache();
    if (services.RefreshHttpServerControls()) PauseIfRunning(services, workers.httpServer, 1);
    if (services.RefreshQueryControls()) PauseIfRunning(services, workers.fastEvaluation, 1);
    services.RefreshTimeZoneInfo();
    UpdateMeasuring(services, measureLogger, measuring);

    if (services.GetStopRequest()) return true;
    if (cycleCommand.type == ClientCommandID::NoCommand && services.FullCycleDone())
        enterPowerSave = true;
    return false;
}

void ProcessActions(ClientMeasureLogger& measureLogger, AuthenticationHandler& authentication,
                    const std::string& actionSiteUrl, ClientBusyTracker& busy) {
    LoopServices& services = TheLoopServices();
    if (services.GetHighPriorityActive()) return;
    std::uint64_t actionId = 0;
    bool blocked = false;
    if (!services.IsActiveAction()) services.DownloadDoClientWork(actionId, blocked);
    if (blocked) services.TriggerDownloadsBlockedByBusy();
    if (actionId != 0) {
        services.ActionDebugMessage(actionId, "Download manager finished with this download.");
        services.RemoveFromDownloadPendingList(actionId);
    } else {
        actionId = services.GetPendingActionID();
        if (actionId != 0) services.EvaluateRelevanceNow(actionSiteUrl, actionId);
    }
    const std::uint32_t workBudget = services.GetActionWork();
    services.Balance();
    services.ActionDoWork(actionId, workBudget, measureLogger, authentication, busy);
    services.Balance();
    services.OffersDoWork();
    services.Balance();
}

void HandleQuietMode(BackgroundWorker* uploadWorker, ClientBusyTracker& busy) {
    LoopServices& services = TheLoopServices();
    if (services.IsActiveAction() || !services.GetQuietEnable()) return;
    const auto quietStart = ParseQuietStartTime(services.GetQuietStartTime());
    if (!quietStart) return;
    const std::uint32_t seconds = services.GetQuietSeconds();
    if (seconds < 1 || seconds > cMaximumQuietSeconds) return;

    Instant now = services.Now();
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
    services.DownloadPause();
    services.ClientAPIPause();
    if (uploadWorker != nullptr && !services.IsPaused(*uploadWorker))
        services.Pause(*uploadWorker, 0);
    services.SendStartQuietMode(start, end);
    services.AgentLog("Start quiet mode.");
    while (start <= now && now < end) {
        services.Sleep(60000, 250, false);
        if (services.GetStopRequest()) break;
        services.ProcessTableBeginLoop();
        now = services.Now();
    }
    services.SendEndQuietMode();
    services.AgentLog("End quiet mode.");
    services.ClientAPIResume();
}

void ResetSettings(bool hard) {
    LoopServices& services = TheLoopServices();
    services.ResetStoreDates();
    services.RemoveClientSettingsForReset();
    if (hard) {
        services.ClearSelectedRelay();
        services.ClearRelaySettings();
    }
    services.FlushSettings();
}

namespace {

// Re-creates the action site from the action masthead; a failure leaves it missing.
void RecreateActionSite(LoopServices& services) {
    try {
        const Site* site = services.AddActionSiteFromMasthead();
        if (site != nullptr) services.SetActionSite(site);
    } catch (...) {
        // The caller reports a missing action site.
    }
}

void ResetClientAuthenticationState(LoopServices& services) {
    if (!services.IsAuthenticationCompatible()) return;
    if (!services.HaveAuthenticationCertificate()) {
        services.ForceRelaySelect(RegisterOrRelaySelectReason::NeedAuthenticationCertificate);
        return;
    }
    if (services.ComputerId() == 0) {
        services.ResetClientAuthentication();
        services.ClearServerVersionStrings();
    } else {
        services.CreateMailbox();
    }
}

} // namespace

bool ResetClient(ClientMeasureLogger& measureLogger, ClientBusyTracker& busy) {
    LoopServices& services = TheLoopServices();
    BusySetter busySetter(busy.busy);
    services.AgentLog("Client resetting");
    services.StopIdle();
    services.SetFullReportNeeded(true);
    const bool hard = services.GetHardClientResetPending();
    services.ClearClientResetPending();
    if (hard) {
        services.UninitializeRelaySelector();
        services.RunUnregistered();
        services.ClearAllowGather();
    }
    services.ResetReportSequenceNumbers();
    services.StopActiveAction();
    services.DownloadReset();
    services.ResetMeasureLogger(measureLogger);
    services.DeleteAllSitesFromPool();
    services.SetActionSite(nullptr);
    ResetSettings(hard);
    services.ResetProperties();
    services.SetProcessingActionRequest();

    RecreateActionSite(services);
    if (services.GetActionSite() == nullptr) {
        services.FailedToLoadActionSite();
        services.StartIdle();
        return false;
    }
    if (hard) services.ForceRelaySelect(RegisterOrRelaySelectReason::ClientReset);
    ResetClientAuthenticationState(services);
    services.StartIdle();
    return true;
}

void InitializeActionsOnStartup() {
    LoopServices& services = TheLoopServices();
    const std::uint64_t id = services.GetActiveActionId();
    const std::uint8_t reason = services.GetActiveActionFailureReason();
    services.ClearActiveAction();
    const auto entry = id != 0 ? services.FindActionEntry(id) : std::nullopt;
    if (entry && reason == cActionRestartCompletion) {
        services.ProcessActionCompletion(id, *entry);
    } else if (entry) {
        const std::uint32_t state = services.MarkActionInactive(*entry, reason);
        if ((entry->flags & cEntryFlagActionA) != 0 && (entry->flags & cEntryFlagActionB) != 0) {
            bool f1 = false, f2 = false, f3 = false;
            services.EvaluateActionRelevance(*entry, id, f1, f2, f3);
            const bool relevant = f2 || ((entry->flags & cEntryFlagActionC) != 0 &&
                                         (state & (cActionStateBitA | cActionStateBitB)) == 0);
            services.UpdateActionState(entry->index, relevant, f3, f2);
        }
    }
    services.RestoreActionStartupState();
}
