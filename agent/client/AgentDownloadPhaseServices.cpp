// The agent's download checks over the advice list, the action file check, the control and
// registration managers, the peer cache, the options and the client download manager.
#include "agent/client/AgentDownloadPhaseServices.h"

#include "agent/actions/ActionManager.h"
#include "agent/actions/context/ClientEvaluationContext.h"
#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/JobThread.h"
#include "agent/actions/fields/ActionData.h"
#include "agent/actions/manager/ActionFileParsing.h"
#include "agent/actions/manager/ActionLog.h"
#include "agent/actions/relevant/AgentDownloadAvailability.h"
#include "agent/actions/relevant/PendingList.h"
#include "agent/control/ControlManager.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/sites/Site.h"
#include "agent/sites/advice/ContentAdviceList.h"
#include "agent/sites/advice/ManagerServices.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/ui/UIData.h"
#include "agent/ui/UIMain.h"
#include "files/storage/ReservedNames.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/formats/hashing/SecureRandom.h"
#include "foundation/io/fileutil/DiskUsage.h"

#include <memory>
#include <string>

namespace {

constexpr std::uint64_t cMiB = 1'048'576;

} // namespace

ActionDownloadServices::ContextSlots
AgentDownloadPhaseServices::PrimeEvaluationContext(ActionParameterTable* parameters, Site* site) {
    auto* context = dynamic_cast<ClientEvaluationContext*>(ActionManager::The().GetEvalContext());
    if (context == nullptr) return {};
    ContextSlots previous;
    context->GetActionParameterTable(&previous.parameters);
    previous.site = context->GetCurrentSite();
    context->SetActionParameterTable(parameters);
    context->SetCurrentSite(site);
    return previous;
}

bool AgentDownloadPhaseServices::VerifyActionSignature(std::uint32_t index) {
    const MessageLocation& location = ManagerAdviceList()[index];
    const Site* site = dynamic_cast<const Site*>(&location.File().Owner());
    std::string signer;
    return VerifyActionFileSignature(location.File().Location(), site, signer);
}

bool AgentDownloadPhaseServices::IsPreferredRelay() {
    return ControlManager::The().IsPreferredRelay();
}

bool AgentDownloadPhaseServices::DynamicDownloadsCompatible() {
    return RegistrationManager::The().IsDynamicDownloadsCompatible();
}

bool AgentDownloadPhaseServices::DownloadsAvailable(std::uint64_t actionId,
                                                    DownloadConfiguration& configuration,
                                                    const std::list<RelevantDownloadItem>& items) {
    AgentDownloadAvailability availability(configuration);
    return ::DownloadsAvailable(actionId, items, availability);
}

Instant AgentDownloadPhaseServices::ApparentServerDate() {
    return RegistrationManager::The().GetApparentServerDate();
}

std::uint32_t AgentDownloadPhaseServices::Random32() {
    return SecureRandom32();
}

bool AgentDownloadPhaseServices::OfferModeV3() {
    return OfferManagerServices::Current().VUPV3();
}

void AgentDownloadPhaseServices::ClearFailure(std::uint64_t actionId, const std::string& siteName) {
    ClientDownloadManager::The().ClearFailure(actionId, siteName);
}

void AgentDownloadPhaseServices::Cancel(std::uint64_t actionId, const std::string& siteName) {
    ClientDownloadManager::The().Cancel(actionId, siteName);
}

void AgentDownloadPhaseServices::AddToPendingList(std::uint64_t actionId, const TimeInterval& retry,
                                                  const std::list<RelevantDownloadItem>& items,
                                                  DownloadManager::Status status) {
    ActionManager::The().AddToDownloadPendingList(actionId, retry, items, status);
}

void AgentDownloadPhaseServices::ApplyJobSettings() {
    OptionsManager& options = OptionsManager::The();
    DownloadManager::SetThinPipeThreshHold(options.GetDownloadChannelThreshold());
    JobThread::SetMaxRetries(options.GetDownloadRetryLimit());
    JobThread::SetRetryIntervalMinutes(options.GetDownloadRetryMinutes());
    JobThread::SetDownloadLimitBytesPerSecond(options.GetDownloadLimitBytesPerSecond());
    JobThread::SetThrottleGroup(options.GetThrottleGroup());
    JobThread::SetDynamicThrottleSettings(
        options.GetDynamicThrottleEnabled(), options.GetDynamicThrottleMaxBytesPerSecond(),
        options.GetDynamicThrottleMinBytesPerSecond(), options.GetDynamicThrottlePercentage());
    JobThread::SetDownloadInactivityTimeout(options.GetDownloadInactivityTimeout());
    JobThread::SetDownloadDirectRecovery(options.GetDownloadDirectRecovery());
}

