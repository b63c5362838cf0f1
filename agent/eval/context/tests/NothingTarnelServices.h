// Test services of the agent's inspector context that have nothing to tell: no action, no
// analysis, no trickling, nothing measured, no restart pending, no authentication and an empty
// certificate, no adapter, no banned plug-in, no system data, no stop and no refresh. A test
// double derives from it and answers what its test needs.
#pragma once

#include "agent/crypto/certificates/Certificates.h"
#include "agent/eval/context/TarnelServices.h"

namespace Testing {

class NothingTarnelServices : public TarnelServices {
public:
    bool GetCurrentActionData(InspectorActionData&) override { return false; }
    bool GetEvaluatedActionData(InspectorActionData&) override { return false; }
    bool GetActionDataById(std::uint64_t, InspectorActionData&, void (*)()) override {
        return false;
    }
    bool GetCurrentAnalysisProperties(InspectorDravinData*) override { return false; }
    bool TrickleWanted() override { return false; }
    TimeInterval MaxCycleTime() override { return TimeInterval(); }
    TimeInterval AvgCycleTime() override { return TimeInterval(); }
    const TimeInterval* EvaluationTimeIntervals() override {
        static const TimeInterval none[13] = {};
        return none;
    }
    Instant LastCommandTime() override { return Instant(); }
    Instant LastReportTime() override { return Instant(); }
    bool IsAnyRestartPending() override { return false; }
    std::vector<std::string> PendingRestartNames() override { return {}; }
    bool IsAuthenticating() override { return false; }
    bool HasCertificate() override { return false; }
    AutoX509 AuthenticationCertificate() override { return CreateX509(); }
    std::string WakeOnLanAdapterText() override { return {}; }
    void GetBlackListedPlugins(std::list<CopiedUString<UTF8>>& plugins) override {
        plugins.clear();
    }
    void GetDeploymentData(InspectorDeploymentData*) override {}
    bool GetInspectorSystemData(InspectorSystemData*) override { return false; }
    bool GetStopRequest() override { return false; }
    bool GetCloudDataRefresh() override { return false; }
    void ClearCloudDataRefresh() override {}
};

} // namespace Testing
