// Sorting and binary search of text pairs.
#include "foundation/text/format/TextPairs.h"

#include <algorithm>

bool TextLess(UStringRef<UTF8> a, UStringRef<UTF8> b) noexcept {
    return std::lexicographical_compare(a.begin(), a.begin() + a.SizeInUnits(), b.begin(),
                                        b.begin() + b.SizeInUnits());
}

bool TextEqual(UStringRef<UTF8> a, UStringRef<UTF8> b) noexcept {
    return std::equal(a.begin(), a.begin() + a.SizeInUnits(), b.begin(),
                      b.begin() + b.SizeInUnits());
}

void SortTextPairs(std::span<TextPair> pairs) noexcept {
    std::sort(pairs.begin(), pairs.end(), [](const TextPair& a, const TextPair& b) {
        if (TextLess(a.first, b.first)) return true;
        if (TextLess(b.first, a.first)) return false;
        return TextLess(a.second, b.second);
    });
}

const TextPair* FindTextPair(std::span<const TextPair> pairs, UStringRef<UTF8> first) noexcept {
    auto found = std::lower_bound(
        pairs.begin(), pairs.end(), first,
        [](const TextPair& pair, UStringRef<UTF8> sought) { return TextLess(pair.first, sought); });
    if (found == pairs.end() || !TextEqual(found->first, first)) return nullptr;
    return &*found;
}
