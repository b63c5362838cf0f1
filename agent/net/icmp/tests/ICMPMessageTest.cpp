// ICMP messages, echo and error bodies: checksums on writing and reading, the short-input
// failures, and a time-exceeded error taken apart down to the quoted echo request.
#include "agent/net/icmp/ICMPMessage.h"
#include "agent/net/icmp/IP4Packet.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// An echo request with this identifier, sequence and payload, written as `type`.
std::vector<std::uint8_t> EchoRequest(std::uint8_t type, ConstData payload) {
    std::array<std::uint8_t, 64> body{};
    const ICMPEcho echo{0x1234, 7 * 256, payload};
    const Data afterBody = Data(body.data(), body.size()) << echo;
    const ICMPMessage message(type, 0, ConstData(body.data(), afterBody.begin()));
    std::vector<std::uint8_t> bytes(4 + 4 + payload.Size());
    const Data rest = Data(bytes.data(), bytes.size()) << message;
    EXPECT_TRUE(rest.IsEmpty());
    return bytes;
}

} // namespace

TEST(ICMPMessageTest, EchoRequestChecksumOnlyForIPv4) {
    const std::uint8_t address[] = {127, 0, 0, 1};
    const auto v4 = EchoRequest(ICMPMessage::echoRequest, ConstData(address, 4));
    EXPECT_EQ(IP4Checksum(ConstData(v4.data(), v4.size())), 0);
    EXPECT_NE(v4[2] | v4[3], 0);
    const auto v6 = EchoRequest(ICMPMessage::echoRequestV6, ConstData(address, 4));
    EXPECT_EQ(v6[0], 128);
    EXPECT_EQ(v6[2], 0);
    EXPECT_EQ(v6[3], 0);

    // The verifying reader takes the IPv4 request and refuses any one changed byte.
    const ICMPMessage message(ConstData(v4.data(), v4.size()));
    EXPECT_EQ(message.type, 8);
    ICMPEcho echo;
    message.body >> echo;
    EXPECT_EQ(echo.identifier, 0x1234);
    EXPECT_EQ(echo.sequenceNumber, 7 * 256);
    ASSERT_EQ(echo.payload.Size(), 4u);
    EXPECT_EQ(echo.payload.begin()[0], 127);
    for (std::size_t i = 0; i < v4.size(); ++i) {
        auto changed = v4;
        changed[i] ^= 0x40;
        ICMPMessage broken;
        EXPECT_THROW(ConstData(changed.data(), changed.size()) >> broken, BadICMPMessage) << i;
        ConstData(changed.data(), changed.size()) >> ICMPMessageIgnoringChecksum{broken};
        EXPECT_EQ(broken.body.Size(), 8u);
    }
}

TEST(ICMPMessageTest, ShortInputs) {
    const std::uint8_t bytes[4] = {0, 0, 0xFF, 0xFF}; // an echo reply, its checksum correct
    ICMPMessage message;
    ConstData(bytes, 4) >> message;
    EXPECT_TRUE(message.body.IsEmpty());
    ICMPEcho echo;
    EXPECT_THROW(message.body >> echo, ICMPEchoTooShort);
    ICMPError error;
    EXPECT_THROW(ConstData(bytes, 3) >> error, ICMPErrorTooShort);
    ConstData(bytes, 4) >> error;
    EXPECT_TRUE(error.quotedDatagram.IsEmpty());
    EXPECT_THROW(ConstData(bytes, 3) >> ICMPMessageIgnoringChecksum{message}, BadICMPMessage);
    EXPECT_THROW(ConstData() >> message, BadICMPMessage);
    EXPECT_THROW(ConstData(bytes, 3) >> message, BadICMPMessage);
}

