// WakeSignal: a flag that any thread may raise and that a sleeping thread may wait on, so that
// work finished elsewhere ends a sleep at once instead of at its next slice. Raising it twice is
// raising it once; it stays raised until someone clears it. A sleeper that must not be woken
// twice by one raising takes it (TakeRaising) and then waits only for the next one.
//
// MainLoopWake is the agent's service loop's: raised when something that the main thread looks
// at once per pass (a running action's wait thread, a download job) has finished, cleared by the
// pass's step that takes it up.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class WakeSignal {
public:
    WakeSignal() = default;
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // Any thread.
    void Raise();
    void Clear();
    bool IsRaised() const;
    // Blocks for up to `milliseconds`; true (at once, or as soon as it comes) when raised.
    bool WaitFor(std::uint32_t milliseconds);
    // True once per raising: when raised by a raising not taken yet, which it takes.
    bool TakeRaising();
    // As WaitFor, for a raising not taken yet: a taken one that stays raised does not end it.
    bool WaitForUntakenRaising(std::uint32_t milliseconds);

private:
    mutable std::mutex lock;
    std::condition_variable raisedChanged;
    bool raised = false;
    // The raising in place has ended a sleep already.
    bool taken = false;
};

// The service loop's wake; lives for the whole process.
WakeSignal& MainLoopWake();
