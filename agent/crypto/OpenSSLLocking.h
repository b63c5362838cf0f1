// The locks and thread identities the crypto library's older interface asks its user for, and
// the routines that free the library's per-thread and process state. A newer library locks by
// itself and ignores the callbacks (the binding maps them to nothing); they are installed all
// the same so that an older library is safe from every thread.
#pragma once

#include "foundation/core/threads/Mutex.h"

#include <cstddef>
#include <memory>

// The library's static locks: one mutex per lock number, and beside each the slot that holds
// the acquisition while the library holds the lock.
class OpenSSLMutexes {
public:
    // Creates `count` mutexes and empty slots, once; later calls do nothing. Throws
    // std::bad_alloc when they cannot be made.
    void Create(std::size_t count);
    std::size_t Count() const noexcept { return count_; }
    // Waits for mutex `n` and keeps the acquisition in slot `n`.
    void Lock(std::size_t n);
    // Empties slot `n`, releasing mutex `n`.
    void Unlock(std::size_t n);
    // Mutex `n` (n < Count()).
    Mutex& At(std::size_t n) noexcept { return mutexes_[n]; }

private:
    std::size_t count_ = 0;
    std::unique_ptr<Mutex[]> mutexes_;
    std::unique_ptr<AutoMutexAquisition[]> held_;
};

// The process's locks, created by InstallOpenSSLLocking and never freed.
OpenSSLMutexes& TheOpenSSLMutexes();

// Creates the process's locks (CRYPTO_num_locks of them) and installs LockingCallback and
// IDCallback into the bound library.
void InstallOpenSSLLocking();

// The library's locking callback: bit 0 of `mode` set locks `n`, clear unlocks it. A lock
// number outside the created ones is ignored.
void LockingCallback(int mode, int n, const char* file, int line);
// The calling thread's identity for the library.
unsigned long IDCallback();

// Registers ThreadExitRoutine for every ending thread and ExitRoutine at process exit, once per
// process.
void RegisterOpenSSLExitRoutines();
// Frees what the ending thread holds of the library (FreeCryptoThreadState).
void ThreadExitRoutine();
// Frees the library's tables at process exit.
void ExitRoutine();
