// The evaluation manager's services of the whole agent: the share this layer holds above the
// evaluation library (the process table and its conflict queries, the action manager's work, the
// registration's apparent server date) over AgentEvaluationServices, which reaches the advice
// pool, the sites, the options, the control manager and the logs. One file per concern.
#pragma once

#include "agent/control/evaluation/AgentEvaluationServices.h"

class ClientEvaluationServices final : public AgentEvaluationServices {
public:
    // AgentEvaluationProcessTable.cpp
    bool BeginProcessLoop() override;
    std::string HighPriorityProcess() override;
    std::string TrickleProcess() override;
    void RefreshConflictTables() override;

    // AgentEvaluationActionWork.cpp: the action manager creates or deletes actions, or has an
    // active action.
    bool ActionWorkPending() override;

    // AgentEvaluationServerDate.cpp
    Instant ApparentServerDate() override;
};

// Installs the agent's evaluation services as the evaluation manager's and returns them, for the
// start-up to plug in the interrupter port and the CPU budget. Each call returns the same ones.
ClientEvaluationServices& InstallAgentEvaluationServices();
