// The agent's inspector context over the evaluation manager, the property manager, the options
// manager, the process table, the driver and the control manager, and the publication of the
// upload worker.
#include "agent/main/inspection/AgentTarnelServices.h"

#include "agent/control/ControlManager.h"
#include "agent/control/evaluation/AgentEvaluationServices.h"
#include "agent/control/evaluation/EvaluationManager.h"
#include "agent/control/options/OptionsManager.h"
#include "agent/control/properties/PropertyManager.h"
#include "agent/eval/context/TarnelContext.h"
#include "agent/eval/evaluator/ClientCpuBudget.h"
#include "agent/main/ProcessTable.h"
#include "agent/main/driver/DriverServices.h"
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

bool AgentTarnelServices::GetInspectorSystemData(InspectorSystemData* data) {
    return ::GetInspectorSystemData(data);
}

bool AgentTarnelServices::GetStopRequest() {
    return ControlManager::The().GetStopRequest();
}

bool AgentTarnelServices::GetCloudDataRefresh() {
    return ControlManager::The().GetCloudDataRefresh();
}

void AgentTarnelServices::ClearCloudDataRefresh() {
    ControlManager::The().ClearCloudDataRefresh();
}

namespace {

// The agent's CPU budget paces through the context's timing port while the context lives.
class AgentBudgetBinding {
public:
    explicit AgentBudgetBinding(const TarnelContext& context) {
        ClientCpuBudget::The().BindPort(&context.TimingPort());
    }
    ~AgentBudgetBinding() { ClientCpuBudget::The().BindPort(nullptr); }
    AgentBudgetBinding(const AgentBudgetBinding&) = delete;
    AgentBudgetBinding& operator=(const AgentBudgetBinding&) = delete;
};

} // namespace

TarnelContext& TheAgentInspectorContext() {
    static TarnelContext context(ControlManager::The());
    static const AgentBudgetBinding binding(context);
    return context;
}

void InstallAgentInspectorContext(AgentEvaluationServices& evaluation) {
    evaluation.SetInterrupterPort(&TheAgentInspectorContext().TimingPort());
}

PublishedUploadManager::PublishedUploadManager(const UploadManager& manager_)
    : manager(manager_), publication(*this) {}

std::string PublishedUploadManager::GetUploadProgress() const {
    return manager.GetUploadProgress();
}
