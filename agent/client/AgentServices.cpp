// The start-up's wiring of the services that lower layers reach through seams.
#include "agent/client/AgentServices.h"

#include "agent/client/AgentOptionValues.h"
#include "agent/client/ClientDebugMessages.h"
#include "agent/client/InitialisationServices.h"
#include "agent/client/MastheadKeysEncryption.h"
#include "agent/client/SiteLogView.h"
#include "agent/client/SitesFromMasthead.h"
#include "agent/secrets/StoredValueProtection.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/SignedActionFile.h"
#include "agent/actions/inspection/ActionTarnelServices.h"
#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/offers/VUPOfferManager.h"
#include "agent/actions/relayqueries/RelayQuestions.h"
#include "agent/actions/running/AgentRunningActionServices.h"
#include "agent/clientauth/ClientCertificateAuthentication.h"
#include "agent/control/ControlAction.h"
#include "agent/control/ControlManager.h"
#include "agent/control/commands/ControlCommandServices.h"
#include "agent/control/evaluation/AgentEvaluationServices.h"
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
#include "agent/crypto/fipscontext/ClientFipsModeConfiguration.h"
#include "agent/crypto/fipscontext/EvalFipsContext.h"
#include "agent/crypto/signatures/SignatureSets.h"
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
#include "agent/main/workers/WorkerSetup.h"
#include "agent/masthead/MastheadHeaderSet.h"
#include "agent/net/http/download/Download.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/net/persistent/PersistentConnectionManager.h"
#include "agent/net/relayio/HeaderHandler.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/EvaluationRegistrationServices.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/registration/RelaySelector.h"
#include "agent/reports/EvaluationReportServices.h"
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
#include "agent/sites/gather/SiteGatherHooks.h"
#include "agent/sites/masthead/EncryptionCertificate.h"
#include "agent/sites/versions/SiteVersionNumbers.h"
#include "agent/ui/UIChannelServices.h"
#include "agent/ui/UIMain.h"
#include "agent/webserver/tls/TLSCipherList.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/url/URLInfo.h"
#include "relevance/engine/contexts/InspectorDeploymentContext.h"

#include "files/storage/StoragePath.h"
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

// The report manager's view of the subscribed sites, as InstallReportServices installs it.
ReportManagerServices& AgentReports();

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

class AgentWorkerSetupServices final : public WorkerSetupServices {
public:
    FastEvaluationWorker* FastEvaluation() override { return fastEvaluation; }
    HttpServerWorker* HttpServer() override { return httpServer; }
    void HaveLocalServices(bool& relay, bool& server) override {
        RegistrationManager::The().HaveLocalServices(server, relay);
    }
    Instant ApparentServerDate() override {
        return RegistrationManager::The().GetApparentServerDate();
    }
    ClientAuthenticationCredentials ClientCredentials() override {
        return ClientAuthentication::The().GetClientAuthenticationCredentials();
    }
    // The masthead's encryption certificate and its signatures as they verified; a masthead
    // without an encryption certificate still hands on its signatures.
    MastheadEncryption
    LoadEncryptionCertificateAndSignatures(const FileLocation& masthead) override {
        auto signatures = std::make_shared<SignatureSet>();
        MastheadEncryption encryption;
        try {
            encryption.certificate =
                ::LoadEncryptionCertificateAndSignatures(masthead, *signatures);
        } catch (const NoEncryptionCertificateFound&) {
        }
        encryption.signatures = std::move(signatures);
        return encryption;
    }
    void ResetClientAuthentication(const FileLocation& keyStorage) override {
        ClientAuthentication::The().ResetClientAuthentication(keyStorage);
    }
    void SetupForClientAuthentication(std::uint64_t computerId, const FileLocation& masthead,
                                      const FileLocation& keyStorage) override {
        ClientAuthentication::The().SetupForClientAuthentication(computerId, masthead, keyStorage);
    }
    // The renewal of a certificate the relay no longer accepts, at start-up: an automatic update
    // over the selected relay, which must prove itself when the relay requires authentication.
    bool UpdateAuthenticationCertificate(std::uint64_t& computerId, const FileLocation& masthead,
                                         const FileLocation& keyStorage,
                                         AuthenticationHandler& handler,
                                         std::string_view relayUrl) override {
        std::string message;
        const bool updated = ClientAuthentication::The().UpdateAuthenticationCertificate(
            computerId, masthead, keyStorage, handler, false,
            OptionsManager::The().GetAuthenticationRequired(), relayUrl, message);
        if (!updated && !message.empty())
            Log::MakeEntry("Client certificate update failed: " + message);
        return updated;
    }

