// BackgroundWorker: the worker loop and the controller's requests.
#include "foundation/threads/BackgroundWorker.h"

#include "foundation/threads/PortableThread.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr unsigned long kCycleMilliseconds = 100;
constexpr std::uint32_t kControllerWaitMilliseconds = 1000;
// The longest single wait of a worker with the real clock: a paused one waits for its next
// request this long at a time.
constexpr unsigned long kLongestWait = 60000;

// The wait before the next DoWork: the delay rounded up to whole cycles, at least one.
unsigned long WholeCycles(unsigned long delay) {
    const unsigned long cycles = (delay + kCycleMilliseconds - 1) / kCycleMilliseconds;
    return (cycles == 0 ? 1 : cycles) * kCycleMilliseconds;
}

class ClockSleep final : public WorkerSleep {
public:
    ClockSleep() : WorkerSleep(true) {}
    void MilliSecondSleep(std::uint32_t milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    std::uint32_t WaitForSignal(std::uint32_t milliseconds, WorkerSignal& signal,
                                const std::function<bool()>& done) override {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
        std::unique_lock<std::mutex> lock(signal.mutex);
        if (!signal.changed.wait_until(lock, end, done)) return 0;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        // Woken with less than a millisecond to go: still woken, not timed out.
        return left > 0 ? static_cast<std::uint32_t>(left) : 1;
    }
};

} // namespace

void WorkerSignal::Notify() {
    // Taking the lock orders the change before a waiter's look at it, so no wake-up is lost.
    { const std::lock_guard<std::mutex> guard(mutex); }
    changed.notify_all();
}

std::uint32_t WorkerSleep::WaitForSignal(std::uint32_t milliseconds, WorkerSignal&,
                                         const std::function<bool()>&) {
    MilliSecondSleep(milliseconds);
    return 0;
}

WorkerSleep& RealWorkerSleep() {
    static ClockSleep sleep;
    return sleep;
}

BackgroundWorker::BackgroundWorker(bool startPaused, WorkerSleep& sleep)
    : fStartPaused(startPaused), fPaused(startPaused), fSleep(sleep) {}

void BackgroundWorker::Launch() {
    LaunchThread(&ThreadRoutine, this);
}

bool BackgroundWorker::WaitFor(const std::atomic<bool>& flag, unsigned long seconds) {
    const std::function<bool()> done = [&flag] { return flag.load(); };
    while (!flag && seconds > 0) {
        // A wait that was woken early has seen the flag; one spent whole counts a second.
        if (fSleep.WaitForSignal(kControllerWaitMilliseconds, fSignal, done) == 0) --seconds;
    }
    if (!flag) return false;
    // The worker sets its flags under the signal's lock: once that is free again the worker
    // touches this object no more for this acknowledgement (after "finished", never again).
    { const std::lock_guard<std::mutex> guard(fSignal.mutex); }
    return true;
}

bool BackgroundWorker::Shutdown(unsigned long seconds) {
    fShutdownRequested = true;
    fSignal.Notify();
    NotifyShutdownRequested();
    return WaitFor(fFinished, seconds);
}

bool BackgroundWorker::Pause(unsigned long seconds) {
    fPauseAcknowledged = false;
    fPauseRequested = true;
    fSignal.Notify();
    NotifyPauseRequested();
    return WaitFor(fPauseAcknowledged, seconds);
}

bool BackgroundWorker::Resume(unsigned long seconds) {
    fResumeAcknowledged = false;
    fResumeRequested = true;
    fSignal.Notify();
    return WaitFor(fResumeAcknowledged, seconds);
}

void BackgroundWorker::SetPausedFlag(bool paused) {
    fPaused = paused;
}

void BackgroundWorker::ThreadRoutine(void* worker) {
    static_cast<BackgroundWorker*>(worker)->Run();
}

// A pause is served before a resume that arrived in the same cycle; the resume waits a cycle.
void BackgroundWorker::ServeRequests() {
    // Taking the request before acknowledging it means a request made meanwhile stays set and
    // is served again next cycle, rather than lost.
    if (fPauseRequested.exchange(false)) {
        SetPausedFlag(true);
        const std::lock_guard<std::mutex> guard(fSignal.mutex);
        fPauseAcknowledged = true;
        fSignal.changed.notify_all();
    } else if (fResumeRequested.exchange(false)) {
        SetPausedFlag(false);
        const std::lock_guard<std::mutex> guard(fSignal.mutex);
        fResumeAcknowledged = true;
        fSignal.changed.notify_all();
    }
}

bool BackgroundWorker::RequestPending() const {
    return fShutdownRequested || fPauseRequested || fResumeRequested;
}

void BackgroundWorker::WaitOneCycle() {
    std::uint32_t left = kCycleMilliseconds;
    while (left > 0) {
        left = WaitForRequest(left);
        if (left == 0 || fShutdownRequested) return;
        ServeRequests();
    }
}

std::uint32_t BackgroundWorker::WaitForRequest(std::uint32_t milliseconds) {
    const std::function<bool()> pending = [this] { return RequestPending(); };
    return fSleep.WaitForSignal(milliseconds, fSignal, pending);
}

void BackgroundWorker::Run() {
    SetPausedFlag(fStartPaused);
    unsigned long remaining = 0;
    if (fSleep.EndsAtSignal()) {
        // `remaining` is the time to the next DoWork; a request ends a wait early and is served
        // at the top of the loop, and the wait then goes on for what is left of it.
        while (!fShutdownRequested) {
            ServeRequests();
            if (!fPaused && remaining == 0) remaining = WholeCycles(DoWork());
            const bool due = remaining > 0;
            const unsigned long wait =
                due ? std::min<unsigned long>(remaining, kLongestWait) : kLongestWait;
            const std::uint32_t left = WaitForRequest(static_cast<std::uint32_t>(wait));
            if (due) remaining -= wait - left;
        }
    } else {
        while (!fShutdownRequested) {
            ServeRequests();
            if (!fPaused && remaining == 0) remaining = DoWork();
            remaining = remaining < kCycleMilliseconds ? 0 : remaining - kCycleMilliseconds;
            WaitOneCycle();
        }
    }
    // The controller may destroy the worker as soon as it sees it finished: that comes last,
    // under the signal's lock, which the controller takes once more before it answers.
    fShutdownRequested = false;
    const std::lock_guard<std::mutex> guard(fSignal.mutex);
    fFinished = true;
    fSignal.changed.notify_all();
}

PauseBackgroundWorker::PauseBackgroundWorker(BackgroundWorker& worker, unsigned long seconds)
    : fWorker(worker), fSeconds(seconds) {
    fWorker.Pause(fSeconds);
}

PauseBackgroundWorker::~PauseBackgroundWorker() {
    fWorker.Resume(fSeconds);
}
