// The loop's option refreshes over the options manager and the option cache.
#include "agent/client/AgentLoopServices.h"

#include "agent/client/AgentServices.h"
#include "agent/client/ClientMain.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/settings/options/OptionCache.h"
#include "foundation/core/time/TimeZone.h"

namespace {

class AgentOptionRefreshes final : public OptionRefreshes {
public:
    bool RefreshCommunicationControls() override {
        return OptionsManager::The().RefreshCommunicationControls(true);
    }
    bool RefreshPeerControls() override { return OptionsManager::The().RefreshPeerControls(); }
    bool RefreshHttpServerControls() override {
        return OptionsManager::The().RefreshHttpServerControls();
    }
    bool RefreshQueryControls() override { return OptionsManager::The().RefreshQueryControls(); }
    void RefreshRealtimeControls() override {
        OptionsManager::The().RefreshRealtimeControls();
        OptionsManager::The().RefreshObfuscatedKeys();
        RefreshEnableMiniDump();
    }
    void RefreshTimeZoneInfo() override { ::RefreshTimeZoneInfo(); }
    void OptionCacheUpdate() override {
        OptionCache::The().Update();
        FollowOfferModeSetting();
    }
};

} // namespace

std::unique_ptr<OptionRefreshes> MakeAgentOptionRefreshes() {
    return std::make_unique<AgentOptionRefreshes>();
}
