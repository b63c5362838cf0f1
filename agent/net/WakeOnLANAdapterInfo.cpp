// Reading the wake-on-LAN adapter texts, and writing MAC addresses.
#include "agent/net/WakeOnLANAdapterInfo.h"

#include "foundation/io/net/IPAddressText.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <cstdio>

namespace {

// The range is half-open: the byte at `from` is included and the one at `to` is not, so equal
// bounds give an empty slice. Neither bound is checked here, so callers must pass positions inside
// the text.
ConstData Slice(ConstData text, std::size_t from, std::size_t to) {
    return ConstData(text.begin() + from, text.begin() + to);
}

// The position of the first `byte` at or after `from`; the length when there is none.
std::size_t Find(ConstData text, std::size_t from, std::uint8_t byte) {
    for (std::size_t i = from; i < text.Size(); ++i)
        if (text.begin()[i] == byte) return i;
    return text.Size();
}

std::uint64_t MACGroup(ConstData group) {
    const std::uint32_t value = ReadAsciiHexNumeral(group);
    // A group such as "1ff" reads as 511; ORed into the address it would change the byte of the
    // group before it.
    if (value > 255) throw NotAMACAddress();
    return value;
}

ConstData Bytes(const UStringRef<UTF8>& text) {
    return ConstData(text.begin(), text.end());
}

} // namespace

MACAddress TextToMACAddress(ConstData text) {
    if (text.Size() > 17) throw NotAMACAddress();
    MACAddress address;
    std::size_t start = 0;
    // The first five groups must each end in a dash; the sixth takes whatever is left.
    // "00-1a-2b-3c-4d-5e" builds up 0x001a2b3c4d5e, each group pushing the earlier ones eight bits
    // up.
    for (int group = 0; group < 5; ++group) {
        const std::size_t dash = Find(text, start, '-');
        if (dash == text.Size()) throw NotAMACAddress();
        address.value = address.value << 8 | MACGroup(Slice(text, start, dash));
        start = dash + 1;
    }
    address.value = address.value << 8 | MACGroup(Slice(text, start, text.Size()));
    return address;
}

MACAddress UTextToMACAddress(const UStringRef<UTF8>& text) {
    return TextToMACAddress(Bytes(text));
}

IPSubnetUnified TextToIPSubnet(ConstData text) {
    if (text.Size() > 60) throw NotAnIPSubnet();
    const std::size_t slash = Find(text, 0, '/');
    if (slash == text.Size()) throw NotAnIPSubnet();
    const IPAddressUnified address = TextToIPAddress(Slice(text, 0, slash));
    const std::uint32_t prefixLength = ReadAsciiDecimalNumeral(Slice(text, slash + 1, text.Size()));
    // The limit depends on the address family and is tested before the narrowing cast, where a
    // prefix length of 256 would turn into 0.
    if (prefixLength > (address.isIPV6() ? 128u : 32u)) throw SubnetPrefixLengthTooLarge();
    return IPSubnetUnified(address, static_cast<std::uint8_t>(prefixLength));
}

IPSubnetUnified UTextToIPSubnet(const UStringRef<UTF8>& text) {
    return TextToIPSubnet(Bytes(text));
}

WakeOnLANAdapterInfo TextToWakeOnLANAdapterInfo(ConstData text) {
    const std::size_t length = text.Size();
    // Guarantees that byte 17, the form mark, exists and that the subnet search can start at 18.
    // The MAC address must therefore fill exactly 17 bytes here, although its own reader accepts
    // shorter texts.
    if (length < 18) throw NotAWakeOnLANAdapterInfo();
    const std::uint8_t form = text.begin()[17];
    const bool prefixForm = form == '^';
    if (!(form == '_' && length <= 54) && !(prefixForm && length <= 74))
        throw NotAWakeOnLANAdapterInfo();
    WakeOnLANAdapterInfo info;
    info.macAddress = TextToMACAddress(Slice(text, 0, 17));
    const std::size_t subnetEnd = Find(text, 18, '_');
    if (subnetEnd == length) throw NotAWakeOnLANAdapterInfo();
    // An unreadable subnet does not reject the adapter: the error is swallowed and recorded in
    // `subnetValid`, and the remaining fields are still read.
    try {
        info.subnet = TextToIPSubnet(Slice(text, 18, subnetEnd));
        info.subnetValid = true;
    } catch (...) {
        info.subnet = IPSubnetUnified();
        info.subnetValid = false;
    }
    std::size_t flagStart = subnetEnd + 1;
    if (prefixForm) {
        // This form has no address field, so the address comes from the subnet field. It must be
        // copied before the subnet is replaced by its masked form, which would lose the host bits.
        info.address = info.subnet.Address();
        info.subnet =
            IPSubnetUnified(info.address.maskThisAddress(info.subnet.PrefixLength(), false),
                            info.subnet.PrefixLength());
    } else {
        const std::size_t addressEnd = Find(text, subnetEnd + 1, '_');
        if (addressEnd == length) throw NotAWakeOnLANAdapterInfo();
        // Unlike a bad subnet, a bad address ends the whole read, because its error is not caught.
        info.address = TextToIPAddress(Slice(text, subnetEnd + 1, addressEnd));
        flagStart = addressEnd + 1;
    }
    const ConstData flag = Slice(text, flagStart, length);
    // The flag must be the last byte of the text; an empty flag or anything after the digit is
    // refused.
    if (flag.Size() != 1 || (flag.begin()[0] != '0' && flag.begin()[0] != '1'))
        throw NotAWakeOnLANAdapterInfo();
    info.flag = flag.begin()[0] == '1';
    return info;
}

WakeOnLANAdapterInfo TextToWakeOnLANAdapterInfo(const UStringRef<UTF8>& text) {
    return TextToWakeOnLANAdapterInfo(Bytes(text));
}

USAsciiStringOfCapacity<17> MACAddressToText(MACAddress address) {
    char text[18];
    const auto byte = [&](int i) {
        // Byte 0 is shifted down by 40 bits and byte 5 by 0; bits above the lowest 48 are dropped
        // by the masks.
        return static_cast<unsigned>(address.value >> (40 - 8 * i) & 0xff);
    };
    std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", byte(0), byte(1), byte(2),
                  byte(3), byte(4), byte(5));
    return USAsciiStringOfCapacity<17>(ConstData(text, 17));
}
