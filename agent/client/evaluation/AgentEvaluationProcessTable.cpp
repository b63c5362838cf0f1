// The evaluation manager's share of the process table: the refresh pass at the first site of each
// cycle (and every five seconds of background evaluation), and the conflict queries that may
// pause evaluation for a high-priority program or trickle it for another.
#include "agent/client/evaluation/ClientEvaluationServices.h"

#include "agent/main/ProcessTable.h"
#include "foundation/core/textview/StdTextViews.h"

bool ClientEvaluationServices::BeginProcessLoop() {
    return ProcessTable::TheProcessTable().BeginLoop();
}

std::string ClientEvaluationServices::HighPriorityProcess() {
    return UTF8ToStd(ProcessTable::TheProcessTable().HighPriorityProcessActive());
}

std::string ClientEvaluationServices::TrickleProcess() {
    return UTF8ToStd(ProcessTable::TheProcessTable().TrickleProcessActive());
}

void ClientEvaluationServices::RefreshConflictTables() {
    ProcessTable& table = ProcessTable::TheProcessTable();
    table.RefreshConflictTable();
    table.RefreshTrickleConflictTable();
}
