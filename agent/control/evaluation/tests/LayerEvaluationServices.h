// The agent's evaluation services of this layer, for tests: what the agent's layer above adds
// (the process table, the action manager's work, the server date) answers "nothing".
#pragma once

#include "agent/control/evaluation/AgentEvaluationServices.h"

struct LayerEvaluationServices final : AgentEvaluationServices {
    bool BeginProcessLoop() override { return false; }
    std::string HighPriorityProcess() override { return {}; }
    std::string TrickleProcess() override { return {}; }
    void RefreshConflictTables() override {}
    bool ActionWorkPending() override { return false; }
    Instant ApparentServerDate() override { return Instant(); }
};
