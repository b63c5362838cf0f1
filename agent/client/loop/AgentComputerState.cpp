// The computer around the agent: its name, the console user, the user-interface check and the
// caches refreshed once per pass.
#include "agent/client/AgentLoopServices.h"

#include "agent/control/ControlManager.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/main/loop/MainLoopHelpers.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/strings/CopiedUString.h"
#include "relevance/inspectors/sessions/SessionInfo.h"

namespace {

// The evaluation-speed check's view of the agent; no main dialog is ever shown by this agent.
class AgentUICheck final : public ClientUICheckServices {
public:
    std::uint32_t GetEvaluationSpeed() override {
        return OptionsManager::The().GetEvaluationSpeed();
    }
    bool ExistsMDVisible() override { return false; }
    bool GetAccelerateForUI() override { return ControlManager::The().GetAccelerateForUI(); }
    void GoUI() override { EvaluationManager::The().GoUI(); }
    void GoIdle() override { EvaluationManager::The().GoIdle(); }
};

class AgentComputerState final : public ComputerState {
public:
    bool ComputerNameChanged(std::string& lastSeen) override {
        CopiedUString<UTF8> name(StdToUTF8Ref(lastSeen));
        if (!IfComputerNameChangedAndUpdate(name)) return false;
        lastSeen = UTF8ToStd(name.Ref());
        return true;
    }
    void UpdateLocalUserOnConsole(const std::string* user) override {
        // The setting is UTF-8; the session code matches it as bytes of the local encoding,
        // which for every name it can hold is the same.
        UpdateLocalUserOnConsoleFromMainThread(user != nullptr ? user->c_str() : nullptr);
    }
    void ClientUICheck() override {
        AgentUICheck check;
        ::ClientUICheck(check);
    }
    void MainLoopCacheRefresh() override { ::MainLoopCacheRefresh::The().CallFunctions(); }
};

} // namespace

std::unique_ptr<ComputerState> MakeAgentComputerState() {
    return std::make_unique<AgentComputerState>();
}
