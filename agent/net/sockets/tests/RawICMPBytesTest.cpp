// What a datagram ICMP socket receives, rebuilt as raw-socket bytes and read back the way the host
// selector reads them: echo replies, time-exceeded and unreachable errors of both families, with
// the process identifier restored and the checksums kept honest.
#include "agent/net/sockets/RawICMPBytes.h"

#include "agent/net/icmp/ICMPMessage.h"
#include "agent/net/icmp/IP4Packet.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr std::uint16_t ourIdentifier = 0x1234;
constexpr std::uint16_t kernelIdentifier = 0xBEEF;

// An echo message of `type` as the kernel hands it over: the kernel's identifier, the TTL in the
// sequence's high byte, the target address as payload and a correct checksum.
std::vector<std::uint8_t> Echo(std::uint8_t type, std::uint8_t ttl, ConstData target) {
    std::array<std::uint8_t, 64> body{};
    const Data after = Data(body.data(), body.size())
                       << ICMPEcho{kernelIdentifier, static_cast<std::uint16_t>(ttl * 256), target};
    std::vector<std::uint8_t> bytes(4 + (after.begin() - body.data()));
    Data(bytes.data(), bytes.size()) << ICMPMessage(type, 0, ConstData(body.data(), after.begin()));
    const std::uint16_t sum = IP4Checksum(ConstData(bytes.data(), bytes.size()));
    bytes[2] = static_cast<std::uint8_t>(sum >> 8);
    bytes[3] = static_cast<std::uint8_t>(sum & 0xFF);
    return bytes;
}

std::vector<std::uint8_t> Rebuild(const ICMPDatagramArrival& arrival) {
    std::vector<std::uint8_t> out(1000);
    out.resize(RebuildRawICMPBytes(arrival, ourIdentifier, Data(out.data(), out.size())));
    return out;
}

ConstData View(const std::vector<std::uint8_t>& bytes) {
    return ConstData(bytes.data(), bytes.size());
}

const std::uint8_t target4[] = {10, 9, 8, 7};

} // namespace

TEST(RawICMPBytesTest, IPv4EchoReplyGetsHeaderTTLAndOurIdentifier) {
    const auto reply = Echo(0, 5, ConstData(target4, 4));
    ICMPDatagramArrival arrival;
    arrival.message = View(reply);
    arrival.peer = IPAddressUnified(10, 9, 8, 7);
    arrival.ttl = 61;
    const auto raw = Rebuild(arrival);

    IP4Packet packet;
    View(raw) >> IP4PacketIgnoringLength{packet};
    EXPECT_EQ(packet.header.protocol, 1);
    EXPECT_EQ(packet.header.timeToLive, 61);
    EXPECT_EQ(packet.header.source, IPAddressUnified(10, 9, 8, 7));
    const ICMPMessage message(packet.payload); // the checksum verifies after the change
    EXPECT_EQ(message.type, 0);
    ICMPEcho echo;
    message.body >> echo;
    EXPECT_EQ(echo.identifier, ourIdentifier);
    EXPECT_EQ(echo.sequenceNumber, 5 * 256);
    ASSERT_EQ(echo.payload.Size(), 4u);
    EXPECT_EQ(echo.payload.begin()[0], 10);
}

TEST(RawICMPBytesTest, ABadChecksumStaysBad) {
    auto reply = Echo(0, 5, ConstData(target4, 4));
    reply[9] ^= 0x01;
    ICMPDatagramArrival arrival;
    arrival.message = View(reply);
    arrival.peer = IPAddressUnified(10, 9, 8, 7);
    const auto raw = Rebuild(arrival);
    IP4Packet packet;
    View(raw) >> IP4PacketIgnoringLength{packet};
    ICMPMessage message;
    EXPECT_THROW(packet.payload >> message, BadICMPMessage);
}

