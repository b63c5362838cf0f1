// ClientEvaluationContext: the services the runner asks of the agent, and the command handlers
// other than the two setting commands.
#include "agent/actions/context/ClientEvaluationContext.h"
#include "agent/control/sitelog/SiteLogView.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/restarts/PendingRestarts.h"
#include "agent/actions/running/ActiveAction.h"
#include "agent/actions/script/ActionParameterTable.h"
#include "agent/actions/script/ArgParser.h"
#include "agent/control/ControlManager.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/log/LogMessage.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/eval/context/TarnelContext.h"
#include "agent/eval/fastquery/FastEvaluationManager.h"
#include "agent/eval/questions/ClientTranscodeHooks.h"
#include "agent/main/driver/DriverServices.h"
#include "agent/main/inspection/AgentTarnelServices.h"
#include "agent/net/a2a/A2AServer.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/registration/RelayRegistration.h"
#include "agent/registration/RelaySelector.h"
#include "agent/reports/ReportManager.h"
#include "agent/reports/ReportManagerServices.h"
#include "agent/reports/archive/ArchiveManager.h"
#include "agent/settings/NamedSettingStores.h"
#include "agent/settings/PlatformOptions.h"
#include "agent/settings/configfiles/RegistrySimulator.h"
#include "agent/settings/encodings/ClientTranscode.h"
#include "agent/sites/Site.h"
#include "agent/sites/advice/AdvicePool.h"
#include "agent/sites/advice/ClientContentEvaluationTimer.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/subscription/CustomSites.h"
#include "files/storage/ClientFileRetryLog.h"
#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileio/UnixFileInfo.h"
#include "foundation/text/numerals/AsciiNumerals.h"
#include "foundation/text/timeparse/TextToTime.h"

#include <cstdint>
#include <string>
#include <utility>