    FastEvaluationWorker* fastEvaluation = nullptr;
    HttpServerWorker* httpServer = nullptr;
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

// One subscribed site as a report sees it.
class ReportedAgentSite final : public ReportedSite {
public:
    explicit ReportedAgentSite(Site& site) : site(site) {}
    std::string Name() const override { return UTF8ToStd(site.Name()); }
    ReportSiteHeader Header() const override {
        ReportSiteHeader header;
        header.name = Name();
        header.version = site.m_currentVersion;
        header.manyVersion = site.m_currentManyVersion;
        header.locatorDecoded = UTF8ToStd(site.SiteLocatorDecoded());
        return header;
    }
    MessageFileOwner& Files() override { return site; }
    bool IsActionType() const override {
        return site.m_siteType.IsActionSite() || site.m_siteType.IsOperatorSite() ||
               site.m_siteType.IsMailboxSite();
    }
    bool IsOperator() const override { return site.m_siteType.IsOperatorSite(); }
    bool IsCustom() const override { return site.m_siteType.IsCustomSite(); }
    FileLocation DeletedStore() const override {
        return StoragePath::GetSiteDeletedStoreLocation(site.Name());
    }
    FileLocation DataFolder() const override { return site.DataFolder(); }
    FileLocation ContentFolder() const override { return site.StorageFolder(); }
    bool IsChanged() const override { return site.m_changed; }
    void Save(std::uint64_t computerId) override { site.Save(computerId); }

    Site& site;
};

// What reports ask of the agent beyond the evaluation manager's share: the computer id, the
// subscribed sites and the action manager's state.
class AgentReportServices final : public EvaluationReportServices {
public:
    explicit AgentReportServices(ControlManager& control) : control(control) {}
    ControlManager& Control() override { return control; }
    std::uint64_t ComputerId() override { return OptionsManager::The().ComputerId(); }
    bool ActionActive() override { return ActionManager::The().IsActiveAction(); }
    void BalanceCpu() override { ClientCpuBudget::The().Balance(); }
    std::vector<ReportedSite*> Sites() override {
        Refresh();
        std::vector<ReportedSite*> sites;
        for (const auto& site : reported)
            sites.push_back(site.get());
        return sites;
    }
    ReportedSite* ActionSite() override {
        Refresh();
        const Site* action = ActionManager::The().GetActionSite();
        return action ? Find(*action) : nullptr;
    }
    ReportedSite* SiteOf(const MessageFileOwner& owner) override {
        Refresh();
        for (const auto& view : reported)
            if (static_cast<const MessageFileOwner*>(&view->site) == &owner) return view.get();
        return nullptr;
    }

private:
    // One view per subscribed site, kept while the site is subscribed: a view handed out stays
    // valid while its site does. A site that is no longer listed (deleted, or replaced by a new
    // object) has no view, so no view outlives its site.
    void Refresh() {
        std::vector<std::unique_ptr<ReportedAgentSite>> current;
        for (Site* site = Site::m_list; site != nullptr; site = site->Next()) {
            // Views already taken over into `current` leave empty places behind.
            auto kept = std::find_if(reported.begin(), reported.end(), [site](const auto& view) {
                return view && &view->site == site;
            });
            current.push_back(kept != reported.end() ? std::move(*kept)
                                                     : std::make_unique<ReportedAgentSite>(*site));
        }
        reported = std::move(current);
    }
    // The view of a listed site; none for a site that is not listed (the pointer is only
    // compared, never followed).
    ReportedSite* Find(const Site& site) {
        for (const auto& view : reported)
            if (&view->site == &site) return view.get();
        return nullptr;
    }

