// URLEncodedData: a view of bytes still in percent-encoded form (a URL part as it stands in the
// URL text), with its decoding and its decoded comparison. URLEncodedString: an owned encoded
// text. Nothing checks that the bytes are well-formed escapes: a broken escape decodes, and
// compares, as itself.
#pragma once

#include "foundation/core/bytes/Buffer.h"
#include "foundation/core/bytes/ConstData.h"
#include "foundation/core/textview/EncodingTags.h"
#include "foundation/core/textview/UStringRef.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <cstdint>

class URLEncodedData {
public:
    URLEncodedData() = default;
    // The view must not outlive the bytes it covers. An inverted range is empty.
    URLEncodedData(const std::uint8_t* begin, const std::uint8_t* end)
        : begin_(begin), end_(end < begin ? begin : end) {}
    explicit URLEncodedData(const UStringRef<UTF8>& text)
        : URLEncodedData(text.begin(), text.end()) {}

    const std::uint8_t* begin() const { return begin_; }
    const std::uint8_t* end() const { return end_; }
    std::uint32_t Size() const { return Bytes().Size(); }
    bool IsEmpty() const { return begin_ == end_; }
    ConstData Bytes() const { return ConstData(begin_, end_); }
    // The encoded bytes as text (ASCII for a well-formed part).
    UStringRef<UTF8> UText() const { return UStringRef<UTF8>(begin_, end_); }

    // Decodes the whole view into `out`, then flushes a trailing broken escape when `out` still
    // has room. Room for Size() bytes always suffices.
    void DecodeInto(Buffer& out) const;
    // The decoded bytes, taken as UTF-8 text without validation.
    AutoUString<UTF8> DecodedUText() const;
    // The decoded bytes, taken as text in `encoding` and converted to UTF-8 (characters that
    // cannot be converted are substituted). Throws the converter's error for a set it does not
    // know or bytes that are not valid in the set.
    AutoUString<UTF8> DecodedUTextWithEncoding(const IANANamedTextEncoding& encoding) const;

private:
    const std::uint8_t* begin_ = nullptr;
    const std::uint8_t* end_ = nullptr;
};

// Decoded comparison: walking both sides, a '%' followed by two hex digits (either case) counts
// as the byte it denotes and every other byte as itself. So "%41" equals "A", "a%2Fb" equals
// "a/b" and a lone "%" equals "%".
bool operator==(const URLEncodedData& a, const URLEncodedData& b);

class URLEncodedString {
public:
    URLEncodedString() = default;
    explicit URLEncodedString(const URLEncodedData& data) : text_(data.UText()) {}
    // `text` is taken to be encoded already; nothing is escaped.
    explicit URLEncodedString(const UStringRef<UTF8>& text) : text_(text) {}
    explicit URLEncodedString(AutoUString<UTF8>&& text) : text_(text.Ref()) {}

    URLEncodedData Data() const { return URLEncodedData(text_.Ref()); }
    UStringRef<UTF8> UText() const { return text_.Ref(); }

private:
    CopiedUString<UTF8> text_;
};
