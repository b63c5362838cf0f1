// URLEncoder: the streaming filter that percent-encodes bytes, and the fixed byte sets (named
// after the productions of RFC 3986) that say which bytes may stand as themselves in which URL
// part. Every byte outside the encoder's set becomes '%' and two lower-case hex digits.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ByteSet.h"
#include "foundation/core/bytes/DataFilter.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"

#include <cstdint>

class URLEncoder : public DataFilter {
public:
    // The sets are constants built at compile time; they may be used from any thread and during
    // static initialisation. Sets that allow an escaped triplet contain '%' itself, so encoding
    // with them never escapes '%' and an escape already present passes unchanged.
    static const ByteSet& Unreserved();         // A-Z a-z 0-9 - . _ ~
    static const ByteSet& SubDelims();          // ! $ & ' ( ) * + , ; =
    static const ByteSet& GenDelims();          // # / : ? @ [ ]
    static const ByteSet& Reserved();           // GenDelims and SubDelims
    static const ByteSet& PChar();              // Unreserved, SubDelims, : @ %
    static const ByteSet& Query();              // PChar and / ?
    static const ByteSet& Fragment();           // the same as Query
    static const ByteSet& SegmentNc();          // PChar without ':'
    static const ByteSet& Regname();            // Unreserved, SubDelims and %
    static const ByteSet& UserInfo();           // Unreserved, SubDelims, : and %
    static const ByteSet& PlainTextNoPercent(); // 0x20..0x7E except '%'

    // An encoder that lets the members of `set` stand as themselves. The set must outlive it.
    explicit URLEncoder(const ByteSet& set) : set_(&set) {}

    using DataFilter::operator();
    // Encodes from `in` into `out` until `in` is empty or `out` is full; an escape cut short by
    // a full `out` is finished by the next call or by Flush.
    void operator()(ConstBuffer& in, Buffer& out) override;
    bool Flushed() const override { return state_ == nothingOwed; }
    // Writes the hex digits still owed, as far as `out` has room.
    void Flush(Buffer& out) override;

    // The exact length of the encoded form: the text's length plus 2 per byte outside `set`.
    static std::uint32_t EncodedLength(const UStringRef<UTF8>& text, const ByteSet& set);
    // Whether every byte of `text` is in `set` or is '%' (escapes are not checked for their
    // digits). An empty text is encoded.
    static bool IsEncoded(const UStringRef<UTF8>& text, const ByteSet& set);

private:
    enum State : std::uint8_t { nothingOwed = 0, lowDigitOwed = 1, bothDigitsOwed = 2 };

    // Writes owed digits while `out` has room; returns whether nothing is owed any more.
    bool PayOwedDigits(Buffer& out);

    const ByteSet* set_;
    std::uint8_t escaped_ = 0;
    std::uint8_t state_ = nothingOwed;
};
