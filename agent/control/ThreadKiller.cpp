// The thread killer's event and flag.
#include "agent/control/ThreadKiller.h"

UnixPlatform::Event ThreadKiller::m_Event;
std::atomic<bool> ThreadKiller::m_kill{false};

void ThreadKiller::Kill() {
    UnixPlatform::SetEvent(m_Event);
    m_kill.store(true);
}

bool ThreadKiller::WaitForKill(std::uint32_t milliseconds) {
    return UnixPlatform::WaitForSingleEvent(m_Event, TimeInterval::Millisecond() * milliseconds);
}

void ThreadKiller::ResetForTest() {
    UnixPlatform::ResetEvent(m_Event);
    m_kill.store(false);
}
