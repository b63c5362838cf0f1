// What gathering asks of the agent: its options, control manager, action site, registration,
// evaluation, reports, the loop's busy tracker, the "gather" child-UI throttle and the logs.
#include "agent/client/AgentServices.h"

#include "agent/client/ClientDebugMessages.h"
#include "agent/client/InitialisationServices.h"
#include "agent/client/SitesFromMasthead.h"

#include "agent/actions/ActionManager.h"
#include "agent/control/ClientBusyTracker.h"
#include "agent/control/ControlManager.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/gather/GatherManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/properties/PropertyManager.h"
#include "agent/eval/evaluator/ClientCpuBudget.h"
#include "agent/main/loop/SkipForChildUI.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/reports/ReportManager.h"
#include "agent/reports/ReportManagerServices.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/sites/Site.h"
#include "agent/sites/advice/AdvicePool.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/core/time/TimeZone.h"

namespace {

// The loop's busy tracker, once the start-up made it.
ClientBusyTracker*& GatherBusyTracker() {
    static ClientBusyTracker* tracker = nullptr;
    return tracker;
}

class AgentGatherServices final : public GatherServices {
public:
    explicit AgentGatherServices(ControlManager& control) : control(control) {}

    Instant Now() override { return Instant::Now(); }
    std::uint32_t SecondsOfDay(Instant at) override {
        try {
            const TimeObject local(at, TimeZone::Local());
            if (!local.Valid()) return 0;
            return static_cast<std::uint32_t>(local.time.SecondOfDay());
        } catch (const DebuggableException&) {
            return 0;
        }
    }

    bool GatherManualOnly() override { return OptionsManager::The().GatherManualOnly(); }
    bool GatherOnlyDuringUserPeriod() override {
        return OptionsManager::The().GatherOnlyDuringUserPeriod();
    }
    std::uint32_t GatherUserPeriodStart() override {
        return OptionsManager::The().GatherUserPeriodStart();
    }
    std::uint32_t GatherUserPeriodEnd() override {
        return OptionsManager::The().GatherUserPeriodEnd();
    }
    bool ForceNotActionsiteEvaluation() override {
        return OptionsManager::The().GetForceNotActiositeEvaluation();
    }
    void BuildGatherUrl(bool actionSite, const URL& siteUrl, URL& out) override {
        OptionsManager::The().BuildGatherUrl(actionSite, URLPath(siteUrl.UText()), out);
    }

    bool QuarantinePending() override { return control.a2aQuarantinePending; }
    bool ClientResetPending() override { return control.GetClientResetPending(); }
    bool StopRequested() override { return control.GetStopRequest(); }
    void SaveChangedSites() override { control.SaveChangedSites(); }
    // A new epoch is a new deployment: the agent registers afresh, under a new computer id,
    // after a soft client reset.
    void SoftClientReset() override {
        control.SetSoftClientResetPending();
        control.ForceRelaySelect(RegisterOrRelaySelectReason::EpochChanged);
        OptionsManager::The().SetComputerId(0);
        OptionsManager::The().SetRegistrationCount(0);
    }
    void Balance() override { ClientCpuBudget::The().Balance(); }

    bool MailboxCompatible() override { return RegistrationManager::The().IsMailboxCompatible(); }
    bool BrokenUrls() override { return RegistrationManager::The().ServerNeedsBrokenUrls(); }
    std::uint64_t ComputerId() override { return OptionsManager::The().ComputerId(); }
    Site* MasterActionSite() override { return ActionManager::The().GetActionSite(); }
    void ForgetMasterActionSite() override { ActionManager::The().SetActionSite(nullptr); }
    bool AnyActionSiteIsOriginSite() override {
        return ActionManager::The().AnyActionSiteIsOriginSite();
    }
    bool IsActionOriginSite(const Site& site) override {
        return ActionManager::The().IsActionOriginSite(&site);
    }
    void NewActionSiteVersion(std::uint32_t version, std::string_view many) override {
        ClientDebug::NewActionSiteVersion(version, many);
    }
    void SetScanForHighPriorityActions() override {
        ActionManager::The().SetScanForHighPriorityActions();
    }
    bool GetActionOfInterestIndex(std::uint32_t& index) override {
        return ActionManager::The().GetActionOfInterestIndex(index);
    }
    void StopActiveAction(bool userStop) override {
        ActionManager::The().StopActiveAction(userStop);
    }
    void GatherAfterAction() override { ActionManager::The().GatherAfterAction(); }
    void NotifyDeletionAction(std::uint64_t messageId, Site& site) override {
        ActionManager::The().NotifyDeletionAction(messageId, site);
        ReportManager::NotifyDeletionAction(messageId, Reporting().SiteOf(site));
    }

