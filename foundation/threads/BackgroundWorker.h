// BackgroundWorker: the base of the agent's long-running workers. Its thread calls DoWork again
// after the delay DoWork returned, rounded up to a multiple of 100 ms, and serves the shutdown,
// pause and resume requests that a controlling thread sets and waits on. Worker and controller
// share atomic flags: the worker looks at them every 100 ms, a controller every second. With the
// real clock both also wait on a condition that every request and acknowledgement signals, so a
// request is served, and its controller told, as soon as the other side can act; the worker then
// waits out a whole delay, or a pause, in one wait, and wakes only for its work or a request.
//
// The worker object must outlive its thread: destroy it only after Shutdown has returned true.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

// A worker's step ends because a pause or shutdown of the worker was requested.
class InterruptWorkException : public DebuggableException {};

// What a worker and its controllers signal each other through: a change of one of their flags.
struct WorkerSignal {
    std::mutex mutex;
    std::condition_variable changed;
    // Wakes every waiter; call it after the flag has changed.
    void Notify();
};

// How workers and their controllers wait: the real clock unless a test gives its own.
class WorkerSleep {
public:
    // With `endsAtSignal` the sleep's WaitForSignal ends as soon as `done` answers true (as the
    // real clock's does), so that a worker may wait out its whole delay, or a pause, in one wait
    // instead of looking at its flags every 100 ms. A sleep with a clock of its own spends each
    // wait whole; a worker then waits in 100 ms steps, each of which sees the requests made
    // meanwhile.
    explicit WorkerSleep(bool endsAtSignal = false) : endsAtSignal_(endsAtSignal) {}
    virtual ~WorkerSleep() = default;
    virtual void MilliSecondSleep(std::uint32_t milliseconds) = 0;
    // Waits up to `milliseconds`, or less once `done` answers true after `signal` was notified;
    // answers the milliseconds left, 0 when the whole wait was spent.
    // optional: a sleep with a clock of its own (a test's) spends the whole wait through
    // MilliSecondSleep, so that its clock sees it; the real clock wakes at the signal.
    virtual std::uint32_t WaitForSignal(std::uint32_t milliseconds, WorkerSignal& signal,
                                        const std::function<bool()>& done);
    bool EndsAtSignal() const { return endsAtSignal_; }

private:
    const bool endsAtSignal_;
};
WorkerSleep& RealWorkerSleep();

class BackgroundWorker {
public:
    // With `startPaused` the worker calls DoWork only after a Resume.
    explicit BackgroundWorker(bool startPaused, WorkerSleep& sleep = RealWorkerSleep());
    virtual ~BackgroundWorker() = default;
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    // Starts the worker thread. Throws ThreadPoolError when it cannot be made.
    void Launch();

    // Each request sets its flag and waits up to `seconds` (one test a second; 0: no wait) for
    // the worker to act on it, answering whether it did. A request that runs out stays set, so
    // the worker still acts on it later. Every Pause and Resume waits for its own
    // acknowledgement, never for one of an earlier request.
    virtual bool Shutdown(unsigned long seconds);
    virtual bool Pause(unsigned long seconds);
    bool Resume(unsigned long seconds);

    bool IsFinished() const { return fFinished.load(); }
    bool IsPaused() const { return fPaused.load(); }
    // A shutdown or pause request that the worker has not served yet.
    bool IsShutdownRequested() const { return fShutdownRequested.load(); }
    bool IsPauseRequested() const { return fPauseRequested.load(); }

protected:
    // One cycle of the work; answers the delay in milliseconds before the next.
    virtual unsigned long DoWork() = 0;
    // Called on the requesting thread: wake whatever DoWork may be blocked on.
    // optional: a worker whose DoWork never blocks has nothing to wake.
    virtual void NotifyShutdownRequested() {}
    // optional: a worker whose DoWork never blocks sees a pause request at its next turn.
    virtual void NotifyPauseRequested() {}
    // Stores the paused flag; subclasses stop or restart their own activity and call the base.
    virtual void SetPausedFlag(bool paused);

private:
    static void ThreadRoutine(void* worker);
    void Run();
    void ServeRequests();
    bool WaitFor(const std::atomic<bool>& flag, unsigned long seconds);
    // One cycle's wait: serves a request that comes meanwhile and ends early at a shutdown.
    void WaitOneCycle();
    // Waits up to `milliseconds` or until a request comes; answers the milliseconds left.
    std::uint32_t WaitForRequest(std::uint32_t milliseconds);
    bool RequestPending() const;

    std::atomic<bool> fShutdownRequested{false};
    std::atomic<bool> fFinished{false};
    std::atomic<bool> fPauseRequested{false};
    std::atomic<bool> fPauseAcknowledged{false};
    std::atomic<bool> fResumeRequested{false};
    std::atomic<bool> fResumeAcknowledged{false};
    const bool fStartPaused;
    std::atomic<bool> fPaused;
    WorkerSleep& fSleep;
    WorkerSignal fSignal;
};

// Pauses a worker for its own lifetime: Pause(seconds) when made, Resume(seconds) when destroyed;
// both results are ignored.
class PauseBackgroundWorker {
public:
    PauseBackgroundWorker(BackgroundWorker& worker, unsigned long seconds);
    ~PauseBackgroundWorker();
    PauseBackgroundWorker(const PauseBackgroundWorker&) = delete;
    PauseBackgroundWorker& operator=(const PauseBackgroundWorker&) = delete;

private:
    BackgroundWorker& fWorker;
    unsigned long fSeconds;
};
