// The quiet-mode settings and the user interface's notices of the window.
#include "agent/client/AgentLoopServices.h"

#include "agent/control/options/OptionsManager.h"
#include "agent/ui/UIData.h"
#include "agent/ui/UIMain.h"

#include <memory>

namespace {

class AgentQuietMode final : public QuietModeServices {
public:
    bool GetQuietEnable() override { return OptionsManager::The().GetQuietEnable(); }
    std::string GetQuietStartTime() override { return OptionsManager::The().GetQuietStartTime(); }
    std::uint32_t GetQuietSeconds() override { return OptionsManager::The().GetQuietSeconds(); }
    void SendStartQuietMode(Instant start, Instant end) override {
        WriteToIOMan(std::make_unique<UIStartQuietModeData>(start, end));
    }
    void SendEndQuietMode() override { WriteToIOMan(std::make_unique<UIEndQuietModeData>()); }
};

} // namespace

std::unique_ptr<QuietModeServices> MakeAgentQuietMode() {
    return std::make_unique<AgentQuietMode>();
}
