// Joining, splitting, replacing, Unicode views and hexadecimal of byte strings.
#include "foundation/io/encodings/Binary8BitStrings.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/ByteSet.h"
#include "foundation/text/transcoding/Transcoder.h"

#include <algorithm>
#include <cstring>

namespace {

// A new string of `size` bytes for the caller to fill.
UStringBody<Binary8Bit> BodyOf(std::size_t size) {
    return UStringBody<Binary8Bit>(Binary8Bit{}, size, UStringBody<Binary8Bit>::inlineUnits);
}

template <class Piece>
AutoUString<Binary8Bit> JoinPieces(const std::vector<Piece>& pieces, BinaryRef separator) {
    if (pieces.empty()) return {};
    std::size_t total = separator.SizeInUnits() * (pieces.size() - 1);
    for (const Piece& piece : pieces)
        total += BinaryRef(piece).SizeInUnits();
    UStringBody<Binary8Bit> body = BodyOf(total);
    Binary8Bit::Unit* out = body.Get();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            UStringBody<Binary8Bit>::CopyUnits(out, separator.begin(), separator.SizeInUnits());
            out += separator.SizeInUnits();
        }
        const BinaryRef piece(pieces[i]);
        UStringBody<Binary8Bit>::CopyUnits(out, piece.begin(), piece.SizeInUnits());
        out += piece.SizeInUnits();
    }
    return AutoUString<Binary8Bit>(std::move(body));
}

// The first occurrence of `pattern` in first .. last; `last` when there is none or the pattern
// is empty.
const Binary8Bit::Unit* Search(const Binary8Bit::Unit* first, const Binary8Bit::Unit* last,
                               BinaryRef pattern) {
    if (pattern.IsEmpty()) return last;
    return std::search(first, last, pattern.begin(), pattern.begin() + pattern.SizeInUnits());
}

// The bytes as UTF-16 units, copied so that the units are properly aligned.
AutoUString<UTF16> UnitsOf(BinaryRef bytes) {
    const std::size_t count = bytes.SizeInUnits() / 2;
    UStringBody<UTF16> body(UTF16{}, count, UStringBody<UTF16>::inlineUnits);
    if (count) std::memcpy(body.Get(), bytes.begin(), count * 2);
    return AutoUString<UTF16>(std::move(body));
}

UStringRef<UTF8> AsUTF8(BinaryRef bytes) {
    return UStringRef<UTF8>(bytes.begin(), bytes.begin() + bytes.SizeInUnits());
}

} // namespace

AutoUString<Binary8Bit> Join(const std::vector<BinaryRef>& pieces, BinaryRef separator) {
    return JoinPieces(pieces, separator);
}

AutoUString<Binary8Bit> Join(const std::vector<CopiedUString<Binary8Bit>>& pieces,
                             BinaryRef separator) {
    return JoinPieces(pieces, separator);
}

std::vector<BinaryRef> Split(BinaryRef text, BinaryRef separator, bool trim, bool keepEmpty) {
    if (trim) throw BinaryManipulationNotSupported();
    std::vector<BinaryRef> pieces;
    const Binary8Bit::Unit* const end = text.begin() + text.SizeInUnits();
    const Binary8Bit::Unit* start = text.begin();
    for (;;) {
        const Binary8Bit::Unit* found = Search(start, end, separator);
        if (found != start || keepEmpty) pieces.emplace_back(start, found);
        if (found == end) break;
        start = found + separator.SizeInUnits();
    }
    return pieces;
}

BinaryRef TrimAsciiWhitespace(BinaryRef) {
    throw BinaryManipulationNotSupported();
}

AutoUString<Binary8Bit> Replace(BinaryRef text, BinaryRef pattern, BinaryRef replacement) {
    const Binary8Bit::Unit* const end = text.begin() + text.SizeInUnits();
    std::vector<BinaryRef> pieces;
    const Binary8Bit::Unit* start = text.begin();
    for (const Binary8Bit::Unit* found = Search(start, end, pattern); found != end;
         found = Search(start, end, pattern)) {
        pieces.emplace_back(start, found);
        start = found + pattern.SizeInUnits();
    }
    pieces.emplace_back(start, end);
    return Join(pieces, replacement);
}

