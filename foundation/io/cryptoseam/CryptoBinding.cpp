// The process's crypto binding and the scoped replacements of it.
#include "foundation/io/cryptoseam/CryptoBinding.h"

#include "foundation/io/cryptoseam/CryptoStandInSupport.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace {

std::atomic<ScopedCryptoBinding*> innermostBinding{nullptr};

std::atomic<const CryptoLibrary*> processLibrary{nullptr};
std::mutex processBinding;
// Every library bound for the process, kept (and reachable) until the process ends.
std::vector<const CryptoLibrary*>* const boundLibraries = new std::vector<const CryptoLibrary*>;

// The set-up put off by DeferCryptoSetUp. The run lock is recursive so that the set-up's own
// calls of Crypto() go through; both objects outlive the process's last call.
std::atomic<bool> setUpDeferred{false};
std::recursive_mutex* const deferredSetUpRun = new std::recursive_mutex;
std::function<void()>* const deferredSetUp = new std::function<void()>;

// Bound at the first successful call unless the set-up bound one before. Libraries are never
// unloaded: objects of the library may be in use until the process ends.
const CryptoFunctions& ProcessCryptoFunctions() {
    if (const CryptoLibrary* library = processLibrary.load(std::memory_order_acquire))
        return library->Functions();
    RunDeferredCryptoSetUp();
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

void FreeCryptoThreadState() noexcept {
    const CryptoLibrary* library = processLibrary.load(std::memory_order_acquire);
    if (library == nullptr) return;
    // The newer library frees all the thread holds of it in one call; the older one's call, which
    // the newer one keeps as a call that does nothing, frees the thread's error queue.
    if (const auto stop = SupportFunction<void (*)()>(CryptoSupport::OPENSSL_thread_stop))
        stop();
    else
        library->Functions().ERR_remove_state(0);
}

const CryptoLibrary& BindProcessCryptoLibrary(const std::string& path) {
    return BindProcessCryptoLibrary(std::make_unique<CryptoLibrary>(path));
}

const CryptoLibrary& BindProcessCryptoLibrary(std::unique_ptr<CryptoLibrary> library) {
    std::lock_guard<std::mutex> lock(processBinding);
    boundLibraries->push_back(library.get());
    library.release();
    processLibrary.store(boundLibraries->back(), std::memory_order_release);
    return *boundLibraries->back();
}

void DeferCryptoSetUp(std::function<void()> setUp) {
    std::lock_guard<std::recursive_mutex> lock(*deferredSetUpRun);
    *deferredSetUp = std::move(setUp);
    setUpDeferred.store(static_cast<bool>(*deferredSetUp), std::memory_order_release);
}

void RunDeferredCryptoSetUp() {
    if (!setUpDeferred.load(std::memory_order_acquire)) return;
    std::lock_guard<std::recursive_mutex> lock(*deferredSetUpRun);
    if (!setUpDeferred.load(std::memory_order_relaxed)) return;
    setUpDeferred.store(false, std::memory_order_relaxed);
    const std::function<void()> setUp = std::move(*deferredSetUp);
    *deferredSetUp = nullptr;
    setUp();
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
