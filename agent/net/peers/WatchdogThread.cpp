// The watchdog's loop and its thread, taken from the threads ready for a transfer.
#include "agent/net/peers/WatchdogThread.h"

#include "agent/net/http/handlers/HttpHandlerBase.h"

#include <pthread.h>

#include <vector>

// Threads ready to watch a transfer. Each watches one transfer at a time, as a thread of the
// transfer's own would, and then waits for the next one, so that a transfer neither makes nor
// ends a thread. More than cKeptReady waiting end as they come back. The pool lives to the end of
// the process (threads may still come back to it while the process exits).
//
// A thread runs the watchdog's loop itself: it waits out each tick on its own place under the
// pool's lock and then looks at the transfer (Check) with the lock let go. The stop ends the watch
// under the lock: while the thread waits out a tick, the watch is simply taken from it and its
// place goes back among the ready ones, so that the stopping side neither wakes the thread nor
// waits for it; a thread that wakes to find its watch taken touches that watchdog no more.
class ReadyWatchdogThreads {
public:
    static constexpr std::size_t cKeptReady = 8;

    static ReadyWatchdogThreads& The() {
        static ReadyWatchdogThreads* const pool = new ReadyWatchdogThreads;
        return *pool;
    }

    // Gives the watch of `watchdog` to a ready thread, or to a new one; false when no thread can
    // be made. The pool holds a reference of the watchdog until its watch ends.
    bool Run(WatchdogThread& watchdog) {
        watchdog.AddReference();
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (!ready_.empty()) {
                Waiting* waiting = ready_.back();
                ready_.pop_back();
                Assign(*waiting, watchdog);
                return true;
            }
        }
        if (Make(watchdog)) return true;
        watchdog.RemoveReference();
        return false;
    }

    // Ends the watch of `watchdog` (its stop flag is set): returns once its thread touches it no
    // more, the pool's reference given up and the watch marked finished.
    void Recall(WatchdogThread& watchdog) {
        {
            std::unique_lock<std::mutex> hold(lock_);
            // A thread looking at the transfer is let finish that look.
            idle_.wait(hold, [&] { return watchdog.slot_ == nullptr || !Place(watchdog).busy; });
            // Ended by itself (the fatal flag): it let go under the lock already.
            if (watchdog.slot_ == nullptr) return;
            Waiting& waiting = Place(watchdog);
            waiting.work = nullptr;
            ++waiting.watches;
            watchdog.slot_ = nullptr;
            GoBack(waiting);
        }
        watchdog.ThreadFinished();
        watchdog.RemoveReference();
    }

    // Ends the threads waiting now, and returns once each has left the pool.
    void EndReady() {
        std::unique_lock<std::mutex> hold(lock_);
        for (Waiting* waiting : ready_) {
            waiting->end = End::Told;
            ++ending_;
            waiting->wake.notify_one();
        }
        ready_.clear();
        left_.wait(hold, [this] { return ending_ == 0; });
    }

    std::size_t Made() const { return made_.load(); }