namespace {

constexpr std::string_view cRelevanceSubstitution = "Relevance Substitution";
// The site gather schedule that "site gather schedule seconds" gives, and its largest interval.
constexpr std::int64_t cLargestInterval = 4294967295;
// The gather scheduler's flag asking for the action site's actions after the next gather.
constexpr GatherAfterActionFlags cActionAfterGather = 1;
// The time the fast-query worker waits after an administrator change, in seconds.
constexpr unsigned long cFastQueryPauseSeconds = 30;

// The process's advice list, when it is the agent's content list.
ContentAdviceList* InstalledContentList() {
    return dynamic_cast<ContentAdviceList*>(&AdviceList::TheAdviceList());
}

bool StopRequested() {
    return ControlManager::The().GetStopRequest();
}

bool IsListed(const Site* site) {
    for (const Site* listed = Site::m_list; listed != nullptr; listed = listed->Next())
        if (listed == site) return true;
    return false;
}

// Master action, operator or mailbox site.
bool IsActionType(const Site& site) {
    const SiteType& type = site.m_siteType;
    return type.IsActionSite() || type.IsOperatorSite() || type.IsMailboxSite();
}

// Restarts background evaluation when it leaves, however it leaves.
class IdleStop {
public:
    explicit IdleStop(AdvicePool& pool) : pool(pool) { pool.StopIdle(); }
    ~IdleStop() { pool.StartIdle(); }
    IdleStop(const IdleStop&) = delete;
    IdleStop& operator=(const IdleStop&) = delete;

private:
    AdvicePool& pool;
};

std::string_view TrimAsciiWhiteSpace(std::string_view text) {
    const auto white = [](char c) { return Ascii::WhiteSpace().Contains(std::uint8_t(c)); };
    while (!text.empty() && white(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && white(text.back()))
        text.remove_suffix(1);
    return text;
}

// The notation of the running action's content message at `adviceIndex`; MessageFileError-like
// failures of the store pass as they come, an index beyond the list as AdviceListBadIndex.
MessageLocation& ActionMessage(std::uint32_t adviceIndex) {
    AdviceList& list = AdviceList::TheAdviceList();
    if (adviceIndex >= list.Count()) throw AdviceListBadIndex();
    return list[adviceIndex];
}

} // namespace

ClientEvaluationContext::ClientEvaluationContext(ClientContextAgentServices& agent, A2AServer& a2a,
                                                 std::unique_ptr<Log> log)
    : agent(agent), a2a(a2a), log(std::move(log)),
      agentClientSettings(
          std::make_unique<AgentSettingStoreWriter>(UnixPlatform::ZELSettingStore())),
      agentSiteSettings(std::make_unique<AgentSettingStoreWriter>(UnixPlatform::ZELSitesStore())),
      clientSettings(agentClientSettings.get()), siteSettings(agentSiteSettings.get()) {}

ClientEvaluationContext::~ClientEvaluationContext() = default;

void ClientEvaluationContext::SetSettingWriters(DatedSettingWriter& client,
                                                DatedSettingWriter& sites) {
    clientSettings = &client;
    siteSettings = &sites;
}

std::unique_ptr<ContentEvaluationTimer> ClientEvaluationContext::SetupTimer() {
    if (ContentAdviceList* list = InstalledContentList()) {
        const std::uint32_t index = list->CurrentEvaluationIndex();
        if (index < list->Count())
            return std::make_unique<ClientContentEvaluationTimer>(cRelevanceSubstitution,
                                                                  (*list)[index]);
    }
    return std::make_unique<ClientContentEvaluationTimer>(cRelevanceSubstitution,
                                                          std::string_view());
}

// ---- Echo lines ----

bool ClientEvaluationContext::Substitute(std::string_view text, std::string& out,
                                         std::uint32_t adviceIndex, std::uint32_t commandType,
                                         int loggingState) {
    out.clear();
    if (RelevanceSubstitution::SubstituteStrings(text, out, GetInspectorContext(),
                                                 GetSetupTimerFunction(),
                                                 GetUpdateProcessTableFlagFunction()))
        return true;
    LogEchoSubstitutionFailure(text, adviceIndex, commandType, loggingState);
    return false;
}

void ClientEvaluationContext::EchoSuccess(std::string_view text, std::uint32_t adviceIndex,
                                          std::uint32_t commandType, int loggingState) {
    if (log)
        log->BaseLogEchoSuccess(text, adviceIndex, static_cast<int>(commandType), loggingState);
}

void ClientEvaluationContext::EchoSuccess(std::string_view message, std::string_view text,
                                          std::uint32_t adviceIndex, std::uint32_t commandType,
                                          int loggingState) {
    if (log)
        log->BaseLogEchoSuccess(message, text, adviceIndex, static_cast<int>(commandType),
                                loggingState);
}

bool ClientEvaluationContext::Fail(std::string_view message, std::string_view text,
                                   std::uint32_t adviceIndex, std::uint32_t commandType,
                                   int loggingState) {
    LogEchoFailure(message, text, adviceIndex, commandType, loggingState);
    return false;
}

// ---- Services ----

EvaluationContext::SetupTimerFunction ClientEvaluationContext::GetSetupTimerFunction() {
    return &ClientEvaluationContext::SetupTimer;
}

void ClientEvaluationContext::SetPendingLogin() {
    ActionManager::The().SetPendingLogin();
}

InspectorContext* ClientEvaluationContext::GetInspectorContext() {
    return &TheAgentInspectorContext();
}

void ClientEvaluationContext::EvalSetActionCommand(std::uint32_t commandId, std::uint32_t value) {
    if (const Site* actionSite = ActionManager::The().GetActionSite())
        SetActionCommand(static_cast<ClientCommandID>(commandId), actionSite->m_currentVersion,
                         value);
}

void ClientEvaluationContext::EvalResolveOperatorSites() {
    agent.ResolveOperatorSites();
}

EvaluationContext::UpdateProcessTableFunction
ClientEvaluationContext::GetUpdateProcessTableFlagFunction() {
    return &UpdateClientProcessTableFlag;
}

void ClientEvaluationContext::GetZQVSetName(std::string& name) {
    GetClientTranscodeZqvSetName(name);
}

void ClientEvaluationContext::GetLocalSetName(std::string& name) {
    GetClientTranscodeLocalSetName(name);
}

bool ClientEvaluationContext::UTF8ToLocal(UStringRef<UTF8> text, std::string& out,
                                          const char* context) {
    return ClientUTF8ToLocal(text, out, context);
}

bool ClientEvaluationContext::UTF8ToZqv(UStringRef<UTF8> text, std::string& out,
                                        const char* context) {
    return ClientUTF8ToZqv(text, out, context);
}

bool ClientEvaluationContext::ZqvToUTF8(std::string_view text, std::string& out,
                                        const char* context) {
    return ClientZqvToUTF8(text, out, context);
}

bool ClientEvaluationContext::LocalToUTF8(std::string_view text, std::string& out,
                                          const char* context) {
    return ClientLocalToUTF8(text, out, context);
}

void ClientEvaluationContext::EvalResolveCustomSites() {
    ResolveCustomSites();
}

void ClientEvaluationContext::StopIdle() {
    AdvicePool::The().StopIdle();
}

void ClientEvaluationContext::StartIdle() {
    AdvicePool::The().StartIdle();
}

void ClientEvaluationContext::SetForceColumnUpdate() {
    ReportManager::The().SetForceColumnUpdate();
}

void ClientEvaluationContext::SetGatherAllPending(bool pending) {
    ControlManager::The().gatherAllPending = pending;
}

void ClientEvaluationContext::SetGatherSelectedPending(bool pending) {
    ControlManager::The().gatherSelectedPending = pending;
}

void ClientEvaluationContext::SetA2aQuarantinePending(bool pending) {
    ControlManager::The().a2aQuarantinePending = pending;
}

void ClientEvaluationContext::ForceRelaySelectCommand() {
    ControlManager::The().ForceRelaySelect(RegisterOrRelaySelectReason::RelaySelectCommand);
}

bool ClientEvaluationContext::GetStopRequest() {
    return StopRequested();
}

void ClientEvaluationContext::SaveChangedSites() {
    ControlManager::The().SaveChangedSites();
}

bool ClientEvaluationContext::IsUnregistered() {
    return ControlManager::The().IsUnregistered();
}

void ClientEvaluationContext::Sleep(std::uint32_t milliseconds) {
    ControlManager::The().Sleep(milliseconds, 250, true);
}

bool ClientEvaluationContext::ClientRefreshCertificate(std::string& error) {
    OptionsManager& options = OptionsManager::The();
    AuthenticationHandler handler =
        BuildAuthenticationHandlerFromProxyList(RelaySelector::The().UsesLocalRelay());
    std::uint64_t computerId = options.ComputerId();
    URL base;
    options.GetBaseRelayUrl(base);
    return ClientAuthentication::The().UpdateAuthenticationCertificate(
        computerId, UnixPlatform::ActionMasthead(), options.KeyStorageLocation(), handler, false,
        options.GetAuthenticationRequired(), UTF8ToStd(base.UText()), error);
}

void ClientEvaluationContext::SetModified(bool modified) {
    AdvicePool::The().SetModified(modified);
}

void ClientEvaluationContext::InvalidateFingerprints() {
    if (ContentAdviceList* list = InstalledContentList()) list->InvalidateFingerprints();
}

bool ClientEvaluationContext::SyncToServerTime(std::string_view text, std::uint32_t& adviceIndex,
                                               std::uint32_t commandType, int loggingState) {
    if (!RegistrationManager::The().SyncToServerTime())
        return Fail("SyncToServerTime failed", text, adviceIndex, commandType, loggingState);
    EchoSuccess(text, adviceIndex, commandType, loggingState);
    return true;
}

std::uint64_t ClientEvaluationContext::ComputerId() {
    return OptionsManager::The().ComputerId();
}

void ClientEvaluationContext::SetGatherManualOnly(bool manualOnly) {
    OptionsManager::The().SetGatherManualOnly(manualOnly);
}

std::uint32_t ClientEvaluationContext::GetDownloadLimitBytesPerSecond() {
    return OptionsManager::The().GetDownloadLimitBytesPerSecond();
}

std::string ClientEvaluationContext::GetThrottleGroup() {
    return OptionsManager::The().GetThrottleGroup();
}

bool ClientEvaluationContext::GetDynamicThrottleEnabled() {
    return OptionsManager::The().GetDynamicThrottleEnabled();
}

std::uint32_t ClientEvaluationContext::GetDynamicThrottleMaxBytesPerSecond() {
    return OptionsManager::The().GetDynamicThrottleMaxBytesPerSecond();
}

std::uint32_t ClientEvaluationContext::GetDynamicThrottleMinBytesPerSecond() {
    return OptionsManager::The().GetDynamicThrottleMinBytesPerSecond();
}

std::uint32_t ClientEvaluationContext::GetDynamicThrottlePercentage() {
    return OptionsManager::The().GetDynamicThrottlePercentage();
}

void ClientEvaluationContext::SetActionLockController(std::string_view controller) {
    OptionsManager::The().SetActionLockController(controller);
}

int ClientEvaluationContext::GetActionLockController() {
    return OptionsManager::The().GetActionLockController();
}

std::string ClientEvaluationContext::GetProxyUser() {
    return OptionsManager::The().GetProxyUser();
}

std::string ClientEvaluationContext::GetProxyPass() {
    return OptionsManager::The().GetProxyPass();
}

std::string ClientEvaluationContext::GetProxyServer() {
    return OptionsManager::The().GetProxyServer();
}

std::string ClientEvaluationContext::GetProxyDomain() {
    return OptionsManager::The().GetProxyDomain();
}

bool ClientEvaluationContext::GetEncryptedProxyCredInUse() {
    return OptionsManager::The().GetEncryptedProxyCredInUse();
}

std::uint16_t ClientEvaluationContext::GetProxyPort() {
    return OptionsManager::The().GetProxyPort();
}

ResolveHostAddressesOrderingMode ClientEvaluationContext::GetIPFamilyPreferred() {
    return OptionsManager::The().GetIPFamilyPreferred();
}

std::uint32_t ClientEvaluationContext::GetSavedProcessStackLimit() {
    return OptionsManager::The().GetSavedProcessStackLimit();
}

void ClientEvaluationContext::Reset() {}

EvaluationContext::StopFunction ClientEvaluationContext::GetStopFunction() {
    return &StopRequested;
}

bool ClientEvaluationContext::GetActionParameterTable(ActionParameterTable** out) {
    if (out == nullptr) return false;
    *out = parameterTable;
    return parameterTable != nullptr;
}

FileLocation ClientEvaluationContext::SiteAdviceLocation() {
    if (currentSite) return currentSite->StorageFolder();
    if (const Site* actionSite = ActionManager::The().GetActionSite())
        return actionSite->StorageFolder();
    return FileLocation();
}

Log* ClientEvaluationContext::GetLog() {
    return log.get();
}

const FileRetryLog& ClientEvaluationContext::GetFileRetryLog() {
    return ClientFileRetryLog::The();
}

// ---- The companion agent ----

namespace {

// Relay selection's admission of one relay address, handed on to the notice's own callback.
struct QuarantineAdmission {
    void* notice;
    EvaluationContext::QuarantineChannelCallback callback;
};

int AdmitQuarantineAddress(void* admission, IPAddressUnified address, std::uint16_t port) {
    const auto* held = static_cast<const QuarantineAdmission*>(admission);
    return held->callback(held->notice, address, port);
}

} // namespace

int ClientEvaluationContext::DoSendQuarantineNotice(void* notice,
                                                    QuarantineChannelCallback callback,
                                                    std::string_view text) {
    RelaySelector& relays = RelaySelector::The();
    switch (a2a.GetQuarantineMode(notice)) {
    case 0:
        relays.SetupRelayQuarantineMode(false, notice, nullptr);
        break;
    case 1: {
        // The relay addresses are admitted while the set-up runs, not later.
        QuarantineAdmission admission{notice, callback};
        relays.SetupRelayQuarantineMode(true, &admission,
                                        callback ? &AdmitQuarantineAddress : nullptr);
        break;
    }
    case 2:
        relays.SetupRelayQuarantineMode(true, notice, nullptr);
        break;
    default:
        break;
    }
    const int status = a2a.IsQuarantineEnabled() ? SendPassthroughNotice(text, false)
                                                 : A2AServer::StatusNotEnabled;
    if (status != A2AServer::StatusOk) relays.ApplyRelayQuarantineMode(false);
    return status;
}

int ClientEvaluationContext::DoGetQuarantineResponse(int& agentStatus, int& quarantineState) {
    std::string response;
    const int status = GetPassthroughResponse(agentStatus, response);
    const std::string lower = Ascii::LowerCase(ConstData(response));
    const auto holds = [&lower](std::string_view word) {
        return lower.find(word) != std::string::npos;
    };
    quarantineState = holds("off") ? 0 : holds("tarnel") ? 1 : holds("all") ? 2 : 0;
    if (status != A2AServer::StatusNoResponse)
        RelaySelector::The().ApplyRelayQuarantineMode(status == A2AServer::StatusTimedOut ||
                                                      status == A2AServer::StatusOk);
    return status;
}

int ClientEvaluationContext::ResetA2AAgent() {
    return a2a.SendEdrAgentReset();
}

bool ClientEvaluationContext::FoundMatchedSession(std::string_view product) {
    return a2a.FoundMatchedSession(product);
}

int ClientEvaluationContext::SendSyncRemediationNotice(const std::vector<std::uint8_t>& data) {
    return a2a.SendSyncRemediationNotice(data);
}

int ClientEvaluationContext::GetSyncRemediationResponse(int& status) {
    return a2a.GetSyncRemediationResponse(status);
}

int ClientEvaluationContext::SendPassthroughNotice(std::string_view text, bool flag) {
    return a2a.SendPassthroughNotice(text, flag);
}

int ClientEvaluationContext::GetPassthroughResponse(int& status, std::string& text) {
    return a2a.GetPassthroughResponse(status, text);
}

ZELA2A_DLL_INTERFACE_VERSION ClientEvaluationContext::GetEffectiveInterfaceVersionMin() {
    return a2a.GetEffectiveInterfaceVersionMin();
}

ZELA2A_DLL_INTERFACE_VERSION ClientEvaluationContext::GetEffectiveInterfaceVersionMax() {
    return a2a.GetEffectiveInterfaceVersionMax();
}

// ---- Command handlers ----

bool ClientEvaluationContext::SubscribeCommand(std::string_view text, std::uint32_t& adviceIndex,
                                               std::uint64_t, std::uint32_t commandType,
                                               int loggingState) {
    // Only an action of the master action site subscribes, and any other says nothing.
    if (currentSite == nullptr || !currentSite->m_siteType.IsActionSite() ||
        currentSite->m_siteType.IsOperatorSite() || currentSite->m_siteType.IsMailboxSite())
        return false;
    std::string substituted;
    if (!Substitute(text, substituted, adviceIndex, commandType, loggingState)) return false;
    try {
        std::string path;
        for (const char c : substituted) {
            if (c == '\0') break;
            if (c != '"') path += c;
        }
        const FileLocation masthead(StdToUTF8Ref(path));
        UnixPlatform::UnixFileInfo info;
        info.Set(masthead);
        Site* site = info.Exists() ? agent.AddSiteFromMasthead(masthead, false) : nullptr;
        if (site == nullptr)
            return Fail("Masthead not found", substituted, adviceIndex, commandType, loggingState);
        site->MarkForAutomaticGather();
        site->SetActionAfterGather(cActionAfterGather);
        ControlManager::The().gatherSelectedPending = true;
        EchoSuccess(substituted, adviceIndex, commandType, loggingState);
        EvaluationManager::The().m_cycleDisturbed = true;
        return true;
    } catch (...) {
        return Fail("Failed reading masthead", substituted, adviceIndex, commandType, loggingState);
    }
}

bool ClientEvaluationContext::UnsubscribeCommand(std::string_view text, std::uint32_t& adviceIndex,
                                                 std::uint32_t commandType, int loggingState) {
    if (currentSite != nullptr && IsActionType(*currentSite))
        return Fail("Cannot unsubscribe from action site", text, adviceIndex, commandType,
                    loggingState);
    if (currentSite == nullptr || !IsListed(currentSite))
        return Fail("Site not found", text, adviceIndex, commandType, loggingState);
    Site& site = *currentSite;
    AdvicePool& pool = AdvicePool::The();
    // A failing notice leaves the command, but never the background evaluation stopped.
    IdleStop stopped(pool);
    if (ReportedSite* reported = Reporting().SiteOf(site))
        ReportManager::The().UnsubscribeSite(reported);
    LogMessage::SiteUnsubscribe(Log::Sink(), SiteLogView(site));
    AdvicePool::DeleteSite(site);
    currentSite = nullptr;
    pool.SetModified(true);
    EvaluationManager::The().m_cycleDisturbed = true;
    return true;
}

bool ClientEvaluationContext::NotifyClientCommand(std::string_view text, std::uint32_t& adviceIndex,
                                                  std::uint64_t, std::uint32_t commandType,
                                                  int loggingState) {
    std::string substituted;
    if (!Substitute(text, substituted, adviceIndex, commandType, loggingState)) return false;
    if (!Ascii::EqualIgnoringCase(ConstData(TrimAsciiWhiteSpace(substituted)),
                                  ConstData("ForceRefresh")))
        return Fail("Invalid notify client command.", substituted, adviceIndex, commandType,
                    loggingState);
    if (IsUnregistered())
        return Fail("Not registered.", substituted, adviceIndex, commandType, loggingState);
    const Site* actionSite = ActionManager::The().GetActionSite();
    if (actionSite == nullptr)
        return Fail("No action site.", substituted, adviceIndex, commandType, loggingState);
    SetActionCommand(ClientCommandID::ForceRefresh, actionSite->m_currentVersion, 0);
    EchoSuccess(substituted, adviceIndex, commandType, loggingState);
    return true;
}

bool ClientEvaluationContext::ReevaluateCommand() {
    if (currentSite == nullptr || !IsListed(currentSite)) return false;
    // Each file is due at its next pass: its evaluation period starts again.
    for (MessageFileLoop file(currentSite); file; ++file)
        file->m_resetPeriod = true;
    return true;
}

bool ClientEvaluationContext::ParameterCommand(std::string_view text, std::uint32_t& adviceIndex,
                                               std::uint32_t commandType, int loggingState) {
    std::string substituted;
    if (!Substitute(text, substituted, adviceIndex, commandType, loggingState)) return false;
    // The running action's own table, which its later lines read back; the context's slot only
    // while no action runs.
    ActionParameterTable* table = parameterTable;
    if (ActiveAction* running = ActionManager::The().GetActiveAction(); running != nullptr)
        if (ActionParameterTable* own = running->Parameters(); own != nullptr) table = own;
    const ActionParameterTable::APAddError result =
        table ? table->Add(substituted, false) : ActionParameterTable::syntaxError;
    switch (result) {
    case ActionParameterTable::added:
        EchoSuccess(substituted, adviceIndex, commandType, loggingState);
        return true;
    case ActionParameterTable::nameExists:
        return Fail("parameter add exists", substituted, adviceIndex, commandType, loggingState);
    case ActionParameterTable::transcodeFailure:
        return Fail("parameter add transcode failure", substituted, adviceIndex, commandType,
                    loggingState);
    default:
        return Fail("parameter add syntax", substituted, adviceIndex, commandType, loggingState);
    }
}

bool ClientEvaluationContext::ActionRequiresRestartCommand(std::string_view text,
                                                           std::uint32_t& adviceIndex,
                                                           std::uint64_t, ArgParser& arguments,
                                                           std::uint32_t commandType,
                                                           int loggingState) {
    std::string substituted;
    if (!Substitute(text, substituted, adviceIndex, commandType, loggingState)) return false;
    const std::string name(arguments.GetFirstArg(substituted));
    try {
        NotationReference notation(ActionMessage(adviceIndex));
        if (!(notation->GetActionState().m_actionFlags & ActionState::pendingRestart))
            notation.Set()->GetActionState().m_actionFlags |= ActionState::pendingRestart;
        if (name.empty())
            SetGlobalRestartPending();
        else
            SetRestartPending(name);
        EchoSuccess(substituted, adviceIndex, commandType, loggingState);
        return true;
    } catch (...) {
        return Fail("Error reading notation.", substituted, adviceIndex, commandType, loggingState);
    }
}

bool ClientEvaluationContext::ActionRequiresLoginCommand(std::string_view text,
                                                         std::uint32_t& adviceIndex,
                                                         std::uint32_t commandType,
                                                         int loggingState) {
    try {
        NotationReference notation(ActionMessage(adviceIndex));
        if (notation->GetActionState().m_actionFlags & ActionState::pendingLogin) {
            EchoSuccess("Pending login already set", text, adviceIndex, commandType, loggingState);
        } else {
            notation.Set()->GetActionState().m_actionFlags |= ActionState::pendingLogin;
            EchoSuccess("Pending login set", text, adviceIndex, commandType, loggingState);
        }
        ActionManager::The().SetPendingLogin();
        return true;
    } catch (...) {
        return Fail("Error reading notation.", text, adviceIndex, commandType, loggingState);
    }
}

bool ClientEvaluationContext::CustomScheduleCommand(std::string_view text,
                                                    std::uint32_t& adviceIndex,
                                                    std::uint32_t commandType, int loggingState) {
    // A negative numeral is refused as well as one past the largest interval.
    std::int64_t seconds = -1;
    if (TryReadAsciiDecimalNumeral(ConstData(text), seconds) != ReadNumeralResult::Success ||
        seconds < 0 || seconds > cLargestInterval)
        return Fail("Invalid numerical parameter", text, adviceIndex, commandType, loggingState);
    if (currentSite == nullptr)
        return Fail("Site not found", text, adviceIndex, commandType, loggingState);
    currentSite->SetScheduleOption(customSchedule);
    currentSite->SetUserRepeat(static_cast<std::uint32_t>(seconds));
    EchoSuccess(text, adviceIndex, commandType, loggingState);
    return true;
}

void ClientEvaluationContext::SetScheduleOption(ScheduleOption option, std::string_view text,
                                                std::uint32_t& adviceIndex,
                                                std::uint32_t commandType, int loggingState) {
    if (currentSite) currentSite->SetScheduleOption(option);
    EchoSuccess(text, adviceIndex, commandType, loggingState);
}

bool ClientEvaluationContext::ValidSiteTag(std::string_view tag) {
    if (tag.empty() || tag.size() > 64) return false;
    for (const char c : tag)
        if (!Ascii::Alphanumeric().Contains(std::uint8_t(c)) && c != '-') return false;
    return true;
}

bool ClientEvaluationContext::ArchiveCommand(std::string_view text, std::uint32_t& adviceIndex,
                                             std::uint32_t commandType, int loggingState) {
    const std::string error = ArchiveManager::The().ArchiveNow(ComputerId());
    if (!error.empty()) return Fail(error, text, adviceIndex, commandType, loggingState);
    EchoSuccess(text, adviceIndex, commandType, loggingState);
    return true;
}

// ---- Administrators ----

bool ClientEvaluationContext::AdministratorAdd(std::string_view text, ArgParser& arguments,
                                               std::uint32_t& adviceIndex,
                                               std::uint32_t commandType, int loggingState,
                                               DravinSourceEncoding encoding) {
    return AdministratorCommand(true, text, arguments, adviceIndex, commandType, loggingState,
                                encoding);
}

bool ClientEvaluationContext::AdministratorDelete(std::string_view text, ArgParser& arguments,
                                                  std::uint32_t& adviceIndex,
                                                  std::uint32_t commandType, int loggingState,
                                                  DravinSourceEncoding encoding) {
    return AdministratorCommand(false, text, arguments, adviceIndex, commandType, loggingState,
                                encoding);
}

bool ClientEvaluationContext::SubstituteAndReadName(std::string_view text, ArgParser& arguments,
                                                    DravinSourceEncoding encoding,
                                                    std::string& substituted, std::string& name,
                                                    std::uint32_t adviceIndex,
                                                    std::uint32_t commandType, int loggingState) {
    if (!Substitute(text, substituted, adviceIndex, commandType, loggingState)) return false;
    const std::string_view nameArgument = arguments.GetFirstArg(substituted);
    if (nameArgument.empty()) return false;
    if (!TransformPercentEncodedItem(nameArgument, name, encoding))
        return Fail("Encoding error in name.", substituted, adviceIndex, commandType, loggingState);
    // A name the settings file would not give back as itself is refused before anything is
    // written or cleared.
    const std::string_view problem = SettingNameProblem(name);
    if (problem.empty()) return true;
    return Fail(problem, substituted, adviceIndex, commandType, loggingState);
}

bool ClientEvaluationContext::AdministratorCommand(bool add, std::string_view text,
                                                   ArgParser& arguments, std::uint32_t adviceIndex,
                                                   std::uint32_t commandType, int loggingState,
                                                   DravinSourceEncoding encoding) {
    std::string substituted, name;
    if (!SubstituteAndReadName(text, arguments, encoding, substituted, name, adviceIndex,
                               commandType, loggingState))
        return false;
    const auto fail = [&](std::string_view message) {
        return Fail(message, substituted, adviceIndex, commandType, loggingState);
    };
    if (arguments.GetNextArg() != "on") return fail("Missing 'on' keyword");
    const std::string_view dateText = arguments.GetNextArg();
    if (dateText.empty()) return fail("Missing effective date");
    bool written = false;
    try {
        const Instant date(TextToTime(StdToUTF8Ref(dateText)));
        bool older = false;
        written = add ? clientSettings->Set("Administrators", name, "allow", date, older) || older
                      : clientSettings->Clear("Administrators", name, date, older) || older;
        if (!written) return fail("Error writing setting");
        SetForceColumnUpdate();
        EvalResolveOperatorSites();
        EchoSuccess(substituted, adviceIndex, commandType, loggingState);
        EvaluationManager::The().m_cycleDisturbed = true;
        if (FastEvaluationManager::IsInitialized())
            FastEvaluationManager::The().Pause(cFastQueryPauseSeconds);
        return true;
    } catch (...) {
        if (written) return true;
        return fail("Error writing setting");
    }
}