TEST(ICMPMessageTest, WritersRefuseShortRoom) {
    const std::uint8_t payload[] = {1, 2, 3};
    std::array<std::uint8_t, 8> room{};
    EXPECT_THROW((Data(room.data(), 6) << ICMPEcho{1, 2, ConstData(payload, 3)}), ICMPEchoTooLong);
    EXPECT_THROW(Data(room.data(), 6) << ICMPMessage(8, 0, ConstData(payload, 3)),
                 ICMPMessageTooLong);
    EXPECT_EQ((Data(room.data(), 7) << ICMPMessage(8, 0, ConstData(payload, 3))).Size(), 0u);
    EXPECT_STREQ(BadICMPMessage().what(), "BadICMPMessage");
    EXPECT_STREQ(ICMPEchoTooShort().what(), "ICMPEchoTooShort");
}

TEST(ICMPMessageTest, TimeExceededQuotesTheRequest) {
    // A router's time-exceeded error: IPv4 header, ICMP type 11, 4 unused bytes, then the
    // start of the datagram that ran out of hops (its header and the first 8 bytes of the echo).
    const std::uint8_t target[] = {10, 9, 8, 7};
    const auto request = EchoRequest(ICMPMessage::echoRequest, ConstData(target, 4));
    IP4Packet quoted;
    quoted.header.timeToLive = 1;
    quoted.header.protocol = 1;
    quoted.header.source = IPAddressUnified(192, 168, 1, 2);
    quoted.header.destination = IPAddressUnified(10, 9, 8, 7);
    quoted.payload = ConstData(request.data(), request.size());
    quoted.SetTotalLength();
    std::vector<std::uint8_t> quotedBytes(quoted.header.totalLength);
    Data(quotedBytes.data(), quotedBytes.size()) << quoted;
    quotedBytes.resize(20 + 8); // routers quote the header and 8 bytes

    std::vector<std::uint8_t> errorBody(4, 0);
    errorBody.insert(errorBody.end(), quotedBytes.begin(), quotedBytes.end());
    std::vector<std::uint8_t> icmp(4 + errorBody.size());
    Data(icmp.data(), icmp.size())
        << ICMPMessage(ICMPMessage::timeExceeded, 0, ConstData(errorBody.data(), errorBody.size()));
    // Type 11 is written with checksum 0; a router fills it in.
    const std::uint16_t sum = IP4Checksum(ConstData(icmp.data(), icmp.size()));
    icmp[2] = static_cast<std::uint8_t>(sum >> 8);
    icmp[3] = static_cast<std::uint8_t>(sum & 0xFF);

    IP4Packet outer;
    outer.header.timeToLive = 250;
    outer.header.protocol = 1;
    outer.header.source = IPAddressUnified(192, 168, 1, 1);
    outer.payload = ConstData(icmp.data(), icmp.size());
    outer.SetTotalLength();
    std::vector<std::uint8_t> datagram(outer.header.totalLength);
    Data(datagram.data(), datagram.size()) << outer;

    IP4Packet received;
    ConstData(datagram.data(), datagram.size()) >> IP4PacketIgnoringLength{received};
    EXPECT_EQ(received.header.source, IPAddressUnified(192, 168, 1, 1));
    const ICMPMessage message(received.payload);
    ASSERT_EQ(message.type, ICMPMessage::timeExceeded);
    ICMPError error;
    message.body >> error;
    IP4Packet inner;
    error.quotedDatagram >> IP4PacketIgnoringLength{inner};
    EXPECT_EQ(inner.header.destination, IPAddressUnified(10, 9, 8, 7));
    ICMPMessage innerMessage;
    inner.payload >> ICMPMessageIgnoringChecksum{innerMessage};
    EXPECT_EQ(innerMessage.type, ICMPMessage::echoRequest);
    ICMPEcho echo;
    innerMessage.body >> echo;
    EXPECT_EQ(echo.identifier, 0x1234);
    EXPECT_EQ(echo.sequenceNumber >> 8, 7);
    EXPECT_TRUE(echo.payload.IsEmpty());
}
