// Threadable: the body of a detached thread that nobody joins. The object is reference counted:
// its owner holds a ThreadableRef, the running thread holds another, and whichever lets go last
// deletes it, so an owner may drop a job that is still running and the thread may outlive its
// owner. Run starts Main once on a thread with a stack of at least 512 KiB; the thread reports
// only through three flags: finished, unhandled exception (Main threw, or the thread could not
// be made) and time-out abort (kept for its readers; nothing sets it).
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

class Threadable {
public:
    Threadable() = default;
    Threadable(const Threadable&) = delete;
    Threadable& operator=(const Threadable&) = delete;
    virtual ~Threadable() = default;

    // The thread's work.
    virtual void Main() = 0;

    // Starts the thread; a second call does nothing. Never throws: a failure sets the unhandled
    // exception and finished flags.
    void Run();

    std::uint32_t AddReference();
    // Never goes below 0.
    std::uint32_t RemoveReference();
    // The count now. An owner that keeps the object itself (not through a ThreadableRef) holds
    // one reference and waits for the count to fall back to 1: the thread has then let go and
    // touches the object no more.
    std::uint32_t References();
    // Blocks until the count is at most `count`, woken as each reference goes rather than by
    // looking again and again. An owner that keeps the object itself waits with 1 for its thread
    // to let go; on return the thread touches the object no more.
    void AwaitReferencesAtMost(std::uint32_t count);

    void ThreadFinished() { finished_.store(true); }
    void UnhandledException() { unhandledException_.store(true); }
    bool GetFinished() const { return finished_.load(); }
    bool GetUnhandledException() const { return unhandledException_.load(); }
    bool GetTimeoutAbort() const { return timeoutAbort_.load(); }

    // The stack a thread is given when the platform's default is `platformDefault`: at least
    // 512 KiB (0x80000).
    static std::size_t StackSizeFor(std::size_t platformDefault);
    static constexpr std::size_t minimumStackSize = 0x80000;

private:
    void Failed();

    std::uint32_t references_ = 0;
    std::mutex lock_;
    // Signalled, under `lock_`, whenever a reference goes.
    std::condition_variable released_;
    pthread_t thread_{};
    bool started_ = false;
    std::atomic<bool> finished_{false};
    std::atomic<bool> unhandledException_{false};
    std::atomic<bool> timeoutAbort_{false};
};

// A counted reference to a Threadable; the last one deletes the object.
class ThreadableRef {
public:
    ThreadableRef() = default;
    explicit ThreadableRef(Threadable* threadable);
    ThreadableRef(const ThreadableRef& other);
    ThreadableRef& operator=(const ThreadableRef& other);
    // Drops the reference; deletes the object when it was the last one. Never throws.
    ~ThreadableRef();

    void Main();
    void Run();
    void ThreadFinished();
    void UnhandledException();
    // An empty reference answers true.
    bool GetFinished() const;
    bool GetTimeoutAbort() const;
    bool GetUnhandledException() const;
    Threadable* GetThreadable() const { return threadable_; }

private:
    void Release() noexcept;

    Threadable* threadable_ = nullptr;
};

// The start routine of every Threadable thread; `argument` is a heap-allocated ThreadableRef,
// which it deletes when Main has returned. Answers null.
extern "C" void* WindowsThreadFunc(void* argument);
