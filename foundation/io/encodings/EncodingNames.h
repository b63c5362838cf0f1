// The IANA names of the Unicode encodings as this host stores them, and the recognition of a
// byte-order mark at the start of text, which names the encoding the text is really in.
#pragma once

#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

// The name of the encoding tag E: "UTF-8"; for UTF16 and UTF32 the host-order form, "UTF-16LE"
// or "UTF-16BE", "UTF-32LE" or "UTF-32BE".
template <class E>
IANANamedTextEncoding IANAEncodingName();
template <>
IANANamedTextEncoding IANAEncodingName<UTF8>();
template <>
IANANamedTextEncoding IANAEncodingName<UTF16>();
template <>
IANANamedTextEncoding IANAEncodingName<UTF32>();

// Whether this host stores the low byte of a 16-bit value first.
bool HostIsLittleEndian();

// When `data` begins with a byte-order mark, the bytes behind it tagged with the encoding the
// mark names (`encoding` is then ignored); otherwise all of `data` tagged with `encoding`. The
// marks, tested in this order: EF BB BF "UTF-8", FF FE 00 00 "UTF-32LE", 00 00 FE FF "UTF-32BE",
// FF FE "UTF-16LE", FE FF "UTF-16BE".
UStringRef<IANANamedTextEncoding> BomEater(ConstData data, const IANANamedTextEncoding& encoding);
