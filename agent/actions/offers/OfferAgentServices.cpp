// The offer manager's services on the agent's control manager, processor budget, debug log,
// report manager and user-interface queue.
#include "agent/actions/offers/OfferAgentServices.h"

#include "agent/actions/offers/OfferDebugLog.h"
#include "agent/control/ControlManager.h"
#include "agent/eval/evaluator/ClientCpuBudget.h"
#include "agent/reports/ReportManager.h"
#include "agent/reports/ReportSelection.h"
#include "agent/ui/UIMain.h"

namespace {

class AgentServices final : public OfferAgentServices {
public:
    bool GetStopRequest() override { return ControlManager::The().GetStopRequest(); }
    void Balance() override { ClientCpuBudget::The().Balance(); }
    void DebugMessage(std::string_view text) override { OfferDebugMessage(text); }
    std::string GetLastActionStateString(std::uint64_t actionId) override {
        try {
            return ReportManager::GetLastActionStateString(actionId);
        } catch (const ReportFileUnreadable&) {
            // No state was reported yet (or the action site has no reports).
            return {};
        }
    }
    void WriteToIOMan(std::unique_ptr<UIData> item) override { ::WriteToIOMan(std::move(item)); }
};

} // namespace

OfferAgentServices& AgentOfferServices() {
    static AgentServices services;
    return services;
}
