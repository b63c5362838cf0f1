// The persistent connection to the parent relay and the peer cache.
#include "agent/client/AgentLoopServices.h"

#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/client/AgentLogFromAnyThread.h"
#include "agent/client/InitialisationServices.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/log/LogRotation.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/net/persistent/PersistentConnectionManager.h"
#include "agent/registration/ClientAuthentication.h"
#include "agent/registration/RegistrationManager.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/sites/masthead/Masthead.h"
#include "agent/sites/subscription/AddSite.h"
#include "agent/ui/UIData.h"
#include "agent/ui/UIMain.h"
#include "files/operations/UnixFilePermissions.h"
#include "foundation/core/time/TimeObject.h"
#include "foundation/text/timetext/TimeToText.h"

#include <sys/stat.h>

#include "foundation/io/platformhelpers/MainThread.h"
#include <mutex>

namespace {

// The peer cache's debug log: "_ZELClient_Vornhive_DebugOutPath", bounded by
// "_ZELClient_Vornhive_MaxLogSize"; written from any thread, one line at a time.
struct PeerCacheDebugLog {
    std::mutex lock;
    FileLocation path;
    std::uint64_t limit = 0;
};

PeerCacheDebugLog& DebugOut() {
    static PeerCacheDebugLog log;
    return log;
}

void SetPeerCacheDebugLog(OptionsManager& options) {
    PeerCacheDebugLog& log = DebugOut();
    const std::lock_guard<std::mutex> hold(log.lock);
    log.limit = options.GetVornhiveMaxLogSize();
    const FileLocation path = options.GetVornhiveDebugOutPath();
    if (path.IsEmpty()) return;
    try {
        struct stat status {};
        if (::stat(path.Parent().LibPath().begin(), &status) == 0 && S_ISDIR(status.st_mode)) {
            log.path = path;
            return;
        }
    } catch (...) {
    }
    if (IsMainThread())
        Log::MakeEntry("Vornhive: _ZELClient_Vornhive_DebugOutPath value is an invalid path. Debug "
                       "log will not be enabled.");
}

void PeerCacheDebugLine(std::string_view text) {
    PeerCacheDebugLog& log = DebugOut();
    const std::lock_guard<std::mutex> hold(log.lock);
    if (log.path.IsEmpty() || log.limit == 0) return;
    try {
        std::string line(TimeToText(Instant::Now(), TimeZone::Local()).CString());
        line.append(" ").append(text).append(" \n");
        WriteWithLogRotation(log.path, log.limit, line);
    } catch (...) {
    }
}

// The deployment id of the action-site masthead, its site serial number; null when the masthead
// cannot be loaded.
NullOr<std::uint32_t> ActionSiteDeploymentId() {
    try {
        Masthead masthead;
        if (ParseMasthead(InitialisationServices::Current().ActionMasthead(), masthead, false))
            return masthead.siteSerialNumber;
    } catch (...) {
    }
    return {};
}

constexpr NumericOptionId cVornhiveCacheLimitMB = 96;
constexpr NumericOptionId cVornhiveMinimumDiskFreeMB = 97;

class AgentPeerConnections final : public PeerConnections {
public:
    bool PersistentConnectionIsEnabled() override {
        return PersistentConnectionManager::The().IsEnabled();
    }
    void DisablePersistentConnection() override {
        PersistentConnectionManager::The().SetEnabled(false);
    }
    void ConfigurePersistentConnection(bool registered) override {
        PersistentConnectionManager::The().ConfigurePersistentConnection(
            ReadPersistentConnectionSettings(OptionsManager::The()), registered);
    }
    void PersistentConnectionUdpReceived() override {
        PersistentConnectionManager::The().SetUDPMessageReceived(true);
    }
    void PersistentConnectionHeartbeat(std::uint32_t value) override {
        PersistentConnectionManager::The().ReceivedHeartbeat(value);
    }
    void ReconfigurePeerCache() override {
        OptionsManager::The().RefreshPeerControls();
        SetPeerCacheDebugLog(OptionsManager::The());
        VornhiveDownloadCache::The().ReconfigurePeerCache(
            ReadPeerCacheSettings(OptionsManager::The()));
        FollowRegisteredPeerIdentity(OptionsManager::The());
    }
};

} // namespace

