// The start-up's wiring of the services that lower layers reach through seams.
#include "agent/client/AgentServices.h"

#include "agent/client/AgentClientAuthenticationServices.h"
#include "agent/client/AgentCryptoSetUpContext.h"
#include "agent/client/AgentInitialisationServices.h"
#include "agent/client/AgentLogFromAnyThread.h"
#include "agent/client/AgentManagerServices.h"
#include "agent/client/AgentOptionValues.h"
#include "agent/client/ClientDebugMessages.h"
#include "agent/client/ClientLogServices.h"
#include "agent/client/FoundationDebugLog.h"
#include "agent/client/MastheadKeysEncryption.h"
#include "agent/client/SitesFromMasthead.h"
#include "agent/client/registration/AgentRegistrationServices.h"
#include "agent/client/reports/AgentReportServices.h"
#include "agent/control/sitelog/SiteLogView.h"
#include "agent/secrets/StoredValueProtection.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/SignedActionFile.h"
#include "agent/actions/inspection/ActionTarnelServices.h"
#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/offers/VUPOfferManager.h"
#include "agent/actions/relayqueries/RelayQuestions.h"
#include "agent/actions/running/AgentRunningActionServices.h"
#include "agent/client/evaluation/ClientEvaluationServices.h"
#include "agent/clientauth/ClientCertificateAuthentication.h"
#include "agent/control/ControlAction.h"
#include "agent/control/ControlManager.h"
#include "agent/control/PowerSaveServices.h"
#include "agent/control/commands/ControlCommandServices.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/evaluation/EvaluationSeams.h"
#include "agent/control/gather/GatherManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/log/LogMessage.h"
#include "agent/control/operators/OperatorSiteSets.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/polling/CommandPollingManager.h"
#include "agent/control/properties/PropertyManager.h"
#include "agent/crypto/CryptoSetUp.h"
#include "agent/eval/context/TarnelContext.h"
#include "agent/eval/evaluator/ClientCpuBudget.h"
#include "agent/eval/questions/ClientTranscodeHooks.h"
#include "agent/eval/substitution/RelevanceSubstitution.h"
#include "agent/main/AgentBackgroundServices.h"
#include "agent/main/GuardReceiver.h"
#include "agent/main/ProcessTableBuild.h"
#include "agent/main/driver/DriverServices.h"
#include "agent/main/driver/UIConnect.h"
#include "agent/main/inspection/AgentTarnelServices.h"
#include "agent/main/loop/MainLoopHelpers.h"
#include "agent/main/loop/SkipForChildUI.h"
#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/net/http/download/Download.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/net/relayio/HeaderHandler.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/registration/RelaySelector.h"
#include "agent/reports/ReportFile.h"
#include "agent/reports/ReportManager.h"
#include "agent/reports/ReportManagerServices.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/PlatformOptions.h"
#include "agent/settings/encodings/ClientTranscodeContext.h"
#include "agent/settings/encodings/DebugMessageSink.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/settings/options/OptionTables.h"
#include "agent/settings/options/SettingValueReaders.h"
#include "agent/sites/Site.h"
#include "agent/sites/SiteNotationStore.h"
#include "agent/sites/advice/AdviceListReceiver.h"
#include "agent/sites/advice/AdvicePool.h"
#include "agent/sites/advice/BackgroundServices.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/ManagerServices.h"
#include "agent/sites/advice/MergeAdvisoryReceiver.h"
#include "agent/sites/advice/NewEvaluationContext.h"
#include "agent/sites/advice/RelevantMessage.h"
#include "agent/sites/content/ContentLog.h"
#include "agent/sites/content/NotationFile.h"
#include "agent/sites/gather/SiteGatherHooks.h"
#include "agent/sites/notation/NotationStore.h"
#include "agent/sites/versions/SiteVersionNumbers.h"
#include "agent/ui/UIChannelServices.h"
#include "agent/ui/UIMain.h"
#include "agent/webserver/tls/TLSCipherList.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URLInfo.h"
#include "relevance/engine/contexts/InspectorDeploymentContext.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// The option-cache ids of the site database's page-cache sizes.
constexpr NumericOptionId cSiteDatabaseMaxCacheSizeOption = 88;
constexpr NumericOptionId cSiteDatabaseMinCacheSizeOption = 89;

// A masthead's relevance, evaluated in the agent's inspector context.
class AgentMastheadGuard final : public MastheadRelevanceGuard {
public:
    explicit AgentMastheadGuard(InspectorContext* context) : receiver(context) {}
    void Reset() override { receiver.Reset(); }
    DataReceiver& Receiver() override { return receiver; }
    bool TestRelevance() override {
        receiver.Test();
        return receiver.IsRelevant();
    }

private:
    GuardReceiver receiver;
};

