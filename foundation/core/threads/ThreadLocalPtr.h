// ThreadLocalPtr<T, Policy>: a pointer with one value per thread, none until the thread sets it.
// Each instance registers itself as a thread-local disposer, so that a thread ending through
// DoThreadExitRoutines clears its value and, under DisposeByDeleting, deletes the object.
#pragma once

#include "foundation/core/threads/Callable.h"
#include "foundation/core/threads/ThreadExit.h"
#include "foundation/core/threads/UnixThreadLocalKey.h"

// Policies: what clearing a thread's value does to the object it pointed to.
struct DoNotDispose {
    template <class T>
    static void Dispose(T*) {}
};
struct DisposeByDeleting {
    template <class T>
    static void Dispose(T* object) {
        delete object;
    }
};

template <class T, class Policy = DoNotDispose>
class ThreadLocalPtr final : public Callable<void (*)()> {
public:
    ThreadLocalPtr() { CallThreadLocalDisposerAtThreadExit(this); }
    // Leaves the disposer list, then clears the calling thread's value as the disposer does.
    // Values of other threads are left to their owners.
    ~ThreadLocalPtr() override {
        RemoveThreadLocalDisposer(this);
        (*this)();
    }

    ThreadLocalPtr(const ThreadLocalPtr&) = delete;
    ThreadLocalPtr& operator=(const ThreadLocalPtr&) = delete;

    T* Get() const { return static_cast<T*>(UnixPlatform::GetThreadLocalValue(key_)); }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    // Stores `value` as the calling thread's value. The previous object is not disposed of.
    ThreadLocalPtr& operator=(T* value) {
        if (value != Get()) UnixPlatform::SetThreadLocalValue(key_, value);
        return *this;
    }

    // The disposer: sets the calling thread's value to none and disposes of the old object.
    void operator()() override {
        T* value = Get();
        if (!value) return;
        UnixPlatform::SetThreadLocalValue(key_, nullptr);
        Policy::Dispose(value);
    }

private:
    UnixPlatform::ThreadLocalKey key_;
};
