#include "agent/reports/EvaluationReportServices.h"

#include "agent/control/evaluation/EvaluationManager.h"

void EvaluationReportServices::SetLastReportTime(Instant time) {
    EvaluationManager::The().SetLastReportTime(time);
}

void InstallEvaluationReportServices() {
    static EvaluationReportServices services;
    SetReportManagerServices(&services);
}
