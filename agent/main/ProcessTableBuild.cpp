// The clock and CPU budget of the process table, by build.
#include "agent/main/ProcessTableBuild.h"

namespace {

Instant (*clockHook)() = nullptr;
CpuBudget* budgetHook = nullptr;

CpuBudget& PlainBudget() {
    static CpuBudget budget;
    return budget;
}

} // namespace

Instant ProcessTableClock() {
    if (IsQueryToolProcessTableBuild() || clockHook == nullptr) return Instant::Now();
    return clockHook();
}

void SetProcessTableClock(Instant (*clock)()) {
    clockHook = clock;
}

CpuBudget& ProcessTableCpuBudget() {
    if (IsQueryToolProcessTableBuild() || budgetHook == nullptr) return PlainBudget();
    return *budgetHook;
}

void SetProcessTableCpuBudget(CpuBudget* budget) {
    budgetHook = budget;
}
