#include "agent/registration/EvaluationRegistrationServices.h"

#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/gather/GatherManager.h"

void EvaluationRegistrationServices::SetEvaluationCycleFlag() {
    EvaluationManager::The().m_cycleDisturbed = true;
}

void EvaluationRegistrationServices::CreateMailbox() {
    GatherManager::The().CreateMailbox();
}

void InstallEvaluationRegistrationServices() {
    static EvaluationRegistrationServices services;
    SetRegistrationServices(&services);
}
