// Searching text. Each operation is one template over the encoding, with the overloads of the
// header forwarding to it.
#include "foundation/text/textops/TextSearch.h"

#include "foundation/text/textops/TextUnits.h"

#include <algorithm>

namespace {

template <class E>
const typename E::Unit* FindPattern(UStringRef<E> text, UStringRef<E> pattern) {
    const auto units = TextUnits::Of(text);
    const auto wanted = TextUnits::Of(pattern);
    if (units.empty() || wanted.empty()) return text.end();
    const auto found = std::search(units.begin(), units.end(), wanted.begin(), wanted.end());
    return found == units.end() ? text.end() : &*found;
}

template <class E>
const typename E::Unit* FindUnit(UStringRef<E> text, typename E::Unit unit) {
    const auto units = TextUnits::Of(text);
    const auto found = std::find(units.begin(), units.end(), unit);
    return found == units.end() ? text.end() : &*found;
}

template <class E>
const typename E::Unit* FindLastPattern(UStringRef<E> text, UStringRef<E> pattern) {
    const auto units = TextUnits::Of(text);
    const auto wanted = TextUnits::Of(pattern);
    if (units.empty() || wanted.empty()) return text.end();
    const auto found = std::find_end(units.begin(), units.end(), wanted.begin(), wanted.end());
    return found == units.end() ? text.end() : &*found;
}

template <class E>
bool ContainsPattern(UStringRef<E> text, UStringRef<E> pattern) {
    if (pattern.IsEmpty()) return true;
    return FindPattern(text, pattern) != text.end();
}

template <class E>
bool HasPrefix(UStringRef<E> text, UStringRef<E> prefix) {
    const auto units = TextUnits::Of(text);
    const auto wanted = TextUnits::Of(prefix);
    return units.size() >= wanted.size() && std::equal(wanted.begin(), wanted.end(), units.begin());
}

template <class E>
bool HasSuffix(UStringRef<E> text, UStringRef<E> suffix) {
    const auto units = TextUnits::Of(text);
    const auto wanted = TextUnits::Of(suffix);
    return units.size() >= wanted.size() &&
           std::equal(wanted.begin(), wanted.end(), units.end() - wanted.size());
}

} // namespace

const UTF8::Unit* Find(UStringRef<UTF8> text, UStringRef<UTF8> pattern) {
    return FindPattern(text, pattern);
}
const UTF16::Unit* Find(UStringRef<UTF16> text, UStringRef<UTF16> pattern) {
    return FindPattern(text, pattern);
}
const UTF32::Unit* Find(UStringRef<UTF32> text, UStringRef<UTF32> pattern) {
    return FindPattern(text, pattern);
}
const Binary8Bit::Unit* Find(UStringRef<Binary8Bit> text, UStringRef<Binary8Bit> pattern) {
    return FindPattern(text, pattern);
}

const UTF8::Unit* Find(UStringRef<UTF8> text, UTF8::Unit unit) {
    return FindUnit(text, unit);
}
const UTF16::Unit* Find(UStringRef<UTF16> text, UTF16::Unit unit) {
    return FindUnit(text, unit);
}
const UTF32::Unit* Find(UStringRef<UTF32> text, UTF32::Unit unit) {
    return FindUnit(text, unit);
}

const UTF8::Unit* RFind(UStringRef<UTF8> text, UStringRef<UTF8> pattern) {
    return FindLastPattern(text, pattern);
}

bool Contains(UStringRef<UTF8> text, UStringRef<UTF8> pattern) {
    return ContainsPattern(text, pattern);
}
bool Contains(UStringRef<Binary8Bit> text, UStringRef<Binary8Bit> pattern) {
    return ContainsPattern(text, pattern);
}

bool StartsWith(UStringRef<UTF8> text, UStringRef<UTF8> prefix) {
    return HasPrefix(text, prefix);
}
bool StartsWith(UStringRef<Binary8Bit> text, UStringRef<Binary8Bit> prefix) {
    return HasPrefix(text, prefix);
}
bool EndsWith(UStringRef<UTF8> text, UStringRef<UTF8> suffix) {
    return HasSuffix(text, suffix);
}
bool EndsWith(UStringRef<Binary8Bit> text, UStringRef<Binary8Bit> suffix) {
    return HasSuffix(text, suffix);
}