    ControlManager& control;
    std::vector<std::unique_ptr<ReportedAgentSite>> reported;
};

// The row of the option cache's table named `name` (without regard to ASCII case); none when no
// row names it.
template <class Row, std::size_t N>
std::optional<std::uint32_t> OptionRowNamed(const Row (&rows)[N], std::string_view name) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    const auto same = [&lower](char a, char b) { return lower(a) == lower(b); };
    for (const Row& row : rows) {
        const std::string_view rowName(row.name);
        if (rowName.size() == name.size() &&
            std::equal(rowName.begin(), rowName.end(), name.begin(), same))
            return row.id;
    }
    return std::nullopt;
}

// The host of a relay URL as its authority names it (an IPv6 literal keeps its brackets); empty
// when the URL has no authority or cannot be read.
std::string RelayHostOf(const URL& url) {
    try {
        const URLInfo info(url);
        if (!info.HasAuthority()) return {};
        return UTF8ToStd(info.UHost());
    } catch (const std::exception&) {
        return {};
    }
}

// What the control manager's commands ask of the agent: the listener's commands and the worker
// log lines queued toward the main thread, the command poll, the action site, the site list, the
// gather, action, evaluation and report managers, relay selection, the peer cache, the logs, the
// options and the global option store.
class AgentControlCommandServices final : public UIChannelCommandServices {
public:
    // Options read or written by name, and the global option store, go through `values`.
    explicit AgentControlCommandServices(OptionValues& values) : values(values) {}

    void SetLastCommandTime() override { EvaluationManager::The().SetLastCommandTime(); }
    // The evaluation's too-soon timer restarts when the agent's context has one.
    void ResetTooSoonTimer() override {
        if (auto* context = dynamic_cast<TarnelContext*>(AdviceListReceiver::context))
            context->TimingPort().ResetTooSoonTimer();
    }
    void CommandPollNewMessageArrived(std::uint32_t type, std::uint32_t id, std::uint32_t argument1,
                                      std::uint32_t argument2) override {
        CommandPollingManager::The().NewMessageArrived(static_cast<ClientCommandID>(type), id,
                                                       argument1, argument2);
    }
    void PollForCommands(AuthenticationHandler* authentication, bool force) override {
        if (authentication) CommandPollingManager::The().PollForCommands(*authentication, force);
    }
    bool HasActionSite() override { return ActionManager::The().GetActionSite() != nullptr; }
    std::uint32_t ActionSiteVersion() override {
        const Site* site = ActionManager::The().GetActionSite();
        return site ? site->m_currentVersion : 0;
    }
    std::uint32_t ActionSiteVersionChecksum() override {
        const Site* site = ActionManager::The().GetActionSite();
        return site ? CRC(site->m_currentManyVersion) : 0;
    }
    std::string ActionSiteUrl() override {
        const Site* site = ActionManager::The().GetActionSite();
        return site ? UTF8ToStd(site->SiteLocatorText()) : std::string();
    }
    bool WouldGatherMatchingSites(bool& found, std::string& name, std::string& version,
                                  std::uint32_t commandVersion, bool multiPartVersion,
                                  std::uint32_t siteChecksum) override {
        name.clear();
        version.clear();
        return GatherManager::The().WouldGatherMatchingSites(found, name, version, commandVersion,
                                                             multiPartVersion, siteChecksum);
    }
    void TriggerNonTimerRetry() override { GatherManager::The().TriggerNonTimerRetry(); }
    void ReceivedDownloadPing(std::uint64_t actionId) override {
        ActionManager::The().ReceivedDownloadPing(actionId);
    }
    void ReceivedDownloadCRCPing(std::uint32_t crc) override {
        ActionManager::The().ReceivedDownloadCRCPing(crc);
    }
    void NonTimerTriggerPendingDownloads() override {
        ActionManager::The().NonTimerTriggerPendingDownloads();
    }
    void ForceReport() override { ReportManager::The().ForceReport(); }
    // A connection event lets relay selection's next attempt through at once.
    void SetRelaySelectorConnectionEvent() override { RelaySelector::The().SetRetryNow(); }
    void SetPeerCacheMayAnswer(bool value) override {
        VornhiveDownloadCache::The().SetMayAnswerPeers(value);
    }
    void AgentLog(std::string_view text) override { Log::MakeEntry(text); }
    void DebugLog(std::string_view text) override { ClientDebug::Message(text); }
    void RelaySelectLog(std::string_view text) override { ClientDebug::RelaySelect(text, ""); }
    bool RelaySelectMessagesEnabled() override { return ClientDebug::RelaySelectMessagesEnabled(); }
    bool UDPMessagesEnabled() override { return ClientDebug::UDPMessagesEnabled(); }
    void NewCommandUsed(std::uint32_t type, std::uint32_t argument1,
                        std::uint32_t argument2) override {
        ClientDebug::NewCommandUsed(type, argument1, argument2);
    }
    void ConnectionEventMessage() override { ClientDebug::ConnectionEvent(); }

