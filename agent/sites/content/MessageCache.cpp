// The bounded, reference-counted cache of parsed content messages.
#include "agent/sites/content/MessageCache.h"

#include "agent/sites/content/Message.h"
#include "agent/sites/content/MessageLocation.h"

MessageCache::~MessageCache() {
    ReleaseAll();
}

MessageCache& MessageCache::TheMessageCache() {
    static MessageCache cache;
    return cache;
}

CachedMessage* MessageCache::AddReference(MessageLocation& location) {
    CachedMessage* entry = location.GetCachedMessage();
    if (entry != nullptr && entry->Cache() == this) {
        if (entry->m_referenceCount == 0) ExtractFromFreeList(entry);
    } else {
        entry = AddCachedMessage(location);
    }
    ++entry->m_referenceCount;
    return entry;
}

CachedMessage* MessageCache::AddCachedMessage(MessageLocation& location) {
    if (m_count >= m_capacity && m_freeTail != nullptr) DeleteCachedMessage(m_freeTail);
    // The entry attaches itself to the location; a failed read attaches nothing.
    auto* entry = new CachedMessage(location, this);
    ++m_count;
    return entry;
}

void MessageCache::DeleteCacheReference(CachedMessage* entry) {
    if (entry == nullptr || entry->m_referenceCount == 0) return;
    if (--entry->m_referenceCount > 0) return;
    if (m_count > m_capacity)
        DeleteCachedMessage(entry);
    else
        AddToHeadOfFreeList(entry);
}

void MessageCache::ReleaseAll() {
    while (m_freeHead != nullptr)
        DeleteCachedMessage(m_freeHead);
}

void MessageCache::ReleaseAll(MessageFile& file) {
    CachedMessage* entry = m_freeHead;
    while (entry != nullptr) {
        CachedMessage* next = entry->m_next;
        if (&entry->Creator().File() == &file) DeleteCachedMessage(entry);
        entry = next;
    }
}

void MessageCache::DeleteCachedMessage(CachedMessage* entry) {
    if (entry->m_referenceCount == 0) ExtractFromFreeList(entry);
    delete entry;
    --m_count;
}

void MessageCache::AddToHeadOfFreeList(CachedMessage* entry) {
    entry->m_previous = nullptr;
    entry->m_next = m_freeHead;
    if (m_freeHead != nullptr)
        m_freeHead->m_previous = entry;
    else
        m_freeTail = entry;
    m_freeHead = entry;
}

void MessageCache::ExtractFromFreeList(CachedMessage* entry) {
    (entry->m_previous != nullptr ? entry->m_previous->m_next : m_freeHead) = entry->m_next;
    (entry->m_next != nullptr ? entry->m_next->m_previous : m_freeTail) = entry->m_previous;
    entry->m_next = entry->m_previous = nullptr;
}
