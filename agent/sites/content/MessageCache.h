// MessageCache: the parsed messages of recently used content messages, reference-counted. An
// entry in use is never evicted; unreferenced entries wait on the free list, the most recently
// released at its head, and at capacity a new entry first evicts the one released longest ago.
// When every entry is referenced the cache grows past its capacity, and each entry released
// while the count is above it is deleted at once. MessageReference is the scoped handle.
#pragma once

#include <cstdint>

class CachedMessage;
class MessageFile;
class MessageLocation;

class MessageCache {
public:
    static constexpr std::uint32_t defaultCapacity = 1250;

    explicit MessageCache(std::uint32_t capacity = defaultCapacity) : m_capacity(capacity) {}
    MessageCache(const MessageCache&) = delete;
    MessageCache& operator=(const MessageCache&) = delete;
    // Deletes the unreferenced entries; referenced ones must be gone already.
    ~MessageCache();

    // The process-wide cache, made on first use with the default capacity.
    static MessageCache& TheMessageCache();

    // The location's cached message with one more reference; read from its file when the
    // location has none (MessageFileError when that fails: nothing is cached then).
    CachedMessage* AddReference(MessageLocation& location);
    // One reference fewer; at none the entry waits on the free list.
    void DeleteCacheReference(CachedMessage* entry);
    // Deletes every unreferenced entry, or every one whose location lies in `file`.
    void ReleaseAll();
    void ReleaseAll(MessageFile& file);
    // Deletes the entry whatever its references (its location goes away).
    void DeleteCachedMessage(CachedMessage* entry);

    std::uint32_t Capacity() const { return m_capacity; }
    // Cached messages in existence.
    std::uint32_t Count() const { return m_count; }

private:
    CachedMessage* AddCachedMessage(MessageLocation& location);
    void AddToHeadOfFreeList(CachedMessage* entry);
    void ExtractFromFreeList(CachedMessage* entry);

    std::uint32_t m_capacity;
    std::uint32_t m_count = 0;
    CachedMessage* m_freeHead = nullptr;
    CachedMessage* m_freeTail = nullptr;
};
