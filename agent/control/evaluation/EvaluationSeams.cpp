/*
 * Forwards a changed site set and a finished gather to the process's evaluation manager, which is
 * looked up when the event arrives, not when the hook is installed.
 */
#include "agent/control/evaluation/EvaluationSeams.h"

#include "agent/control/evaluation/EvaluationManager.h"

#include <utility>

void EvaluationSubscriptionServices::MarkSiteSetChanged() {
    EvaluationManager::The().m_cycleDisturbed = true;
}

void SetEvaluationGatherHooks(SiteGatherHooks& hooks) {
    hooks.setProcessingAction = [] { EvaluationManager::The().SetProcessingAction(); };
}

void InstallEvaluationSeams() {
    // Works on a copy of the installed hooks, so the others are put back unchanged.
    SiteGatherHooks hooks = GetSiteGatherHooks();
    SetEvaluationGatherHooks(hooks);
    SetSiteGatherHooks(std::move(hooks));
}
