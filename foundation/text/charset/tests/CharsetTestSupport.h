// Helpers shared by the character-set tests: views of standard strings in any 8-bit encoding and
// the bytes or UTF-16 units of a result read back.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <string>
#include <vector>

// A view of the bytes of `text` (which must outlive it) as text with the tag `tag`.
template <class E = UTF8>
UStringRef<E> ViewOf(const std::string& text, const E& tag = E{}) {
    auto begin = reinterpret_cast<const typename E::Unit*>(text.data());
    return UStringRef<E>(tag, begin, begin + text.size());
}

inline UStringRef<IANANamedTextEncoding> Labelled(const std::string& text, const char* name) {
    return ViewOf(text, IANANamedTextEncoding(name));
}

template <class E>
std::string BytesOf(const AutoUString<E>& text) {
    static_assert(sizeof(typename E::Unit) == 1);
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

inline std::u16string UnitsOf(const AutoUString<UTF16>& text) {
    return std::u16string(text.begin(), text.end());
}

inline std::string LabelOf(const AutoUString<IANANamedTextEncoding>& text) {
    return MakeString(text.Encoding().Name());
}

// A string pre-filled with `text`, to show that a failed conversion leaves it alone.
template <class E>
AutoUString<E> Prefilled(const std::string& text, const E& tag = E{}) {
    return MakeUString(ViewOf(text, tag));
}
