// The copier registry: a list of copier functions in registration order, guarded by one
// (recursive) mutex that is held for the whole search, rethrows included.
#include "foundation/text/errors/ExceptionCopier.h"

#include "foundation/core/threads/Mutex.h"
#include "foundation/text/errors/CopiedStdException.h"
#include "foundation/text/errors/ExceptionCannotBeCopied.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

struct CopierRegistry {
    Mutex mutex;
    std::vector<ExceptionCopier> copiers;
};

CopierRegistry& Registry() {
    static CopierRegistry registry;
    return registry;
}

// Created during static initialisation, before any thread but the main one can ask for it.
[[maybe_unused]] const bool registryCreated = (Registry(), true);

// The substitutes are leaves of the class tree, so registering them here cannot make a copier
// registered elsewhere lose to a base class; a copy of a copy keeps their class.
const ExceptionCopierRegistration<CopiedStdException> copiedStdExceptionCopier;
const ExceptionCopierRegistration<ExceptionCannotBeCopied> cannotBeCopiedCopier;

AutoPtr<CaughtException> NotCopied() {
    return AutoPtr<CaughtException>(
        new CaughtExceptionOfType<ExceptionCannotBeCopied>(ExceptionCannotBeCopied()));
}

// The copy made by `copier`, or null when it let the handled exception (`handled`) through. Any
// other exception is a failure of the copier itself and is passed on.
AutoPtr<CaughtException> TryCopier(ExceptionCopier copier, const std::exception_ptr& handled) {
    try {
        return copier();
    } catch (...) {
        if (std::current_exception() != handled) throw;
        return nullptr;
    }
}

} // namespace

void RegisterExceptionCopierFunction(ExceptionCopier copier) {
    CopierRegistry& registry = Registry();
    AutoMutexAquisition hold(registry.mutex);
    std::vector<ExceptionCopier>& copiers = registry.copiers;
    if (std::find(copiers.begin(), copiers.end(), copier) == copiers.end())
        copiers.push_back(copier);
}

AutoPtr<CaughtException> CopyCurrentException() {
    const std::exception_ptr handled = std::current_exception();
    if (!handled) return NotCopied();
    CopierRegistry& registry = Registry();
    AutoMutexAquisition hold(registry.mutex);
    // By index: a copier may register another one (the mutex is recursive) and grow the list.
    for (std::size_t i = registry.copiers.size(); i-- > 0;) {
        AutoPtr<CaughtException> copy = TryCopier(registry.copiers[i], handled);
        if (copy) return copy;
    }
    return NotCopied();
}

void ConsumeAndThrowACopy(AutoPtr<CaughtException> caught) {
    if (caught) caught->ThrowACopy();
    // Reached only for an empty holder (or one whose ThrowACopy broke its contract).
    throw ExceptionCannotBeCopied();
}
