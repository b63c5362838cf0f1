// Decoding and decoded comparison of encoded URL parts.
#include "foundation/formats/url/URLEncodedData.h"

#include "foundation/formats/url/PercentCoding.h"
#include "foundation/formats/url/URLDecoder.h"

namespace {

// The next unit of an encoded text: the byte an escape denotes, or the byte at `p`. Advances `p`.
std::uint8_t NextUnit(const std::uint8_t*& p, const std::uint8_t* end) {
    if (URLDecoder::IsEscapeAt(p, end)) {
        const std::uint8_t unit = URLDecoder::EscapedByteAt(p);
        p += 3;
        return unit;
    }
    return *p++;
}

} // namespace

void URLEncodedData::DecodeInto(Buffer& out) const {
    URLDecoder decoder;
    decoder(Bytes(), out);
    if (!out.IsFull()) decoder.Flush(out);
}

AutoUString<UTF8> URLEncodedData::DecodedUText() const {
    return PercentDecodeUTF8(UText());
}

AutoUString<UTF8>
URLEncodedData::DecodedUTextWithEncoding(const IANANamedTextEncoding& encoding) const {
    return PercentDecodeToUTF8WithEncoding(UText(), encoding, CharacterSet::Substitute);
}

bool operator==(const URLEncodedData& a, const URLEncodedData& b) {
    const std::uint8_t* p = a.begin();
    const std::uint8_t* q = b.begin();
    while (p != a.end() && q != b.end())
        if (NextUnit(p, a.end()) != NextUnit(q, b.end())) return false;
    return p == a.end() && q == b.end();
}
