// What the control manager asks of the services above it: the evaluation manager's time kinds and
// saved states, the user-interface channel, the fast-query manager, the sites, the debug log and
// the clock it sleeps on. The agent implements every function over its managers and its start-up
// requires them; until they are installed the control manager answers for itself as an agent
// with nothing around it (ControlManager.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class WakeSignal;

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
    virtual int StartEvaluationTimeInterval(int kind) = 0;
    virtual void SaveEvaluationStates() = 0;

    // Work that may end a sleep early (besides the pending command the control manager holds).
    virtual bool HasChildUIActive() = 0;
    virtual bool PeekPendingUIMainCommand() = 0;
    virtual bool PeekPendingFastQMessage() = 0;
    // Whether the fast-query manager exists and has server messages or batches in processing.
    virtual bool IsFastQueryBusy() = 0;

    // The child-UI acceleration's start and end work.
    virtual void ClientUICheck() = 0;
    virtual void ResetAllSkipForChildUI() = 0;

    // The boolean client setting "_ZELClient_Resource_AccelerateForPendingMessage".
    virtual bool ReadAccelerateForPendingMessage() = 0;

    // Sites and what saving them needs.
    virtual std::vector<ChangedSiteView*> Sites() = 0;
    virtual std::uint32_t ComputerId() = 0;
    virtual void BalanceCpuBudget() = 0;
    virtual void SetFullReportNeeded(bool needed) = 0;

    // A debug-log line: the message and its optional second argument.
    virtual void DebugMessage(std::string_view text,
                              std::string_view argument = std::string_view()) = 0;

    // Blocks the main thread for `milliseconds`.
    virtual void MilliSecondSleep(std::uint32_t milliseconds) = 0;
    // The same, ending early once `wake` is raised by a raising that no sleep has taken yet
    // (another thread finished work that the main thread waits to take up).
    virtual void MilliSecondSleepOrWake(std::uint32_t milliseconds, WakeSignal& wake) = 0;
};

// The real clock's sleep: blocks the calling thread for `milliseconds`. The agent's signal
// handlers do not restart interrupted calls, and a signal does not shorten it.
void ControlMilliSecondSleep(std::uint32_t milliseconds);