std::uint64_t DownloadSpaceForAction(const FileLocation& downloadRoot, std::string_view siteName,
                                     std::uint64_t actionId, std::uint64_t limit) {
    FileLocation own = downloadRoot;
    if (!siteName.empty()) own = own.Child(StdToUTF8Ref(siteName));
    own = own.Child(StdToUTF8Ref(std::to_string(actionId)));
    const std::uint64_t all = DiskUsageRecursive(downloadRoot);
    const std::uint64_t mine = DiskUsageRecursive(own);
    const std::uint64_t used = all > mine ? all - mine : 0;
    return limit > used ? limit - used : 0;
}

DownloadManager::Status
AgentDownloadPhaseServices::RequestJob(std::uint64_t actionId, ActionData& data,
                                       std::int32_t hashMode, bool prefetch,
                                       const std::list<std::uint64_t>& preCachedIds) {
    ActionManager& manager = ActionManager::The();
    try {
        OptionsManager& options = OptionsManager::The();
        DownloadConfiguration& configuration = data.downloadConfiguration;
        configuration.proxyUser = options.GetProxyUser();
        configuration.proxyPassword = options.GetProxyPass();
        configuration.proxyDomain = options.GetProxyDomain();
        configuration.proxyServer = options.GetProxyServer();
        configuration.proxyPort = options.GetProxyPort();
        configuration.ipFamilyPreferred = options.GetIPFamilyPreferred();
        configuration.requireTLS12 = options.GetRequireTLS12();
        configuration.encryptedProxyCredInUse = options.GetEncryptedProxyCredInUse();
        configuration.clientCredentials =
            ClientAuthentication::The().GetClientAuthenticationCredentials();
        configuration.untrustedSitesAllowed = options.GetClientDownloadUntrustedSites();
        configuration.caCertDirectory = options.GetClientDownloadCaCertDirectory();
        configuration.ignoreDefaultCaCerts = options.GetClientDownloadIgnoreDefaultCaCerts();
        configuration.caCertPath = options.GetClientDownloadCaCertPath();
        VornhiveDownloadCache& peers = VornhiveDownloadCache::The();
        if (peers.IsVornhiveAction(actionId) != JobUnknown)
            configuration.peerConfiguration = &peers;

        const std::uint64_t minimumFree = options.GetDownloadMinimumDiskFreeMB() * cMiB;
        std::uint64_t limit = options.GetDownloadPreCacheStageDiskLimitMB();
        if (!prefetch) limit += options.GetDownloadNormalStageDiskLimitMB();
        limit *= cMiB;
        const FileLocation root =
            StoragePath::GetGlobalLocation().Child(cRESERVED_DIRECTORY_DOWNLOAD);
        const std::uint64_t space = DownloadSpaceForAction(root, data.siteName, actionId, limit);

        DownloadList prepared;
        // The job keeps its retry record, so that a failing download backs off and ends failed.
        const DownloadManager::Status status = ClientDownloadManager::The().ProcessJobRequest(
            actionId, data.siteName, data.downloadList, prepared, configuration, true, true, space,
            minimumFree, hashMode, preCachedIds);
        manager.ClearNonTimerTrigger();
        return status;
    } catch (...) {
        manager.ClearNonTimerTrigger();
        throw DownloadJobFailed();
    }
}

void AgentDownloadPhaseServices::AnnounceDownload(std::uint64_t actionId) {
    WriteToIOMan(std::make_unique<UIStartingDownload>(actionId));
}

void InstallAgentDownloadPhaseServices() {
    static AgentDownloadPhaseServices services;
    ActionDownloadServices::Install(&services);
    DistributionServices::Install(&services);
    DownloadPhaseServices::Install(&services);
}