private:
    enum class End { No, Surplus, Told };
    // One thread's place in the pool; all of it under `lock_`.
    struct Waiting {
        std::condition_variable wake;
        WatchdogThread* work = nullptr;
        // Counts the watches given and taken back, so that a tick waited out for one watch is
        // never taken for a watch that ended, nor for the next (which may well have the same
        // address).
        std::uint64_t watches = 0;
        // Waiting out a tick of this length: a watch given meanwhile begins when it ends.
        bool ticking = false;
        std::chrono::milliseconds tickLength{0};
        // Looking at `work` (or a test's Sleep waiting), the lock let go.
        bool busy = false;
        End end = End::No;
    };

    static Waiting& Place(const WatchdogThread& watchdog) {
        return *static_cast<Waiting*>(watchdog.slot_);
    }

    // Under the lock.
    void Assign(Waiting& waiting, WatchdogThread& watchdog) {
        waiting.work = &watchdog;
        ++waiting.watches;
        watchdog.slot_ = &waiting;
        // A thread waiting out a tick as long as the new watch's begins it as that tick ends; any
        // other is woken.
        if (!waiting.ticking || waiting.tickLength != watchdog.tickLength_)
            waiting.wake.notify_one();
    }

    // Under the lock: a place whose watch ended waits for the next, or ends when enough wait.
    void GoBack(Waiting& waiting) {
        if (ready_.size() < cKeptReady) {
            ready_.push_back(&waiting);
            return;
        }
        waiting.end = End::Surplus;
        waiting.wake.notify_one();
    }

    bool Make(WatchdogThread& watchdog) {
        auto* waiting = new Waiting;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            Assign(*waiting, watchdog);
        }
        pthread_attr_t attributes;
        bool made = pthread_attr_init(&attributes) == 0;
        if (made) {
            std::size_t stack = 0;
            pthread_t thread;
            made = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
                   pthread_attr_getstacksize(&attributes, &stack) == 0 &&
                   pthread_attr_setstacksize(&attributes, Threadable::StackSizeFor(stack)) == 0 &&
                   pthread_create(&thread, &attributes, &Body, waiting) == 0;
            pthread_attr_destroy(&attributes);
        }
        if (!made) {
            const std::lock_guard<std::mutex> hold(lock_);
            watchdog.slot_ = nullptr;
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
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            if (self.end != End::No) {
                if (self.end == End::Told) {
                    // Told to end by EndReady, which waits for this.
                    --ending_;
                    left_.notify_all();
                }
                delete &self;
                return;
            }
            WatchdogThread* const work = self.work;
            if (!work) {
                self.wake.wait(hold);
                continue;
            }
            const std::uint64_t watch = self.watches;
            // A watchdog stopped before it was started again watches no more, as its loop would.
            if (work->stop_.load()) {
                LetGo(self, *work);
                continue;
            }
            ++work->ticksBegun_;
            if (work->sleep_) {
                Unlocked(hold, self, [&] { work->sleep_(work->tickLength_); });
            } else {
                self.ticking = true;
                self.tickLength = work->tickLength_;
                self.wake.wait_for(hold, work->tickLength_,
                                   [&] { return self.watches != watch || self.end != End::No; });
                self.ticking = false;
            }
            // The watch was taken meanwhile: not touched again.
            if (self.watches != watch || self.end != End::No) continue;
            bool goOn = false;
            Unlocked(hold, self, [&] {
                try {
                    goOn = work->Check();
                } catch (...) {
                    work->UnhandledException();
                }
            });
            if (!goOn) LetGo(self, *work);
        }
    }

    // The watch ended by itself: the thread lets go under the lock, which a stop waits for.
    void LetGo(Waiting& self, WatchdogThread& work) {
        self.work = nullptr;
        ++self.watches;
        work.slot_ = nullptr;
        work.ThreadFinished();
        work.RemoveReference();
        GoBack(self);
    }

    // Runs `step` with the lock let go, the place marked busy meanwhile so that a stop waits.
    template <class Step>
    void Unlocked(std::unique_lock<std::mutex>& hold, Waiting& self, const Step& step) {
        self.busy = true;
        hold.unlock();
        step();
        hold.lock();
        self.busy = false;
        idle_.notify_all();
    }

    std::mutex lock_;
    std::condition_variable left_;
    // Signalled whenever a place stops being busy.
    std::condition_variable idle_;
    std::vector<Waiting*> ready_;
    // Threads told to end that have not left yet.
    std::size_t ending_ = 0;
    std::atomic<std::size_t> made_{0};
};

namespace {

// The limit: the socket's time-out in whole seconds, plus 30 seconds, in ticks. Any time-out
// above 0 counts, so one below a second has the 30 seconds alone.
std::uint64_t StallLimit(const SocketUnified& socket) {
    const std::int64_t seconds = socket.Timeout().Microseconds() / 1000000;
    return 10 * static_cast<std::uint64_t>(seconds + 30);
}

} // namespace

WatchdogThread::WatchdogThread(SocketUnified& socket, Sleep sleep)
    : socket_(socket), sleep_(std::move(sleep)), timed_(socket.Timeout().Microseconds() > 0),
      limit_(StallLimit(socket)) {}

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
    for (;;) {
        if (stop_.load()) return;
        ++ticksBegun_;
        WaitOneTick();
        if (!Check()) return;
    }
}

bool WatchdogThread::Check() {
    const bool open = socket_.Descriptor() != -1;
    if (open && timed_) {
        const std::uint32_t now = progress_.load(std::memory_order_relaxed);
        if (now != lastSeen_) {
            lastSeen_ = now;
            ticks_ = 0;
        } else if (++ticks_ == limit_) {
            timedOut_ = true;
            socket_.ShutdownSocket(SocketUnified::SocketCloseBehavior{}, false);
        }
    }
    if (!open && ++ticks_ >= limit_ + fatalTicks) {
        HttpHandlerBase::m_fatalCommunicationsError = true;
        return false;
    }
    return true;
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
    ReadyWatchdogThreads::The().Recall(*this);
    // The owner's own reference.
    RemoveReference();
    running_ = false;
}
