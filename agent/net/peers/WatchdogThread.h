// WatchdogThread: the thread beside one HTTP transfer that ends the transfer when it stops making
// progress. The transfer adds to the progress counter whenever it gets on; the watchdog looks
// every 100 ms. After the socket's time-out plus 30 seconds without a change it marks the
// transfer timed out and shuts the socket down, which ends a read blocked on it. A transfer that
// still has not ended 10 minutes later is stuck beyond help: the watchdog raises the process-wide
// fatal-communications flag, on which the agent is stopped. Each transfer has a watchdog thread
// of its own while it runs; the threads are taken from a few kept ready, and go back to wait for
// the next transfer when their watchdog stops, so that a transfer makes and ends no thread. A
// stop ends the watch at once: while the thread waits out a tick the stopping side ends the watch
// itself and hands the thread back, without waking it or waiting for it, and only while the
// thread is looking at the transfer (between two ticks) does the stop wait for that look to end.
// Either way the thread touches the watchdog no more once StopThread has returned.
#pragma once

#include "agent/net/sockets/SocketUnified.h"
#include "foundation/threads/Threadable.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

class ReadyWatchdogThreads;

// A Threadable kept by its owner itself: the owner holds one reference for the object's life.
class WatchdogThread : public Threadable {
public:
    // Waits out one tick in place of the watchdog's own wait, which a stop ends early; tests
    // pass one that does not wait.
    using Sleep = std::function<void(std::chrono::milliseconds)>;

    static constexpr std::chrono::milliseconds tick{100};
    // Ticks after the time-out before the fatal flag: 10 minutes.
    static constexpr std::uint32_t fatalTicks = 6000;

    explicit WatchdogThread(SocketUnified& socket, Sleep sleep = {});
    // Waits ticks of `tickLength` with its own wait (tests: a tick only a stop can end).
    WatchdogThread(SocketUnified& socket, std::chrono::milliseconds tickLength);
    // Stops the thread when it still runs.
    ~WatchdogThread() override;
    WatchdogThread(const WatchdogThread&) = delete;
    WatchdogThread& operator=(const WatchdogThread&) = delete;

    // Runs the loop on a thread of its own (a ready one, or a new one); false when no thread can
    // be had.
    bool Start();
    // The loop (see the file comment) on the calling thread; returns when stopped or after
    // raising the fatal flag.
    void Main() override;
    // Sets the stop flag, which ends the tick being waited out, and ends the watch of the thread
    // that Start gave it: on return that thread has let go (GetFinished).
    void StopThread();

    // The transfer's progress counter, advanced by the transfer only.
    void Progressed() { progress_.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<std::uint32_t>& Progress() { return progress_; }
    // The watchdog shut the socket down.
    bool TimedOut() const { return timedOut_.load(); }
    const std::atomic<bool>& TimedOutFlag() const { return timedOut_; }
    // The ticks begun so far, the one being waited out included.
    std::uint64_t TicksBegun() const { return ticksBegun_.load(); }

    // Ends the threads that wait ready for a transfer and returns once they have let go (tests
    // wait for them to be gone).
    static void EndReadyThreads();
    // How many watchdog threads the process has made so far.
    static std::size_t ThreadsMade();

private:
    friend class ReadyWatchdogThreads;

    // One tick, cut short by a stop (unless a test's Sleep stands in for the wait).
    void WaitOneTick();
    // The look after a tick: counts it, times the transfer out or raises the fatal flag. False
    // when the watch ends (the fatal flag is raised).
    bool Check();

    SocketUnified& socket_;
    Sleep sleep_;
    std::chrono::milliseconds tickLength_ = tick;
    std::atomic<std::uint32_t> progress_{0};
    std::atomic<bool> timedOut_{false};
    std::atomic<std::uint64_t> ticksBegun_{0};
    // The stall limit in ticks and whether the socket has a time-out at all (fixed with the
    // socket), the ticks counted and the progress last seen.
    const bool timed_;
    const std::uint64_t limit_;
    std::uint64_t ticks_ = 0;
    std::uint32_t lastSeen_ = 0;
    // The stop flag is set under `stopLock_`, so that a tick's wait cannot miss it.
    std::mutex stopLock_;
    std::condition_variable stopped_;
    std::atomic<bool> stop_{false};
    bool running_ = false;
    // The ready thread's place that watches this one, while it does (under the pool's lock).
    void* slot_ = nullptr;
};
