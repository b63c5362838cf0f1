// The crypto library's static locks, its thread identities and its exit routines.
#include "agent/crypto/OpenSSLLocking.h"

#include "foundation/core/threads/ThreadExit.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <pthread.h>

#include <cstdlib>
#include <mutex>

// Gives the library one mutex per static lock number and a thread identity, and frees its
// per-thread and process state at exit. InstallOpenSSLLocking creates the mutexes before it
// installs the callbacks, as LockingCallback ignores every number until Create has set the count.
void OpenSSLMutexes::Create(std::size_t count) {
    if (mutexes_) return;
    // Kept in a local until both arrays exist: if the second allocation throws, mutexes_ stays
    // null and a later call can try again.
    auto mutexes = std::make_unique<Mutex[]>(count);
    held_ = std::make_unique<AutoMutexAquisition[]>(count);
    mutexes_ = std::move(mutexes);
    count_ = count;
}

void OpenSSLMutexes::Lock(std::size_t n) {
    if (n >= count_) return;
    // Waits before touching the slot, which until then belongs to the current holder.
    AutoMutexAquisition acquisition(mutexes_[n]);
    held_[n] = std::move(acquisition);
}

void OpenSSLMutexes::Unlock(std::size_t n) {
    if (n >= count_) return;
    held_[n] = AutoMutexAquisition();
}

OpenSSLMutexes& TheOpenSSLMutexes() {
    // Never destroyed: the library may take a lock while the process exits.
    static auto* mutexes = new OpenSSLMutexes;
    return *mutexes;
}

void InstallOpenSSLLocking() {
    const CryptoFunctions& crypto = Crypto();
    const int count = crypto.CRYPTO_num_locks();
    TheOpenSSLMutexes().Create(count > 0 ? static_cast<std::size_t>(count) : 0);
    crypto.CRYPTO_set_locking_callback(LockingCallback);
    crypto.CRYPTO_set_id_callback(IDCallback);
}

void LockingCallback(int mode, int n, const char*, int) {
    if (n < 0) return;
    // Only bit 0 decides: mode 5 locks and mode 6 unlocks.
    if (mode & 1)
        TheOpenSSLMutexes().Lock(static_cast<std::size_t>(n));
    else
        TheOpenSSLMutexes().Unlock(static_cast<std::size_t>(n));
}

unsigned long IDCallback() {
    // pthread_t is an integer of pointer size on this platform.
    return static_cast<unsigned long>(pthread_self());
}

void RegisterOpenSSLExitRoutines() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        AtThreadExit(ThreadExitRoutine);
        std::atexit(ExitRoutine);
    });
}

void ThreadExitRoutine() {
    FreeCryptoThreadState();
}

void ExitRoutine() {
    // An exception leaving an atexit routine would end the process through std::terminate.
    try {
        const CryptoFunctions& crypto = Crypto();
        crypto.EVP_cleanup();
        crypto.ERR_remove_state(0);
        crypto.ERR_free_strings();
        crypto.CRYPTO_cleanup_all_ex_data();
    } catch (...) {
    }
}
