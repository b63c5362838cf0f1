// NotationCache: counted references to the notations of message locations. An entry is loaded
// from its file's notation store on the first reference and stays attached to its location,
// which owns it until a bounded cache takes over; references only count its users.
//
//     CachedNotation& notation = NotationCache::TheNotationCache().AddReference(location);
//     ... notation.SetMutableNotation() ...
//     NotationCache::TheNotationCache().DeleteCacheReference(notation);
#pragma once

class CachedNotation;
class MessageLocation;

class NotationCache {
public:
    static NotationCache& TheNotationCache();

    // The location's entry with one more reference; read from the store when the location has
    // none yet (the store's failure leaves, and nothing is attached).
    CachedNotation& AddReference(MessageLocation& location);
    // One reference fewer.
    void DeleteCacheReference(CachedNotation& notation);
};
