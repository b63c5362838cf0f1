// Thread-specific data keys and the mapping of their POSIX results to exceptions.
#include "foundation/core/threads/UnixThreadLocalKey.h"

#include <cerrno>

namespace UnixPlatform {

ThreadLocalKey::ThreadLocalKey() {
    switch (pthread_key_create(&key_, nullptr)) {
    case 0:
        return;
    case EAGAIN:
        throw TooManyThreadLocalKeys();
    case ENOMEM:
        throw InsufficientMemoryToCreateThreadLocalKey();
    default:
        throw UnknownThreadLocalError();
    }
}

// Deleting a key this object created cannot fail; a destructor must not throw in any case.
ThreadLocalKey::~ThreadLocalKey() {
    pthread_key_delete(key_);
}

void* GetThreadLocalValue(const ThreadLocalKey& key) {
    return pthread_getspecific(key.Key());
}

void SetThreadLocalValue(const ThreadLocalKey& key, void* value) {
    switch (pthread_setspecific(key.Key(), value)) {
    case 0:
        return;
    case ENOMEM:
        throw InsufficientMemoryToCreateThreadLocalKey();
    case EINVAL:
        throw InvalidThreadLocalKey();
    default:
        throw UnknownThreadLocalError();
    }
}

} // namespace UnixPlatform
