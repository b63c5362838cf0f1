// Printing IP addresses: dotted decimal for IPv4, and the IPv6 forms with or without leading
// zeros, "::" compression of the longest run of zero groups, a dotted IPv4 tail and a zone.
#include "foundation/io/net/IPAddressText.h"

#include "foundation/core/bytes/Buffer.h"
#include "foundation/text/numerals/AsciiNumerals.h"

namespace {

constexpr std::uint8_t defaultIPv4Separator = '.';
constexpr std::uint8_t defaultIPv6Separator = ':';
constexpr std::uint8_t defaultZoneSeparator = '%';

// Room for the longest text: 45 bytes of address, the zone separator and 10 zone bytes.
using TextRoom = std::uint8_t[64];

// A run of consecutive zero groups among the printed ones; empty when count is 0.
struct ZeroRun {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// The run that "::" replaces: the first of the longest runs of zero groups. A lone zero group in
// front is never chosen, because "::" at the start of the text is read back as two groups: it
// stays "0" and a later run may be chosen instead.
ZeroRun LongestZeroRun(const IPAddressUnified& address, std::uint32_t groups) {
    ZeroRun best;
    ZeroRun current;
    for (std::uint32_t i = 0; i <= groups; ++i) {
        if (i < groups && address.Group(i) == 0) {
            if (current.count == 0) current.first = i;
            ++current.count;
            continue;
        }
        const bool loneLeading = current.first == 0 && current.count == 1;
        if (current.count > best.count && !loneLeading) best = current;
        current = ZeroRun();
    }
    return best;
}

// An octet in decimal without leading zeros; the server logs one address per line it writes, so
// this is done digit by digit rather than through the general numeral printer.
void PutOctet(Buffer& out, std::uint8_t value) {
    if (value >= 100) out.Put(std::uint8_t('0' + value / 100));
    if (value >= 10) out.Put(std::uint8_t('0' + value / 10 % 10));
    out.Put(std::uint8_t('0' + value % 10));
}

// The four octets in bytes 12 to 15, joined by `separator`.
void PutDottedOctets(Buffer& out, const IPAddressUnified& address, std::uint8_t separator) {
    const ConstData bytes = address.AddressBytes();
    for (std::uint32_t i = 12; i < 16; ++i) {
        if (i != 12) out.Put(separator);
        PutOctet(out, bytes.begin()[i]);
    }
}

void PutIPv6(Buffer& out, const IPAddressUnified& address, enumIPAddressToTextFormat format,
             std::uint8_t separator) {
    const bool colons = separator == defaultIPv6Separator;
    const bool embedded = colons && (format == enumIPAddressToTextFormat::WithIPv4 ||
                                     format == enumIPAddressToTextFormat::CompressedWithIPv4);
    const bool compressed = colons && (format == enumIPAddressToTextFormat::Compressed ||
                                       format == enumIPAddressToTextFormat::CompressedWithIPv4);
    const std::uint32_t groups = embedded ? 6 : 8;
    const std::uint32_t digits = format == enumIPAddressToTextFormat::WithLeadingZeros ? 4 : 1;
    const ZeroRun run = compressed ? LongestZeroRun(address, groups) : ZeroRun();

    for (std::uint32_t i = 0; i < groups; ++i) {
        if (run.count != 0 && i == run.first) {
            out.Put(separator);
            i += run.count - 1;
            if (i == groups - 1 && !embedded) out.Put(separator);
            continue;
        }
        if (i != 0) out.Put(separator);
        out << ConstData(MakeAsciiHexNumeral(address.Group(i), digits));
    }
    if (!embedded) return;
    out.Put(separator);
    PutDottedOctets(out, address, defaultIPv4Separator);
}

} // namespace

USAsciiStringOfCapacity<60> IPAddressToText(const IPAddressUnified& address, bool forceIPv6,
                                            enumIPAddressToTextFormat format,
                                            std::uint8_t separator, bool withZone,
                                            std::uint8_t zoneSeparator) {
    TextRoom room;
    BufferMaster out(Data(room, sizeof room));
    if (!address.isIPV6() && !forceIPv6) {
        PutDottedOctets(out, address, separator ? separator : defaultIPv4Separator);
        return USAsciiStringOfCapacity<60>(out.Filled());
    }
    PutIPv6(out, address, format, separator ? separator : defaultIPv6Separator);
    if (withZone && !address.Zone().IsEmpty()) {
        out.Put(zoneSeparator ? zoneSeparator : defaultZoneSeparator);
        out << address.Zone();
    }
    return USAsciiStringOfCapacity<60>(out.Filled());
}
