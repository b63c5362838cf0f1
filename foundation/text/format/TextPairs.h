// TextPair: two UTF-8 views, the shape of both a formatter binding (name, value) and an override
// (key, replacement). Both are kept sorted by first then second text, comparing unsigned bytes
// (a proper prefix sorts first), and searched by the first text.
#pragma once

#include "foundation/core/textview/UStringRef.h"

#include <span>
#include <utility>

using TextPair = std::pair<UStringRef<UTF8>, UStringRef<UTF8>>;

// Byte-wise order and equality of two UTF-8 views.
bool TextLess(UStringRef<UTF8> a, UStringRef<UTF8> b) noexcept;
bool TextEqual(UStringRef<UTF8> a, UStringRef<UTF8> b) noexcept;

// Sorts by first text, then by second text.
void SortTextPairs(std::span<TextPair> pairs) noexcept;

// In pairs sorted by SortTextPairs: the first pair whose first text equals `first`, or null.
// Where several pairs share that text, this is the one whose second text sorts lowest.
const TextPair* FindTextPair(std::span<const TextPair> pairs, UStringRef<UTF8> first) noexcept;
