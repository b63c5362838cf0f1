// The power history with its settings from the option cache, and power save through the control
// manager.
#include "agent/client/AgentLoopServices.h"

#include "agent/control/ControlManager.h"
#include "agent/settings/options/OptionCache.h"
#include "agent/settings/power/PowerHistory.h"
#include "files/storage/StoragePath.h"
#include "foundation/core/time/TimeInterval.h"

namespace {

// Option-cache ids of the power history.
constexpr std::uint32_t cEnablePowerHistoryOption = 36;
constexpr std::uint32_t cPowerHistoryIdleThresholdOption = 73;
constexpr std::uint32_t cPowerHistoryTrackingWindowOption = 74;
constexpr std::uint32_t cPowerHistoryMonitorPollOption = 75;
constexpr std::uint32_t cPowerHistoryCleanupOption = 76;
constexpr std::uint32_t cPowerHistoryMaximumEventsOption = 77;

class AgentPowerServices final : public PowerServices {
public:
    void InitializePowerHistory(PowerHistory& history) override {
        OptionCache& cache = OptionCache::The();
        history.Initialize(
            TimeInterval::Day() * cache.GetValueNumeric(cPowerHistoryTrackingWindowOption),
            TimeInterval::Second() * cache.GetValueNumeric(cPowerHistoryMonitorPollOption),
            TimeInterval::Minute() * cache.GetValueNumeric(cPowerHistoryCleanupOption),
            TimeInterval::Minute() * 2,
            TimeInterval::Second() * cache.GetValueNumeric(cPowerHistoryIdleThresholdOption),
            cache.GetValueNumeric(cPowerHistoryMaximumEventsOption),
            cache.GetValueBoolean(cEnablePowerHistoryOption),
            StoragePath::GetPowerHistoryLocation());
    }
    void ProcessPowerEvents(PowerHistory& history) override { history.ProcessEventsAndMonitors(); }
    void EnterPowerSaveMode(AuthenticationHandler& authentication) override {
        ControlManager::The().EnterPowerSaveMode(authentication);
    }
};

} // namespace

std::unique_ptr<PowerServices> MakeAgentPowerServices() {
    return std::make_unique<AgentPowerServices>();
}
