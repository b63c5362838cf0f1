// The notation cache's references.
#include "agent/sites/content/NotationCache.h"

#include "agent/sites/content/CachedNotation.h"
#include "agent/sites/content/MessageLocation.h"

NotationCache& NotationCache::TheNotationCache() {
    static NotationCache cache;
    return cache;
}

CachedNotation& NotationCache::AddReference(MessageLocation& location) {
    CachedNotation* notation = location.GetCachedNotation();
    if (!notation) notation = new CachedNotation(location, this, false, location.DravinID());
    ++notation->m_referenceCount;
    return *notation;
}

void NotationCache::DeleteCacheReference(CachedNotation& notation) {
    if (notation.m_referenceCount > 0) --notation.m_referenceCount;
}
