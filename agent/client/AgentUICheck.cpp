// The evaluation-speed check's view of the agent.
#include "agent/client/AgentUICheck.h"

#include "agent/control/ControlManager.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/main/loop/MainLoopHelpers.h"
#include "agent/ui/UIMain.h"

namespace {

// The main dialog's visibility is the user-interface manager's window-visible flag, read as power
// save reads it.
class AgentUICheck final : public ClientUICheckServices {
public:
    std::uint32_t GetEvaluationSpeed() override {
        return OptionsManager::The().GetEvaluationSpeed();
    }
    bool ExistsMDVisible() override { return ::ExistsMDVisible(); }
    bool GetAccelerateForUI() override { return ControlManager::The().GetAccelerateForUI(); }
    void GoUI() override { EvaluationManager::The().GoUI(); }
    void GoIdle() override { EvaluationManager::The().GoIdle(); }
};

} // namespace

void AgentClientUICheck() {
    AgentUICheck check;
    ClientUICheck(check);
}
