// The quarantine state in the options and the relay selector's quarantine mode.
#include "agent/client/AgentLoopServices.h"

#include "agent/control/options/OptionsManager.h"
#include "agent/registration/RelaySelector.h"

namespace {

class AgentQuarantine final : public QuarantineServices {
public:
    bool GetIsQuarantined() override { return OptionsManager::The().GetIsQuarantined(); }
    void SetIsQuarantined(bool quarantined) override {
        OptionsManager::The().SetIsQuarantined(quarantined);
    }
    bool QuarantineModeRelayListEmpty() override {
        return OptionsManager::The().QuarantineModeRelayList().empty();
    }
    void TurnQuarantineModeOff() override {
        RelaySelector::The().SetupRelayQuarantineMode(false, nullptr, nullptr);
        RelaySelector::The().ApplyRelayQuarantineMode(true);
    }
};

} // namespace

std::unique_ptr<QuarantineServices> MakeAgentQuarantine() {
    return std::make_unique<AgentQuarantine>();
}
