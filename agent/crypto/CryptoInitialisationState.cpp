// The crypto initialisation state and its queries.
#include "agent/crypto/CryptoInitialisationState.h"

#include "agent/crypto/CryptoSetUpErrors.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"

CryptoInitialisationState& CryptoInitialisationState::The() {
    // Never destroyed: threads may still ask while the process exits.
    static auto* state = new CryptoInitialisationState;
    return *state;
}

bool CryptoInitialisationState::IsOpenSSLInitialized() {
    AutoMutexAquisition hold(mutex_);
    return initialized_;
}

void CryptoInitialisationState::CheckOpenSSLInitialized() {
    if (!IsOpenSSLInitialized()) throw OpenSSLNotInitialized();
}

bool CryptoInitialisationState::CurrentFIPSMode() noexcept {
    try {
        AutoMutexAquisition hold(mutex_);
        return initialized_ && Crypto().FIPS_mode() != 0;
    } catch (...) {
        return false;
    }
}

const char* CryptoInitialisationState::CurrentOpenSSLVersion() {
    CheckOpenSSLInitialized();
    // The version text of the library version (0) is a constant of the library.
    return Crypto().SSLeay_version(0);
}

const char* CryptoInitialisationState::CurrentCryptoLibName() {
    CheckOpenSSLInitialized();
    AutoMutexAquisition hold(mutex_);
    return libraryName_;
}

void CryptoInitialisationState::MarkInitialized(const char* libraryName) {
    libraryName_ = libraryName;
    initialized_ = true;
}

// The queries on the process's state first finish a set-up that was put off to the first need
// (DeferCryptoSetUp), as the answer is about the set-up done.
bool IsOpenSSLInitialized() {
    RunDeferredCryptoSetUp();
    return CryptoInitialisationState::The().IsOpenSSLInitialized();
}

void CheckOpenSSLInitialized() {
    RunDeferredCryptoSetUp();
    CryptoInitialisationState::The().CheckOpenSSLInitialized();
}

bool CurrentFIPSMode() noexcept {
    try {
        RunDeferredCryptoSetUp();
    } catch (...) {
        // Whatever stopped the set-up, the library is not in FIPS mode.
    }
    return CryptoInitialisationState::The().CurrentFIPSMode();
}

bool UsingFIPSCryptoLib() noexcept {
    return CurrentFIPSMode();
}

const char* CurrentOpenSSLVersion() {
    RunDeferredCryptoSetUp();
    return CryptoInitialisationState::The().CurrentOpenSSLVersion();
}

const char* CurrentCryptoLibName() {
    RunDeferredCryptoSetUp();
    return CryptoInitialisationState::The().CurrentCryptoLibName();
}
