// Escaping and unescaping HTML text.
//
// Unescaping looks, for each "&#", for the first ";" anywhere after it and reads everything in
// between as the numeral. Searching afresh from every "&#" would be quadratic on text such as a
// long run of "&#" with one ";" at its end, so the search remembers the ";" it found last and
// reuses it while it still lies ahead; every byte is then searched at most once. Reading the
// numeral stops at its first byte that is not a digit, and the next "&" is such a byte, so the
// readings cost no more than one pass either.
#include "relevance/inspectors/html/HTMLEscaping.h"

#include "foundation/text/numerals/AsciiNumerals.h"
#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/textops/TextSearch.h"
#include "foundation/text/transcoding/Transcoder.h"

#include <algorithm>
#include <cstdint>

namespace {

const UStringRef<UTF8> amp = U8("&amp;");
const UStringRef<UTF8> lt = U8("&lt;");
const UStringRef<UTF8> gt = U8("&gt;");
const UStringRef<UTF8> quot = U8("&quot;");

// The entities that unescaping knows, with the characters they stand for, in the order tried.
struct Name {
    UStringRef<UTF8> entity;
    UStringRef<UTF8> character;
};
const Name names[] = {{amp, U8("&")}, {lt, U8("<")}, {gt, U8(">")}, {quot, U8("\"")}};

using Byte = std::uint8_t;

// The entity that replaces the byte at `at`, or the empty view when the byte stays itself.
UStringRef<UTF8> EntityFor(const Byte* at, const Byte* end) {
    switch (*at) {
    case '&':
        return at + 1 != end && at[1] == '#' ? UStringRef<UTF8>() : amp;
    case '<':
        return lt;
    case '>':
        return gt;
    case '"':
        return quot;
    default:
        return UStringRef<UTF8>();
    }
}

void Append(AutoUString<UTF8>& out, const Byte* first, const Byte* last) {
    out += UStringRef<UTF8>(first, last);
}

// The decoder of one text: the output so far and the last ";" found.
class Unescaper {
public:
    explicit Unescaper(const Byte* end) : end(end) {}

    // Decodes the sequence that starts with the "&" at `at`; returns where copying resumes.
    const Byte* Decode(const Byte* at) {
        if (at + 1 == end) return Copied(at);
        if (at[1] == '#') return DecodeNumeric(at);
        for (const auto& [entity, character] : names) {
            if (StartsWith(UStringRef<UTF8>(at, end), entity)) {
                out += character;
                return at + entity.SizeInUnits();
            }
        }
        return Copied(at);
    }

    AutoUString<UTF8>& Output() { return out; }

private:
    // The "&" at `at` is copied as it is.
    const Byte* Copied(const Byte* at) {
        out += U8("&");
        return at + 1;
    }

    // The first ";" at or after `from`, or the end. `from` only grows from call to call, so a
    // ";" found earlier that still lies ahead is the first one.
    const Byte* NextSemicolon(const Byte* from) {
        if (semicolon == nullptr || semicolon < from) semicolon = std::find(from, end, ';');
        return semicolon;
    }

    const Byte* DecodeNumeric(const Byte* at) {
        const Byte* digits = at + 2;
        const Byte* close = NextSemicolon(digits);
        if (close == end) return Copied(at);
        std::uint32_t codePoint = 0;
        const bool hexadecimal = close != digits && close[-1] == 'H';
        const ReadNumeralResult::Value read =
            hexadecimal ? TryReadAsciiHexNumeral(ConstData(digits, close - 1), codePoint)
                        : TryReadAsciiDecimalNumeral(ConstData(digits, close), codePoint);
        if (read != ReadNumeralResult::Success) return Copied(at);
        // Surrogates and values beyond U+10FFFF make the transcoder throw InvalidTextEncoding.
        out += Transcode<UTF8, UTF32>(UStringRef<UTF32>(&codePoint, &codePoint + 1)).Ref();
        return close + 1;
    }

    const Byte* end;
    AutoUString<UTF8> out;
    // The last ";" found (or the end when none was left); null before the first search.
    const Byte* semicolon = nullptr;
};

} // namespace

inspector_string EscapedHTML(const inspector_string& text) {
    const Byte* begin = text.begin();
    const Byte* end = text.End();
    std::size_t length = 0;
    for (const Byte* at = begin; at != end; ++at) {
        const UStringRef<UTF8> entity = EntityFor(at, end);
        length += entity.IsEmpty() ? 1 : entity.SizeInUnits();
    }
    if (length == static_cast<std::size_t>(end - begin)) return text;

    AutoUString<UTF8> out;
    const Byte* copied = begin;
    for (const Byte* at = begin; at != end; ++at) {
        const UStringRef<UTF8> entity = EntityFor(at, end);
        if (entity.IsEmpty()) continue;
        Append(out, copied, at);
        out += entity;
        copied = at + 1;
    }
    Append(out, copied, end);
    return InspectorStringOver(std::move(out));
}

inspector_string HTMLUnescaped(const inspector_string& text) {
    const Byte* begin = text.begin();
    const Byte* end = text.End();
    const Byte* at = std::find(begin, end, '&');
    if (at == end) return text;

    Unescaper unescaper(end);
    const Byte* copied = begin;
    for (; at != end; at = std::find(copied, end, '&')) {
        Append(unescaper.Output(), copied, at);
        copied = unescaper.Decode(at);
    }
    Append(unescaper.Output(), copied, end);
    return InspectorStringOver(std::move(unescaper.Output()));
}

html_rope AsHTML(const inspector_string& text) {
    return html_rope_of(EscapedHTML(text));
}
