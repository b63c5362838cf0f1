// The process's crypto binding and the scoped replacements of it.
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace {

std::atomic<ScopedCryptoBinding*> innermostBinding{nullptr};

std::atomic<const CryptoLibrary*> processLibrary{nullptr};
std::mutex processBinding;
// Every library bound for the process, kept (and reachable) until the process ends.
std::vector<const CryptoLibrary*>* const boundLibraries = new std::vector<const CryptoLibrary*>;

// Bound at the first successful call unless the set-up bound one before. Libraries are never
// unloaded: objects of the library may be in use until the process ends.
const CryptoFunctions& ProcessCryptoFunctions() {
    if (const CryptoLibrary* library = processLibrary.load(std::memory_order_acquire))
        return library->Functions();
    std::lock_guard<std::mutex> lock(processBinding);
    if (!processLibrary.load(std::memory_order_relaxed)) {
        boundLibraries->push_back(new CryptoLibrary(CryptoLibrary::defaultPath));
        processLibrary.store(boundLibraries->back(), std::memory_order_release);
    }
    return processLibrary.load(std::memory_order_relaxed)->Functions();
}

} // namespace

const CryptoFunctions& Crypto() {
    if (ScopedCryptoBinding* scoped = innermostBinding.load(std::memory_order_acquire))
        return scoped->Functions();
    return ProcessCryptoFunctions();
}

const CryptoLibrary& BindProcessCryptoLibrary(const std::string& path) {
    auto library = std::make_unique<CryptoLibrary>(path);
    std::lock_guard<std::mutex> lock(processBinding);
    boundLibraries->push_back(library.get());
    library.release();
    processLibrary.store(boundLibraries->back(), std::memory_order_release);
    return *boundLibraries->back();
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
