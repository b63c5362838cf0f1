// WakeSignal: the flag under its lock, and the service loop's one.
#include "foundation/threads/WakeSignal.h"

#include <chrono>

void WakeSignal::Raise() {
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (raised) return;
        raised = true;
        taken = false;
    }
    raisedChanged.notify_all();
}

void WakeSignal::Clear() {
    const std::lock_guard<std::mutex> hold(lock);
    raised = false;
}

bool WakeSignal::IsRaised() const {
    const std::lock_guard<std::mutex> hold(lock);
    return raised;
}

bool WakeSignal::WaitFor(std::uint32_t milliseconds) {
    std::unique_lock<std::mutex> hold(lock);
    return raisedChanged.wait_for(hold, std::chrono::milliseconds(milliseconds),
                                  [this] { return raised; });
}

bool WakeSignal::TakeRaising() {
    const std::lock_guard<std::mutex> hold(lock);
    if (!raised || taken) return false;
    taken = true;
    return true;
}

bool WakeSignal::WaitForUntakenRaising(std::uint32_t milliseconds) {
    std::unique_lock<std::mutex> hold(lock);
    return raisedChanged.wait_for(hold, std::chrono::milliseconds(milliseconds),
                                  [this] { return raised && !taken; });
}

WakeSignal& MainLoopWake() {
    // Never destroyed: a wait thread that outlives the main thread's exit may still raise it.
    static WakeSignal* const wake = new WakeSignal;
    return *wake;
}
