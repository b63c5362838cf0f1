// The two builds of the process table, and the services of the agent it stands on.
//
// The agent writes application-usage statistics; the query tools (ovk, xovk) run beside a live
// agent and must never change them: in their build no ".stat" file is ever written, converted or
// deleted, a merge into a stored record keeps its run count and last start, the clock is the
// local one and the CPU budget a plain one. The build is chosen at link time, as the settings
// layer's is: the library holds the agent's answer as a weak definition; the query tools link the
// object library agent_main_querytool, whose strong definition takes its place.
//
// The agent's build reads its clock and CPU budget through hooks, so that the services that
// provide them can be plugged in from above: by default the clock is Instant::Now and the budget
// a plain CpuBudget.
#pragma once

#include "foundation/core/time/Instant.h"
#include "foundation/io/fileutil/CpuBudget.h"

// True in the query tools' build.
bool IsQueryToolProcessTableBuild();

// The clock of the process table: the agent's clock hook (Instant::Now when none is set); always
// Instant::Now in the query tools' build.
Instant ProcessTableClock();
// Sets the agent's clock hook; null restores Instant::Now.
void SetProcessTableClock(Instant (*clock)());

// The CPU budget of a process-table pass: the agent's budget hook (a plain CpuBudget when none is
// set); always a plain CpuBudget in the query tools' build.
CpuBudget& ProcessTableCpuBudget();
// Sets the agent's budget hook, not owned; null restores the plain budget.
void SetProcessTableCpuBudget(CpuBudget* budget);
