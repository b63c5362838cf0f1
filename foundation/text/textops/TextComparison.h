// Comparing texts. Equality and order are defined on views; since AutoUString, CopiedUString and
// SharedUString convert to views of their encoding, any two of them (and views) compare directly,
// and std::set and std::map of views or strings order by these operators.
//   equality: the same length and the same units (empty views are equal whatever their pointers);
//   order: lexicographic by unsigned code unit, a proper prefix (and so the empty text) first.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"

#include <compare>
#include <concepts>
#include <type_traits>

bool operator==(UStringRef<UTF8> a, UStringRef<UTF8> b);
bool operator==(UStringRef<UTF16> a, UStringRef<UTF16> b);
bool operator==(UStringRef<UTF32> a, UStringRef<UTF32> b);
bool operator==(UStringRef<Binary8Bit> a, UStringRef<Binary8Bit> b);

std::strong_ordering operator<=>(UStringRef<UTF8> a, UStringRef<UTF8> b);
std::strong_ordering operator<=>(UStringRef<UTF16> a, UStringRef<UTF16> b);
std::strong_ordering operator<=>(UStringRef<UTF32> a, UStringRef<UTF32> b);
std::strong_ordering operator<=>(UStringRef<Binary8Bit> a, UStringRef<Binary8Bit> b);

// Orders two UTF-8 texts with the ASCII letters folded to lower case: when both are non-empty,
// Ascii::CompareLowercase of their bytes (the first differing folded bytes' difference, else -1
// or 1 when one is a proper prefix of the other, else 0); when either is empty, the length of `a`
// minus the length of `b`. May be called as CompareIgnoreCase<UTF8>(a, b) as well.
template <class E = UTF8>
requires std::same_as<E, UTF8>
long CompareIgnoreCase(std::type_identity_t<UStringRef<E>> a,
                       std::type_identity_t<UStringRef<E>> b);

// Whether two UTF-8 texts are equal once ASCII letters are folded to one case.
template <class E = UTF8>
requires std::same_as<E, UTF8>
bool EqualIgnoringCase(std::type_identity_t<UStringRef<E>> a,
                       std::type_identity_t<UStringRef<E>> b);
