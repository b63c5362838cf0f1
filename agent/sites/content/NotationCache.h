// NotationCache: counted references to the notations of message locations, with a bounded number
// of loaded notations. A notation nobody references sits on the free list, the most recently
// released at its head; loading one more when the cache is full recycles the least recently
// released. NotationReference is the scoped way to reach a location's notation.
//
//     NotationReference notation(location);
//     if (notation->Flags() & MessageFlag::relevant) notation.Set()->SetUserRead(true);
//
// A dirty notation is flushed before it is destroyed; when that write fails the notation is kept
// (still dirty, still cached) so the change is not lost. When every cached notation is
// referenced, or none of the free ones can be written back, the cache grows past its capacity
// and shrinks back as references are released.
#pragma once

#include <cstdint>

class CachedNotation;
class MessageFile;
class MessageLocation;
class Notation;
class NotationFile;

class NotationCache {
public:
    static constexpr std::uint32_t defaultCapacity = 166;

    explicit NotationCache(std::uint32_t capacity = defaultCapacity);
    NotationCache(const NotationCache&) = delete;
    NotationCache& operator=(const NotationCache&) = delete;
    // Releases every free notation (ReleaseAll).
    ~NotationCache();

    static NotationCache& TheNotationCache();

    // The location's entry with one more reference; read from the store when the location has
    // none yet (the store's failure leaves, and nothing is attached).
    CachedNotation& AddReference(MessageLocation& location);
    // One reference fewer; the last puts the entry at the head of the free list, and a cache
    // above its capacity then drops its least recently released entry. Never throws.
    void DeleteCacheReference(CachedNotation& notation);
    // A new entry for `location` (created in the store when `isNew`, else read from it),
    // recycling the least recently released one when the cache is full.
    CachedNotation& AddCachedNotation(MessageLocation& location, bool isNew, std::uint64_t id);
    // Writes back and destroys a free entry; when the write fails the entry stays and the
    // failure leaves.
    void DeleteCachedNotation(CachedNotation& notation);

    // Destroy the free entries (of one content file, or of the content file of one notation
    // file), writing the dirty ones back. Referenced entries stay. An entry whose write fails
    // stays too; after the others are done the first failure leaves.
    void ReleaseAll();
    void ReleaseAll(const MessageFile& file);
    void ReleaseAll(const NotationFile& file);

    std::uint32_t Count() const { return m_count; }
    std::uint32_t Capacity() const { return m_capacity; }
    bool IsOnFreeList(const CachedNotation& notation) const;
    // An entry being destroyed leaves the cache's books (called by the entry).
    void Forget(CachedNotation& notation);

private:
    void AddToHeadOfFreeList(CachedNotation& notation);
    void ExtractFromFreeList(CachedNotation& notation);
    // The least recently released entry whose write-back succeeds, off the free list; null
    // when there is none.
    CachedNotation* TakeRecyclable();
    template <class Match>
    void ReleaseMatching(Match match);

    std::uint32_t m_capacity;
    std::uint32_t m_count = 0;
    CachedNotation* m_head = nullptr;
    CachedNotation* m_tail = nullptr;
};

// A scoped reference to a location's cached notation.
class NotationReference {
public:
    explicit NotationReference(MessageLocation& location);
    NotationReference(const NotationReference&) = delete;
    NotationReference& operator=(const NotationReference&) = delete;
    ~NotationReference();

    const Notation* operator->() const;
    const Notation& operator*() const { return *operator->(); }
    // For writing with a change stamp: the notation is marked dirty, its site changed, and its
    // date changed set to now.
    Notation* Set();
    // For writing without a stamp.
    Notation* SetMutable();
    CachedNotation& Cached() const { return *m_notation; }

private:
    CachedNotation* m_notation;
};
