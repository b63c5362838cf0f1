// CriticalSectionPL: a lock that hands out tokens. A CriticalSectionTokenPL holds the lock from
// its making until the last of its copies is destroyed, so that a holder can pass the token on
// (copy it into an object that outlives the scope) and the lock stays held as long as any copy
// lives. The copies must all die on the thread that made the token, which is the thread that holds
// the lock.
#pragma once

#include "foundation/io/platformhelpers/AccessLock.h"

#include <memory>

class CriticalSectionTokenPL {
public:
    // Locks `lock` (blocking).
    explicit CriticalSectionTokenPL(UnixPlatform::AccessLock& lock);

    // Copies share the one hold of the lock.
    CriticalSectionTokenPL(const CriticalSectionTokenPL&) = default;
    CriticalSectionTokenPL& operator=(const CriticalSectionTokenPL&) = default;
    ~CriticalSectionTokenPL() = default;

private:
    std::shared_ptr<AccessLocker> hold_;
};

class CriticalSectionPL {
public:
    CriticalSectionPL() = default;
    CriticalSectionPL(const CriticalSectionPL&) = delete;
    CriticalSectionPL& operator=(const CriticalSectionPL&) = delete;

    // A token that holds the section's lock (blocking until it is free or held by this thread).
    CriticalSectionTokenPL GetToken() const { return CriticalSectionTokenPL(lock_); }

private:
    mutable AccessLock lock_;
};
