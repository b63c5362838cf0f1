#include "agent/net/sockets/RawICMPBytes.h"

#include "agent/net/icmp/ICMPMessage.h"
#include "agent/net/icmp/IP4Packet.h"
#include "agent/net/icmp/WireWords.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint8_t protocolICMP = 1;
constexpr std::uint8_t nextHeaderICMPv6 = 58;
constexpr std::uint32_t ip6HeaderSize = 40;
constexpr std::uint32_t errorPrefixSize = 4;
// Room left for the message inside one IPv4 datagram quoted inside another.
constexpr std::uint32_t largestMessage = 65535 - 2 * 20 - 8;

bool IsEchoType(std::uint8_t type) {
    return type == 0 || type == 8 || type == 128 || type == 129;
}

// The message with `identifier` as its echo identifier. The checksum is adjusted for the change
// (RFC 1624), so a message that verified still does and one that did not still does not.
std::vector<std::uint8_t> WithIdentifier(ConstData message, std::uint16_t identifier) {
    std::vector<std::uint8_t> bytes(message.begin(),
                                    message.begin() + std::min(message.Size(), largestMessage));
    if (bytes.size() < 8 || !IsEchoType(bytes[0])) return bytes;
    const std::uint32_t oldWord = PacketWordAt(&bytes[4]);
    const std::uint32_t oldSum = PacketWordAt(&bytes[2]);
    std::uint32_t sum = (~oldSum & 0xFFFF) + (~oldWord & 0xFFFF) + identifier;
    sum = (sum & 0xFFFF) + (sum >> 16);
    sum = (sum & 0xFFFF) + (sum >> 16);
    const std::uint16_t newSum = static_cast<std::uint16_t>(~sum & 0xFFFF);
    PutPacketWordAt(&bytes[2], newSum);
    PutPacketWordAt(&bytes[4], identifier);
    return bytes;
}

ConstData View(const std::vector<std::uint8_t>& bytes) {
    return ConstData(bytes.data(), bytes.size());
}

// An IPv4 datagram of the ICMP protocol around `payload`.
std::vector<std::uint8_t> IP4Datagram(const IPAddressUnified& source,
                                      const IPAddressUnified& destination, std::uint8_t ttl,
                                      ConstData payload) {
    IP4Packet packet;
    packet.header.timeToLive = ttl;
    packet.header.protocol = protocolICMP;
    packet.header.source = source;
    packet.header.destination = destination;
    packet.payload = payload;
    packet.SetTotalLength();
    std::vector<std::uint8_t> bytes(packet.header.totalLength);
    Data(bytes.data(), bytes.size()) << packet;
    return bytes;
}

// The ICMP error around the quoted datagram; the checksum is filled in for IPv4 only (ICMPv6
// sums over addresses a datagram socket does not report, and its readers do not check it).
std::vector<std::uint8_t> ErrorMessage(const ICMPDatagramArrival& arrival, ConstData quoted) {
    std::vector<std::uint8_t> body(errorPrefixSize, 0);
    body.insert(body.end(), quoted.begin(), quoted.end());
    std::vector<std::uint8_t> bytes(4 + body.size());
    Data(bytes.data(), bytes.size())
        << ICMPMessage(arrival.errorType, arrival.errorCode, View(body));
    if (!arrival.ipv6) {
        PutPacketWordAt(&bytes[2], IP4Checksum(View(bytes)));
    }
    return bytes;
}

std::vector<std::uint8_t> IP6QuotedDatagram(const IPAddressUnified& destination,
                                            ConstData message) {
    std::vector<std::uint8_t> bytes(ip6HeaderSize, 0);
    bytes[0] = 0x60;
    PutPacketWordAt(&bytes[4], static_cast<std::uint16_t>(message.Size()));
    bytes[6] = nextHeaderICMPv6;
    bytes[7] = 1;
    const ConstData address = destination.AddressBytes();
    std::memcpy(bytes.data() + 24, address.Start(), address.Size());
    bytes.insert(bytes.end(), message.begin(), message.end());
    return bytes;
}

std::vector<std::uint8_t> RawBytes(const ICMPDatagramArrival& arrival, std::uint16_t identifier) {
    const std::vector<std::uint8_t> message = WithIdentifier(arrival.message, identifier);
    if (arrival.ipv6) {
        if (!arrival.isError) return message;
        return ErrorMessage(arrival, View(IP6QuotedDatagram(arrival.peer, View(message))));
    }
    const IPAddressUnified unknown(0, 0, 0, 0);
    if (!arrival.isError) return IP4Datagram(arrival.peer, unknown, arrival.ttl, View(message));
    const std::vector<std::uint8_t> quoted = IP4Datagram(unknown, arrival.peer, 1, View(message));
    return IP4Datagram(arrival.offender, unknown, arrival.ttl,
                       View(ErrorMessage(arrival, View(quoted))));
}

} // namespace

std::uint32_t RebuildRawICMPBytes(const ICMPDatagramArrival& arrival, std::uint16_t identifier,
                                  Data out) {
    const std::vector<std::uint8_t> bytes = RawBytes(arrival, identifier);
    const std::uint32_t count = std::min<std::uint32_t>(out.Size(), bytes.size());
    if (count > 0) std::memcpy(out.Start(), bytes.data(), count);
    return count;
}