// What subscribing and resolving sites ask of the agent: the masthead guard, the debug log, the
// CPU budget, the computer id, the action site and its masthead, the custom sites of the settings
// and those made from the action masthead, the report manager, the site log and the advice pool.
class AgentSubscriptionServices final : public EvaluationSubscriptionServices {
public:
    explicit AgentSubscriptionServices(MastheadRelevanceGuard& guard) : guard(guard) {}
    MastheadRelevanceGuard* RelevanceGuard() override { return &guard; }
    void MastheadIncompatible() override { ClientDebug::MastheadIncompatible(); }
    void MastheadInvalidSignature() override { ClientDebug::MastheadInvalidSignature(); }
    void SetFullReportNeeded() override { ReportManager::The().SetRefreshPending(); }
    Site* SubscribeCustomSite(const FileLocation& masthead, const UStringRef<UTF8>& name) override {
        return AddCustomSiteFromActionMasthead(masthead, name);
    }
    void NotifyDeletionSite(Site& site) override {
        ReportManager::The().NotifyDeletionSite(AgentReports().SiteOf(site));
    }
    void DebugMessage(std::string_view text) override { ClientDebug::Message(text); }
    void YieldCpu() override { ClientCpuBudget::The().Balance(); }
    std::uint64_t ComputerId() override { return OptionsManager::The().ComputerId(); }
    Site* ActionSite() override { return ActionManager::The().GetActionSite(); }
    void SiteLogEntry(Site& site, std::string_view text) override {
        Log::MakeEntry(SiteLogView(site), text);
    }
    FileLocation ActionMastheadLocation() override { return UnixPlatform::ActionMasthead(); }
    std::vector<CopiedUString<UTF8>> CustomSiteNames() override {
        return CustomSiteNamesFromSettings();
    }
    // Background evaluation stays away from the site while it goes.
    void DeleteSite(Site& site) override { AdvicePool::DeleteSite(site); }

private:
    MastheadRelevanceGuard& guard;
};

// The advice list's view of the control manager: stop requests, and its control action, which
// ends an on-demand evaluation quietly.
class AgentAdviceControlServices final : public AdviceControlServices {
public:
    explicit AgentAdviceControlServices(ControlManager& control) : control(control) {}
    bool GetStopRequest() override { return control.GetStopRequest(); }
    bool IsControlAction(const InspectorInterruption& interruption) override {
        return dynamic_cast<const ControlAction*>(&interruption) != nullptr;
    }

private:
    ControlManager& control;
};

// A site-level relevance text evaluated for the site in the agent's inspector context; a text
// that cannot be parsed or evaluated throws.
bool EvaluateSiteRelevance(InspectorContext& context, const Site& site,
                           const UStringRef<UTF8>& text) {
    NewEvaluationContext scope(site.SiteMapEntry(), 0xFFFFFFFF, false);
    GuardReceiver receiver(&context);
    receiver.Start();
    receiver.ReceiveUTF8(text);
    receiver.ReceiveEnd();
    receiver.Test();
    return receiver.IsRelevant();
}

// The download-throttling settings of a gather transfer, read from the options at that moment.
void SetGatherThrottling(HeaderHandler& handler) {
    OptionsManager& options = OptionsManager::The();
    handler.downloadRate = options.GetDownloadLimitBytesPerSecond();
    handler.throttleGroup = StdToUTF8Ref(options.GetThrottleGroup());
    handler.dynamicThrottling = options.GetDynamicThrottleEnabled();
    handler.dynamicMaximum = options.GetDynamicThrottleMaxBytesPerSecond();
    handler.dynamicMinimum = options.GetDynamicThrottleMinBytesPerSecond();
    handler.dynamicPercentage = options.GetDynamicThrottlePercentage();
}

// "Downloaded '{url}' as '{name}'" or "Failed downloading ..." under the site's heading. The URL
// is given as it was fetched, so its scheme already says whether the transfer used TLS.
void LogGatherDownload(const Site& site, std::string_view url, const FileLocation& file, bool ok) {
    const SiteLogView view(site);
    const bool tls =
        url.size() >= 6 && (url.substr(0, 6) == "https:" || url.substr(0, 6) == "HTTPS:");
    if (ok)
        LogMessage::SuccessfullDownload(Log::Sink(), view, url, tls, file);
    else
        LogMessage::UnsuccessfullDownload(Log::Sink(), view, url, tls, file);
}

// The advice list's on-demand evaluations (group leaders, old-style analyses, relevance now): a
// relevant message of the entry, evaluated in the agent's inspector context. Made anew for the
// list in place, before the one it replaces goes.
void InstallAdviceEvaluator() {
    static std::unique_ptr<RelevantMessageEvaluator> installed;
    ContentAdviceList& list = ContentAdviceList::TheAdviceList();
    auto evaluator = std::make_unique<RelevantMessageEvaluator>(list);
    list.SetEvaluator(evaluator.get());
    installed = std::move(evaluator);
}

