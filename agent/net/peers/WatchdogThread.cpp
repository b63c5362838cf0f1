// The watchdog's loop and its thread, taken from the threads ready for a transfer.
#include "agent/net/peers/WatchdogThread.h"

#include "agent/net/http/handlers/HttpHandlerBase.h"

#include <pthread.h>

#include <vector>

namespace {

// Threads ready to watch a transfer. Each watches one transfer at a time, as a thread of the
// transfer's own would, and then waits for the next one, so that a transfer neither makes nor
// ends a thread. More than cKeptReady waiting end as they come back. The pool lives to the end of
// the process (threads may still come back to it while the process exits).
class ReadyWatchdogThreads {
public:
    static constexpr std::size_t cKeptReady = 8;

    static ReadyWatchdogThreads& The() {
        static ReadyWatchdogThreads* const pool = new ReadyWatchdogThreads;
        return *pool;
    }

    // Runs the loop of `watchdog` on a ready thread, or on a new one; false when no thread can
    // be made. The thread holds a reference of the watchdog until the loop has returned.
    bool Run(WatchdogThread& watchdog) {
        watchdog.AddReference();
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (!ready_.empty()) {
                Waiting* waiting = ready_.back();
                ready_.pop_back();
                waiting->work = &watchdog;
                waiting->wake.notify_one();
                return true;
            }
        }
        if (Make(watchdog)) return true;
        watchdog.RemoveReference();
        return false;
    }

    // Ends the threads waiting now, and returns once each has left the pool.
    void EndReady() {
        std::unique_lock<std::mutex> hold(lock_);
        for (Waiting* waiting : ready_) {
            waiting->end = true;
            ++ending_;
            waiting->wake.notify_one();
        }
        ready_.clear();
        left_.wait(hold, [this] { return ending_ == 0; });
    }

    std::size_t Made() const { return made_.load(); }

private:
    struct Waiting {
        std::condition_variable wake;
        WatchdogThread* work = nullptr;
        bool end = false;
    };

    bool Make(WatchdogThread& watchdog) {
        auto* waiting = new Waiting;
        waiting->work = &watchdog;
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0) {
            delete waiting;
            return false;
        }
        std::size_t stack = 0;
        pthread_t thread;
        const bool made =
            pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
            pthread_attr_getstacksize(&attributes, &stack) == 0 &&
            pthread_attr_setstacksize(&attributes, Threadable::StackSizeFor(stack)) == 0 &&
            pthread_create(&thread, &attributes, &Body, waiting) == 0;
        pthread_attr_destroy(&attributes);
        if (!made) {
            delete waiting;
            return false;
        }
        ++made_;
        return true;
    }

    static void* Body(void* argument) {
        The().Serve(*static_cast<Waiting*>(argument));
        return nullptr;
    }

    void Serve(Waiting& self) {
        for (;;) {
            WatchdogThread* work = nullptr;
            {
                std::unique_lock<std::mutex> hold(lock_);
                self.wake.wait(hold, [&] { return self.work != nullptr || self.end; });
                if (self.end) {
                    // Told to end by EndReady, which waits for this.
                    --ending_;
                    delete &self;
                    left_.notify_all();
                    return;
                }
                work = self.work;
            }
            try {
                work->Main();
            } catch (...) {
                work->UnhandledException();
            }
            work->ThreadFinished();
            bool enough = false;
            {
                const std::lock_guard<std::mutex> hold(lock_);
                self.work = nullptr;
                enough = ready_.size() >= cKeptReady;
                if (!enough) ready_.push_back(&self);
            }
            // From here the owner may destroy the watchdog: it is not touched again.
            work->RemoveReference();
            if (enough) {
                delete &self;
                return;
            }
        }
    }

    std::mutex lock_;
    std::condition_variable left_;
    std::vector<Waiting*> ready_;
    // Threads told to end that have not left yet.
    std::size_t ending_ = 0;
    std::atomic<std::size_t> made_{0};
};

} // namespace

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
    if (!ReadyWatchdogThreads::The().Run(*this)) {
        UnhandledException();
        ThreadFinished();
        RemoveReference();
        return false;
    }
    running_ = true;
    return true;
}

void WatchdogThread::EndReadyThreads() {
    ReadyWatchdogThreads::The().EndReady();
}

std::size_t WatchdogThread::ThreadsMade() {
    return ReadyWatchdogThreads::The().Made();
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