    bool ListenEnable() override { return OptionsManager::The().ListenEnable(); }
    std::uint16_t ListenPort() override { return OptionsManager::The().ListenPort(); }
    std::string GetWOLNetInfo() override { return OptionsManager::The().GetWOLNetInfo(); }
    bool GetWolForwardingEnabled() override {
        return OptionsManager::The().GetWolForwardingEnabled();
    }
    std::uint32_t GetWolForwardingRate() override {
        return OptionsManager::The().GetWolForwardingRate();
    }
    bool GetWolDebugLogging() override { return OptionsManager::The().GetWolDebugLogging(); }
    std::string GetWolForwardingPassword() override {
        return OptionsManager::The().GetWolForwardingPassword();
    }
    std::int32_t GetIPFamilyPreferred() override {
        return static_cast<std::int32_t>(OptionsManager::The().GetIPFamilyPreferred());
    }
    std::uint32_t GetRegistrationIntervalSeconds() override {
        return OptionsManager::The().GetRegistrationIntervalSeconds();
    }
    // A name with a row in the option cache reads that row (its default and range); any other
    // is read as a client setting by name with the caller's default.
    bool BooleanOption(std::string_view name, bool byDefault) override {
        if (const auto id = OptionRowNamed(optiontables::booleanOptionRows, name))
            return values.GetOptionValueBoolean(*id);
        return values.GetSettingValueBoolean(name, byDefault);
    }
    std::uint32_t NumericOption(std::string_view name, std::uint32_t byDefault) override {
        if (const auto id = OptionRowNamed(optiontables::numericOptionRows, name))
            return values.GetOptionValueNumeric(*id);
        return values.GetSettingValueNumeric(name, 0, std::numeric_limits<std::uint32_t>::max(),
                                             byDefault);
    }
    void SetOptionValueBoolean(std::string_view name, bool value) override {
        if (const auto id = OptionRowNamed(optiontables::booleanOptionRows, name))
            values.SetOptionValueBoolean(*id, value);
        else
            values.SetSettingValueString(name, value ? "1" : "0");
    }
    std::optional<Instant> GetLastRelaySelectTime() override {
        Instant at;
        if (!OptionsManager::The().GetLastRelaySelectTime(at)) return std::nullopt;
        return at;
    }
    void SetLastRelaySelectTime(Instant at) override {
        OptionsManager::The().SetLastRelaySelectTime(at);
    }
    bool IsLocalRelayOrServer() override { return OptionsManager::The().IsLocalRelayOrServer(); }
    bool GetRelaySelectAutomatic() override {
        return OptionsManager::The().GetRelaySelectAutomatic();
    }
    std::string BaseRelayHost() override {
        URL url;
        OptionsManager::The().GetBaseRelayUrl(url);
        return RelayHostOf(url);
    }
    std::string PrimaryDownloadRelayHost() override {
        return RelayHostOf(OptionsManager::The().PrimaryDownloadRelayUrl().URL());
    }
    std::string SecondaryDownloadRelayHost() override {
        return RelayHostOf(OptionsManager::The().SecondaryDownloadRelayUrl().URL());
    }
    std::string GetAffiliationSeekList() override {
        return OptionsManager::The().GetAffiliationSeekList();
    }

    std::optional<std::string> GetGlobalOption(std::string_view name) override {
        return values.GlobalOptions().GetString(name);
    }
    // As the options manager's own persisted values, a value the store refuses is not retried.
    void SetGlobalOption(std::string_view name, std::string_view value) override {
        values.GlobalOptions().SetString(name, value);
    }

private:
    OptionValues& values;
};