void InstallGatherHooks(ControlManager& control, TarnelContext& context) {
    static ClientTranscodeContext transcoder;
    SiteGatherHooks hooks = GetSiteGatherHooks();
    hooks.evaluateRelevance = [&context](const Site& site, const UStringRef<UTF8>& text) {
        return EvaluateSiteRelevance(context, site, text);
    };
    hooks.readSignedFile = &ReadActionFile;
    hooks.budget = &ClientCpuBudget::The();
    hooks.transcodeContext = &transcoder;
    hooks.stopped = [&control] { return control.GetStopRequest(); };
    hooks.stopRequest = [&control](std::uint32_t reason) {
        control.SetStopRequest(static_cast<StopReason>(reason));
    };
    hooks.agentLog = [](std::string_view text) { Log::MakeEntry(text); };
    hooks.logEntry = [](const Site& site, std::string_view text) {
        Log::MakeEntry(SiteLogView(site), text);
    };
    hooks.downloadLog = &LogGatherDownload;
    hooks.throttling = &SetGatherThrottling;
    hooks.stopIdle = [] { AdvicePool::The().StopIdle(); };
    hooks.startIdle = [] { AdvicePool::The().StartIdle(); };
    hooks.readAdviceFile = [](NotationHolder& holder, AdviceList& list, MessageFile& file) {
        auto& content = static_cast<ContentAdviceList&>(list);
        MergeAdvisoryReceiver merge(holder, content, file);
        content.ReadAdviceFile(merge);
    };
    hooks.updateSite = [](Site&) { UIConnect::SiteDataChanged(); };
    SetSiteGatherHooks(std::move(hooks));
}

} // namespace

void InstallControlServices() {
    InstallAgentOptionValues();
    // Secret setting values are protected under the computer-bound key.
    textobfuscator::InstallStoredValueProtection();
    // "-encrypt" and the enrolment password use the key every agent derives from the masthead.
    InstallMastheadKeysEncryption();
    // The agent's client certificate credentials, which the registration, the requests to the
    // relay and the registration commands read.
    ClientAuthentication::Set(&ClientCertificateAuthentication::The());
    InstallClientAuthenticationServices();
    // The start-up's client-authentication set-up runs before the workers exist.
    InstallWorkerServices(nullptr, nullptr);
    // The registration manager's clocks and the masthead's transfer come before registering.
    InstallRegistrationServices();
    InitialisationServices::Install(&TheAgentInitialisationServices());
    static AgentCryptoSetUpContext crypto;
    SetCryptoSetUpContext(crypto);
    ContentLog::SetEntryWriter([](std::string_view text) { Log::MakeEntry(text); });
    // The banner's settings, addresses and character sets; the echo lines' command keywords,
    // action ids and action site.
    InstallLogServices();
    RelevanceSubstitution::SetDebugLog(&ClientDebug::DebugMessage, &ClientDebug::VerboseMessage);
    // The debug lines of the layers below the log (site loads and gathers, the content timers,
    // the cloud context, the foundation) go to the agent's debug log.
    InstallDebugMessageSink(&ClientDebug::DebugMessage);
    InstallFoundationDebugLog();
    // What the writers of configured logs refuse goes to the agent log from any thread.
    InstallLogFileNotes();
    InstallEvaluationTimerServices();
}

bool EvaluateRelevanceInAgentContext(std::string_view expression, std::string& out) {
    return RelevanceSubstitution::EvaluateRelevanceAsString(
        expression, out, &TheAgentInspectorContext(), &UpdateClientProcessTableFlag);
}

void InstallTranscodingServices() {
    static ClientTranscodeContext transcoder;
    SetClientTranscoder(&transcoder);
}

namespace {

// The inspector context's services of the whole agent: the deployment record gains the TLS
// cipher list, which the HTTPS layer above registration keeps.
class ClientTarnelServices : public ActionTarnelServices {
public:
    void GetDeploymentData(InspectorDeploymentData* data) override {
        ActionTarnelServices::GetDeploymentData(data);
        if (data != nullptr)
            data->tlsCipherList = UTF8ToStd(TLSCipherList::gTLSCipherList.GetCipherList().Ref());
    }
};

} // namespace