bool IsUTF8(BinaryRef bytes) {
    if (bytes.IsEmpty()) return true;
    try {
        Transcode<UTF16, UTF8>(AsUTF8(bytes));
        return true;
    } catch (...) {
        return false;
    }
}

bool IsUTF16(BinaryRef bytes) {
    if (bytes.IsEmpty()) return true;
    if (bytes.SizeInUnits() % 2 != 0) return false;
    try {
        Transcode<UTF8, UTF16>(UnitsOf(bytes).Ref());
        return true;
    } catch (...) {
        return false;
    }
}

UStringRef<UTF8> MakeUTF8Ref(BinaryRef bytes) {
    if (!IsUTF8(bytes)) throw UnrepresentableBinaryStringU8();
    return AsUTF8(bytes);
}

AutoUString<UTF8> ToUTF8(BinaryRef bytes) {
    return MakeUString(MakeUTF8Ref(bytes));
}

AutoUString<UTF16> ToUTF16(BinaryRef bytes) {
    if (!IsUTF16(bytes)) throw UnrepresentableBinaryStringU16();
    return UnitsOf(bytes);
}

BinaryRef MakeBinary8Bit8Ref(UStringRef<UTF8> text) {
    return BinaryRef(text.begin(), text.begin() + text.SizeInUnits());
}

AutoUString<Binary8Bit> ToBinary8Bit(UStringRef<UTF16> text) {
    const std::size_t size = text.SizeInUnits() * 2;
    UStringBody<Binary8Bit> body = BodyOf(size);
    if (size) std::memcpy(body.Get(), text.begin(), size);
    return AutoUString<Binary8Bit>(std::move(body));
}

AutoUString<UTF8> ConvertFromUTF16(BinaryRef bytes) {
    if (bytes.IsEmpty()) return {};
    if (bytes.SizeInUnits() % 2 != 0) throw BinaryManipulationNotSupported();
    try {
        return Transcode<UTF8, UTF16>(UnitsOf(bytes).Ref());
    } catch (...) {
        throw BinaryManipulationNotSupported();
    }
}

AutoUString<UTF8> MakeHexFromBinary8Bit(BinaryRef bytes) {
    UStringBody<UTF8> body(UTF8{}, 2 * bytes.SizeInUnits(), UStringBody<UTF8>::inlineUnits);
    UTF8::Unit* out = body.Get();
    for (const Binary8Bit::Unit byte : ConstData(bytes.begin(), bytes.SizeInUnits())) {
        *out++ = Ascii::HexDigit(byte >> 4);
        *out++ = Ascii::HexDigit(byte & 0x0F);
    }
    return AutoUString<UTF8>(std::move(body));
}

AutoUString<Binary8Bit> MakeBinary8BitFromHex(UStringRef<UTF8> hex) {
    const ConstData digits(hex.begin(), hex.SizeInUnits());
    if (digits.Size() % 2 != 0) throw NotValidHEX();
    const ByteSet& hexDigits = Ascii::HexDigits();
    if (!std::all_of(digits.begin(), digits.end(),
                     [&](std::uint8_t c) { return hexDigits.Contains(c); }))
        throw NotValidHEX();
    UStringBody<Binary8Bit> body = BodyOf(digits.Size() / 2);
    Binary8Bit::Unit* out = body.Get();
    for (const std::uint8_t* p = digits.begin(); p != digits.end(); p += 2)
        *out++ = static_cast<Binary8Bit::Unit>(Ascii::HexDigitValue(p[0]) * 16 +
                                               Ascii::HexDigitValue(p[1]));
    return AutoUString<Binary8Bit>(std::move(body));
}
