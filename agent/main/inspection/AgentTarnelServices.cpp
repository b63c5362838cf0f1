// The agent's inspector context over the evaluation manager, the property manager, the options
// manager and the process table, and the publication of the upload worker.
#include "agent/main/inspection/AgentTarnelServices.h"

#include "agent/control/ControlManager.h"
#include "agent/control/evaluation/AgentEvaluationServices.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/properties/PropertyManager.h"
#include "agent/eval/context/TarnelContext.h"
#include "agent/main/ProcessTable.h"
#include "agent/main/upload/UploadManager.h"

bool AgentTarnelServices::GetCurrentAnalysisProperties(InspectorDravinData* data) {
    return PropertyManager::GetCurrentAnalysisProperties(data);
}

bool AgentTarnelServices::TrickleWanted() {
    return ProcessTable::TheProcessTable().Trickle();
}

TimeInterval AgentTarnelServices::MaxCycleTime() {
    return EvaluationManager::SGetMaxCycleTimeInterval();
}

TimeInterval AgentTarnelServices::AvgCycleTime() {
    return EvaluationManager::SGetAvgCycleTimeInterval();
}

const TimeInterval* AgentTarnelServices::EvaluationTimeIntervals() {
    return EvaluationManager::SGetEvaluationTimeIntervals().data();
}

Instant AgentTarnelServices::LastCommandTime() {
    return EvaluationManager::SGetLastCommandTime();
}

Instant AgentTarnelServices::LastReportTime() {
    return EvaluationManager::SGetLastReportTime();
}

std::string AgentTarnelServices::WakeOnLanAdapterText() {
    return OptionsManager::The().GetWOLNetInfo();
}

void InstallAgentTarnelServices() {
    static AgentTarnelServices services;
    TarnelServices::Install(&services);
}

TarnelContext& TheAgentInspectorContext() {
    static TarnelContext context(ControlManager::The());
    return context;
}

void InstallAgentInspectorContext(AgentEvaluationServices& evaluation) {
    InstallAgentTarnelServices();
    evaluation.SetInterrupterPort(&TheAgentInspectorContext().TimingPort());
}

PublishedUploadManager::PublishedUploadManager(const UploadManager& manager_)
    : manager(manager_), publication(*this) {}

std::string PublishedUploadManager::GetUploadProgress() const {
    return manager.GetUploadProgress();
}
