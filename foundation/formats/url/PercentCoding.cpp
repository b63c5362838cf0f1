// One-shot percent coding: the whole input runs through a URLEncoder or URLDecoder into storage
// sized beforehand, so each result is allocated once.
#include "foundation/formats/url/PercentCoding.h"

#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"
#include "foundation/formats/url/URLDecoder.h"
#include "foundation/text/charset/IANATranscoder.h"
#include "foundation/text/strings/UStringBody.h"

#include <algorithm>
#include <limits>

namespace {

ConstData BytesOf(const auto& text) {
    return ConstData(text.begin(), text.SizeInUnits());
}

// Encodes `bytes` into `out`, which has exactly the encoded length.
void EncodeInto(ConstData bytes, const ByteSet& set, Data out) {
    // `out` must have been measured with this same `set`, or the encoded bytes and the space for
    // them would not match. The flush writes through the same window as the main pass, so whatever
    // it adds lands behind the bytes already written.
    URLEncoder encoder(set);
    Buffer window(out);
    encoder(bytes, window);
    encoder.Flush(window);
}

// Decodes `bytes` into `out`, which has at least the input's length; returns the decoded length.
std::uint32_t DecodeInto(ConstData bytes, Data out) {
    URLDecoder decoder;
    Buffer window(out);
    decoder(bytes, window);
    decoder.Flush(window);
    // The cursor's distance from the start of `out` is the decoded length. It is read after the
    // flush so that bytes written there are counted too.
    return static_cast<std::uint32_t>(window.Cursor() - out.Start());
}

template <class E>
AutoUString<E> EncodedText(ConstData bytes, const ByteSet& set, const E& tag) {
    // Measures first, then allocates once and fills: "a b" with the unreserved set needs 1 + 3 + 1
    // = 5 units, for "a%20b". The tag only labels the result; no character conversion happens
    // here.
    const std::uint32_t length = PercentEncodedLength(bytes.begin(), bytes.end(), set);
    UStringBody<E> body(tag, length, 0);
    EncodeInto(bytes, set, Data(body.Get(), length));
    return AutoUString<E>(std::move(body));
}

template <class E>
AutoUString<E> DecodedText(ConstData bytes, const E& tag) {
    UStringBody<E> body(tag, bytes.Size(), 0);
    // The input size is enough room because decoding never lengthens. The end is then pulled back
    // to what was written: "a%20b" reserves 5 units and keeps 3.
    body.SetEnd(body.Get() + DecodeInto(bytes, Data(body.Get(), bytes.Size())));
    return AutoUString<E>(std::move(body));
}

} // namespace

std::uint32_t PercentEncodedLength(const unsigned char* first, const unsigned char* last,
                                   const ByteSet& set) {
    // Summed in 64 bits because each byte can count three times, so an input whose own size fits
    // 32 bits can still pass that limit. The check has to come before the narrowing cast, which
    // would silently wrap.
    std::uint64_t length = 0;
    for (const unsigned char* p = first; p < last; ++p)
        length += set.Contains(*p) ? 1 : 3;
    if (length > std::numeric_limits<std::uint32_t>::max()) throw RequiredValueWouldOverflow();
    return static_cast<std::uint32_t>(length);
}

std::uint32_t PercentDecodedLength(const unsigned char* first, const unsigned char* last) {
    std::uint32_t length = 0;
    // `length` grows by one per step, while `p` skips a whole escape or a single byte. "%41b"
    // takes two steps and gives 2; "%4g" is no escape, so its three bytes count 3.
    for (const unsigned char* p = first; p < last; ++length)
        p += URLDecoder::IsEscapeAt(p, last) ? 3 : 1;
    return length;
}

std::string PercentEncode(ConstData bytes, const ByteSet& set) {
    std::string out(PercentEncodedLength(bytes.begin(), bytes.end(), set), '\0');
    EncodeInto(bytes, set, Data(out.data(), out.size()));
    return out;
}

std::string PercentDecode(ConstData bytes) {
    std::string out(bytes.Size(), '\0');
    out.resize(DecodeInto(bytes, Data(out.data(), out.size())));
    return out;
}

AutoUString<UTF8> PercentEncodeUTF8(const UStringRef<UTF8>& text, const ByteSet& set) {
    return EncodedText(BytesOf(text), set, UTF8());
}

