// The persistent connection to the parent relay and the peer cache.
#include "agent/client/AgentLoopServices.h"

#include "agent/control/options/OptionsManager.h"
#include "agent/net/peers/VornhiveDownloadCache.h"
#include "agent/net/persistent/PersistentConnectionManager.h"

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
        OptionsManager& options = OptionsManager::The();
        PersistentConnectionData data;
        data.enabled = options.GetPersistentConnectionEnabled();
        data.listenPort = options.ListenPort();
        data.computerId = options.ComputerId();
        data.retryLimit = options.GetPersistentConnectionRetries();
        data.retryIntervalSeconds = options.GetPersistentConnectionRetryInterval();
        PersistentConnectionManager::The().ConfigurePersistentConnection(data, registered);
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

std::unique_ptr<PeerConnections> MakeAgentPeerConnections() {
    return std::make_unique<AgentPeerConnections>();
}
