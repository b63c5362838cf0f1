// The evaluation manager's share of the report manager's services: a posted report's time becomes
// its last report time. The agent's own report services derive from it for the rest.
#pragma once

#include "agent/reports/ReportManagerServices.h"

class EvaluationReportServices : public ReportManagerServices {
public:
    void SetLastReportTime(Instant time) override;
};

// Plugs EvaluationReportServices in as the report manager's services.
void InstallEvaluationReportServices();
