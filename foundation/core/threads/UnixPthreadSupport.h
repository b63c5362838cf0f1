// Small helpers for calling POSIX thread functions: turning a non-zero result into an exception,
// and scoped owners of a locked internal mutex and of a condition attribute object, so that a
// throw leaves neither behind.
#pragma once

#include <pthread.h>

namespace UnixPlatform {

// Throws E(code) when `code` is not 0.
template <class E>
void ThrowError(int code) {
    if (code != 0) throw E(code);
}

// Locks a POSIX mutex for the life of the object (a failure throws E with the result).
template <class E>
class LockedPthreadInternalMutex {
public:
    explicit LockedPthreadInternalMutex(pthread_mutex_t& mutex) : mutex_(mutex) {
        ThrowError<E>(pthread_mutex_lock(&mutex_));
    }
    ~LockedPthreadInternalMutex() { pthread_mutex_unlock(&mutex_); }

    LockedPthreadInternalMutex(const LockedPthreadInternalMutex&) = delete;
    LockedPthreadInternalMutex& operator=(const LockedPthreadInternalMutex&) = delete;

    pthread_mutex_t& Get() const { return mutex_; }

private:
    pthread_mutex_t& mutex_;
};

// A condition attribute object with default attributes, destroyed with the object.
template <class E>
class CondAttr {
public:
    CondAttr() { ThrowError<E>(pthread_condattr_init(&attributes_)); }
    ~CondAttr() { pthread_condattr_destroy(&attributes_); }

    CondAttr(const CondAttr&) = delete;
    CondAttr& operator=(const CondAttr&) = delete;

    const pthread_condattr_t* Get() const { return &attributes_; }

private:
    pthread_condattr_t attributes_;
};

// Initialises `condition` through a temporary attribute object; failures throw E.
template <class E>
void InitializeConditionVariable(pthread_cond_t& condition) {
    CondAttr<E> attributes;
    ThrowError<E>(pthread_cond_init(&condition, attributes.Get()));
}

} // namespace UnixPlatform
