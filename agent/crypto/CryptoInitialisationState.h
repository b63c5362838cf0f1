// Whether the crypto library has been bound and set up, and the queries that crypto entry points
// make before they touch it. The set-up (CryptoSetUp.h) runs under this state's mutex and marks
// the state initialised; nothing marks it back.
//
// The process has one state (The()); the free functions below ask it. Tests make their own.
#pragma once

#include "foundation/core/threads/Mutex.h"

class CryptoInitialisationState {
public:
    CryptoInitialisationState() = default;
    CryptoInitialisationState(const CryptoInitialisationState&) = delete;
    CryptoInitialisationState& operator=(const CryptoInitialisationState&) = delete;

    // The process's state.
    static CryptoInitialisationState& The();

    bool IsOpenSSLInitialized();
    // Returns when initialised, else throws OpenSSLNotInitialized.
    void CheckOpenSSLInitialized();
    // False before the set-up, else whether the library runs in FIPS mode. Never throws.
    bool CurrentFIPSMode() noexcept;
    // The library's version text. Throws OpenSSLNotInitialized before the set-up.
    const char* CurrentOpenSSLVersion();
    // The file stem of the bound build ("libZELcrypto" or "libZELcryptoFIPS"). Throws
    // OpenSSLNotInitialized before the set-up.
    const char* CurrentCryptoLibName();

    // For the set-up, which holds the mutex from its start to its end.
    Mutex& SetUpMutex() noexcept { return mutex_; }
    // Called with the mutex held: the set-up bound the build `libraryName` (a text that lives as
    // long as the process) and is done with it.
    void MarkInitialized(const char* libraryName);
    // Called with the mutex held.
    bool InitializedLocked() const noexcept { return initialized_; }

private:
    Mutex mutex_;
    bool initialized_ = false;
    // One of the stem constants of CryptoLibraryBinding.h; set once, with `initialized_`.
    const char* libraryName_ = "";
};

// The queries on the process's state.
bool IsOpenSSLInitialized();
void CheckOpenSSLInitialized();
bool CurrentFIPSMode() noexcept;
bool UsingFIPSCryptoLib() noexcept;
const char* CurrentOpenSSLVersion();
const char* CurrentCryptoLibName();
