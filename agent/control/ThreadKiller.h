// ThreadKiller: the process-wide signal to worker threads that the agent stops. Its event ends
// the waits of threads that wait on it; its kill flag tells them not to start new work.
#pragma once

#include "agent/settings/process/UnixEvent.h"

#include <atomic>
#include <cstdint>

class ThreadKiller {
public:
    // Sets the event, then the kill flag. Safe from any thread (not from a signal handler).
    static void Kill();
    static bool IsKilled() { return m_kill.load(); }
    // Waits up to `milliseconds` for the event; answers whether it is set.
    static bool WaitForKill(std::uint32_t milliseconds);
    // The event, for a wait on it together with another one.
    static const UnixPlatform::Event& KillEvent() { return m_Event; }

    // For tests of code that stops: clears the event and the flag.
    static void ResetForTest();

private:
    static UnixPlatform::Event m_Event;
    static std::atomic<bool> m_kill;
};