PeerCacheSettings ReadPeerCacheSettings(OptionsManager& options) {
    PeerCacheSettings settings;
    settings.enabled = options.GetVornhiveEnabled();
    settings.passive = options.GetVornhiveIsPassive();
    settings.broadcast = options.GetVornhiveUseBroadcast();
    settings.useNoSpaceDownload = options.GetVornhiveUseNoSpaceDownload();
    bool mainGather = false, relay = false, portal = false;
    RegistrationManager::The().HaveLocalServices(mainGather, relay, portal);
    settings.localServices = mainGather || relay || portal;
    settings.priority = static_cast<std::int32_t>(options.GetVornhivePriority());
    settings.computerId = options.ComputerId();
    settings.listenPort = options.ListenPort();
    settings.familyMode = options.GetIPFamilyPreferred();
    settings.retryLimit = options.GetDownloadRetryLimit();
    settings.multicastIntervalMs =
        static_cast<std::int32_t>(options.GetVornhiveMulticastIntervalMillis());
    settings.responseTimeoutSeconds = options.GetVornhiveResponseTimeout();
    settings.waitingRemoteTimeoutSeconds = options.GetVornhiveWaitingRemote();
    settings.sendDownloadTimeoutSeconds =
        static_cast<std::int32_t>(options.GetVornhiveDownloadTimeout());
    settings.excludedSubnetList = options.GetVornhiveExcludedSubnetList();
    settings.retryIntervalMinutes = options.GetDownloadRetryMinutes();
    settings.cacheFolder = ClientDownloadManager::The().GetVornhiveCacheLoc().LibPath().begin();
    return settings;
}

void ConfigureAgentPeerCache(OptionsManager& options) {
    VornhiveDownloadCache& cache = VornhiveDownloadCache::The();
    options.RefreshPeerControls();
    cache.SetLogs(&AgentLogFromAnyThread, &PeerCacheDebugLine);
    SetPeerCacheDebugLog(options);
    const FileLocation storage = options.StorageLocation();
    SetVornhiveSpaceLimits({GetOptionValueNumeric(cVornhiveCacheLimitMB),
                            GetOptionValueNumeric(cVornhiveMinimumDiskFreeMB),
                            [storage]() -> NullOr<std::uint64_t> {
                                try {
                                    return CalculateFreeSpace(storage);
                                } catch (...) {
                                    return {};
                                }
                            }});
    cache.ConfigurePeerCache(ReadPeerCacheSettings(options));
    // Without it, peer messages of every deployment are taken, and this agent's carry 0.
    const NullOr<std::uint32_t> deployment = ActionSiteDeploymentId();
    if (deployment.IsNull())
        Log::MakeEntry("Vornhive: Unable to retrieve Deployment ID. Continuing without it.");
    cache.UpdateDeploymentId(deployment.IsNull() ? 0 : *deployment);
}

void FollowRegisteredPeerIdentity(OptionsManager& options) {
    VornhiveDownloadCache::The().UpdateComputerIdentity(options.ComputerId(), options.ListenPort());
}

PersistentConnectionSettings ReadPersistentConnectionSettings(OptionsManager& options) {
    PersistentConnectionSettings settings;
    PersistentConnectionData& data = settings.data;
    data.enabled = options.GetPersistentConnectionEnabled();
    data.proxyUser = options.GetProxyUser();
    data.proxyPassword = options.GetProxyPass();
    data.proxyDomain = options.GetProxyDomain();
    data.proxyServer = options.GetProxyServer();
    data.proxyPort = options.GetProxyPort();
    data.encryptedProxyCredentialsInUse = options.GetEncryptedProxyCredInUse();
    data.requireTLS12 = options.GetRequireTLS12();
    data.ordering = options.GetIPFamilyPreferred();
    data.listenPort = options.ListenPort();
    data.computerId = options.ComputerId();
    data.retryLimit = options.GetPersistentConnectionRetries();
    data.retryIntervalSeconds = options.GetPersistentConnectionRetryInterval();
    options.GetRelaySelectAddrPort(settings.relayAddress);
    settings.credentials = [] {
        return ClientAuthentication::The().GetClientAuthenticationCredentials();
    };
    return settings;
}

std::unique_ptr<PeerConnections> MakeAgentPeerConnections() {
    return std::make_unique<AgentPeerConnections>();
}