// One subscribed site as the control manager saves it.
class ChangedAgentSite final : public ChangedSiteView {
public:
    explicit ChangedAgentSite(Site& site) : site(site) {}
    std::string Name() const override { return UTF8ToStd(site.Name()); }
    bool IsChanged() const override { return site.m_changed; }
    void Save(std::uint32_t computerId) override { site.Save(std::uint64_t{computerId}); }

private:
    Site& site;
};

// The control manager's services beyond the evaluation manager's share: the sites it saves, the
// computer id, the CPU budget, the full-report request and the debug log.
class AgentControlServices final : public EvaluationControlServices {
public:
    std::vector<ChangedSiteView*> Sites() override {
        views.clear();
        std::vector<ChangedSiteView*> sites;
        for (Site* site = Site::m_list; site != nullptr; site = site->Next()) {
            views.push_back(std::make_unique<ChangedAgentSite>(*site));
            sites.push_back(views.back().get());
        }
        return sites;
    }
    std::uint32_t ComputerId() override {
        return static_cast<std::uint32_t>(OptionsManager::The().ComputerId());
    }
    void BalanceCpuBudget() override { ClientCpuBudget::The().Balance(); }
    void SetFullReportNeeded(bool) override { ReportManager::The().SetRefreshPending(); }
    bool ReadAccelerateForPendingMessage() override {
        bool accelerate = false;
        GetSettingValueBoolean(U8("_ZELClient_Resource_AccelerateForPendingMessage"), accelerate,
                               false);
        return accelerate;
    }
    void DebugMessage(std::string_view text, std::string_view value) override {
        ClientDebug::Message(std::string(text) + std::string(value));
    }
    // When the child user interface stops hurrying the agent, every throttle starts afresh.
    void ResetAllSkipForChildUI() override { SkipForChildUI::ResetAll(); }
    // A child user interface's request makes the agent hurry for a while.
    bool HasChildUIActive() override { return ::HasChildUIActive(); }

private:
    std::vector<std::unique_ptr<ChangedAgentSite>> views;
};

// The command poll's client credentials.
class AgentCommandPollingServices final : public CommandPollingServices {
public:
    ClientAuthenticationCredentials Credentials() override {
        return ClientAuthentication::The().GetClientAuthenticationCredentials();
    }
};

// The gather hooks that the sites layer leaves to the agent.
// Operator sites are made from the action masthead by the agent's sites-from-masthead code.
class AgentOperatorSiteServices : public OperatorSiteServices {
public:
    Site* AddOperatorSiteFromMasthead(const FileLocation& masthead, std::string_view name,
                                      std::uint32_t sequence) override {
        return ::AddOperatorSiteFromMasthead(masthead, StdToUTF8Ref(name), sequence);
    }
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

// The crypto set-up of the agent: the desired FIPS mode from the setting and the action
// masthead, and the library builds beside the installed program.
class AgentCryptoSetUpContext final : public CryptoSetUpContext {
public:
    FipsModeConfiguration ClientFipsModeConfiguration(const FileLocation& masthead) override {
        return ::ClientFipsModeConfiguration(masthead);
    }
    void SetEvalFipsContext(bool desired, const char* status) override {
        ::SetEvalFipsContext(desired, status);
    }
    std::optional<FileLocation> ExecutableLocation() override {
        return StoragePath::GetExecutableLocation();
    }
    void InitializeEquivalentSubjectHolder() override {}
};

} // namespace

std::unique_ptr<ControlCommandServices> MakeAgentControlCommandServices() {
    return MakeAgentControlCommandServices(InstalledAgentOptionValues());
}

std::unique_ptr<ControlCommandServices> MakeAgentControlCommandServices(OptionValues& values) {
    return std::make_unique<AgentControlCommandServices>(values);
}

std::unique_ptr<ReportManagerServices> MakeAgentReportServices(ControlManager& control) {
    return std::make_unique<AgentReportServices>(control);
}

std::unique_ptr<ControlServices> MakeAgentControlServices() {
    return std::make_unique<AgentControlServices>();
}

