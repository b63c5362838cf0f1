// The recursive mutex: owner and hold count live under the internal POSIX mutex; the condition is
// signalled each time the count returns to 0 so that one waiter can take the lock.
#include "foundation/core/threads/UnixMutex.h"

#include "foundation/core/threads/UnixPthreadSupport.h"

#include <cerrno>

namespace UnixPlatform {

Mutex::Mutex() {
    ThrowError<MutexError>(pthread_mutex_init(&internal_, nullptr));
    try {
        InitializeConditionVariable<MutexError>(condition_);
    } catch (...) {
        pthread_mutex_destroy(&internal_);
        throw;
    }
}

Mutex::~Mutex() {
    pthread_mutex_destroy(&internal_);
    pthread_cond_destroy(&condition_);
}

bool Mutex::Available() const {
    return count_ == 0 || pthread_equal(owner_, pthread_self());
}

void Mutex::Acquire() {
    owner_ = pthread_self();
    ++count_;
}

void Mutex::Release() {
    // Releasing a lock the caller does not hold would drive the count negative and leave the
    // mutex unavailable for ever.
    if (count_ == 0 || !pthread_equal(owner_, pthread_self())) throw MutexError(EPERM);
    if (--count_ == 0) ThrowError<MutexError>(pthread_cond_signal(&condition_));
}

Mutex* WaitForMutex(Mutex& mutex) {
    LockedPthreadInternalMutex<MutexError> locked(mutex.internal_);
    while (!mutex.Available())
        ThrowError<MutexError>(pthread_cond_wait(&mutex.condition_, &mutex.internal_));
    mutex.Acquire();
    return &mutex;
}

Mutex* TryMutex(Mutex& mutex) {
    LockedPthreadInternalMutex<MutexError> locked(mutex.internal_);
    if (!mutex.Available()) return nullptr;
    mutex.Acquire();
    return &mutex;
}

void ReleaseMutex(Mutex* mutex) {
    if (!mutex) return;
    LockedPthreadInternalMutex<MutexError> locked(mutex->internal_);
    mutex->Release();
}

} // namespace UnixPlatform
