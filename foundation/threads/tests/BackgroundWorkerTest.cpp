// BackgroundWorker with an injected sleep: the cadence of DoWork, pausing, resuming and shutting
// down, and that each request waits for its own acknowledgement.
#include "foundation/threads/BackgroundWorker.h"

#include "foundation/threads/tests/ThreadsGone.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Each thread has its own pretend clock, moved on by its sleeps; a sleep really waits a
// hundredth of its length, so that the threads take turns. The worker's cycles are counted.
class FakeSleep final : public WorkerSleep {
public:
    void MilliSecondSleep(std::uint32_t milliseconds) override {
        tNow += milliseconds;
        if (milliseconds == 100) ++fCycles;
        std::this_thread::sleep_for(std::chrono::microseconds(milliseconds * 10));
    }
    static std::uint64_t Now() { return tNow; }
    std::uint64_t Cycles() const { return fCycles; }
    // Waits (really) until the worker has run `count` more cycles.
    void AwaitCycles(std::uint64_t count) const {
        const std::uint64_t target = fCycles + count;
        while (fCycles < target)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    static thread_local std::uint64_t tNow;
    std::atomic<std::uint64_t> fCycles{0};
};
thread_local std::uint64_t FakeSleep::tNow = 0;

// A long controller wait: up to 1000 pretend seconds, ten real ones.
constexpr unsigned long kPatience = 1000;

// Records when DoWork ran on the worker's clock and answers a fixed delay; after `stopAfter`
// calls it asks for its own shutdown. While `hold` is set, DoWork waits for Release.
class RecordingWorker : public BackgroundWorker {
public:
    RecordingWorker(bool startPaused, WorkerSleep& sleep, unsigned long delay,
                    std::size_t stopAfter = 0)
        : BackgroundWorker(startPaused, sleep), fDelay(delay), fStopAfter(stopAfter) {}

    std::vector<std::uint64_t> Times() {
        std::lock_guard<std::mutex> guard(fMutex);
        return fTimes;
    }
    std::size_t Calls() {
        std::lock_guard<std::mutex> guard(fMutex);
        return fTimes.size();
    }
    void Hold() { fHold = true; }
    void AwaitHeld() {
        std::unique_lock<std::mutex> lock(fMutex);
        fChanged.wait(lock, [this] { return fHeld; });
    }
    void Release() {
        std::lock_guard<std::mutex> guard(fMutex);
        fHold = false;
        fChanged.notify_all();
    }

protected:
    unsigned long DoWork() override {
        std::unique_lock<std::mutex> lock(fMutex);
        fTimes.push_back(FakeSleep::Now());
        if (fStopAfter != 0 && fTimes.size() == fStopAfter) Shutdown(0);
        fHeld = fHold;
        fChanged.notify_all();
        fChanged.wait(lock, [this] { return !fHold; });
        fHeld = false;
        return fDelay;
    }

private:
    const unsigned long fDelay;
    const std::size_t fStopAfter;
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::vector<std::uint64_t> fTimes;
    std::atomic<bool> fHold{false};
    bool fHeld = false;
};

// Waits (really, up to ten seconds) until the worker has left its loop.
bool AwaitFinished(const BackgroundWorker& worker) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!worker.IsFinished() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return worker.IsFinished();
}

TEST(BackgroundWorker, DoWorkRunsAgainAfterItsDelayRoundedUpToCycles) {
    const Testing::ThreadsGone threadsGone;
    struct Case {
        unsigned long delay;
        std::uint64_t gap;
    };
    for (const Case& c :
         {Case{0, 100}, Case{100, 100}, Case{101, 200}, Case{250, 300}, Case{1000, 1000}}) {
        FakeSleep sleep;
        RecordingWorker worker(false, sleep, c.delay, 4);
        worker.Launch();
        ASSERT_TRUE(AwaitFinished(worker)) << c.delay; // it shuts itself down
        EXPECT_TRUE(worker.Shutdown(0));
        const std::vector<std::uint64_t> times = worker.Times();
        ASSERT_EQ(times.size(), 4u);
        for (std::size_t i = 1; i < times.size(); ++i)
            EXPECT_EQ(times[i] - times[i - 1], c.gap) << "delay " << c.delay;
    }
}

