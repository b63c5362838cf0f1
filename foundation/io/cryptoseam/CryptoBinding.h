// Crypto(): the crypto-library functions that every caller goes through, and
// ScopedCryptoBinding, the seam through which tests put another table or another library file
// in their place.
//
// The process's library is the one the agent's crypto set-up binds (BindProcessCryptoLibrary);
// a program that never runs that set-up gets CryptoLibrary::defaultPath at its first call of
// Crypto(). When loading fails the call throws the load error, and the next call tries again;
// once bound, a library stays loaded for the rest of the process and Crypto() only reads a
// pointer.
//
// A program may also put its set-up off until the library is first needed (DeferCryptoSetUp).
#pragma once

#include "foundation/io/cryptoseam/CryptoFunctions.h"
#include "foundation/io/cryptoseam/CryptoLibrary.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The table of the innermost ScopedCryptoBinding, else the process's bound library.
const CryptoFunctions& Crypto();

// Loads the library file at `path` and makes it the process's library from now on (throws the
// load errors of CryptoLibrary, leaving the previous binding in place). A library bound before
// stays loaded, since callers may still hold its functions or objects.
const CryptoLibrary& BindProcessCryptoLibrary(const std::string& path);
// The same for a library loaded beforehand.
const CryptoLibrary& BindProcessCryptoLibrary(std::unique_ptr<CryptoLibrary> library);

// Frees what the calling thread holds of the process's library (its error queue, its random
// generators), as each thread that used the library does when its work ends: state left for the
// thread's own end is lost when that comes after the library's clean-up at the process's exit.
// Nothing when no library is bound for the process; a later call of the library on the thread
// makes its state again.
void FreeCryptoThreadState() noexcept;

// Puts the process's set-up off: `setUp` runs once, at the first call of RunDeferredCryptoSetUp()
// or of Crypto() that finds no library bound for the process (outside any ScopedCryptoBinding),
// and is expected to bind one. Calls it makes itself go on as if nothing were deferred; calls on
// other threads wait for it to end. What it throws reaches the caller that set it off; it is
// not run again. A later call replaces a set-up that has not run; an empty one cancels it.
void DeferCryptoSetUp(std::function<void()> setUp);
// Runs the deferred set-up when one is waiting: for whoever asks about the set-up before any
// call of Crypto().
void RunDeferredCryptoSetUp();

// While it lives, Crypto() answers with the binding it was made with; the previous binding comes
// back when it is destroyed. Bindings nest and must be destroyed in reverse order. This is a test
// seam: it is not meant for use while other threads make crypto calls.
class ScopedCryptoBinding {
public:
    // Crypto() answers a copy of `functions`: typically a bound table with some entries replaced
    // to simulate a library in FIPS mode or a failing digest.
    explicit ScopedCryptoBinding(const CryptoFunctions& functions);
    // Crypto() loads the library file at `path` at its first call in this scope, and throws the
    // load errors of CryptoLibrary (and again at each call) while that fails.
    explicit ScopedCryptoBinding(const std::string& libraryPath);
    ~ScopedCryptoBinding();
    ScopedCryptoBinding(const ScopedCryptoBinding&) = delete;
    ScopedCryptoBinding& operator=(const ScopedCryptoBinding&) = delete;

    // The table this binding stands for (loading its library file first when needed).
    const CryptoFunctions& Functions();

private:
    std::optional<CryptoFunctions> functions_;
    std::string libraryPath_;
    std::unique_ptr<CryptoLibrary> library_;
    ScopedCryptoBinding* previous_;
};
