// The agent's services for taking actions and for the action manager's pass of the service loop:
// the action and group evaluations, the action file's signature check, the console users, the
// locked-site rule, the site's download folder, the running action, the restart settings, the
// shutdown program and the user-interface items the action manager hands on.
#include "agent/client/AgentServices.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/manager/ActionCycle.h"
#include "agent/actions/manager/ActionEvaluation.h"
#include "agent/actions/manager/ActionFileParsing.h"
#include "agent/actions/manager/TakingAnAction.h"
#include "agent/actions/offers/VUPOfferManager.h"
#include "agent/actions/relevant/AgentConstraintServices.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/control/ClientBusyTracker.h"
#include "agent/control/ControlManager.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/crypto/fipscontext/EvalFipsContext.h"
#include "agent/main/loop/ClientRestart.h"
#include "agent/main/loop/SkipForChildUI.h"
#include "agent/reports/ReportManager.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/settings/power/PowerHistory.h"
#include "agent/sites/Site.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/ui/UIData.h"
#include "agent/ui/UIMain.h"
#include "agent/ui/manager/UIFileNames.h"
#include "agent/ui/pages/PreprocessRelevance.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URL.h"
#include "foundation/io/measurelog/ClientMeasureLogger.h"
#include "platform/shutdown/UnixShutdown.h"

#include <sys/stat.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace {

// _ZELClient_ActionManager_SkipFinalRestartReport, _ZELClient_Download_RetryHashMismatch.
constexpr BooleanOptionId cSkipFinalRestartReportOption = 44;
constexpr BooleanOptionId cRetryHashMismatchOption = 46;
// _ZELClient_Download_PreCacheStageEnabled,
// _ZELClient_Download_PreCacheStageContinueWhenDiskLimited.
constexpr BooleanOptionId cPreCacheStageEnabledOption = 18;
constexpr BooleanOptionId cPreCacheStageContinueOption = 19;

// The site as the options manager's locked-site rule sees it.
class TakenSiteView final : public LockSiteView {
public:
    explicit TakenSiteView(const Site& site) : site_(site) {}
    URL SiteURL() const override { return URL(site_.SiteLocatorText()); }
    bool IsActionSiteFamily() const override { return site_.IsActionSite(); }
    bool IsCustomSite() const override { return site_.IsCustomSite(); }

private:
    const Site& site_;
};

FileLocation DownloadFolderOf(const Site& site) {
    return StoragePath::SiteDownloadLocation(site.StorageFolder());
}

bool ConsoleUserLoggedIn() {
    return ExistsUILocalLogin() || ExistsUIRemoteLogin();
}