TEST(BackgroundWorker, ShutdownWithoutWaitingAnswersAtOnce) {
    const Testing::ThreadsGone threadsGone;
    FakeSleep sleep;
    RecordingWorker worker(false, sleep, 0);
    worker.Launch();
    sleep.AwaitCycles(2);
    EXPECT_FALSE(worker.Shutdown(0));
    ASSERT_TRUE(AwaitFinished(worker));
    const std::size_t calls = worker.Calls();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(worker.Calls(), calls);
    EXPECT_TRUE(worker.Shutdown(0));
}

TEST(BackgroundWorker, StartedPausedWorksOnlyAfterResume) {
    const Testing::ThreadsGone threadsGone;
    FakeSleep sleep;
    RecordingWorker worker(true, sleep, 0);
    EXPECT_TRUE(worker.IsPaused());
    worker.Launch();
    sleep.AwaitCycles(10);
    EXPECT_EQ(worker.Calls(), 0u);
    EXPECT_TRUE(worker.IsPaused());
    EXPECT_TRUE(worker.Resume(kPatience));
    EXPECT_FALSE(worker.IsPaused());
    sleep.AwaitCycles(3);
    EXPECT_GT(worker.Calls(), 0u);
    EXPECT_TRUE(worker.Shutdown(kPatience));
}

TEST(BackgroundWorker, PauseStopsTheWorkUntilResume) {
    const Testing::ThreadsGone threadsGone;
    FakeSleep sleep;
    RecordingWorker worker(false, sleep, 0);
    worker.Launch();
    sleep.AwaitCycles(2);
    {
        PauseBackgroundWorker paused(worker, kPatience);
        EXPECT_TRUE(worker.IsPaused());
        const std::size_t calls = worker.Calls();
        sleep.AwaitCycles(5);
        EXPECT_EQ(worker.Calls(), calls);
    }
    EXPECT_FALSE(worker.IsPaused());
    const std::size_t calls = worker.Calls();
    sleep.AwaitCycles(3);
    EXPECT_GT(worker.Calls(), calls);
    EXPECT_TRUE(worker.Shutdown(kPatience));
}

TEST(BackgroundWorker, ALaterPauseWaitsForItsOwnAcknowledgement) {
    const Testing::ThreadsGone threadsGone;
    FakeSleep sleep;
    RecordingWorker worker(false, sleep, 0);
    worker.Launch();
    ASSERT_TRUE(worker.Pause(kPatience));
    ASSERT_TRUE(worker.Resume(kPatience));
    worker.Hold();
    worker.AwaitHeld(); // the worker is inside DoWork and serves nothing
    EXPECT_FALSE(worker.Pause(0));
    EXPECT_FALSE(worker.IsPaused());
    worker.Release();
    EXPECT_TRUE(worker.Pause(kPatience));
    EXPECT_TRUE(worker.IsPaused());
    EXPECT_TRUE(worker.Resume(kPatience));
    EXPECT_FALSE(worker.IsPaused());
    EXPECT_TRUE(worker.Shutdown(kPatience));
}

// Waits on the signal as the real clock does, but counts a controller's wait (1000 ms) that is
// not ended by a notification within two real seconds; a worker's cycle (100 ms) waits at most
// 20 real ms.
class SignalledSleep final : public WorkerSleep {
public:
    void MilliSecondSleep(std::uint32_t) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::uint32_t WaitForSignal(std::uint32_t milliseconds, WorkerSignal& signal,
                                const std::function<bool()>& done) override {
        const bool controller = milliseconds == 1000;
        const auto end =
            std::chrono::steady_clock::now() +
            (controller ? std::chrono::milliseconds(2000) : std::chrono::milliseconds(20));
        std::unique_lock<std::mutex> lock(signal.mutex);
        while (!done()) {
            if (signal.changed.wait_until(lock, end) == std::cv_status::timeout) {
                if (controller) ++fUnwoken;
                return 0;
            }
        }
        return milliseconds;
    }
    int Unwoken() const { return fUnwoken; }

private:
    std::atomic<int> fUnwoken{0};
};

