// UnixPlatform::AccessLock: one recursive POSIX mutex. The thread that holds it may lock it
// again; each Lock needs its Unlock, on the same thread.
#pragma once

#include <pthread.h>

namespace UnixPlatform {

class AccessLock {
public:
    // Throws MutexError when the mutex cannot be made.
    AccessLock();
    ~AccessLock();
    AccessLock(const AccessLock&) = delete;
    AccessLock& operator=(const AccessLock&) = delete;

    // Blocks until the calling thread holds the lock. Throws MutexError on failure.
    void Lock();
    // Takes the lock when it is free or already held by the calling thread; false otherwise.
    bool TryLock();
    // Gives back one Lock. Throws MutexError (EPERM) when the calling thread does not hold it.
    void Unlock();

private:
    pthread_mutex_t mutex_;
};

} // namespace UnixPlatform
