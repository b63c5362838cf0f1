#include "agent/control/evaluation/EvaluationSeams.h"

#include "agent/control/ControlManager.h"
#include "agent/control/evaluation/EvaluationManager.h"

#include <utility>

int EvaluationControlServices::StartEvaluationTimeInterval(int kind) {
    // Kinds are 0 to 12; a negative one is out of range like 13 and changes nothing.
    const unsigned long asked =
        kind < 0 ? EvaluationManager::intervalKinds : static_cast<unsigned long>(kind);
    return static_cast<int>(EvaluationManager::The().StartEvaluationTimeInterval(asked));
}

void EvaluationControlServices::SaveEvaluationStates() {
    EvaluationManager::The().SaveEvaluationStates();
}

void EvaluationSubscriptionServices::MarkSiteSetChanged() {
    EvaluationManager::The().m_cycleDisturbed = true;
}

void SetEvaluationGatherHooks(SiteGatherHooks& hooks) {
    hooks.setProcessingAction = [] { EvaluationManager::The().SetProcessingAction(); };
}

void InstallEvaluationSeams() {
    static EvaluationControlServices control;
    ControlManager::The().SetServices(&control);
    SiteGatherHooks hooks = GetSiteGatherHooks();
    SetEvaluationGatherHooks(hooks);
    SetSiteGatherHooks(std::move(hooks));
}
