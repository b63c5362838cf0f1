// ReaderWriterLock: one POSIX reader-writer lock, with scoped shared (ReadLockAquisition) and
// exclusive (WriteLockAquisition) holds. Every failed lock call throws PthreadError with its code.
#pragma once

#include <pthread.h>

class ReaderWriterLock {
public:
    // Creates the lock with default attributes.
    ReaderWriterLock();
    // Destroys the lock. A failure here cannot be thrown from a destructor and is dropped.
    ~ReaderWriterLock();
    ReaderWriterLock(const ReaderWriterLock&) = delete;
    ReaderWriterLock& operator=(const ReaderWriterLock&) = delete;

    void LockShared();
    void LockExclusive();
    void Unlock();

private:
    pthread_rwlock_t lock_;
};

// Holds a lock from construction until Release or destruction, whichever comes first; the lock is
// released once. Release throws PthreadError when the unlock fails; the destructor does not throw.
class LockAquisition {
public:
    LockAquisition(const LockAquisition&) = delete;
    LockAquisition& operator=(const LockAquisition&) = delete;
    ~LockAquisition();

    void Release();

protected:
    LockAquisition() = default;
    // Records a lock the caller has just taken.
    void Held(ReaderWriterLock& lock) { lock_ = &lock; }

private:
    ReaderWriterLock* lock_ = nullptr;
};

class ReadLockAquisition : public LockAquisition {
public:
    explicit ReadLockAquisition(ReaderWriterLock& lock);
};

class WriteLockAquisition : public LockAquisition {
public:
    explicit WriteLockAquisition(ReaderWriterLock& lock);
};
