// BackgroundWorker: the worker loop and the controller's requests.
#include "foundation/threads/BackgroundWorker.h"

#include "foundation/threads/PortableThread.h"

#include <chrono>
#include <thread>

namespace {

constexpr unsigned long kCycleMilliseconds = 100;
constexpr std::uint32_t kControllerWaitMilliseconds = 1000;

class ClockSleep final : public WorkerSleep {
public:
    void MilliSecondSleep(std::uint32_t milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

} // namespace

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
    for (; !flag && seconds > 0; --seconds)
        fSleep.MilliSecondSleep(kControllerWaitMilliseconds);
    return flag;
}

bool BackgroundWorker::Shutdown(unsigned long seconds) {
    fShutdownRequested = true;
    NotifyShutdownRequested();
    return WaitFor(fFinished, seconds);
}

bool BackgroundWorker::Pause(unsigned long seconds) {
    fPauseAcknowledged = false;
    fPauseRequested = true;
    NotifyPauseRequested();
    return WaitFor(fPauseAcknowledged, seconds);
}

bool BackgroundWorker::Resume(unsigned long seconds) {
    fResumeAcknowledged = false;
    fResumeRequested = true;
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
        fPauseAcknowledged = true;
    } else if (fResumeRequested.exchange(false)) {
        SetPausedFlag(false);
        fResumeAcknowledged = true;
    }
}

void BackgroundWorker::Run() {
    SetPausedFlag(fStartPaused);
    unsigned long remaining = 0;
    while (!fShutdownRequested) {
        ServeRequests();
        if (!fPaused && remaining == 0) remaining = DoWork();
        remaining = remaining < kCycleMilliseconds ? 0 : remaining - kCycleMilliseconds;
        fSleep.MilliSecondSleep(kCycleMilliseconds);
    }
    // The controller may destroy the worker as soon as it sees it finished: that comes last.
    fShutdownRequested = false;
    fFinished = true;
}

PauseBackgroundWorker::PauseBackgroundWorker(BackgroundWorker& worker, unsigned long seconds)
    : fWorker(worker), fSeconds(seconds) {
    fWorker.Pause(fSeconds);
}

PauseBackgroundWorker::~PauseBackgroundWorker() {
    fWorker.Resume(fSeconds);
}
