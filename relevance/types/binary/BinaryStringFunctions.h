// The operations of the relevance "binary_string" type: building byte strings from hexadecimal
// or percent-encoded text and from byte values, their length, comparisons, searches and
// concatenation, and their casts to "string". Every function makes new values and leaves its
// arguments unchanged. The string -> binary_string casts are in StringToBinaryCasts.h, the tests
// and conversions in named encodings in EncodingLists.h.
#pragma once

#include "foundation/core/textview/UStringRef.h"
#include "relevance/engine/registry/InspectorString.h"
#include "relevance/types/binary/BinaryString.h"
#include "relevance/types/core/Boolean.h"
#include "relevance/types/core/Integer.h"

#include <cstdint>

// The bytes that `text` spells: percent-decoded when it contains "%" (the hexadecimal reading is
// then not tried), otherwise read as hexadecimal (AsHexadecimalBinaryString).
binary_string binary_string_of(const inspector_string& text);
// Pairs of hexadecimal digits of either case, first digit high; the empty text gives no bytes.
// An odd length or any other character throws NotValidHEX.
binary_string AsHexadecimalBinaryString(const UStringRef<UTF8>& text);
// The single byte `n`; NoSuchObject above 255.
binary_string byte_of(std::uint64_t n);
// The number of bytes.
integer length_of(const binary_string& value);

// Whether the bytes are valid UTF-8 ("representable", "representable in utf8").
boolean representable_of(const binary_string& value);
// Whether the bytes are valid host-order UTF-16: always for no bytes, never for an odd count.
boolean representable_in_utf16_of(const binary_string& value);

// Byte-wise comparisons of unsigned bytes: equal lengths and bytes; lexicographic order with a
// proper prefix first; "<=" is not (b < a).
boolean operator==(const binary_string& a, const binary_string& b);
boolean operator<(const binary_string& a, const binary_string& b);
boolean operator<=(const binary_string& a, const binary_string& b);
// Byte searches; an empty `part` is found in every value.
boolean StartsWith(const binary_string& text, const binary_string& part);
boolean EndsWith(const binary_string& text, const binary_string& part);
boolean Contains(const binary_string& text, const binary_string& part);
// a's bytes followed by b's.
binary_string Concatenate(const binary_string& a, const binary_string& b);

// The casts to "string". "string" and "utf8 string" are the value's GetInspectorString
// (UnrepresentableBinaryStringU8 for bytes that are not UTF-8). The others give the empty string
// for no bytes, else the bytes read as text and converted to UTF-8: as host-order UTF-16
// (UnrepresentableBinaryStringU16 on any failure), in the local code page or in the content
// exchange character set, whose invalid bytes are substituted (UnrepresentableBinaryString on any
// failure).
inspector_string AsString(const binary_string& value);
inspector_string AsUTF16String(const binary_string& value);
inspector_string AsLocalString(const binary_string& value);
inspector_string AsZqvString(const binary_string& value);
