// The crypto set-up: binds the crypto library once per process, in the build the desired FIPS
// mode calls for, installs its locking, loads its tables, checks its random generator and
// switches FIPS mode on or off. Later refreshes only compare the running mode with the desired
// one: the mode of a running process never changes, a change needs a restart.
//
// The process has one set-up (The()), over the process's CryptoInitialisationState; the free
// functions below use it. Tests make their own over their own state.
#pragma once

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/CryptoSetUpContext.h"
#include "foundation/io/cryptoseam/CryptoLibrary.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <functional>
#include <memory>

// Receives one message, NUL-terminated local 8-bit text.
using CryptoSetUpSink = void (*)(const char* message);

class CryptoSetUp {
public:
    CryptoSetUp(CryptoInitialisationState& state, CryptoSetUpContext& context)
        : state_(state), context_(&context) {}
    CryptoSetUp(const CryptoSetUp&) = delete;
    CryptoSetUp& operator=(const CryptoSetUp&) = delete;

    // The process's set-up, over CryptoInitialisationState::The() and the context given to
    // SetContext (DefaultCryptoSetUpContext until then).
    static CryptoSetUp& The();
    void SetContext(CryptoSetUpContext& context) { context_ = &context; }
    const CryptoSetUpContext& Context() const { return *context_; }

    // The one-time set-up with the FIPS build when `fips`, else the ordinary build, looked for in
    // the folder of `location` when that names an existing file, in `location` itself otherwise,
    // and along the loader's search path when there is no location (ZEL_LIBPATH overrides all
    // three). Once set up, only checks that the running mode is `fips`.
    //
    // Throws Crypto_wrapper_load_library_Failed or Crypto_wrapper_load_function_Failed (nothing is
    // set up; a later call tries again), RandomGeneratorNotSeeded (likewise), and
    // ZEL_FIPS_mode_set_Failed when the mode cannot be entered (the library is then set up in
    // non-FIPS mode) or differs from the mode of an earlier set-up.
    void InitializeOpenSSL(bool fips, const FileLocation* location = nullptr);

    // The agent's entry point: takes the desired mode from the context for the action site's
    // `masthead`, sets the library up on the first call, and reports to `sink` (may be null) the
    // messages of `level` and below: 3 the configuration and library lines, 2 the success,
    // already-initialised and restart lines, 1 the failure lines. Returns false when a failure
    // must stop the caller: a FIPS mode required by the setting that cannot be entered, a
    // refused non-FIPS set-up, an unseeded generator. A FIPS mode asked for only by the masthead
    // that cannot be entered is reported and tolerated. The binding errors pass through; the
    // set-up is attempted only once per set-up object, so a later call reports the mode only.
    bool RefreshFipsModeFromConfiguration(const FileLocation& masthead, CryptoSetUpSink sink,
                                          unsigned long level);

    // The same, for a program that may never need the library: when the first refresh wants
    // the ordinary build, it only loads that build now (its load errors pass through as above)
    // and answers true; the rest of the set-up (tables, the generator check, the mode check)
    // and its messages wait for the first need of the library (DeferCryptoSetUp), where `failed`
    // is called when RefreshFipsModeFromConfiguration would have answered false. A first
    // refresh that wants FIPS mode, and every later one, runs at once. The set-up object must
    // outlive what it put off, or cancel it (DeferCryptoSetUp({})).
    bool RefreshFipsModeFromConfigurationWhenNeeded(const FileLocation& masthead,
                                                    CryptoSetUpSink sink, unsigned long level,
                                                    std::function<void()> failed);

private:
    bool Refresh(FipsModeConfiguration configuration, CryptoSetUpSink sink, unsigned long level);
    void SetUpLocked(bool fips, const FileLocation* location);
    void EnterFIPSMode(bool fips);
    bool FirstRefresh(FipsModeConfiguration configuration, CryptoSetUpSink sink,
                      unsigned long level);

    CryptoInitialisationState& state_;
    CryptoSetUpContext* context_;
    bool firstTime_ = true;
    // The ordinary build, loaded by a put-off first refresh and bound by the set-up it put off.
    std::unique_ptr<CryptoLibrary> loaded_;
};

// The process's set-up: CryptoSetUp::The().
void SetCryptoSetUpContext(CryptoSetUpContext& context);
// Whether a context was given (the process's set-up has another than the default one).
bool CryptoSetUpContextInstalled();
void InitializeOpenSSL(bool fips, const FileLocation* location = nullptr);
bool RefreshFipsModeFromConfiguration(const FileLocation& masthead, CryptoSetUpSink sink,
                                      unsigned long level);
bool RefreshFipsModeFromConfigurationWhenNeeded(const FileLocation& masthead, CryptoSetUpSink sink,
                                                unsigned long level, std::function<void()> failed);
