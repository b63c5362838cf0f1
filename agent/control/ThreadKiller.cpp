// The thread killer's event and flag.
#include "agent/control/ThreadKiller.h"

#include <chrono>

std::mutex ThreadKiller::eventMutex;
std::condition_variable ThreadKiller::eventChanged;
bool ThreadKiller::m_Event = false;
std::atomic<bool> ThreadKiller::m_kill{false};

void ThreadKiller::Kill() {
    {
        std::lock_guard lock(eventMutex);
        m_Event = true;
    }
    eventChanged.notify_all();
    m_kill.store(true);
}

bool ThreadKiller::WaitForKill(std::uint32_t milliseconds) {
    std::unique_lock lock(eventMutex);
    return eventChanged.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [] { return m_Event; });
}

void ThreadKiller::ResetForTest() {
    std::lock_guard lock(eventMutex);
    m_Event = false;
    m_kill.store(false);
}
