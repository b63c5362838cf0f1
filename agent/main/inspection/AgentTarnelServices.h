// AgentTarnelServices: the agent's inspector context's services from the control loop and the
// main driver: the evaluation manager's cycle statistics and upstream times, the message whose
// retrieved properties the property manager is evaluating, the process table's trickle answer,
// the wake-on-LAN adapter text registration stored, the driver's system data, and the control
// manager's stop request and cloud-data refresh flag. What lies higher (the action manager,
// client authentication, the prefetch plug-ins) is answered by the classes those parts derive
// from this one; only the whole set is installed.
//
// TheAgentInspectorContext is the agent's one inspector context; InstallAgentInspectorContext
// plugs it in. PublishedUploadManager publishes the agent's upload worker to the upload-status
// inspectors for the worker's lifetime.
#pragma once

#include "agent/eval/context/ClientInspectorStatusContext.h"
#include "agent/eval/context/TarnelServices.h"

class AgentEvaluationServices;
class TarnelContext;
class UploadManager;

class AgentTarnelServices : public TarnelServices {
public:
    bool GetCurrentAnalysisProperties(InspectorDravinData* data) override;
    bool TrickleWanted() override;
    TimeInterval MaxCycleTime() override;
    TimeInterval AvgCycleTime() override;
    const TimeInterval* EvaluationTimeIntervals() override;
    Instant LastCommandTime() override;
    Instant LastReportTime() override;
    std::string WakeOnLanAdapterText() override;
    bool GetInspectorSystemData(InspectorSystemData* data) override;
    bool GetStopRequest() override;
    bool GetCloudDataRefresh() override;
    void ClearCloudDataRefresh() override;
};

// The context every evaluation of the agent runs in, built on first use with the control manager
// as its timing port's helper; from then on the advice list's readers evaluate in it and the
// agent's CPU budget (ClientCpuBudget::The) paces through its timing port. Main thread.
TarnelContext& TheAgentInspectorContext();
// Gives `evaluation` the context's timing port, whose pacing and trickle sleep the evaluation
// modes then set.
void InstallAgentInspectorContext(AgentEvaluationServices& evaluation);

class PublishedUploadManager : private UploadProgressSource {
public:
    // `manager` must outlive this object.
    explicit PublishedUploadManager(const UploadManager& manager);
    PublishedUploadManager(const PublishedUploadManager&) = delete;
    PublishedUploadManager& operator=(const PublishedUploadManager&) = delete;

private:
    std::string GetUploadProgress() const override;

    const UploadManager& manager;
    UploadManagerPublication publication;
};
