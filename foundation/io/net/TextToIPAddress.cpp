// Parsing IP addresses. The text is cut into pieces, each a run of hex digits ended by ':', '.',
// '%' or the end of the text. A piece is a 16-bit group or a decimal octet according to the
// separators on both sides of it; the empty piece between two colons is the "::" marker. The
// groups and octets are then laid out as an IPv4 address, or as IPv6 (eight groups, or six and
// a dotted tail), with the marker standing for the missing zero groups. Whatever follows a '%'
// is the zone; the '%' may also follow a "::" directly, as in "fe80::%eth0", which is how the
// printer writes such an address.
#include "foundation/io/net/IPAddressText.h"

#include "foundation/core/bytes/Ascii.h"
#include "foundation/core/bytes/DataCasts.h"

#include <algorithm>
#include <optional>

namespace {

constexpr std::uint8_t noSeparator = '?';
constexpr std::uint8_t endOfText = 0;
// Values are counted only up to these bounds, so that a long run of digits cannot overflow.
constexpr std::uint32_t hexCap = 0x10000;
constexpr std::uint32_t decimalCap = 256;

// One piece of the text and what the separators around it make of it.
struct AddrPiece {
    ConstData rest;                      // the text behind the piece's terminator
    std::uint8_t terminator = endOfText; // ':', '.', '%' or endOfText
    std::uint8_t previous = noSeparator; // the terminator of the piece before
    bool valid = false;                  // only hex digits up to the terminator
    bool isGroup = false;
    bool isOctet = false;
    std::uint32_t decimalValue = 0;
    std::uint32_t hexValue = 0;
    std::uint32_t length = 0;