void InstallEvaluationServices(ControlManager& control, PowerHistory& powerHistory) {
    // The agent's one inspector context: the advice list's readers evaluate in it, its timing
    // port paces evaluation and the agent's CPU budget, and the evaluation modes configure it.
    TarnelContext& context = TheAgentInspectorContext();
    context.SetPowerHistory(&powerHistory);
    AdviceListReceiver::context = &context;

    AgentEvaluationServices& evaluation = InstallAgentEvaluationServices();
    InstallAgentInspectorContext(evaluation);
    // The action subsystems' services with the HTTPS layer's cipher list.
    static ClientTarnelServices services;
    TarnelServices::Install(&services);
    evaluation.SetCpuBudget(&ClientCpuBudget::The());
    SetProcessTableCpuBudget(&ClientCpuBudget::The());

    // Action end times pass by the server's clock; the pacing interrupter's sleep is not
    // evaluation time.
    static AgentBackgroundServices background(
        [] { return RegistrationManager::The().GetApparentServerDate(); }, &context.TimingPort());
    BackgroundServices::Install(&background);
    static AdvicePoolIdleControl idle;
    IdleInterruptor::SetIdleEvaluation(&idle);
    static AgentAdviceControlServices adviceControl(control);
    AdviceControlServices::Install(&adviceControl);
    InstallActionManagerServices();
    OfferManagerServices::Install(&VUPOfferManager::The());
    static AgentRunningActionServices runningAction;
    RunningActionServices::Install(&runningAction);
    InstallActionTakingServices();
    FollowOfferModeSetting();

    static AdviceListRestoreTarget restore(ContentAdviceList::TheAdviceList());
    InstallSiteNotationStore(&restore);
    // Site data that an earlier version of the agent kept comes in with its notations converted.
    static StoredNotationConversions conversions(&Site::IsBadDate);
    NotationFile::SetLegacyConversions(&conversions);

    // The site database paces by the CPU budget and sizes its page cache by "MaxCacheSize" and
    // "MinCacheSize".
    Site::SetHooks({[] { ClientCpuBudget::The().Balance(); },
                    [] { return GetOptionValueNumeric(cSiteDatabaseMaxCacheSizeOption); },
                    [] { return GetOptionValueNumeric(cSiteDatabaseMinCacheSizeOption); }});
    InstallAdviceEvaluator();
    static AgentMastheadGuard guard(&context);
    Site::SetMastheadGuard(&guard);
    Site::SetInterfaceHooks({[](const Site& site, const SiteStatistics& statistics) {
                                 UIConnect::MessageSiteStatus(site, statistics);
                             },
                             [] { UIConnect::SiteDataChanged(); }});
    InstallAgentUIConnectServices();

    InstallGatherHooks(control, context);
    InstallLocationEvents();
    static const std::unique_ptr<GatherServices> gathering = MakeAgentGatherServices(control);
    GatherManager::The().SetServices(gathering.get());
    InstallAgentCommandServices(control);
    // The evaluation manager's shares of the subscription and gather services; the agent's
    // subscription services then take the subscriptions' place, with that share.
    InstallEvaluationSeams();
    static AgentSubscriptionServices subscriptions(guard);
    SubscriptionServices::Install(&subscriptions);
    static const std::unique_ptr<ControlServices> controlServices = MakeAgentControlServices();
    control.SetServices(controlServices.get());
    static const std::unique_ptr<PowerSaveServices> powerSave = MakeAgentPowerSaveServices();
    control.SetPowerSaveServices(powerSave.get());
    InstallAgentOperatorSiteServices();
    // The evaluation manager is made now, as the start-up's fourth step takes it: its
    // construction ends in normal mode, so the balance points before the evaluation restart
    // (the site saves, the masthead, registration) pace at that share, not at the bare port's.
    EvaluationManager::The();
}

void FollowOfferModeSetting() {
    // _ZELClient_ActionManager_VUPv3Enable.
    constexpr BooleanOptionId vupv3Enable = 58;
    VUPOfferManager& offers = VUPOfferManager::The();
    const bool on = GetOptionValueBoolean(vupv3Enable);
    // Switching clears or restarts the offers: only a change of the setting does it.
    if (on != offers.VUPV3()) offers.SetVUPV3(on);
}

void InstallRegistrationServices() {
    SetRegistrationServices(&TheAgentRegistrationServices());
    InstallRelaySelectionQueries();
}

void ConnectRegistrationToCompanion(A2AServer& companion) {
    TheAgentRegistrationServices().SetCompanion(&companion);
}

void InstallTransferTimeout() {
    constexpr std::uint32_t cRequestTimeoutSeconds = 60;
    const std::uint32_t seconds = OptionsManager::The().GetDownloadInactivityTimeout();
    // 0 keeps the request engine's own time-out.
    DownloadSock::SetSocketTimeout(seconds > 0 && seconds < cRequestTimeoutSeconds
                                       ? static_cast<long long>(seconds) * 1000000
                                       : 0);
}
