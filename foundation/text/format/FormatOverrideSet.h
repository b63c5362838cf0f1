// FormatOverrideSet: replacements of whole format strings (a translation or a local rewording),
// parsed from tab-separated text. Each line holds a key (the format string exactly as the program
// passes it to UFormat), a tab and the replacement format string:
//
//     {count} files in {folder}<TAB>{folder} holds {count} files
//
// Lines end at CR or LF. The key is the bytes before the first tab, the replacement the bytes
// after the last tab (anything between is ignored). A line without a tab or with an empty key is
// skipped whole; an empty replacement is kept (the key then renders as nothing). Nothing is
// trimmed, unescaped or commented out.
//
// The set does not copy its text: the pairs point into it, so the text must outlive the set and
// every copy of it.
#pragma once

#include "foundation/text/format/TextPairs.h"
#include "foundation/text/strings/CopiedUString.h"

#include <vector>

class FormatOverrideSet {
public:
    FormatOverrideSet(const UStringRef<UTF8>& text, const UStringRef<UTF8>& name);

    // Whether the set overrides `key`.
    bool HasOverride(const UStringRef<UTF8>& key) const;
    // The replacement of `key`: where several lines share the key, the lowest-sorting
    // replacement. Throws FormatOverrideNotFound when the set has none.
    UStringRef<UTF8> GetOverride(const UStringRef<UTF8>& key) const;

    // The (key, replacement) pairs, sorted by key then replacement.
    const std::vector<TextPair>& Overrides() const { return overrides_; }
    UStringRef<UTF8> Name() const { return name_.Ref(); }

private:
    std::vector<TextPair> overrides_;
    CopiedUString<UTF8> name_;
};
