// Operations on 8-bit binary strings: AutoUString<Binary8Bit> and UStringRef<Binary8Bit> hold
// uninterpreted bytes (file names that are not valid UTF-8, decoded hexadecimal, the byte strings
// of the relevance language). Concatenation (operator+), comparison (==, !=, <, <=, as unsigned
// bytes, a proper prefix first) and Contains, StartsWith and EndsWith are the generic text
// operations (foundation/text/textops), which serve byte strings too; this file adds joining,
// splitting and replacing, the views and copies as UTF-8 and UTF-16, and hexadecimal.
//
// No operation returns a partial result: each either succeeds or throws.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/io/encodings/BinaryStringErrors.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/textops/TextBuilding.h"
#include "foundation/text/textops/TextComparison.h"
#include "foundation/text/textops/TextSearch.h"

#include <vector>

using BinaryRef = UStringRef<Binary8Bit>;

// The pieces with `separator` between each two, built in one allocation; the empty string for
// no pieces.
AutoUString<Binary8Bit> Join(const std::vector<BinaryRef>& pieces, BinaryRef separator);
AutoUString<Binary8Bit> Join(const std::vector<CopiedUString<Binary8Bit>>& pieces,
                             BinaryRef separator);

// The views of the pieces between occurrences of `separator`, left to right; a text without the
// separator (or with an empty one) is one piece. Empty pieces are kept only with `keepEmpty`.
// Byte strings cannot be trimmed: `trim` throws BinaryManipulationNotSupported.
std::vector<BinaryRef> Split(BinaryRef text, BinaryRef separator, bool trim, bool keepEmpty);
// Always throws BinaryManipulationNotSupported: white space means nothing in bytes.
BinaryRef TrimAsciiWhitespace(BinaryRef text);

// `text` with every occurrence of `pattern`, found left to right from the end of the previous
// match, replaced by `replacement`. An empty pattern is never found.
AutoUString<Binary8Bit> Replace(BinaryRef text, BinaryRef pattern, BinaryRef replacement);

// Whether the bytes are valid UTF-8 (the empty string is).
bool IsUTF8(BinaryRef bytes);
// Whether the bytes, taken as UTF-16 units in host byte order, are valid UTF-16: never for an
// odd byte count; the empty string is.
bool IsUTF16(BinaryRef bytes);

// The same bytes as a UTF-8 view or copy; UnrepresentableBinaryStringU8 unless IsUTF8.
UStringRef<UTF8> MakeUTF8Ref(BinaryRef bytes);
AutoUString<UTF8> ToUTF8(BinaryRef bytes);
// The bytes copied as UTF-16 units; UnrepresentableBinaryStringU16 unless IsUTF16. (There is no
// view form: the bytes need not lie at an address that 16-bit units may be read from.)
AutoUString<UTF16> ToUTF16(BinaryRef bytes);

// The bytes of UTF-8 text viewed as a byte string.
BinaryRef MakeBinary8Bit8Ref(UStringRef<UTF8> text);
// The bytes of the UTF-16 units, in host byte order, as a byte string.
AutoUString<Binary8Bit> ToBinary8Bit(UStringRef<UTF16> text);
// The bytes taken as host-order UTF-16 and converted to UTF-8; the empty string for no bytes.
// Any failure (an odd byte count, an unpaired surrogate) throws BinaryManipulationNotSupported.
AutoUString<UTF8> ConvertFromUTF16(BinaryRef bytes);

// Two lower-case hexadecimal digits per byte, high nibble first.
AutoUString<UTF8> MakeHexFromBinary8Bit(BinaryRef bytes);
// The bytes that pairs of hexadecimal digits (either case) spell. An odd length or any other
// character throws NotValidHEX.
AutoUString<Binary8Bit> MakeBinary8BitFromHex(UStringRef<UTF8> hex);
