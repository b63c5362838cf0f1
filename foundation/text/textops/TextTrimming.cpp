// Trimming: walks in from the front and from the back over units that are ASCII members of a
// byte set, never crossing the other end.
#include "foundation/text/textops/TextTrimming.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/text/textops/TextUnits.h"

namespace {

template <class Unit>
const Unit* SkipLeading(const ByteSet& set, const Unit* first, const Unit* last) {
    while (first != last && TextUnits::IsAsciiIn(set, *first))
        ++first;
    return first;
}

template <class Unit>
const Unit* SkipTrailing(const ByteSet& set, const Unit* first, const Unit* last) {
    while (last != first && TextUnits::IsAsciiIn(set, *(last - 1)))
        --last;
    return last;
}

// `text` without the members of `set` at its front (when `front`) and at its back (when `back`).
template <class E>
UStringRef<E> Trim(UStringRef<E> text, const ByteSet& set, bool front, bool back) {
    const auto units = TextUnits::Of(text);
    const auto* first = units.data();
    const auto* last = first + units.size();
    if (front) first = SkipLeading(set, first, last);
    if (back) last = SkipTrailing(set, first, last);
    return TextUnits::Slice(text, first, last);
}

template <class E>
UStringRef<E> TrimBoth(UStringRef<E> text) {
    return Trim(text, Ascii::WhiteSpace(), true, true);
}

template <class E>
UStringRef<E> TrimNewlines(UStringRef<E> text) {
    if (text.IsEmpty()) return UStringRef<E>();
    return Trim(text, Ascii::Newline(), false, true);
}

} // namespace

UStringRef<UTF8> TrimAsciiWhitespace(UStringRef<UTF8> text) {
    return TrimBoth(text);
}
UStringRef<UTF16> TrimAsciiWhitespace(UStringRef<UTF16> text) {
    return TrimBoth(text);
}
UStringRef<UTF32> TrimAsciiWhitespace(UStringRef<UTF32> text) {
    return TrimBoth(text);
}

UStringRef<UTF8> TrimLeadingAsciiWhitespace(UStringRef<UTF8> text) {
    return Trim(text, Ascii::WhiteSpace(), true, false);
}

UStringRef<UTF8> TrimTrailingAsciiWhitespace(UStringRef<UTF8> text) {
    if (text.IsEmpty()) return UStringRef<UTF8>();
    return Trim(text, Ascii::WhiteSpace(), false, true);
}

UStringRef<UTF8> TrimToLeadingAsciiWhitespace(UStringRef<UTF8> text) {
    const auto units = TextUnits::Of(text);
    const auto* first = units.data();
    const auto* last = first + units.size();
    while (first != last && *first < 0x80 && !Ascii::WhiteSpace().Contains(*first))
        ++first;
    return TextUnits::Slice(text, first, last);
}

UStringRef<UTF8> TrimTrailingAsciiNewline(UStringRef<UTF8> text) {
    return TrimNewlines(text);
}
UStringRef<UTF16> TrimTrailingAsciiNewline(UStringRef<UTF16> text) {
    return TrimNewlines(text);
}
UStringRef<UTF32> TrimTrailingAsciiNewline(UStringRef<UTF32> text) {
    return TrimNewlines(text);
}
