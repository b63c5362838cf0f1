// PortableThread: a detached POSIX thread with a stack of at least 512 KiB, and the rule of who
// frees the thread object. In run-to-completion mode the thread frees it when its function has
// returned; the creator never sees it after a successful start. In wait-for-abandon mode the
// owner may watch IsComplete() and must call Abandon() exactly once when it no longer needs the
// object; the thread frees it once both the function has returned and the owner has abandoned it.
//
// A wait-for-abandon owner that sleeps between looks at IsComplete may have a WakeSignal raised
// when the function has returned (RaiseOnCompletion).
//
// LaunchThread starts a function on such a thread and forgets it.
#pragma once

#include <pthread.h>

#include <atomic>

class WakeSignal;

class PortableThread {
public:
    using ThreadFunction = void (*)(void*);

    PortableThread(ThreadFunction function, void* argument, bool runToCompletion);
    PortableThread(const PortableThread&) = delete;
    PortableThread& operator=(const PortableThread&) = delete;

    // Starts `function(argument)` on a new thread that frees its object; false (nothing started)
    // for a null function or when the thread cannot be made.
    static bool RunPortableThread(ThreadFunction function, void* argument);
    // A started wait-for-abandon thread; null for a null function or a failed start.
    static PortableThread* CreatePortableThread(ThreadFunction function, void* argument);
    // The same, not started: the caller calls Start (and frees the object if that fails).
    static PortableThread* CreatePortableThreadSuspended(ThreadFunction function, void* argument);

    // Creates the thread, once: a second call returns true and does nothing. A failing threads
    // call is reported on standard error ("Unable to pthread_create (11)") and gives false.
    bool Start();
    // Called by the thread when the function has returned.
    void Complete();
    bool IsComplete() const { return fComplete.load(); }
    // Raises `signal` once the function has returned (at once when it has already); the owner
    // calls it before Abandon, and `signal` must outlive the thread.
    void RaiseOnCompletion(WakeSignal& signal);
    // The owner gives the object to the thread; it must not touch it afterwards.
    void Abandon();
    bool IsAbandoned() const { return fAbandoned.load(); }
    // True once a wait-for-abandon Start no longer touches the object.
    bool StartReturned() const { return fStartReturned.load(); }

    // The entries the thread runs, given its start record.
    static void* WaitForCompletion(void* record);
    static void* WaitForAbandon(void* record);
    // 524288 (512 KiB).
    static unsigned MinimumStackSize();

private:
    std::atomic<bool> fAbandoned{false};
    std::atomic<bool> fComplete{false};
    std::atomic<WakeSignal*> fCompletionSignal{nullptr};
    ThreadFunction fFunction;
    void* fArgument;
    std::atomic<bool> fNotYetStarted{true};
    // Set when a wait-for-abandon Start is done with the object.
    std::atomic<bool> fStartReturned{false};
    bool fRunToCompletion;
    pthread_t fThreadId{};
};

extern "C" void* WaitForCompletion_c(void* record);
extern "C" void* WaitForAbandon_c(void* record);

// Runs `function(argument)` on a new thread of its own. Throws ThreadPoolError when the thread
// cannot be made.
void LaunchThread(PortableThread::ThreadFunction function, void* argument);
