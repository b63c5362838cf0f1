// The watchdog's loop and its thread.
#include "agent/net/peers/WatchdogThread.h"

#include "agent/net/http/handlers/HttpHandlerBase.h"

#include <thread>

WatchdogThread::WatchdogThread(SocketUnified& socket, Sleep sleep)
    : socket_(socket), sleep_(std::move(sleep)) {
    if (!sleep_) sleep_ = [](std::chrono::milliseconds span) { std::this_thread::sleep_for(span); };
}

WatchdogThread::~WatchdogThread() {
    StopThread();
}

bool WatchdogThread::Start() {
    if (running_) return true;
    // The owner's own reference: the thread's end never deletes an object its owner keeps.
    AddReference();
    Run();
    if (GetFinished() && GetUnhandledException()) {
        RemoveReference();
        return false;
    }
    running_ = true;
    return true;
}

void WatchdogThread::Main() {
    // The socket's time-out in whole seconds, plus 30 seconds, in ticks.
    const std::int64_t seconds = socket_.Timeout().Microseconds() / 1000000;
    const std::uint64_t limit = 10 * static_cast<std::uint64_t>(seconds + 30);
    std::uint64_t ticks = 0;
    std::uint32_t lastSeen = 0;
    for (;;) {
        if (stop_.load()) return;
        sleep_(tick);
        const bool open = socket_.Descriptor() != -1;
        if (open && seconds > 0) {
            const std::uint32_t now = progress_.load(std::memory_order_relaxed);
            if (now != lastSeen) {
                lastSeen = now;
                ticks = 0;
            } else if (++ticks == limit) {
                timedOut_ = true;
                socket_.ShutdownSocket(SocketUnified::SocketCloseBehavior{}, false);
            }
        }
        if (!open && ++ticks >= limit + fatalTicks) {
            HttpHandlerBase::m_fatalCommunicationsError = true;
            return;
        }
    }
}

void WatchdogThread::StopThread() {
    stop_ = true;
    if (!running_) return;
    // The owner learns of the end as the thread lets go, so that no thread of ours is left
    // behind a transfer.
    while (References() > 1)
        std::this_thread::sleep_for(stopPoll);
    RemoveReference();
    running_ = false;
}
