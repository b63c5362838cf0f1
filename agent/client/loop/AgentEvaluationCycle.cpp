// The evaluation cycle as the evaluation manager runs it.
#include "agent/client/AgentLoopServices.h"

#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/settings/options/SettingValueReaders.h"
#include "agent/sites/content/AdviceList.h"

namespace {

class AgentEvaluationCycle final : public EvaluationCycle {
public:
    bool PendingWork() override { return EvaluationManager::The().PendingWork(); }
    void Evaluate() override { EvaluationManager::The().Evaluate(); }
    bool CycleComplete() override { return EvaluationManager::The().m_cycleComplete; }
    bool FullCycleDone() override { return EvaluationManager::The().m_fullCycleDone; }
    bool AdviceListEmpty() override { return AdviceList::TheAdviceList().Count() == 0; }
    bool StartupNormalSpeed() override { return EvaluationManager::The().m_startupNormalSpeed; }
    void ClearStartupNormalSpeed() override {
        EvaluationManager::The().m_startupNormalSpeed = false;
    }
    void ClearStartupNormalSpeedSetting() override {
        SetSettingValueBoolean(U8("_ZELClient_Resource_StartupNormalSpeed"), false);
    }
};

} // namespace

std::unique_ptr<EvaluationCycle> MakeAgentEvaluationCycle() {
    return std::make_unique<AgentEvaluationCycle>();
}