    void SetFullReportNeeded(bool) override { ReportManager::The().SetRefreshPending(); }
    void RestartEvaluation() override { EvaluationManager::The().RestartIdle(false); }
    void PurgeRevisedQuestionResults() override {
        PropertyManager::The().PurgeRevisedQuestionResults();
    }
    void DisturbEvaluationCycle() override { EvaluationManager::The().m_cycleDisturbed = true; }
    // Background evaluation stays away from the site while it goes.
    void DeleteSite(Site& site) override { AdvicePool::DeleteSite(site); }

    // This computer's mailbox site, made from the action masthead.
    bool AddMailboxSiteFromMasthead() override {
        return ::AddMailboxSiteFromMasthead(InitialisationServices::Current().ActionMasthead(),
                                            OptionsManager::The().ComputerId()) != nullptr;
    }
    // The loop's next gather step gathers the mailbox site.
    void RequestMailboxGather() override { control.gatherMailboxPending = true; }

    bool SetBusy() override { return std::exchange(Tracker().busy, true); }
    void ClearBusy() override { Tracker().busy = false; }

    bool AccelerateForUI() override { return control.GetAccelerateForUI(); }
    bool SkipForChildUI() override { return Throttle().Skip(); }
    void ResetSkipForChildUI() override { Throttle().Reset(); }

    // A run's transfers carry the agent's client-authentication credentials; the handler's own
    // come back afterwards.
    void UseClientCredentials(AuthenticationHandler& auth) override {
        heldCredentials = auth.ClientCredentials();
        auth.ClientCredentials() = ClientAuthentication::The().GetClientAuthenticationCredentials();
    }
    void RestoreCredentials(AuthenticationHandler& auth) override {
        auth.ClientCredentials() = heldCredentials;
    }

    // The last seen action-site epoch, "ActionSiteEpoch" of the global option store.
    std::optional<std::string> ReadStoredEpoch() override {
        bool found = false;
        const AutoUString<UTF8> epoch =
            UnixPlatform::ZELGlobalOptionStore().GetString(U8("ActionSiteEpoch"), found);
        if (!found) return std::nullopt;
        return UTF8ToStd(epoch.Ref());
    }
    void StoreEpoch(const std::string& epoch) override {
        UnixPlatform::ZELGlobalOptionStore().SetString(U8("ActionSiteEpoch"), StdToUTF8Ref(epoch));
    }

    // The request engines upgrade every request to HTTPS when the credentials force it.
    bool SecureTransfers(const AuthenticationHandler& auth) override {
        return auth.ClientCredentials().forceHttps;
    }

    TransportStatus SyncSite(Site& site, const FileLocation& masthead, const URL& gatherUrl,
                             AuthenticationHandler& auth) override {
        return SynchronizeSite(GatherManager::The(), *this, site, masthead, gatherUrl, auth);
    }

    void AgentLog(std::string_view text) override { Log::MakeEntry(text); }
    void DebugMessage(std::string_view text) override { ClientDebug::Message(text); }

private:
    static ClientBusyTracker& Tracker() {
        ClientBusyTracker* tracker = GatherBusyTracker();
        if (tracker == nullptr) throw MissingGatherServices();
        return *tracker;
    }
    // Built on first use, so that it joins the process's throttles then.
    ::SkipForChildUI& Throttle() {
        if (!throttle) throttle = std::make_unique<::SkipForChildUI>("gather", 5, 5);
        return *throttle;
    }

    ControlManager& control;
    ClientAuthenticationCredentials heldCredentials;
    std::unique_ptr<::SkipForChildUI> throttle;
};

} // namespace

std::unique_ptr<GatherServices> MakeAgentGatherServices(ControlManager& control) {
    return std::make_unique<AgentGatherServices>(control);
}

void InstallGatherBusyTracker(ClientBusyTracker* busy) {
    GatherBusyTracker() = busy;
}

bool GatherBusyTrackerInstalled() {
    return GatherBusyTracker() != nullptr;
}