TEST(BackgroundWorker, EveryRequestWakesTheOtherSideInsteadOfWaitingOutItsTurn) {
    const Testing::ThreadsGone threadsGone;
    SignalledSleep sleep;
    RecordingWorker worker(true, sleep, 0);
    worker.Launch();
    EXPECT_TRUE(worker.Resume(1));
    EXPECT_FALSE(worker.IsPaused());
    EXPECT_TRUE(worker.Pause(1));
    EXPECT_TRUE(worker.IsPaused());
    EXPECT_TRUE(worker.Resume(1));
    EXPECT_TRUE(worker.Shutdown(1));
    EXPECT_TRUE(worker.IsFinished());
    EXPECT_EQ(sleep.Unwoken(), 0) << "a controller waited out its whole second";
}

// The real clock, counting the waits of every thread but the one that made it (the controller).
class CountingRealSleep final : public WorkerSleep {
public:
    CountingRealSleep() : WorkerSleep(RealWorkerSleep().EndsAtSignal()) {}
    void MilliSecondSleep(std::uint32_t milliseconds) override {
        RealWorkerSleep().MilliSecondSleep(milliseconds);
    }
    std::uint32_t WaitForSignal(std::uint32_t milliseconds, WorkerSignal& signal,
                                const std::function<bool()>& done) override {
        if (std::this_thread::get_id() != fController) ++fWorkerWaits;
        return RealWorkerSleep().WaitForSignal(milliseconds, signal, done);
    }
    int WorkerWaits() const { return fWorkerWaits; }

private:
    const std::thread::id fController = std::this_thread::get_id();
    std::atomic<int> fWorkerWaits{0};
};

// An idle worker costs a wake-up per piece of work, not one every 100 ms: it waits out its
// delay, or its pause, in one wait that a request still ends at once.
TEST(BackgroundWorker, WithTheRealClockAWorkerWakesForItsWorkAndItsRequestsOnly) {
    const Testing::ThreadsGone threadsGone;
    using Clock = std::chrono::steady_clock;
    {
        CountingRealSleep sleep;
        RecordingWorker worker(false, sleep, 300);
        const Clock::time_point started = Clock::now();
        worker.Launch();
        while (worker.Calls() < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(600)) << "the delay is kept";
        const int waits = sleep.WorkerWaits();
        EXPECT_TRUE(worker.Shutdown(kPatience));
        EXPECT_LE(waits, 3) << "woken " << waits << " times for 3 calls of DoWork";
    }
    {
        CountingRealSleep sleep;
        RecordingWorker worker(true, sleep, 0);
        worker.Launch();
        std::this_thread::sleep_for(std::chrono::milliseconds(350));
        EXPECT_LE(sleep.WorkerWaits(), 1) << "a paused worker woke without a request";
        const Clock::time_point asked = Clock::now();
        EXPECT_TRUE(worker.Resume(kPatience));
        // Far below the minute a paused worker waits at a time, whatever the machine's load.
        EXPECT_LT(Clock::now() - asked, std::chrono::seconds(10));
        while (worker.Calls() < 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(worker.Shutdown(kPatience));
    }
}

TEST(BackgroundWorker, TheRealClockEndsAWaitOnceTheSignalBringsWhatItWaitsFor) {
    WorkerSignal signal;
    std::atomic<bool> flag{false};
    const std::function<bool()> done = [&flag] { return flag.load(); };
    // Nothing comes: the whole wait is spent.
    EXPECT_EQ(RealWorkerSleep().WaitForSignal(2, signal, done), 0u);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        flag = true;
        signal.Notify();
    });
    EXPECT_GT(RealWorkerSleep().WaitForSignal(60000, signal, done), 0u);
    setter.join();
    // Already there: answered without waiting.
    EXPECT_GT(RealWorkerSleep().WaitForSignal(60000, signal, done), 0u);
}

} // namespace
