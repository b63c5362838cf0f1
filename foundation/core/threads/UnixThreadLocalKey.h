// UnixPlatform::ThreadLocalKey: owns one POSIX thread-specific data key, created without a
// destructor function (thread-local values are disposed of by the thread-exit routines), and the
// errors of key creation and use.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"

#include <pthread.h>

namespace UnixPlatform {

class TooManyThreadLocalKeys : public DebuggableException {};
class InsufficientMemoryToCreateThreadLocalKey : public DebuggableException {};
class InvalidThreadLocalKey : public DebuggableException {};
class UnknownThreadLocalError : public DebuggableException {};

class ThreadLocalKey {
public:
    // Throws TooManyThreadLocalKeys (EAGAIN), InsufficientMemoryToCreateThreadLocalKey (ENOMEM)
    // or UnknownThreadLocalError.
    ThreadLocalKey();
    ~ThreadLocalKey();

    ThreadLocalKey(const ThreadLocalKey&) = delete;
    ThreadLocalKey& operator=(const ThreadLocalKey&) = delete;

    pthread_key_t Key() const { return key_; }

private:
    pthread_key_t key_;
};

// The calling thread's value for `key` (nullptr until set). Never fails.
void* GetThreadLocalValue(const ThreadLocalKey& key);
// Sets the calling thread's value. Throws InsufficientMemoryToCreateThreadLocalKey (ENOMEM),
// InvalidThreadLocalKey (EINVAL) or UnknownThreadLocalError.
void SetThreadLocalValue(const ThreadLocalKey& key, void* value);

} // namespace UnixPlatform
