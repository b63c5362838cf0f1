// The watchdog's loop and its thread.
#include "agent/net/peers/WatchdogThread.h"

#include "agent/net/http/handlers/HttpHandlerBase.h"

WatchdogThread::WatchdogThread(SocketUnified& socket, Sleep sleep)
    : socket_(socket), sleep_(std::move(sleep)) {}

WatchdogThread::WatchdogThread(SocketUnified& socket, std::chrono::milliseconds tickLength)
    : WatchdogThread(socket) {
    tickLength_ = tickLength;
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
    // The limit: the socket's time-out in whole seconds, plus 30 seconds, in ticks. Any time-out
    // above 0 counts, so one below a second has the 30 seconds alone.
    const bool timed = socket_.Timeout().Microseconds() > 0;
    const std::int64_t seconds = socket_.Timeout().Microseconds() / 1000000;
    const std::uint64_t limit = 10 * static_cast<std::uint64_t>(seconds + 30);
    std::uint64_t ticks = 0;
    std::uint32_t lastSeen = 0;
    for (;;) {
        if (stop_.load()) return;
        ++ticksBegun_;
        WaitOneTick();
        const bool open = socket_.Descriptor() != -1;
        if (open && timed) {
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

void WatchdogThread::WaitOneTick() {
    if (sleep_) return sleep_(tickLength_);
    std::unique_lock<std::mutex> hold(stopLock_);
    stopped_.wait_for(hold, tickLength_, [this] { return stop_.load(); });
}

void WatchdogThread::StopThread() {
    {
        const std::lock_guard<std::mutex> hold(stopLock_);
        stop_ = true;
    }
    stopped_.notify_all();
    if (!running_) return;
    // The owner is woken as the thread lets go, so that no thread of ours is left behind a
    // transfer and the transfer's end waits for nothing more.
    AwaitReferencesAtMost(1);
    RemoveReference();
    running_ = false;
}
