// ProcessCounts: the running-instance table of the application-usage feature. Each entry is one
// identity of a tracked program (two identity texts and a start time) with the number of its
// instances running. The process-table scan adds entries with their counts (AddIdentify); the
// start and end events of the measurement log move the counts (UpdateCounts). Not thread-safe:
// a table belongs to one reader at a time.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/core/time/Instant.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/textops/TextComparison.h"

#include <cstddef>
#include <cstdint>

// The kind of a logged event. Logs may hold other values; they count as neither kind.
enum class LogMeasureEventType : std::uint32_t {
    ProgramStart = 1,
    ProgramEnd = 2,
};

struct ProcessIdentity {
    // Same identity: both texts equal ignoring ASCII case, and the same start time.
    bool Is(const UStringRef<UTF8>& first, const UStringRef<UTF8>& second, Instant start) const;

    std::uint32_t count = 0;
    Instant start;
    CopiedUString<UTF8> secondIdentity;
    CopiedUString<UTF8> firstIdentity;
    ProcessIdentity* next = nullptr;
};

class ProcessCounts {
public:
    // The owner's storage routine for entries: called with null and a size, it returns storage of
    // that size, aligned for any object, or null when there is none; called with that storage and
    // 0, it takes the storage back.
    using Allocator = void* (*)(void* storage, std::size_t size);
    // An Allocator over the free store.
    static void* FreeStoreAllocator(void* storage, std::size_t size);

    explicit ProcessCounts(Allocator allocate = FreeStoreAllocator) : allocate_(allocate) {}
    ProcessCounts(const ProcessCounts&) = delete;
    ProcessCounts& operator=(const ProcessCounts&) = delete;
    ~ProcessCounts() { Reset(); }

    // Adds an entry with `count` instances at the head of the list, unless the identity is
    // already there (then nothing changes). Throws std::bad_alloc when the routine has no storage.
    void AddIdentify(const UStringRef<UTF8>& first, const UStringRef<UTF8>& second, Instant start,
                     std::uint32_t count);

    // Applies one logged event to the identity's count and returns its entry, or null:
    //   start of a known identity: count + 1;
    //   any other kind for a known identity: count - 1, or null (count unchanged) when it is 0;
    //   end of an unknown identity: null, nothing added;
    //   any other kind for an unknown identity: a new entry with count 1.
    ProcessIdentity* UpdateCounts(LogMeasureEventType kind, const UStringRef<UTF8>& first,
                                  const UStringRef<UTF8>& second, Instant start);

    // Releases every entry; the list is empty afterwards.
    void Reset() noexcept;

    // The newest entry; each entry's `next` leads to the older ones.
    ProcessIdentity* First() const { return head_; }

private:
    ProcessIdentity* Find(const UStringRef<UTF8>& first, const UStringRef<UTF8>& second,
                          Instant start) const;
    // A complete entry at the head of the list.
    ProcessIdentity* Push(const UStringRef<UTF8>& first, const UStringRef<UTF8>& second,
                          Instant start, std::uint32_t count);

    Allocator allocate_;
    ProcessIdentity* head_ = nullptr;
};
