// The loop's clock and stop requests over the control manager, with the agent's CPU budget and
// the evaluation manager's time intervals.
#include "agent/client/AgentLoopServices.h"

#include "agent/control/ControlManager.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "foundation/io/fileutil/CpuBudget.h"

namespace {

class AgentLoopClock final : public LoopClock {
public:
    explicit AgentLoopClock(CpuBudget* budget) : budget(budget) {}

    Instant Now() override { return Instant::Now(); }
    TimeMark TimeMarkNow() override { return TimeMark::Now(); }
    bool ServiceMessageLoop() override { return ControlManager::The().ServiceMessageLoop(); }
    bool GetStopRequest() override { return ControlManager::The().GetStopRequest(); }
    void SetStopRequest(StopReason reason) override {
        ControlManager::The().SetStopRequest(reason);
    }
    void Sleep(std::uint32_t total, std::uint32_t slice, bool wakeOnMessage) override {
        ControlManager::The().Sleep(total, slice, wakeOnMessage);
    }
    void Balance() override {
        if (budget != nullptr) budget->Balance();
    }
    void StartEvaluationTimeInterval(unsigned long kind) override {
        EvaluationManager::The().StartEvaluationTimeInterval(kind);
    }

private:
    CpuBudget* budget;
};

} // namespace

std::unique_ptr<LoopClock> MakeAgentLoopClock(CpuBudget* budget) {
    return std::make_unique<AgentLoopClock>(budget);
}