class AgentTakeActionServices final : public TakeActionServices {
public:
    bool EvaluateAction(TakeEvaluation& e) override {
        return EvaluateActionState(e.index, e.location, e.headers, e.data, e.restartPhase, e.item,
                                   e.offerPending, e.prefetch, e.continueWhenDiskLimited);
    }
    bool EvaluateGroup(TakeEvaluation& e, GroupOutcome& outcome) override {
        if (e.headers == nullptr) return false;
        std::uint16_t subNumber = 0;
        std::string title;
        const bool go = EvaluateMultiActionState(
            e.index, e.location, *e.headers, e.data, e.restartPhase, subNumber, outcome.complete,
            outcome.firstRun, outcome.subIndex, outcome.subId, e.item, e.offerPending, e.prefetch,
            e.continueWhenDiskLimited, title);
        outcome.runsSubAction = go && outcome.subId != 0 && outcome.subIndex != e.index;
        return go;
    }
    bool ActionFileSignatureValid(const MessageLocation& location) override {
        const Site* site = dynamic_cast<const Site*>(&location.File().Owner());
        std::string signer;
        try {
            return VerifyActionFileSignature(location.File().Location(), site, signer);
        } catch (const std::exception&) {
            return false;
        }
    }
    bool ConsoleUserPresent() override { return ConsoleUserLoggedIn(); }
    bool IsLockedSite(const Site& site) override {
        return OptionsManager::The().IsLockedSite(TakenSiteView(site));
    }
    bool EmptyDownloadFolder(const Site& site) override {
        try {
            StoragePath::DeleteIfEqualToOrBelowDataLocation(DownloadFolderOf(site));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    bool MoveDownloads(std::uint64_t actionId, const Site& site) override {
        try {
            return ClientDownloadManager::The().MoveFiles(actionId, UTF8ToStd(site.Name()),
                                                          DownloadFolderOf(site));
        } catch (const std::exception&) {
            return false;
        }
    }
    void CancelDownloads(std::uint64_t actionId, const Site& site) override {
        ClientDownloadManager::The().Cancel(actionId, UTF8ToStd(site.Name()));
    }
    void EnsureDownloadFolder(const Site& site) override {
        // Root runs what the folder holds: it stays writable by root alone.
        const std::string path = UTF8ToStd(DownloadFolderOf(site).GetDisplayPath());
        ::mkdir(path.c_str(), 0755);
    }
    PrefetchStageSettings PrefetchStage() override {
        return {GetOptionValueBoolean(cPreCacheStageEnabledOption),
                GetOptionValueBoolean(cPreCacheStageContinueOption)};
    }
    void ShareDownloadsWithPeers(std::uint64_t actionId, const Site& site,
                                 const DownloadList& downloads) override {
        ClientDownloadManager::The().AddListToVornhiveCache(
            UTF8ToStd(site.Name()), actionId, downloads, ClientDownloadManager::CopySource);
    }
    void SendToUI(std::unique_ptr<UIData> item) override { WriteToIOMan(std::move(item)); }
    Instant Now() override { return Instant::Now(); }
    std::unique_ptr<ActiveAction> StartAction(RunningActionRequest& r) override {
        return std::make_unique<ActiveAction>(
            r.actionId, r.adviceIndex, r.script, r.scriptType, r.site, r.originId, r.parameters,
            r.downloadConfiguration, r.restartType, r.restartHasDelay, r.restartDelay, false,
            r.downloadList, r.evaluationContext);
    }
    void GoNormal() override { EvaluationManager::The().GoNormal(); }
    void ProcessingAction() override {
        EvaluationManager& evaluation = EvaluationManager::The();
        if (evaluation.GetProcessingAction()) return;
        evaluation.UpdateProcessingAction();
        evaluation.RestartNormal();
    }
    void SaveChangedSites() override { ControlManager::The().SaveChangedSites(); }
};

// The built-in client-restart action, run one slice at a time while the agent waits to be
// stopped for its restart.
class ClientRestartActionRun final : public RestartAction {
public:
    explicit ClientRestartActionRun(ActiveAction* action) : action(action) {}
    void DoWork(std::uint32_t sliceMilliseconds) override {
        if (action->ActionIsComplete()) return;
        TimeInterval slice = TimeInterval::Millisecond() * sliceMilliseconds;
        action->DoWork(slice);
    }

private:
    std::unique_ptr<ActiveAction> action;
};

// The agent's restart after an action: the client-restart action in the action manager's context
// for the action site.
class AgentRestartServices final : public ClientRestartServices {
public:
    void FlushSettings() override { UnixPlatform::ZELSettingStore().Flush(); }
    std::unique_ptr<RestartAction> CreateClientRestartAction() override {
        ActionManager& actions = ActionManager::The();
        // The action's commands run in the manager's context; without one there is nothing to
        // run, and the restart waits for a stop that comes some other way.
        if (actions.GetEvalContext() == nullptr) return nullptr;
        return std::make_unique<ClientRestartActionRun>(ActiveAction::CreateClientRestartAction(
            actions.GetEvalContext(), actions.GetActionSite()));
    }
    bool GetStopRequest() override { return ControlManager::The().GetStopRequest(); }
    void Sleep(std::uint32_t total, std::uint32_t slice) override {
        ControlManager::The().Sleep(total, slice, true);
    }
    Instant Now() override { return Instant::Now(); }
    void LogEntry(const char* text) override { Log::MakeEntry(text); }
};

class AgentActionCycleServices final : public ActionCycleServices {
public:
    Instant Now() override { return Instant::Now(); }
    bool ConsoleUserPresent() override { return ConsoleUserLoggedIn(); }
    bool StopRequested() override { return ControlManager::The().GetStopRequest(); }
    std::uint32_t RestartTimeoutMinutes() override {
        return OptionsManager::The().GetRestartTimeoutMinutes();
    }
    void SetRestartAttempted() override { OptionsManager::The().SetRestartAttempted(true); }
    void SaveChangedSites() override { ControlManager::The().SaveChangedSites(); }
    void SetBypassSleep(bool bypass) override { ControlManager::The().SetBypassSleep(bypass); }
    bool SkipFinalRestartReport() override {
        return GetOptionValueBoolean(cSkipFinalRestartReportOption);
    }
    void SendReportNow(ClientMeasureLogger& logger, AuthenticationHandler& handler,
                       ClientBusyTracker& busy) override {
        ReportManager::The().ForceReport();
        ReportManager::The().SendChanges(&logger, handler, busy.busy);
    }
    void ClearUIRestartCommand() override { ClearRestartCommand(); }
    void RunShutdown(const ShutdownRequest& request) override {
        UnixPlatform::Shutdown(request.restart, request.delaySeconds, request.text);
    }
    bool RetryHashMismatch() override { return GetOptionValueBoolean(cRetryHashMismatchOption); }
    ConstraintServices& Constraints() override { return constraints; }
    void OfferAccepted(MessageLocation& location, std::uint32_t index) override {
        VUPOfferManager::The().OfferAccepted(location, index);
    }
    void ActionCompleted() override { EvaluationManager::The().UpdateProcessingAction(); }
    bool HandOnUIItem(UIData& item) override {
        OptionsManager& options = OptionsManager::The();
        PowerHistory* power = ActionManager::The().GetPowerHistory();
        switch (item.Type()) {
        case UIRemindTimeData::messageType:
            options.SetPostponedActionRemindTime(
                Instant(static_cast<const UIRemindTimeData&>(item).time));
            return true;
        case UIRemindIntervalData::messageType:
            options.SetPostponedActionRemindIntervalSeconds(static_cast<std::uint32_t>(
                static_cast<const UIRemindIntervalData&>(item).interval.Microseconds() / 1000000));
            return true;
        case UIActivityTracking::messageType: {
            const auto& activity = static_cast<const UIActivityTracking&>(item);
            if (power == nullptr) return true;
            const TimeMark mark(activity.time.Microseconds());
            if (activity.event == 101) power->ActiveEventTriggered(mark, activity.sessionId);
            if (activity.event == 102) power->IdleEventTriggered(mark, activity.sessionId);
            return true;
        }
        case UIActivityTrackingLogOff::messageType:
            if (power != nullptr)
                power->LogOffEventTriggered(
                    TimeMark::Now(), static_cast<const UIActivityTrackingLogOff&>(item).sessionId);
            return true;
        case UIActivityTrackingLogOn::messageType:
            if (power != nullptr)
                power->LogOnEventTriggered(
                    TimeMark::Now(), static_cast<const UIActivityTrackingLogOn&>(item).sessionId);
            return true;
        default:
            return false;
        }
    }
    void MakePageAvailable(const std::string& href, const std::string& tabID,
                           std::uint32_t ordinal) override {
        const bool extended = IsExtendedTab(StdToUTF8Ref(tabID));
        std::optional<std::string> page =
            PageForRequest(href, tabID, extended, StoragePath::GetUICacheLocation());
        if (!page) return;
        WriteToIOMan(std::make_unique<UIPageAvailableData>(std::move(*page), tabID, ordinal));
    }
    bool AccelerateForUI() override { return ControlManager::The().GetAccelerateForUI(); }
    bool SkipForChildUI() override { return childUIThrottle.Skip(); }
    void ResetSkipForChildUI() override { childUIThrottle.Reset(); }
    bool InDesiredFipsMode() override { return IsInDesiredFipsMode(); }
    bool DesiredFipsMode() override { return GetDesiredFipsMode(); }
    bool TranscodeRestartNeeded() override {
        return OptionsManager::The().GetTranscodeRestartNeeded();
    }
    void ClearTranscodeRestartNeeded() override {
        OptionsManager::The().SetTranscodeRestartNeeded(false);
    }
    bool RestartAgent() override { return ::RestartAgent(); }
    void StopForFipsFailure() override {
        ControlManager::The().SetStopRequest(StopReason::FipsFailure);
    }

private:
    AgentConstraintServices constraints;
    // Lets the walk skip actions while a child user interface drives the agent hard: at most 100
    // skips and 5 minutes in a run.
    ::SkipForChildUI childUIThrottle{"action", 100, 5};
};

} // namespace

bool RestartAgent() {
    AgentRestartServices restart;
    return ClientRestart(restart);
}

void InstallActionTakingServices() {
    static AgentTakeActionServices taking;
    TakeActionServices::Install(&taking);
    static AgentActionCycleServices cycle;
    ActionCycleServices::Install(&cycle);
}
