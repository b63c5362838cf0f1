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

bool IsOpenSSLInitialized() {
    return CryptoInitialisationState::The().IsOpenSSLInitialized();
}

void CheckOpenSSLInitialized() {
    CryptoInitialisationState::The().CheckOpenSSLInitialized();
}

bool CurrentFIPSMode() noexcept {
    return CryptoInitialisationState::The().CurrentFIPSMode();
}

bool UsingFIPSCryptoLib() noexcept {
    return CurrentFIPSMode();
}

const char* CurrentOpenSSLVersion() {
    return CryptoInitialisationState::The().CurrentOpenSSLVersion();
}

const char* CurrentCryptoLibName() {
    return CryptoInitialisationState::The().CurrentCryptoLibName();
}
