// Counting characters in UTF-8 and UTF-16 text, and converting between character numbers and
// unit offsets. Only lead units are classified; the units behind them are not checked, so
// malformed text gives a count instead of an error:
//   UTF-8: a lead below 0x80 is one byte, 0x80..0xDF two (a stray continuation byte counts as
//   the lead of a two-byte character), 0xE0..0xEF three, 0xF0 and above four;
//   UTF-16: a high surrogate (0xD800..0xDBFF) starts a two-unit character, any other unit is one.
// A text that ends inside a character still counts that character.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"

#include <cstddef>

// The number of characters.
std::size_t CharLength(UStringRef<UTF8> text);
std::size_t CharLength(UStringRef<UTF16> text);

// The unit offset at which character number `n` (from 0) starts; never more than the length.
std::size_t CharBytePosition(UStringRef<UTF8> text, std::size_t n);
std::size_t CharBytePosition(UStringRef<UTF16> text, std::size_t n);

// The number of characters that start before unit offset `offset`; an offset inside a character
// counts that character.
std::size_t CharPosFromOffset(UStringRef<UTF8> text, std::size_t offset);
std::size_t CharPosFromOffset(UStringRef<UTF16> text, std::size_t offset);
