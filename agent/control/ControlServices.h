// What the control manager asks of the services above it: the evaluation manager's time kinds and
// saved states, the user-interface channel, the fast-query manager, the
// sites, the debug log and the clock it sleeps on. Each service plugs in its own part when it
// exists; until then the defaults answer "nothing pending" and do nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A site as the control manager saves it.
class ChangedSiteView {
public:
    virtual ~ChangedSiteView() = default;
    virtual std::string Name() const = 0;
    virtual bool IsChanged() const = 0;
    virtual void Save(std::uint32_t computerId) = 0;
};

class ControlServices {
public:
    virtual ~ControlServices() = default;

    // Evaluation manager: charges the time from now on to `kind`; returns the kind it replaced.
    virtual int StartEvaluationTimeInterval(int kind) { return kind; }
    virtual void SaveEvaluationStates() {}

    // Work that may end a sleep early (besides the pending command the control manager holds).
    virtual bool HasChildUIActive() { return false; }
    virtual bool PeekPendingUIMainCommand() { return false; }
    virtual bool PeekPendingFastQMessage() { return false; }
    // Whether the fast-query manager exists and has server messages or batches in processing.
    virtual bool IsFastQueryBusy() { return false; }

    // The child-UI acceleration's start and end work.
    virtual void ClientUICheck() {}
    virtual void ResetAllSkipForChildUI() {}

    // The boolean client setting "_ZELClient_Resource_AccelerateForPendingMessage".
    virtual bool ReadAccelerateForPendingMessage() { return false; }

    // Sites and what saving them needs.
    virtual std::vector<ChangedSiteView*> Sites() { return {}; }
    virtual std::uint32_t ComputerId() { return 0; }
    virtual void BalanceCpuBudget() {}
    virtual void SetFullReportNeeded(bool) {}

    // A debug-log line: the message and its optional second argument.
    virtual void DebugMessage(std::string_view, std::string_view = {}) {}

    // Blocks the main thread for `milliseconds`.
    virtual void MilliSecondSleep(std::uint32_t milliseconds);
};
