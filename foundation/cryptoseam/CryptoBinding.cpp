// The process's crypto binding and the scoped replacements of it.
#include "foundation/cryptoseam/CryptoBinding.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<ScopedCryptoBinding*> innermostBinding{nullptr};

// Loaded at the first successful call and never unloaded: objects of the library may be in use
// until the process ends.
const CryptoFunctions& ProcessCryptoFunctions() {
    static std::atomic<const CryptoLibrary*> bound{nullptr};
    static std::mutex binding;
    if (const CryptoLibrary* library = bound.load(std::memory_order_acquire))
        return library->Functions();
    std::lock_guard<std::mutex> lock(binding);
    if (!bound.load(std::memory_order_relaxed))
        bound.store(new CryptoLibrary(CryptoLibrary::defaultPath), std::memory_order_release);
    return bound.load(std::memory_order_relaxed)->Functions();
}

} // namespace

const CryptoFunctions& Crypto() {
    if (ScopedCryptoBinding* scoped = innermostBinding.load(std::memory_order_acquire))
        return scoped->Functions();
    return ProcessCryptoFunctions();
}

ScopedCryptoBinding::ScopedCryptoBinding(const CryptoFunctions& functions)
    : functions_(functions), previous_(innermostBinding.load()) {
    innermostBinding.store(this);
}

ScopedCryptoBinding::ScopedCryptoBinding(const std::string& libraryPath)
    : libraryPath_(libraryPath), previous_(innermostBinding.load()) {
    innermostBinding.store(this);
}

ScopedCryptoBinding::~ScopedCryptoBinding() {
    innermostBinding.store(previous_);
}

const CryptoFunctions& ScopedCryptoBinding::Functions() {
    if (functions_) return *functions_;
    if (!library_) library_ = std::make_unique<CryptoLibrary>(libraryPath_);
    return library_->Functions();
}
