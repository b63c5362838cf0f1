// ClientBusyTracker: the busy state of the service loop. Its first member is the busy flag that
// the start-up, registration, the client reset, the quiet mode and the gather, report, archive and
// action steps set for their duration through a BusySetter (MainLoopHelpers.h). Beside it the
// action step records whether actions are held back and which action runs; the user-interface
// channel reads that part from its own thread, so it is kept under a lock.
#pragma once

#include <cstdint>
#include <mutex>

class ClientBusyTracker {
public:
    // The busy flag; main thread only. Passed by reference wherever a step sets it.
    bool busy = false;

    // Actions are held back, or a restart of the agent is being driven.
    void SetActionBusy(bool value);
    bool IsActionBusy() const;
    // The action that runs (0: none) and its two state bytes.
    void SetRunningAction(std::uint64_t id, std::uint8_t first, std::uint8_t second);
    std::uint64_t RunningActionId() const;

private:
    mutable std::mutex access;
    bool actionBusy = false;
    std::uint8_t runningFirst = 0, runningSecond = 0;
    std::uint64_t runningAction = 0;
};

// The type under which the loop steps take it.
using BusyTracker = ClientBusyTracker;
