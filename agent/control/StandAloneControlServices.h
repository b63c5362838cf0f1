// The control manager's services while it stands on its own, before the agent installs its own
// (and in the tests of the layers below the agent): no evaluation manager to charge, nothing
// pending, no user interface, fast-query manager or sites, no debug log; it sleeps on the real
// clock. The agent's start-up refuses to run on it; a test double may derive from it and
// override what its test watches.
#pragma once

#include "agent/control/ControlServices.h"
#include "foundation/threads/WakeSignal.h"

#include <cstdint>
#include <string_view>
#include <vector>

// optional: the control manager's stand-in until the agent installs its own services, on which
// the start-up refuses to run: until then there is no evaluation state to save, no user interface
// to check, no budget to charge, no report to ask for and no debug log.
class StandAloneControlServices : public ControlServices {
public:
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
    // The wake is looked at before the slice only, so that a double's MilliSecondSleep sees
    // every slice.
    void MilliSecondSleepOrWake(std::uint32_t milliseconds, WakeSignal& wake) override {
        if (!wake.WaitForUntakenRaising(0)) MilliSecondSleep(milliseconds);
    }
};
