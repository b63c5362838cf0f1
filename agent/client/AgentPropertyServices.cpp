// The property manager's services of the agent: the content store's share, the control manager's
// stop request, a restart command pending from the user interface, the agent's CPU budget, and
// the agent and debug logs.
#include "agent/client/AgentManagerServices.h"

#include "agent/client/ClientDebugMessages.h"
#include "agent/control/ControlManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/properties/PropertyManager.h"
#include "agent/eval/evaluator/ClientCpuBudget.h"
#include "agent/ui/UIMain.h"

namespace {

class AgentPropertyManagerServices final : public ContentPropertyServices {
public:
    bool StopRequested() override { return ControlManager::The().GetStopRequest(); }
    bool HasRestartCommand() override { return ::HasRestartCommand(); }
    void BalanceCpu() override { ClientCpuBudget::The().Balance(); }
    void AgentLog(std::string_view text) override { Log::MakeEntry(text); }
    std::uint32_t DebugLogDetail() override { return ClientDebug::LogDetail(); }
    void DebugLog(std::string_view text) override { ClientDebug::DebugMessage(text); }
};

} // namespace

void InstallAgentPropertyManagerServices() {
    static AgentPropertyManagerServices services;
    PropertyManager::The().SetServices(&services);
}
