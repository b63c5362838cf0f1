#include "agent/registration/EvaluationRegistrationServices.h"

#include "agent/control/evaluation/EvaluationManager.h"

void EvaluationRegistrationServices::SetEvaluationCycleFlag() {
    EvaluationManager::The().m_cycleDisturbed = true;
}

void InstallEvaluationRegistrationServices() {
    static EvaluationRegistrationServices services;
    SetRegistrationServices(&services);
}
