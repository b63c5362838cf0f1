// Parsing override text into sorted (key, replacement) pairs, and looking keys up.
#include "foundation/text/format/FormatOverrideSet.h"

#include "foundation/text/format/FormatErrors.h"

#include <algorithm>

namespace {

using Unit = UTF8::Unit;

bool IsLineEnd(Unit byte) {
    return byte == '\r' || byte == '\n';
}

// Adds the override of one line (without its terminator), if the line holds one.
void AddLine(const Unit* begin, const Unit* end, std::vector<TextPair>& overrides) {
    const Unit* firstTab = std::find(begin, end, '\t');
    if (firstTab == end || firstTab == begin) return;
    const Unit* lastTab = end;
    while (*--lastTab != '\t') {
        // Stops at firstTab at the latest.
    }
    overrides.emplace_back(UStringRef<UTF8>(begin, firstTab), UStringRef<UTF8>(lastTab + 1, end));
}

} // namespace

FormatOverrideSet::FormatOverrideSet(const UStringRef<UTF8>& text, const UStringRef<UTF8>& name)
    : name_(name) {
    const Unit* end = text.begin() + text.SizeInUnits();
    for (const Unit* line = text.begin(); line != end;) {
        const Unit* lineEnd = std::find_if(line, end, IsLineEnd);
        AddLine(line, lineEnd, overrides_);
        line = lineEnd == end ? end : lineEnd + 1;
    }
    SortTextPairs(overrides_);
}

bool FormatOverrideSet::HasOverride(const UStringRef<UTF8>& key) const {
    return FindTextPair(overrides_, key) != nullptr;
}

UStringRef<UTF8> FormatOverrideSet::GetOverride(const UStringRef<UTF8>& key) const {
    const TextPair* found = FindTextPair(overrides_, key);
    if (!found) throw FormatOverrideNotFound();
    return found->second;
}
