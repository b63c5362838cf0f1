#include "agent/net/icmp/IP4Packet.h"

#include "agent/net/icmp/WireWords.h"

#include <cstring>

namespace {

constexpr std::uint32_t fixedHeaderSize = 20;

IPAddressUnified IP4AddressAt(const std::uint8_t* bytes) {
    return IPAddressUnified(bytes[0], bytes[1], bytes[2], bytes[3]);
}

// The family part of an IPv4 address; zeros for anything else, which this header cannot carry.
void PutIP4AddressAt(std::uint8_t* bytes, const IPAddressUnified& address) {
    const ConstData family = address.FamilyBytes();
    if (family.Size() == 4)
        std::memcpy(bytes, family.Start(), 4);
    else
        std::memset(bytes, 0, 4);
}

} // namespace

std::uint16_t IP4Checksum(ConstData range) {
    std::uint32_t sum = 0;
    const std::uint8_t* at = range.begin();
    const std::uint32_t size = range.Size();
    for (std::uint32_t i = 0; i + 1 < size; i += 2)
        sum += PacketWordAt(at + i);
    if (size % 2 != 0) sum += static_cast<std::uint32_t>(at[size - 1]) << 8;
    sum = (sum & 0xFFFF) + (sum >> 16);
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum & 0xFFFF);
}

unsigned long IP4Header::OptionPaddingSize() const {
    return 3 - ((options.Size() + 3) % 4);
}

unsigned long IP4Header::HeaderSize() const {
    return fixedHeaderSize + options.Size() + OptionPaddingSize();
}

void IP4Packet::SetTotalLength() {
    header.totalLength = static_cast<std::uint16_t>(header.HeaderSize() + payload.Size());
}

ConstData operator>>(ConstData input, IP4Header& header) {
    if (input.Size() < fixedHeaderSize) throw BadIP4Packet();
    const std::uint8_t* at = input.begin();
    const std::uint8_t version = at[0] >> 4;
    const std::uint32_t headerLength = (at[0] & 0x0F) * 4u;
    if (version != 4 || headerLength < fixedHeaderSize || headerLength > input.Size())
        throw BadIP4Packet();
    header.typeOfService = at[1];
    header.totalLength = PacketWordAt(at + 2);
    header.identification = PacketWordAt(at + 4);
    const std::uint16_t flags = PacketWordAt(at + 6);
    header.dontFragment = (flags & 0x4000) != 0;
    header.moreFragments = (flags & 0x2000) != 0;
    header.fragmentOffset = flags & 0x1FFF;
    header.timeToLive = at[8];
    header.protocol = at[9];
    header.source = IP4AddressAt(at + 12);
    header.destination = IP4AddressAt(at + 16);
    header.options = ConstData(at + fixedHeaderSize, at + headerLength);
    return ConstData(at + headerLength, input.end());
}

Data operator<<(Data destination, const IP4Header& header) {
    const unsigned long size = header.HeaderSize();
    if (header.options.Size() > IP4Header::maximumOptionSize || destination.Size() < size)
        throw IP4PacketTooLong();
    std::uint8_t* at = destination.begin();
    at[0] = static_cast<std::uint8_t>(0x40 | (size / 4));
    at[1] = header.typeOfService;
    PutPacketWordAt(at + 2, header.totalLength);
    PutPacketWordAt(at + 4, header.identification);
    PutPacketWordAt(at + 6, static_cast<std::uint16_t>((header.dontFragment ? 0x4000 : 0) |
                                                       (header.moreFragments ? 0x2000 : 0) |
                                                       (header.fragmentOffset & 0x1FFF)));
    at[8] = header.timeToLive;
    at[9] = header.protocol;
    PutPacketWordAt(at + 10, 0);
    PutIP4AddressAt(at + 12, header.source);
    PutIP4AddressAt(at + 16, header.destination);
    if (!header.options.IsEmpty())
        std::memcpy(at + fixedHeaderSize, header.options.Start(), header.options.Size());
    std::memset(at + fixedHeaderSize + header.options.Size(), 0, header.OptionPaddingSize());
    PutPacketWordAt(at + 10, IP4Checksum(ConstData(at, size)));
    return Data(at + size, destination.end());
}

ConstData operator>>(ConstData input, IP4Packet& packet) {
    IP4Header header;
    const ConstData afterHeader = input >> header;
    const std::uint8_t* start = input.begin();
    if (IP4Checksum(ConstData(start, afterHeader.begin())) != 0) throw BadIP4Packet();
    if (input.Size() < header.totalLength) throw IP4PacketTooLong();
    const std::uint8_t* end = start + header.totalLength;
    packet.header = header;
    packet.payload = end > afterHeader.begin() ? ConstData(afterHeader.begin(), end) : ConstData();
    return ConstData(end, input.end());
}

void operator>>(ConstData input, const IP4PacketIgnoringLength& reader) {
    IP4Header header;
    const ConstData rest = input >> header;
    reader.packet.header = header;
    reader.packet.payload = rest;
}

Data operator<<(Data destination, const IP4Packet& packet) {
    if (destination.Size() < packet.header.totalLength) throw IP4PacketTooLong();
    Data rest = destination << packet.header;
    return rest << packet.payload;
}
