// The evaluation modes of the evaluation manager and the advice pool's background evaluation.
#include "agent/client/AgentLoopServices.h"

#include "agent/client/evaluation/ClientEvaluationServices.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/sites/advice/AdvicePool.h"

namespace {

class AgentEvaluationModes final : public EvaluationModes {
public:
    void UpdateProcessingAction() override { EvaluationManager::The().UpdateProcessingAction(); }
    void RestartIdle() override { EvaluationManager::The().RestartIdle(false); }
    void RestartNormal() override { EvaluationManager::The().RestartNormal(); }
    void GoNormal() override { EvaluationManager::The().GoNormal(); }
    void ProcessActionSite() override { EvaluationManager::The().ProcessActionSite(false); }
    void SetProcessingAction() override { EvaluationManager::The().SetProcessingAction(); }
    void SetProcessingActionRequest() override {
        InstallAgentEvaluationServices().RequestProcessingAction();
    }
    void StopIdle() override { AdvicePool::The().StopIdle(); }
    void StartIdle() override { AdvicePool::The().StartIdle(); }
};

} // namespace

std::unique_ptr<EvaluationModes> MakeAgentEvaluationModes() {
    return std::make_unique<AgentEvaluationModes>();
}