    bool Between(std::uint8_t before, std::uint8_t after) const {
        return previous == before && terminator == after;
    }
    bool IsMarker() const { return isGroup && length == 0; }
};

bool IsSeparator(std::uint8_t byte) {
    return byte == ':' || byte == '.' || byte == '%';
}

void Classify(AddrPiece& piece, bool decimalOnly) {
    if (piece.hexValue < hexCap) {
        if (piece.length > 0)
            piece.isGroup = piece.Between(noSeparator, ':') || piece.Between(noSeparator, '%') ||
                            piece.Between(':', endOfText) || piece.Between(':', ':') ||
                            piece.Between(':', '%');
        else
            piece.isGroup = piece.Between(':', ':');
    }
    piece.isOctet =
        piece.length > 0 && decimalOnly && piece.decimalValue < decimalCap &&
        (piece.Between(noSeparator, '.') || piece.Between('.', '.') || piece.Between('.', '%') ||
         piece.Between('.', endOfText) || piece.Between(':', '.'));
}

// The piece at the start of `text`, whose previous separator is `previous`.
AddrPiece CutPiece(ConstData text, std::uint8_t previous) {
    AddrPiece piece;
    piece.previous = previous;
    bool decimalOnly = true;
    const std::uint8_t* at = text.begin();
    for (; at != text.end() && !IsSeparator(*at); ++at) {
        if (!Ascii::HexDigits().Contains(*at)) return piece;
        const std::uint32_t digit = Ascii::HexDigitValue(*at);
        piece.hexValue = std::min(piece.hexValue * 16 + digit, hexCap);
        if (digit < 10)
            piece.decimalValue = std::min(piece.decimalValue * 10 + digit, decimalCap);
        else
            decimalOnly = false;
        ++piece.length;
    }
    piece.valid = true;
    piece.terminator = at == text.end() ? endOfText : *at;
    piece.rest = ConstData(at == text.end() ? at : at + 1, text.end());
    Classify(piece, decimalOnly);
    return piece;
}

// The groups and octets read so far. `marker` is the position among the groups of a "::"
// marker that was not the first piece (a leading colon makes the first piece a marker too).
struct AddressParts {
    std::uint16_t groups[8] = {};
    std::uint32_t groupCount = 0;
    std::uint8_t octets[4] = {};
    std::uint32_t octetCount = 0;
    std::optional<std::uint32_t> marker;
    ConstData zone;
};

// Reads every piece of the text into `parts`; false when the text is not an address.
bool ReadPieces(ConstData text, AddressParts& parts) {
    ConstData rest = text;
    std::uint8_t previous = text.begin()[0] == ':' ? ':' : noSeparator;
    for (bool first = true; !rest.IsEmpty(); first = false) {
        const AddrPiece piece = CutPiece(rest, previous);
        if (!piece.valid || !(piece.isGroup || piece.isOctet)) return false;
        if (piece.IsMarker() && !first) {
            if (parts.marker) return false;
            parts.marker = parts.groupCount;
        }
        if (piece.isGroup)
            parts.groups[parts.groupCount++] = static_cast<std::uint16_t>(piece.hexValue);
        else
            parts.octets[parts.octetCount++] = static_cast<std::uint8_t>(piece.decimalValue);

        rest = piece.rest;
        // A zone follows the last piece's '%', or directly a "::" ("fe80::%eth0").
        const bool zoneAfterMarker = piece.IsMarker() && !rest.IsEmpty() && rest.begin()[0] == '%';
        if (piece.terminator == '%' || zoneAfterMarker) {
            parts.zone = zoneAfterMarker ? ConstData(rest.begin() + 1, rest.end()) : rest;
            return parts.groupCount <= 6 || parts.octetCount == 0;
        }
        const bool full = parts.groupCount == 8 || parts.octetCount == 4;
        if (full && !rest.IsEmpty()) return false;
        if (parts.groupCount > 6 && parts.octetCount > 0) return false;
        previous = piece.terminator;
    }
    return true;
}

// The IPv6 address of the parts, n groups wide (8, or 6 in front of the four octets).
std::optional<IPAddressUnified> LayOutIPv6(const AddressParts& parts, std::uint32_t n) {
    std::uint16_t groups[8] = {};
    if (parts.groupCount == n) {
        std::copy(parts.groups, parts.groups + n, groups);
    } else if (parts.groupCount < n && parts.marker) {
        const std::uint32_t before = *parts.marker;
        const std::uint32_t after = parts.groupCount - before - 1;
        std::copy(parts.groups, parts.groups + before, groups);
        std::copy(parts.groups + before + 1, parts.groups + parts.groupCount, groups + n - after);
    } else {
        return std::nullopt;
    }
    const IPAddressUnified grouped(groups[0], groups[1], groups[2], groups[3], groups[4], groups[5],
                                   groups[6], groups[7]);
    local_in_addr6 bytes;
    std::copy(grouped.AddressBytes().begin(), grouped.AddressBytes().end(), bytes.bytes);
    if (n == 6) std::copy(parts.octets, parts.octets + 4, bytes.bytes + 12);
    return IPAddressUnified(bytes, parts.zone);
}

std::optional<IPAddressUnified> Parse(ConstData text) {
    if (text.IsEmpty() || text.begin()[0] == 0) return std::nullopt;
    if (text == ConstData("::")) return IPAddressUnified(true, true);
    AddressParts parts;
    if (!ReadPieces(text, parts)) return std::nullopt;
    const std::uint32_t h = parts.groupCount;
    const std::uint32_t d = parts.octetCount;
    if (h == 0 && d == 4)
        return IPAddressUnified(parts.octets[0], parts.octets[1], parts.octets[2], parts.octets[3]);
    if (h > 0 && (d == 0 || d == 4)) return LayOutIPv6(parts, d == 0 ? 8 : 6);
    return std::nullopt;
}

} // namespace

IPAddressUnified TextToIPAddress(ConstData text) {
    const std::optional<IPAddressUnified> address = Parse(text);
    if (!address) throw NotAnIPAddress();
    return *address;
}

IPAddressUnified UTextToIPAddress(const UStringRef<UTF8>& text) {
    return TextToIPAddress(EncodingCast<ConstData>(text));
}

IPAddressUnified TryTextToIPAddress(ConstData text) {
    return Parse(text).value_or(IPAddressUnified(false, false));
}

IPAddressUnified TryUTextToIPAddress(const UStringRef<UTF8>& text) {
    return TryTextToIPAddress(EncodingCast<ConstData>(text));
}

bool IPAddressUnified::isThisAnIPAddress(ConstData text) {
    return TryTextToIPAddress(text).IsValid();
}

bool IPAddressUnified::isThisAnIPAddress(const UStringRef<UTF8>& text) {
    return isThisAnIPAddress(EncodingCast<ConstData>(text));
}
