// The persistent connection to the parent relay and the peer cache.
#include "agent/client/AgentLoopServices.h"

#include "agent/control/options/OptionsManager.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/net/persistent/PersistentConnectionManager.h"
#include "agent/registration/ClientAuthentication.h"

namespace {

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
        PeerCacheSettings settings;
        settings.enabled = OptionsManager::The().GetVornhiveEnabled();
        VornhiveDownloadCache::The().ReconfigurePeerCache(settings);
    }
};

} // namespace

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
