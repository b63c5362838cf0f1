// The recursive POSIX mutex behind AccessLock.
#include "foundation/io/platformhelpers/UnixAccessLock.h"

#include "foundation/core/threads/UnixMutexError.h"

#include <cerrno>

namespace UnixPlatform {

namespace {

void Check(int code) {
    if (code != 0) throw MutexError(code);
}

// Attributes for a recursive mutex, destroyed with the object.
class RecursiveAttributes {
public:
    RecursiveAttributes() {
        Check(pthread_mutexattr_init(&attributes_));
        const int code = pthread_mutexattr_settype(&attributes_, PTHREAD_MUTEX_RECURSIVE);
        if (code != 0) {
            pthread_mutexattr_destroy(&attributes_);
            throw MutexError(code);
        }
    }
    ~RecursiveAttributes() { pthread_mutexattr_destroy(&attributes_); }
    RecursiveAttributes(const RecursiveAttributes&) = delete;
    RecursiveAttributes& operator=(const RecursiveAttributes&) = delete;

    const pthread_mutexattr_t* Get() const { return &attributes_; }

private:
    pthread_mutexattr_t attributes_;
};

} // namespace

AccessLock::AccessLock() {
    const RecursiveAttributes attributes;
    Check(pthread_mutex_init(&mutex_, attributes.Get()));
}

AccessLock::~AccessLock() {
    pthread_mutex_destroy(&mutex_);
}

void AccessLock::Lock() {
    Check(pthread_mutex_lock(&mutex_));
}

bool AccessLock::TryLock() {
    const int code = pthread_mutex_trylock(&mutex_);
    if (code == EBUSY) return false;
    Check(code);
    return true;
}

void AccessLock::Unlock() {
    Check(pthread_mutex_unlock(&mutex_));
}

} // namespace UnixPlatform
