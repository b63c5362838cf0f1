// Comparing texts: unit-by-unit equality and lexicographic order on the views, and the ASCII
// case-folding comparison of UTF-8 texts.
#include "foundation/text/textops/TextComparison.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/text/textops/TextUnits.h"

#include <algorithm>

namespace {

template <class E>
bool SameUnits(UStringRef<E> a, UStringRef<E> b) {
    const auto first = TextUnits::Of(a);
    const auto second = TextUnits::Of(b);
    return std::equal(first.begin(), first.end(), second.begin(), second.end());
}

// The unit types are unsigned, so comparing them as they are orders by unsigned code unit.
template <class E>
std::strong_ordering UnitOrder(UStringRef<E> a, UStringRef<E> b) {
    const auto first = TextUnits::Of(a);
    const auto second = TextUnits::Of(b);
    return std::lexicographical_compare_three_way(first.begin(), first.end(), second.begin(),
                                                  second.end());
}

ConstData BytesOf(UStringRef<UTF8> text) {
    return ConstData(text.begin(), text.begin() + text.SizeInUnits());
}

} // namespace

bool operator==(UStringRef<UTF8> a, UStringRef<UTF8> b) {
    return SameUnits(a, b);
}
bool operator==(UStringRef<UTF16> a, UStringRef<UTF16> b) {
    return SameUnits(a, b);
}
bool operator==(UStringRef<UTF32> a, UStringRef<UTF32> b) {
    return SameUnits(a, b);
}
bool operator==(UStringRef<Binary8Bit> a, UStringRef<Binary8Bit> b) {
    return SameUnits(a, b);
}

std::strong_ordering operator<=>(UStringRef<UTF8> a, UStringRef<UTF8> b) {
    return UnitOrder(a, b);
}
std::strong_ordering operator<=>(UStringRef<UTF16> a, UStringRef<UTF16> b) {
    return UnitOrder(a, b);
}
std::strong_ordering operator<=>(UStringRef<UTF32> a, UStringRef<UTF32> b) {
    return UnitOrder(a, b);
}
std::strong_ordering operator<=>(UStringRef<Binary8Bit> a, UStringRef<Binary8Bit> b) {
    return UnitOrder(a, b);
}

template <class E>
requires std::same_as<E, UTF8>
long CompareIgnoreCase(std::type_identity_t<UStringRef<E>> a,
                       std::type_identity_t<UStringRef<E>> b) {
    if (!a.IsEmpty() && !b.IsEmpty()) return Ascii::CompareLowercase(BytesOf(a), BytesOf(b));
    return static_cast<long>(a.SizeInUnits()) - static_cast<long>(b.SizeInUnits());
}

template long CompareIgnoreCase<UTF8>(UStringRef<UTF8> a, UStringRef<UTF8> b);

template <class E>
requires std::same_as<E, UTF8>
bool EqualIgnoringCase(std::type_identity_t<UStringRef<E>> a,
                       std::type_identity_t<UStringRef<E>> b) {
    return Ascii::EqualIgnoringCase(BytesOf(a), BytesOf(b));
}

template bool EqualIgnoringCase<UTF8>(UStringRef<UTF8> a, UStringRef<UTF8> b);
