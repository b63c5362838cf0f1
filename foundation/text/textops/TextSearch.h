// Searching text: Find, RFind, Contains, StartsWith and EndsWith. They compare code units one by
// one and never decode characters, so a UTF-8 pattern matches wherever its bytes occur. Searches
// that find nothing return the end of the text searched (`text.end()`).
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"

// The first unit of the first occurrence of `pattern` in `text`; the end of `text` when there is
// none, when `text` is empty or when `pattern` is empty.
const UTF8::Unit* Find(UStringRef<UTF8> text, UStringRef<UTF8> pattern);
const UTF16::Unit* Find(UStringRef<UTF16> text, UStringRef<UTF16> pattern);
const UTF32::Unit* Find(UStringRef<UTF32> text, UStringRef<UTF32> pattern);
const Binary8Bit::Unit* Find(UStringRef<Binary8Bit> text, UStringRef<Binary8Bit> pattern);

// The first unit equal to `unit`; the end of `text` when there is none.
const UTF8::Unit* Find(UStringRef<UTF8> text, UTF8::Unit unit);
const UTF16::Unit* Find(UStringRef<UTF16> text, UTF16::Unit unit);
const UTF32::Unit* Find(UStringRef<UTF32> text, UTF32::Unit unit);

// The first unit of the last occurrence (occurrences may overlap: the last "aa" in "aaa" starts
// at offset 1); the end of `text` when there is none or either is empty.
const UTF8::Unit* RFind(UStringRef<UTF8> text, UStringRef<UTF8> pattern);

// True for an empty pattern (also in an empty text); otherwise whether Find succeeds.
bool Contains(UStringRef<UTF8> text, UStringRef<UTF8> pattern);
bool Contains(UStringRef<Binary8Bit> text, UStringRef<Binary8Bit> pattern);

// Whether `text` begins (ends) with the units of `prefix` (`suffix`); an empty pattern always
// matches.
bool StartsWith(UStringRef<UTF8> text, UStringRef<UTF8> prefix);
bool StartsWith(UStringRef<Binary8Bit> text, UStringRef<Binary8Bit> prefix);
bool EndsWith(UStringRef<UTF8> text, UStringRef<UTF8> suffix);
bool EndsWith(UStringRef<Binary8Bit> text, UStringRef<Binary8Bit> suffix);
