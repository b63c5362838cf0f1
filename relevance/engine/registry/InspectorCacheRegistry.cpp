// The cache registration list: a doubly linked list whose nodes live inside the callers'
// CacheRegistrationBlocks, guarded by one Mutex. The list is a function-local static touched by
// every block's constructor, so it outlives every static block. The registry's
// own block registers the refresh of the local time zone.
#include "relevance/engine/registry/InspectorCacheRegistry.h"

#include "foundation/core/threads/Mutex.h"
#include "foundation/core/time/TimeZone.h"

#include <ctime>
#include <limits>
#include <new>

namespace {

struct CacheRegistration {
    CacheClearCallback callback;
    void* context;
    CacheRegistration* previous;
    CacheRegistration* next;
};

static_assert(sizeof(CacheRegistration) <= CacheRegistrationBlock::kSize);
static_assert(alignof(CacheRegistration) <= alignof(std::max_align_t));

struct Registry {
    Mutex mutex;
    CacheRegistration* first = nullptr;
    CacheRegistration* last = nullptr;

    void Append(CacheRegistration* node) {
        node->previous = last;
        node->next = nullptr;
        (last ? last->next : first) = node;
        last = node;
    }
    void Remove(CacheRegistration* node) {
        (node->previous ? node->previous->next : first) = node->next;
        (node->next ? node->next->previous : last) = node->previous;
    }
};

Registry& Caches() {
    static Registry registry;
    return registry;
}

// Registers the zone refresh during static initialisation and takes it off again at exit. It lives
// in this file, beside ClearInspectorCaches, so that every program that clears the caches links it.
CacheRegistrationBlock timeZoneRefreshRegistration(&RefreshEngineTimeZoneOnCacheClear, nullptr);

} // namespace

CacheRegistrationBlock::CacheRegistrationBlock() {
    Caches();
}

CacheRegistrationBlock::CacheRegistrationBlock(CacheClearCallback callback, void* context) {
    Register_Cache(this, kSize, callback, context);
}

CacheRegistrationBlock::~CacheRegistrationBlock() {
    Unregister_Cache(this);
}

void Register_Cache(CacheRegistrationBlock* block, unsigned long size, CacheClearCallback callback,
                    void* context) {
    if (!block || size < sizeof(CacheRegistration)) throw CacheRegistrationBlockTooSmall();
    Registry& registry = Caches();
    AutoMutexAquisition lock(registry.mutex);
    if (block->registered_)
        registry.Remove(std::launder(reinterpret_cast<CacheRegistration*>(block->storage_)));
    auto* node = ::new (block->storage_) CacheRegistration{callback, context, nullptr, nullptr};
    registry.Append(node);
    block->registered_ = true;
}

void Unregister_Cache(CacheRegistrationBlock* block) {
    if (!block) return;
    Registry& registry = Caches();
    AutoMutexAquisition lock(registry.mutex);
    if (!block->registered_) return;
    registry.Remove(std::launder(reinterpret_cast<CacheRegistration*>(block->storage_)));
    block->registered_ = false;
}

void ClearInspectorCaches(bool everything) {
    Registry& registry = Caches();
    AutoMutexAquisition lock(registry.mutex);
    // Instant::Now() has whole-second resolution; time() gives the same reading.
    const Instant until = everything
                              ? Instant(std::numeric_limits<std::int64_t>::max())
                              : Instant(static_cast<std::int64_t>(std::time(nullptr)) * 1000000);
    for (CacheRegistration* node = registry.first; node;) {
        CacheRegistration* next = node->next;
        Instant instant = until; // each callback gets its own copy
        node->callback(instant, node->context);
        node = next;
    }
}

void ThreadLocalInspectorCacheBase::OnClearCache(Instant&, void* context) {
    static_cast<ThreadLocalInspectorCacheBase*>(context)->ClearCache();
}

void ThreadLocalInspectorCacheBase::RegisterForClearing() {
    Register_Cache(&block_, CacheRegistrationBlock::kSize, &OnClearCache, this);
}

void ThreadLocalInspectorCacheBase::UnregisterFromClearing() {
    Unregister_Cache(&block_);
}

void RefreshEngineTimeZoneOnCacheClear(Instant&, void*) {
    RefreshTimeZoneInfo();
}