void InstallControlServices() {
    InstallAgentOptionValues();
    // Secret setting values are protected under the computer-bound key.
    textobfuscator::InstallStoredValueProtection();
    // "-encrypt" and the enrolment password use the key every agent derives from the masthead.
    InstallMastheadKeysEncryption();
    // The agent's client certificate credentials, which the registration, the requests to the
    // relay and the registration commands read.
    ClientAuthentication::Set(&ClientCertificateAuthentication::The());
    // The start-up's client-authentication set-up runs before the workers exist.
    InstallWorkerServices(nullptr, nullptr);
    static AgentCryptoSetUpContext crypto;
    SetCryptoSetUpContext(crypto);
    ContentLog::SetEntryWriter([](std::string_view text) { Log::MakeEntry(text); });
    // Echo lines name their commands' keywords and their actions' ids.
    static ActionManagerLogServices logServices;
    Log::SetServices(&logServices);
    RelevanceSubstitution::SetDebugLog(&ClientDebug::DebugMessage, &ClientDebug::VerboseMessage);
    // The debug lines of the layers below the log (site loads and gathers, the content timers,
    // the cloud context) go to the agent's debug log.
    InstallDebugMessageSink(&ClientDebug::DebugMessage);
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

    static AgentBackgroundServices background;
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

    InstallGatherHooks(control, context);
    InstallLocationEvents();
    static const std::unique_ptr<GatherServices> gathering = MakeAgentGatherServices(control);
    GatherManager::The().SetServices(gathering.get());
    static AgentCommandPollingServices polling;
    SetCommandPollingServices(&polling);
    static AgentControlCommandServices commands(InstalledAgentOptionValues());
    control.SetCommandServices(&commands);
    // The evaluation manager's shares of the control, subscription and gather services; the
    // agent's subscription services then take the subscriptions' place, with that share.
    InstallEvaluationSeams();
    static AgentSubscriptionServices subscriptions(guard);
    SubscriptionServices::Install(&subscriptions);
    static AgentControlServices controlServices;
    control.SetServices(&controlServices);
    static AgentOperatorSiteServices operatorSites;
    OperatorSiteServices::Install(&operatorSites);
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

namespace {

ReportManagerServices& AgentReports() {
    static AgentReportServices reports(ControlManager::The());
    return reports;
}

} // namespace

void InstallReportServices() {
    SetReportManagerServices(&AgentReports());
    // The action list's property files live in the global data folder.
    PropertyManager::The().ActionList().dataFolder = StoragePath::GetGlobalLocation();
    InstallPropertyManager();
}

namespace {

// The registration's services with the relay's verdict on the persistent connection.
class AgentRegistrationServices final : public EvaluationRegistrationServices {
public:
    AgentRegistrationServices()
        : EvaluationRegistrationServices(&EvaluateRelevanceInAgentContext) {}
    void PreparePersistentConnection() override {
        PersistentConnectionManager::The().PreparePersistentConnection();
    }
    void ClosePersistentConnection() override {
        PersistentConnectionManager::The().ClosePersistentConnection();
    }
    // The peer cache multicasts through the interface of the relay connection's own address.
    void SetIfIndexFromSocket(std::string_view localAddress) override {
        VornhiveDownloadCache::The().SetIfIndexFromSocket(localAddress);
    }
};

} // namespace

void InstallRegistrationServices() {
    static AgentRegistrationServices services;
    SetRegistrationServices(&services);
    InstallRelaySelectionQueries();
}

void InstallWorkerServices(FastEvaluationWorker* fastEvaluation, HttpServerWorker* httpServer) {
    static AgentWorkerSetupServices services;
    services.fastEvaluation = fastEvaluation;
    services.httpServer = httpServer;
    SetWorkerSetupServices(&services);
}

void InstallTransferTimeout() {
    constexpr std::uint32_t cRequestTimeoutSeconds = 60;
    const std::uint32_t seconds = OptionsManager::The().GetDownloadInactivityTimeout();
    // 0 keeps the request engine's own time-out.
    DownloadSock::SetSocketTimeout(seconds > 0 && seconds < cRequestTimeoutSeconds
                                       ? static_cast<long long>(seconds) * 1000000
                                       : 0);
}
