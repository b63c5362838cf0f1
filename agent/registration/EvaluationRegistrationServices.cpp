#include "agent/registration/EvaluationRegistrationServices.h"

#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/gather/GatherManager.h"

void EvaluationRegistrationServices::SetEvaluationCycleFlag() {
    EvaluationManager::The().m_cycleDisturbed = true;
}

void EvaluationRegistrationServices::CreateMailbox() {
    GatherManager::The().CreateMailbox();
}

bool EvaluationRegistrationServices::EvaluateRelevanceAsString(std::string_view expression,
                                                               std::string& out) {
    return evaluation(expression, out);
}

void InstallEvaluationRegistrationServices(EvaluationRegistrationServices::Evaluation evaluation) {
    static EvaluationRegistrationServices services(evaluation);
    services.SetEvaluation(evaluation);
    SetRegistrationServices(&services);
}
