// CachedNotation: the notation of one message location held in memory, loaded from or created in
// the notation store of the location's content file, marked dirty when changed and written back
// by Flush.
//
// Whoever owns an entry flushes it before destroying it and keeps it when Flush throws, so that
// a failed write does not lose the change; the destructor still writes back a dirty entry of a
// file that is not side-lined, and writes to the agent log when that fails and the change is
// lost.
#pragma once

#include "agent/sites/notation/Notation.h"

#include <cstdint>

class MessageLocation;
class NotationCache;

class CachedNotation : public Notation {
public:
    // A new entry starts dirty with a new action dated true (relevant location) or false now,
    // and is created in the store; otherwise the entry is read from the store. Store failures
    // leave the constructor. The entry attaches itself to the location.
    CachedNotation(MessageLocation& location, NotationCache* cache, bool isNew,
                   std::uint64_t messageId);
    CachedNotation(const CachedNotation&) = delete;
    CachedNotation& operator=(const CachedNotation&) = delete;
    ~CachedNotation();

    // Marks the entry and its site changed, dates the change now and returns the notation. An
    // analysed date later than now becomes one second before now.
    Notation* SettableNotation();
    // Marks the entry and its site changed without touching the dates.
    Notation* SetMutableNotation();
    // Writes a dirty entry to the store. A failing write throws and leaves the entry dirty.
    void Flush() const;
    bool Dirty() const { return m_dirty; }

    // The location moved in the advice list.
    void CreatorMoved(MessageLocation* location) { m_creator = location; }
    MessageLocation& Creator() const { return *m_creator; }
    NotationCache* Cache() const { return m_cache; }

    // Reference count and free-list links, kept for the cache.
    std::uint32_t m_referenceCount = 0;
    CachedNotation* m_next = nullptr;
    CachedNotation* m_previous = nullptr;

private:
    void MarkDirty();
    // Writes the agent-log entry of a change that could not be written back; never throws.
    void LogLostChange(const char* reason) const noexcept;

    mutable bool m_dirty = false;
    NotationCache* m_cache;
    MessageLocation* m_creator;
};
