// The operations of the relevance "string" type (inspector_string): the constructors that do not
// normalise, single characters, the character count, byte-wise comparisons and searches,
// concatenation and case mapping. Every function makes new values and leaves its arguments
// unchanged. Texts are compared by their exact UTF-8 bytes; "characters" are counted by UTF-8
// lead byte (CharLength), so malformed text still has a count.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/UStringRef.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"

#include <cstdint>

// A new string holding exactly these bytes, not normalised: for text that is already what it
// should be (numerals, words of this system, joined strings, relevance literals).
inspector_string AsPlainInspectorString(ConstData utf8);
// Text in the local 8-bit code page, converted to UTF-8 and stored without normalising. The
// converter's errors pass through.
inspector_string AsInspectorString(UStringRef<Local8Bit> text);
// The bytes brought to Unicode Normalization Form C (as AsInspectorString); malformed UTF-8
// throws InvalidTextEncoding.
inspector_string string_of(const unsigned char* bytes, unsigned long length);

inspector_string string_of(const inspector_string& text);
inspector_string AsString(const inspector_string& text);
// A string of the single byte `n`, stored as it is (not encoded: 128 and above give one byte
// that is not well-formed UTF-8). Throws NoSuchObject above 255.
inspector_string character_of(std::uint64_t n);
// The number of characters in the view.
integer length_of(const inspector_string& text);

boolean operator==(const inspector_string& a, const inspector_string& b);
boolean operator!=(const inspector_string& a, const inspector_string& b);
// Lexicographic order of the bytes as unsigned values; a proper prefix is less.
boolean operator<(const inspector_string& a, const inspector_string& b);
boolean operator<=(const inspector_string& a, const inspector_string& b);
// Whether `pattern` occurs in `text`; the empty pattern occurs in every text.
boolean Contains(const inspector_string& text, const inspector_string& pattern);
boolean StartsWith(const inspector_string& text, const inspector_string& prefix);
boolean EndsWith(const inspector_string& text, const inspector_string& suffix);

// a's bytes followed by b's, not normalised again.
inspector_string Concatenate(const inspector_string& a, const inspector_string& b);
// Full Unicode case mapping for the root locale; may change the length ("ß" -> "SS"). Throws
// ICUResult when the mapper fails.
inspector_string AsUppercase(const inspector_string& text);
inspector_string AsLowercase(const inspector_string& text);

// Adds the view's bytes.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const inspector_string& text);
