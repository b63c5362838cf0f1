// The inspector cache registry: a process-wide list of callbacks, guarded by a Mutex, that
// ClearInspectorCaches calls in registration order to drop cached inspector results. Each
// registration lives in caller-owned storage, a CacheRegistrationBlock. The registry registers
// the refresh of the local time zone itself, so that every clearing takes up a changed zone.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/threads/ThreadLocalPtr.h"
#include "foundation/core/time/Instant.h"

#include <cstddef>

// The block given to Register_Cache is missing or smaller than a registration.
class CacheRegistrationBlockTooSmall : public DebuggableException {};

using CacheClearCallback = void (*)(Instant& until, void* context);

// Storage for one cache registration. Constructed with a callback it registers itself, and any
// block still registered unregisters itself when destroyed; a static block is the usual owner:
//     static CacheRegistrationBlock block(&Callback, nullptr);
class CacheRegistrationBlock {
public:
    static constexpr std::size_t kSize = 64;

    // Empty storage, for Register_Cache.
    CacheRegistrationBlock();
    CacheRegistrationBlock(CacheClearCallback callback, void* context);
    ~CacheRegistrationBlock();

    CacheRegistrationBlock(const CacheRegistrationBlock&) = delete;
    CacheRegistrationBlock& operator=(const CacheRegistrationBlock&) = delete;

private:
    friend void Register_Cache(CacheRegistrationBlock*, unsigned long, CacheClearCallback, void*);
    friend void Unregister_Cache(CacheRegistrationBlock*);

    alignas(std::max_align_t) std::byte storage_[kSize];
    bool registered_ = false;
};

// Builds a registration of (callback, context) inside `block`, whose usable size is `size`
// bytes, and appends it to the list. A block that is already registered is moved to the end with
// the new callback. Throws CacheRegistrationBlockTooSmall for a null or too small block.
void Register_Cache(CacheRegistrationBlock* block, unsigned long size, CacheClearCallback callback,
                    void* context);
// Takes the block's registration off the list; nothing for a block that is not registered.
void Unregister_Cache(CacheRegistrationBlock* block);

// Calls every registered callback in list order, holding the list's mutex, with the instant up
// to which caches are stale: the largest Instant when `everything` is true, else the current
// time in whole seconds. A callback may unregister its own block, not another one.
void ClearInspectorCaches(bool everything);

// The cache callback, registered at start-up, through which every clearing of the inspector
// caches refreshes the platform's zone information (RefreshTimeZoneInfo). Both arguments are
// ignored.
void RefreshEngineTimeZoneOnCacheClear(Instant& until, void* context);

// The base of thread-local inspector caches: OnClearCache, registered with the object as
// context, calls its ClearCache on the thread that clears the caches.
class ThreadLocalInspectorCacheBase {
public:
    static void OnClearCache(Instant& until, void* context);
    virtual void ClearCache() = 0;

protected:
    ThreadLocalInspectorCacheBase() = default;
    ~ThreadLocalInspectorCacheBase() = default;

    // Derived classes register once fully built and unregister first thing in their destructor,
    // so ClearCache is never called on a partly built or destroyed object.
    void RegisterForClearing();
    void UnregisterFromClearing();

private:
    CacheRegistrationBlock block_;
};

// A thread-local cached value of type T, owned per thread; clearing the inspector caches drops
// and deletes the value of the calling thread.
template <class T>
class ThreadLocalInspectorCache final : public ThreadLocalInspectorCacheBase {
public:
    ThreadLocalInspectorCache() { RegisterForClearing(); }
    ~ThreadLocalInspectorCache() { UnregisterFromClearing(); }

    T* Get() const { return value_.Get(); }
    // Stores `value` for the calling thread, deleting the one held before.
    void Set(T* value) {
        T* previous = value_.Get();
        if (previous == value) return;
        value_ = value;
        delete previous;
    }
    void ClearCache() override { value_(); }

private:
    ThreadLocalPtr<T, DisposeByDeleting> value_;
};
