// UnixPlatform::Mutex: a recursive lock built from a POSIX mutex and a condition variable. The
// internal POSIX mutex is held only for a few instructions while the owner and hold count are
// read or changed; threads that wait for the lock sleep on the condition.
#pragma once

#include "foundation/core/threads/UnixMutexError.h"

#include <pthread.h>

#include <cstdint>

namespace UnixPlatform {

class Mutex;

// Blocks until the calling thread holds `mutex` (again, when it already does); returns it.
Mutex* WaitForMutex(Mutex& mutex);
// Takes `mutex` when it is free or already held by the calling thread and returns it;
// otherwise returns nullptr at once.
Mutex* TryMutex(Mutex& mutex);
// Gives back one acquisition of `mutex` (nothing for nullptr). Throws MutexError (EPERM) when the
// calling thread does not hold it.
void ReleaseMutex(Mutex* mutex);

class Mutex {
public:
    Mutex();
    ~Mutex();

    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

private:
    friend Mutex* WaitForMutex(Mutex&);
    friend Mutex* TryMutex(Mutex&);
    friend void ReleaseMutex(Mutex*);

    // The three are called with internal_ locked.
    bool Available() const;
    void Acquire();
    void Release();

    pthread_mutex_t internal_;
    pthread_cond_t condition_;
    pthread_t owner_{};
    std::int32_t count_ = 0;
};

} // namespace UnixPlatform
