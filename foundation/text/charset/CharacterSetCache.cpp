// The thread's converters: a handful of open CharacterSets, the least recently used replaced
// when a new name or action is needed (never the one returned last, which was used most
// recently).
#include "foundation/text/charset/CharacterSetCache.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

struct CachedSet {
    std::string name;
    CharacterSet::InvalidCharacterAction action = CharacterSet::Stop;
    std::uint64_t lastUse = 0;
    std::unique_ptr<CharacterSet> set;
};

// Enough for the local, content-exchange and UTF-8 sets under each action a thread converts with.
constexpr std::size_t cCachedSets = 6;

struct ThreadSets {
    std::array<CachedSet, cCachedSets> sets;
    std::uint64_t uses = 0;
};

thread_local ThreadSets tSets;

} // namespace

const CharacterSet& CachedCharacterSet(ConstData name,
                                       CharacterSet::InvalidCharacterAction action) {
    ThreadSets& cache = tSets;
    const std::string_view wanted(reinterpret_cast<const char*>(name.begin()), name.Size());
    ++cache.uses;
    CachedSet* oldest = &cache.sets[0];
    for (CachedSet& cached : cache.sets) {
        if (cached.set && !wanted.empty() && cached.name == wanted && cached.action == action) {
            cached.lastUse = cache.uses;
            return *cached.set;
        }
        if (cached.lastUse < oldest->lastUse) oldest = &cached;
    }
    auto opened = std::make_unique<CharacterSet>(name, action, true);
    oldest->set = std::move(opened);
    oldest->name = wanted;
    oldest->action = action;
    oldest->lastUse = cache.uses;
    return *oldest->set;
}
