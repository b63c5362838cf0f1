// AutoThread owns one started thread and waits for it when destroyed, unless ownership is handed
// on. ThreadGroup owns any number of started threads together with the work each runs, drops the
// finished ones without blocking, and waits for all of them when destroyed. Both are used by the
// one thread that owns them; they take no lock of their own.
#pragma once

#include "agent/settings/process/UnixThread.h"
#include "foundation/core/threads/Callable.h"
#include "foundation/core/threads/SharingPtr.h"

#include <list>
#include <memory>
#include <utility>

using Thread = UnixPlatform::Thread;
using ThreadWork = Callable<void (*)()>;

class AutoThread {
public:
    AutoThread() = default;
    // Starts a thread that runs `work`, which the caller keeps alive until the thread is joined.
    // Throws UnixPlatform::ThreadError when the thread cannot start.
    static AutoThread CreateThread(ThreadWork& work);
    // An owner of an existing handle.
    static AutoThread Seize(Thread thread);

    // Ownership moves: the source is empty afterwards. The thread held before is joined first.
    AutoThread(AutoThread&& other) noexcept;
    AutoThread& operator=(AutoThread&& other);
    AutoThread(const AutoThread&) = delete;
    AutoThread& operator=(const AutoThread&) = delete;
    // Joins the held thread.
    ~AutoThread();

    // Gives up the thread; destroying this owner then does nothing.
    Thread Release();
    void Swap(AutoThread& other) noexcept;

private:
    explicit AutoThread(Thread thread) : m_thread(std::move(thread)) {}

    Thread m_thread;
};

// TryJoinThread is the platform's (UnixPlatform::TryJoinThread, found through the handle's type):
// true for the empty handle, false while the thread runs, a finished thread is joined.

class ThreadGroup {
public:
    using Entry = std::pair<Thread, SharingPtr<ThreadWork>>;

    ThreadGroup() = default;
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;
    // JoinAll.
    ~ThreadGroup();

    // Takes the work and starts a thread on it. When starting fails the work is deleted and the
    // group is unchanged.
    void CreateThread(std::unique_ptr<ThreadWork> work);
    // Joins and drops the finished threads; never waits for a running one. Survivors keep their
    // order.
    void ReapFinishedThreads();
    // Waits for every thread in start order, then drops them all.
    void JoinAll();
    // Drops every entry without waiting; the threads go on and free their work when they end.
    void AbandonThreads();
    // Finished threads not yet reaped count.
    unsigned NumberOfThreads() const;
    // ReapFinishedThreads, then the count.
    unsigned NumberOfActiveThreads();

    static bool TryJoinThreadGroupPair(Entry entry);
    static void JoinThreadGroupPair(Entry entry);

private:
    std::list<Entry> threads;
};
