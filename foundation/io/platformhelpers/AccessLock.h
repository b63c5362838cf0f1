// AccessLock, the system's recursive lock, and AccessLocker, which holds it for its own lifetime:
//
//     AccessLocker locker(lock);   // locked until the end of the scope, also on an exception
#pragma once

#include "foundation/io/platformhelpers/UnixAccessLock.h"

class AccessLock : public UnixPlatform::AccessLock {
public:
    AccessLock() = default;
};

class AccessLocker {
public:
    explicit AccessLocker(UnixPlatform::AccessLock& lock) : lock_(lock) { lock_.Lock(); }
    ~AccessLocker() {
        try {
            lock_.Unlock();
        } catch (...) {
            // Only a lock that the scope did not hold can fail to unlock; nothing to give back.
        }
    }
    AccessLocker(const AccessLocker&) = delete;
    AccessLocker& operator=(const AccessLocker&) = delete;

private:
    UnixPlatform::AccessLock& lock_;
};
