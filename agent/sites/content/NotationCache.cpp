// The notation cache: loading, recycling and releasing cached notations, and the scoped reference.
#include "agent/sites/content/NotationCache.h"

#include "agent/sites/content/CachedNotation.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageLocation.h"

#include <exception>

NotationCache::NotationCache(std::uint32_t capacity) : m_capacity(capacity) {}

NotationCache::~NotationCache() {
    try {
        ReleaseAll();
    } catch (...) {
        // What could not be written was logged by the entry itself when it is destroyed later.
    }
}

NotationCache& NotationCache::TheNotationCache() {
    static NotationCache cache;
    return cache;
}

CachedNotation& NotationCache::AddReference(MessageLocation& location) {
    CachedNotation* notation = location.GetCachedNotation();
    if (!notation)
        notation = &AddCachedNotation(location, false, location.DravinID());
    else if (notation->m_referenceCount == 0 && notation->Cache() == this)
        ExtractFromFreeList(*notation);
    ++notation->m_referenceCount;
    return *notation;
}

void NotationCache::DeleteCacheReference(CachedNotation& notation) {
    if (notation.m_referenceCount == 0) return;
    if (--notation.m_referenceCount > 0 || notation.Cache() != this) return;
    AddToHeadOfFreeList(notation);
    if (m_count > m_capacity) {
        if (CachedNotation* dropped = TakeRecyclable()) delete dropped;
    }
}

CachedNotation* NotationCache::TakeRecyclable() {
    for (CachedNotation* at = m_tail; at; at = at->m_previous) {
        try {
            at->Flush();
        } catch (...) {
            continue; // kept dirty: tried again at its next eviction or release
        }
        ExtractFromFreeList(*at);
        return at;
    }
    return nullptr;
}

CachedNotation& NotationCache::AddCachedNotation(MessageLocation& location, bool isNew,
                                                 std::uint64_t id) {
    if (m_count >= m_capacity) {
        if (CachedNotation* recycled = TakeRecyclable()) delete recycled;
    }
    auto* made = new CachedNotation(location, this, isNew, id);
    ++m_count;
    return *made;
}

void NotationCache::DeleteCachedNotation(CachedNotation& notation) {
    notation.Flush();
    delete &notation;
}

void NotationCache::Forget(CachedNotation& notation) {
    if (IsOnFreeList(notation)) ExtractFromFreeList(notation);
    if (m_count > 0) --m_count;
}

template <class Match>
void NotationCache::ReleaseMatching(Match match) {
    std::exception_ptr first;
    for (CachedNotation* at = m_head; at;) {
        CachedNotation* next = at->m_next;
        if (match(*at)) {
            try {
                DeleteCachedNotation(*at);
            } catch (...) {
                if (!first) first = std::current_exception();
            }
        }
        at = next;
    }
    if (first) std::rethrow_exception(first);
}

void NotationCache::ReleaseAll() {
    ReleaseMatching([](const CachedNotation&) { return true; });
}

void NotationCache::ReleaseAll(const MessageFile& file) {
    ReleaseMatching([&](const CachedNotation& at) { return &at.Creator().File() == &file; });
}

void NotationCache::ReleaseAll(const NotationFile& file) {
    ReleaseMatching([&](const CachedNotation& at) {
        MessageFile& owner = at.Creator().File();
        return owner.HasNotationFile() && &owner.GetNotationFile() == &file;
    });
}

// Every free entry but the head has a predecessor, and an entry off the list has none.
bool NotationCache::IsOnFreeList(const CachedNotation& notation) const {
    return notation.Cache() == this && (notation.m_previous != nullptr || m_head == &notation);
}

void NotationCache::AddToHeadOfFreeList(CachedNotation& notation) {
    notation.m_previous = nullptr;
    notation.m_next = m_head;
    if (m_head) m_head->m_previous = &notation;
    m_head = &notation;
    if (!m_tail) m_tail = &notation;
}

void NotationCache::ExtractFromFreeList(CachedNotation& notation) {
    (notation.m_previous ? notation.m_previous->m_next : m_head) = notation.m_next;
    (notation.m_next ? notation.m_next->m_previous : m_tail) = notation.m_previous;
    notation.m_next = nullptr;
    notation.m_previous = nullptr;
}

NotationReference::NotationReference(MessageLocation& location)
    : m_notation(&NotationCache::TheNotationCache().AddReference(location)) {}

NotationReference::~NotationReference() {
    NotationCache::TheNotationCache().DeleteCacheReference(*m_notation);
}

const Notation* NotationReference::operator->() const {
    return m_notation;
}

Notation* NotationReference::Set() {
    return m_notation->SettableNotation();
}

Notation* NotationReference::SetMutable() {
    return m_notation->SetMutableNotation();
}