std::string PercentEncodeText(ConstData bytes, const ByteSet& set) {
    // Without '%' in the set, PercentEncode escapes each '%' itself. Going through the loop below
    // as well would encode twice: "%41" would become "%252541" and decode to "%2541".
    if (!set.Contains('%')) return PercentEncode(bytes, set);
    std::string escaped;
    for (const std::uint8_t* p = bytes.begin(); p != bytes.end(); ++p) {
        escaped += static_cast<char>(*p);
        // The '%' is already copied, so adding "25" turns it into "%25" in front of its old
        // digits. The test looks at the input, not at `escaped`, so inserted text is never
        // examined again.
        if (URLDecoder::IsEscapeAt(p, bytes.end())) escaped += "25";
    }
    return PercentEncode(ConstData(escaped), set);
}

AutoUString<UTF8> PercentEncodeTextUTF8(const UStringRef<UTF8>& text, const ByteSet& set) {
    return MakeUString(EncodingCast<UStringRef<UTF8>>(PercentEncodeText(BytesOf(text), set)));
}

AutoUString<UTF8> PercentDecodeUTF8(const UStringRef<UTF8>& text) {
    return DecodedText(BytesOf(text), UTF8());
}

AutoUString<IANANamedTextEncoding> PercentEncodeNamed(const UStringRef<IANANamedTextEncoding>& text,
                                                      const ByteSet& set) {
    return EncodedText(BytesOf(text), set, text.Encoding());
}

AutoUString<IANANamedTextEncoding>
PercentDecodeNamed(const UStringRef<IANANamedTextEncoding>& text) {
    return DecodedText(BytesOf(text), text.Encoding());
}

AutoUString<UTF8> PercentEncodeToUTF8WithEncoding(const UStringRef<UTF8>& text,
                                                  const IANANamedTextEncoding& encoding,
                                                  const ByteSet& set,
                                                  CharacterSet::InvalidCharacterAction action) {
    // Conversion comes before escaping because the escapes must stand for bytes of `encoding`: "é"
    // in ISO-8859-1 is the byte E9 and gives "%e9", where its UTF-8 bytes would give "%c3%a9".
    const AutoUString<IANANamedTextEncoding> converted =
        Transcoder<IANANamedTextEncoding, UTF8>(encoding)(text, action);
    return EncodedText(BytesOf(converted), set, UTF8());
}

AutoUString<UTF8> PercentDecodeToUTF8WithEncoding(const UStringRef<UTF8>& text,
                                                  const IANANamedTextEncoding& encoding,
                                                  CharacterSet::InvalidCharacterAction action) {
    // The reverse order of the encoder: the escapes become raw bytes first, which only then make
    // sense as text in `encoding`.
    const AutoUString<IANANamedTextEncoding> decoded = DecodedText(BytesOf(text), encoding);
    return Transcoder<UTF8, IANANamedTextEncoding>()(decoded.Ref(), action);
}

AutoUString<IANANamedTextEncoding>
PercentEncodedUTF8ToEncoding(const UStringRef<UTF8>& text, const IANANamedTextEncoding& encoding,
                             CharacterSet::InvalidCharacterAction action) {
    const Transcoder<IANANamedTextEncoding, UTF8> toEncoding(encoding);
    std::string out;
    const std::uint8_t* p = text.begin();
    const std::uint8_t* const end = text.end();
    while (p < end) {
        // Each turn of the loop consumes one run. When `runEnd` equals `p`, the text at `p` starts
        // with '%' and the escape branch below takes over; either way `p` moves forward.
        const std::uint8_t* runEnd = std::find(p, end, '%');
        if (runEnd != p) {
            AppendBytes(out, BytesOf(toEncoding(UStringRef<UTF8>(p, runEnd), action)));
            p = runEnd;
            continue;
        }
        // A run of escapes: each is '%' and the (up to) two bytes after it.
        while (runEnd < end && *runEnd == '%')
            runEnd += std::min<std::ptrdiff_t>(3, end - runEnd);
        // The whole run is decoded together because one character may span several escapes:
        // "%c3%a9" is a single "é", which becomes "%e9" for ISO-8859-1. A broken escape such as
        // "%zz" is copied by the decoder, so in an ASCII-compatible encoding it comes out as
        // "%25%7a%7a".
        const AutoUString<UTF8> decoded = PercentDecodeUTF8(UStringRef<UTF8>(p, runEnd));
        const AutoUString<IANANamedTextEncoding> converted =
            toEncoding(decoded.Ref(), CharacterSet::Substitute);
        out += PercentEncode(BytesOf(converted), ByteSet()); // the empty set escapes every byte
        p = runEnd;
    }
    // Taken only after the last append, since growing `out` may move its bytes.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(out.data());
    return MakeUString(UStringRef<IANANamedTextEncoding>(encoding, bytes, bytes + out.size()));
}
