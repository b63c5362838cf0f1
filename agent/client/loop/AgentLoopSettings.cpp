// The settings the loop reads, from the options manager and the option cache.
#include "agent/client/AgentLoopServices.h"

#include "agent/control/options/OptionsManager.h"
#include "agent/settings/options/OptionCache.h"
#include "foundation/core/textview/StdTextViews.h"

namespace {

// Option-cache ids the loop reads directly.
constexpr std::uint32_t cUIRemoteOption = 31;
constexpr std::uint32_t cIgnoreForceRefreshOption = 42;

class AgentLoopSettings final : public LoopSettings {
public:
    std::uint64_t ComputerId() override { return OptionsManager::The().ComputerId(); }
    std::string UIRemote() override {
        bool isSet = false;
        return UTF8ToStd(OptionCache::The().GetValueString(cUIRemoteOption, isSet));
    }
    bool GetCommandPollEnable() override { return OptionsManager::The().GetCommandPollEnable(); }
    std::uint32_t GetCommandPollIntervalSeconds() override {
        return OptionsManager::The().GetCommandPollIntervalSeconds();
    }
    bool GetIgnoreForceRefresh() override {
        return OptionCache::The().GetValueBoolean(cIgnoreForceRefreshOption);
    }
    bool GetPersistentConnectionEnabled() override {
        return OptionsManager::The().GetPersistentConnectionEnabled();
    }
    bool GetDownloadResetOnRelaySwitch() override {
        return OptionsManager::The().GetDownloadResetOnRelaySwitch();
    }
    bool GetVornhiveEnabled() override { return OptionsManager::The().GetVornhiveEnabled(); }
    bool GetProxyConfigChanged() override { return OptionsManager::The().GetProxyConfigChanged(); }
    bool GetHighPriorityActive() override { return OptionsManager::The().GetHighPriorityActive(); }
    std::uint32_t GetActionWork() override { return OptionsManager::The().GetActionWork(); }
    std::uint32_t GetSleepIdle() override { return OptionsManager::The().GetSleepIdle(); }
};

} // namespace

std::unique_ptr<LoopSettings> MakeAgentLoopSettings() {
    return std::make_unique<AgentLoopSettings>();
}