TEST(RawICMPBytesTest, IPv4ErrorsQuoteTheRequest) {
    const auto request = Echo(8, 3, ConstData(target4, 4));
    for (const std::uint8_t type : {std::uint8_t{11}, std::uint8_t{3}}) {
        ICMPDatagramArrival arrival;
        arrival.message = View(request);
        arrival.peer = IPAddressUnified(10, 9, 8, 7);
        arrival.isError = true;
        arrival.errorType = type;
        arrival.errorCode = 1;
        arrival.offender = IPAddressUnified(192, 168, 1, 1);
        const auto raw = Rebuild(arrival);

        IP4Packet packet;
        View(raw) >> IP4PacketIgnoringLength{packet};
        EXPECT_EQ(packet.header.source, IPAddressUnified(192, 168, 1, 1)) << int(type);
        EXPECT_EQ(packet.header.protocol, 1);
        const ICMPMessage message(packet.payload);
        EXPECT_EQ(message.type, type);
        EXPECT_EQ(message.code, 1);
        ICMPError error;
        message.body >> error;
        IP4Packet quoted;
        if (type == 3)
            error.quotedDatagram >> quoted; // unreachable quotes are read whole, length checked
        else
            error.quotedDatagram >> IP4PacketIgnoringLength{quoted};
        EXPECT_EQ(quoted.header.protocol, 1);
        EXPECT_EQ(quoted.header.destination, IPAddressUnified(10, 9, 8, 7));
        ICMPMessage inner;
        quoted.payload >> ICMPMessageIgnoringChecksum{inner};
        EXPECT_EQ(inner.type, 8);
        ICMPEcho echo;
        inner.body >> echo;
        EXPECT_EQ(echo.identifier, ourIdentifier);
        EXPECT_EQ(echo.sequenceNumber >> 8, 3);
    }
}

TEST(RawICMPBytesTest, IPv6ReplyAndErrorKeepTheirFraming) {
    const IPAddressUnified target(0x2001, 0xdb8, 0, 0, 0, 0, 0, 1);
    const auto reply = Echo(129, 2, target.FamilyBytes());
    ICMPDatagramArrival arrival;
    arrival.ipv6 = true;
    arrival.message = View(reply);
    arrival.peer = target;
    const auto raw = Rebuild(arrival);
    ASSERT_EQ(raw.size(), reply.size()); // no IPv6 header, as from a raw ICMPv6 socket
    ICMPMessage message;
    View(raw) >> message; // the adjusted checksum still sums right
    ICMPEcho echo;
    message.body >> echo;
    EXPECT_EQ(echo.identifier, ourIdentifier);
    EXPECT_EQ(echo.payload.Size(), 16u);

    const auto request = Echo(128, 2, target.FamilyBytes());
    arrival.message = View(request);
    arrival.isError = true;
    arrival.errorType = 3;
    arrival.offender = IPAddressUnified(0xfe80, 0, 0, 0, 0, 0, 0, 9);
    const auto error = Rebuild(arrival);
    ICMPMessage outer;
    View(error) >> ICMPMessageIgnoringChecksum{outer};
    EXPECT_EQ(outer.type, 3);
    ASSERT_GE(outer.body.Size(), 64u);
    const std::uint8_t* quoted = outer.body.begin() + 4;
    EXPECT_EQ(quoted[0] >> 4, 6);
    EXPECT_EQ(quoted[6], 58);
    EXPECT_EQ(ConstData(quoted + 24, 16).StartsWith(target.AddressBytes()), true);
    ICMPMessage inner;
    ConstData(quoted + 40, outer.body.end()) >> ICMPMessageIgnoringChecksum{inner};
    EXPECT_EQ(inner.type, 128);
    ICMPEcho innerEcho;
    inner.body >> innerEcho;
    EXPECT_EQ(innerEcho.identifier, ourIdentifier);
    EXPECT_TRUE(innerEcho.payload.StartsWith(target.FamilyBytes()));
}

TEST(RawICMPBytesTest, ShortOrForeignMessagesAndSmallRoom) {
    // Fewer than 8 bytes, or not an echo: passed on unchanged behind the header.
    const std::vector<std::uint8_t> shortEcho = {0, 0, 0xFF, 0xFF, 0x12};
    const std::vector<std::uint8_t> other = {13, 0, 0xF2, 0xFF, 0, 0, 0, 0};
    for (const auto* message : {&shortEcho, &other}) {
        ICMPDatagramArrival arrival;
        arrival.message = View(*message);
        arrival.peer = IPAddressUnified(127, 0, 0, 1);
        const auto raw = Rebuild(arrival);
        ASSERT_EQ(raw.size(), 20 + message->size());
        EXPECT_TRUE(ConstData(raw.data() + 20, message->size()).StartsWith(View(*message)));
    }
    ICMPDatagramArrival empty;
    EXPECT_EQ(Rebuild(empty).size(), 20u);

    const auto reply = Echo(0, 5, ConstData(target4, 4));
    ICMPDatagramArrival arrival;
    arrival.message = View(reply);
    arrival.peer = IPAddressUnified(10, 9, 8, 7);
    std::array<std::uint8_t, 10> room{};
    EXPECT_EQ(RebuildRawICMPBytes(arrival, ourIdentifier, Data(room.data(), room.size())), 10u);
    EXPECT_EQ(room[0], 0x45);
    EXPECT_EQ(RebuildRawICMPBytes(arrival, ourIdentifier, Data()), 0u);
}
