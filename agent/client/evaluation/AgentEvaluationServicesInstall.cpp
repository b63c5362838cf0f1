// The agent's evaluation services, installed once for the evaluation manager.
#include "agent/client/evaluation/ClientEvaluationServices.h"

#include "agent/control/evaluation/EvaluationManager.h"

ClientEvaluationServices& InstallAgentEvaluationServices() {
    static ClientEvaluationServices services;
    EvaluationManager::InstallServices(&services);
    return services;
}
