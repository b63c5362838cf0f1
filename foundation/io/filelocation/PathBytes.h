// The byte views shared by locations and names: a binary path seen as UTF-8 text and back (both
// have byte units), and the test of whether raw bytes may be given out as UTF-8 text.
#pragma once

#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"

// The same bytes viewed as the other 8-bit encoding; both have byte units.
inline UStringRef<UTF8> AsUTF8(UStringRef<Binary8Bit> bytes) {
    return UStringRef<UTF8>(bytes.begin(), bytes.end());
}

inline UStringRef<Binary8Bit> AsBinary(UStringRef<UTF8> text) {
    return UStringRef<Binary8Bit>(text.begin(), text.end());
}

// Whether the bytes are well-formed UTF-8 (RFC 3629; the empty text is). Stricter than the
// transcoders: an overlong form (C0 AF for '/'), an encoded surrogate or a value beyond U+10FFFF
// is not UTF-8, so that the text of a binary path never decodes to characters its bytes do not
// show.
bool IsWellFormedUTF8(UStringRef<Binary8Bit> bytes);
