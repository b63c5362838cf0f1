// The relevance "swap": total, used and free swap space in bytes, read from the kernel's memory
// summary and kept in a process-wide cache that an engine cache clear makes stale after ten
// minutes (or at once when the clock went back).
#pragma once

#include "foundation/core/time/Instant.h"

#include <cstdint>

class swap_info {
public:
    static constexpr const char* inspectorTypeName = "swap";

    // The cached amounts, read first when the cache is stale; -1 while no read has succeeded.
    swap_info();

    std::int64_t total = -1;
    std::int64_t used = -1;
    std::int64_t free = -1;
};

// The cache hook: stale when `until` is before the last read or more than ten minutes after it.
void ClearSwapCache(Instant& until, void* context);
// Tests only: back to the state of a new process (stale, amounts -1).
void ResetSwapCacheForTesting();
