// The control manager's services of an idle agent, for tests: no evaluation manager to charge,
// nothing pending, no user interface, no sites, no debug log; the real clock's sleep. A test
// double derives from it and overrides what its test watches.
#pragma once

#include "agent/control/ControlServices.h"

struct IdleControlServices : ControlServices {
    int StartEvaluationTimeInterval(int kind) override { return kind; }
    void SaveEvaluationStates() override {}
    bool HasChildUIActive() override { return false; }
    bool PeekPendingUIMainCommand() override { return false; }
    bool PeekPendingFastQMessage() override { return false; }
    bool IsFastQueryBusy() override { return false; }
    void ClientUICheck() override {}
    void ResetAllSkipForChildUI() override {}
    bool ReadAccelerateForPendingMessage() override { return false; }
    std::vector<ChangedSiteView*> Sites() override { return {}; }
    std::uint32_t ComputerId() override { return 0; }
    void BalanceCpuBudget() override {}
    void SetFullReportNeeded(bool) override {}
    void DebugMessage(std::string_view, std::string_view) override {}
    void MilliSecondSleep(std::uint32_t milliseconds) override {
        ControlMilliSecondSleep(milliseconds);
    }
};
