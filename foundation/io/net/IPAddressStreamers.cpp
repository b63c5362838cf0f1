// The three byte-stream forms of IPAddressUnified. Writing copies as much of the form as fits;
// reading takes the bytes the input has and treats the ones it lacks as zero.
#include "foundation/io/net/IPAddressUnified.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies min(sizes) bytes of `form` to `out`; returns the count.
std::uint32_t WriteForm(ConstData form, Data out) {
    const std::uint32_t count = std::min(form.Size(), out.Size());
    out << ConstData(form.begin(), count);
    return count;
}

// Fills `form` from the start of `in`, zero where `in` runs out; returns the bytes taken.
std::uint32_t ReadForm(ConstData in, Data form) {
    std::memset(form.begin(), 0, form.Size());
    in >> form;
    return std::min(in.Size(), form.Size());
}

} // namespace

std::uint32_t IPAddressUnified::VariableSizedAddressOnlyStreamer::Write(Data out) const {
    return WriteForm(address.FamilyBytes(), out);
}

std::uint32_t IPAddressUnified::VariableSizedAddressOnlyStreamer::Read(ConstData in,
                                                                       bool fromBuffer) const {
    if (!address.isIPV6()) {
        std::uint8_t octets[4];
        const std::uint32_t taken = ReadForm(in, Data(octets, sizeof octets));
        address = IPAddressUnified(octets[0], octets[1], octets[2], octets[3]);
        return taken;
    }
    local_in_addr6 bytes;
    const std::uint32_t taken = ReadForm(in, Data(bytes.bytes, sizeof bytes.bytes));
    if (fromBuffer) {
        OverlaidIpv4And6AddressBytes overlaid;
        std::memcpy(overlaid.bytes, bytes.bytes, sizeof bytes.bytes);
        address = IPAddressUnified(overlaid, ConstData());
    } else {
        address = IPAddressUnified(bytes, ConstData());
    }
    return taken;
}

std::uint32_t IPAddressUnified::FixedSizeAddressOnlyStreamer::Write(Data out) const {
    return WriteForm(address.AddressBytes(), out);
}

std::uint32_t IPAddressUnified::FixedSizeAddressOnlyStreamer::Read(ConstData in, bool) const {
    OverlaidIpv4And6AddressBytes bytes;
    const std::uint32_t taken = ReadForm(in, Data(bytes.bytes, sizeof bytes.bytes));
    address = IPAddressUnified(bytes, ConstData());
    return taken;
}

std::uint32_t IPAddressUnified::FixedSizeAddressAndZoneIndexStreamer::Write(Data out) const {
    std::uint8_t form[addressSize + zoneSize] = {};
    Data(form, sizeof form) << address.AddressBytes();
    Data(form + addressSize, zoneSize) << address.Zone();
    return WriteForm(ConstData(form, sizeof form), out);
}

std::uint32_t IPAddressUnified::FixedSizeAddressAndZoneIndexStreamer::Read(ConstData in,
                                                                           bool) const {
    std::uint8_t form[addressSize + zoneSize];
    const std::uint32_t taken = ReadForm(in, Data(form, sizeof form));
    OverlaidIpv4And6AddressBytes bytes;
    std::memcpy(bytes.bytes, form, addressSize);
    address = IPAddressUnified(bytes, ConstData(form + addressSize, zoneSize));
    return taken;
}
