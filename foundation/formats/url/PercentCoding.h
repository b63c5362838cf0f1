// One-shot percent coding of bytes and text: every byte outside a byte set becomes '%' and two
// lower-case hex digits; decoding turns '%' and two hex digits (either case) back into the byte
// and copies everything else, broken escapes and '+' included. Plain, UTF-8 and named-encoding
// flavours, and conversions that percent-code text in another character set. The default set,
// URLEncoder::Unreserved(), escapes every byte but A-Z a-z 0-9 - . _ ~. An empty input always
// gives an empty result.
#pragma once

#include "foundation/core/bytes/ByteSet.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/formats/url/URLEncoder.h"
#include "foundation/text/charset/CharacterSet.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <cstdint>
#include <string>

// The input length plus 2 for every byte not in `set`. Throws RequiredValueWouldOverflow when
// that does not fit 32 bits.
std::uint32_t PercentEncodedLength(const unsigned char* first, const unsigned char* last,
                                   const ByteSet& set = URLEncoder::Unreserved());
// 1 for every '%' followed by two hex digits (standing for the three bytes), 1 for every other
// byte.
std::uint32_t PercentDecodedLength(const unsigned char* first, const unsigned char* last);

std::string PercentEncode(ConstData bytes, const ByteSet& set = URLEncoder::Unreserved());
// Never longer than its input.
std::string PercentDecode(ConstData bytes);

// The same on the bytes of UTF-8 text; decoded bytes are taken as UTF-8 without validation.
AutoUString<UTF8> PercentEncodeUTF8(const UStringRef<UTF8>& text,
                                    const ByteSet& set = URLEncoder::Unreserved());

// Plain text, not yet encoded, encoded with a set that lets '%' stand (as the sets of URL parts
// do): a '%' that would be read back as the start of an escape is escaped itself, so the result
// decodes to the text whatever it holds ("50%41" gives "50%2541"; "100%" stays). With a set
// without '%', the same as PercentEncode.
std::string PercentEncodeText(ConstData bytes, const ByteSet& set);
AutoUString<UTF8> PercentEncodeTextUTF8(const UStringRef<UTF8>& text, const ByteSet& set);
AutoUString<UTF8> PercentDecodeUTF8(const UStringRef<UTF8>& text);

// The same on text in a named character set; the result keeps the input's label.
AutoUString<IANANamedTextEncoding>
PercentEncodeNamed(const UStringRef<IANANamedTextEncoding>& text,
                   const ByteSet& set = URLEncoder::Unreserved());
AutoUString<IANANamedTextEncoding>
PercentDecodeNamed(const UStringRef<IANANamedTextEncoding>& text);

// `text` converted into `encoding` (characters it cannot hold handled by `action`), then those
// bytes percent-encoded with `set`: ASCII text.
AutoUString<UTF8> PercentEncodeToUTF8WithEncoding(const UStringRef<UTF8>& text,
                                                  const IANANamedTextEncoding& encoding,
                                                  const ByteSet& set,
                                                  CharacterSet::InvalidCharacterAction action);
// `text` percent-decoded, taken as text in `encoding` and converted to UTF-8 with `action`.
AutoUString<UTF8> PercentDecodeToUTF8WithEncoding(const UStringRef<UTF8>& text,
                                                  const IANANamedTextEncoding& encoding,
                                                  CharacterSet::InvalidCharacterAction action);
// Percent-encoded UTF-8 text re-expressed as percent-encoded text in `encoding`: each run of
// plain bytes is converted with `action`; each run of consecutive escapes is decoded as UTF-8,
// converted with substitution and written again as lower-case escapes of the converted bytes.
// The result is labelled `encoding`.
AutoUString<IANANamedTextEncoding>
PercentEncodedUTF8ToEncoding(const UStringRef<UTF8>& text, const IANANamedTextEncoding& encoding,
                             CharacterSet::InvalidCharacterAction action);
