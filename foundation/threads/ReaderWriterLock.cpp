// ReaderWriterLock: the pthread_rwlock calls behind the lock and its scoped holds.
#include "foundation/threads/ReaderWriterLock.h"

#include "foundation/threads/PthreadError.h"

ReaderWriterLock::ReaderWriterLock() {
    ThrowPthreadError(pthread_rwlock_init(&lock_, nullptr));
}

ReaderWriterLock::~ReaderWriterLock() {
    pthread_rwlock_destroy(&lock_);
}

void ReaderWriterLock::LockShared() {
    ThrowPthreadError(pthread_rwlock_rdlock(&lock_));
}

void ReaderWriterLock::LockExclusive() {
    ThrowPthreadError(pthread_rwlock_wrlock(&lock_));
}

void ReaderWriterLock::Unlock() {
    ThrowPthreadError(pthread_rwlock_unlock(&lock_));
}

LockAquisition::~LockAquisition() {
    if (lock_ == nullptr) return;
    try {
        lock_->Unlock();
    } catch (...) {
        // Nothing can be reported from a destructor; the lock stays as the platform left it.
    }
}

void LockAquisition::Release() {
    if (lock_ == nullptr) return;
    ReaderWriterLock* lock = lock_;
    lock_ = nullptr;
    lock->Unlock();
}

ReadLockAquisition::ReadLockAquisition(ReaderWriterLock& lock) {
    lock.LockShared();
    Held(lock);
}

WriteLockAquisition::WriteLockAquisition(ReaderWriterLock& lock) {
    lock.LockExclusive();
    Held(lock);
}
