// The IPv4 header and packet codec: the checksum, the header's bounds, options and padding,
// round trips through both readers, and malformed input.
#include "agent/net/icmp/IP4Packet.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

ConstData View(const std::vector<std::uint8_t>& bytes) {
    return ConstData(bytes.data(), bytes.size());
}

IP4Header SampleHeader() {
    IP4Header header;
    header.typeOfService = 0x10;
    header.identification = 0xBEEF;
    header.dontFragment = true;
    header.fragmentOffset = 0x1ABC;
    header.timeToLive = 64;
    header.protocol = 1;
    header.source = IPAddressUnified(10, 1, 2, 3);
    header.destination = IPAddressUnified(192, 168, 0, 255);
    return header;
}

} // namespace

TEST(IP4ChecksumTest, KnownValues) {
    const std::uint8_t one[] = {0x01};
    const std::uint8_t ones[] = {0xFF, 0xFF};
    EXPECT_EQ(IP4Checksum(ConstData()), 0xFFFF);
    EXPECT_EQ(IP4Checksum(ConstData(one, 1)), 0xFEFF);
    EXPECT_EQ(IP4Checksum(ConstData(ones, 2)), 0x0000);
    // RFC 1071's example: the sum 0xddf2 of these words complements to 0x220d.
    const std::uint8_t words[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    EXPECT_EQ(IP4Checksum(ConstData(words, sizeof words)), 0x220d);
}

TEST(IP4HeaderTest, MalformedHeadersAreRefused) {
    std::vector<std::uint8_t> base(40, 0);
    base[0] = 0x45;
    struct Case {
        const char* name;
        std::uint8_t first;
        std::uint32_t size;
    };
    const Case cases[] = {{"19 bytes", 0x45, 19},
                          {"version 6", 0x60, 40},
                          {"header length 16", 0x44, 40},
                          {"header length 60 over 40 bytes", 0x4F, 40},
                          {"empty", 0x45, 0}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes(base.begin(), base.begin() + c.size);
        if (!bytes.empty()) bytes[0] = c.first;
        IP4Header header;
        EXPECT_THROW(View(bytes) >> header, BadIP4Packet) << c.name;
        IP4Packet packet;
        EXPECT_THROW(View(bytes) >> packet, BadIP4Packet) << c.name;
        EXPECT_THROW(View(bytes) >> IP4PacketIgnoringLength{packet}, BadIP4Packet) << c.name;
    }
}

TEST(IP4HeaderTest, OptionsArePaddedAndReadBackWithThePadding) {
    const std::uint8_t options[] = {0x94, 0x04, 0x00};
    IP4Header header = SampleHeader();
    header.options = ConstData(options, 3);
    EXPECT_EQ(header.OptionPaddingSize(), 1u);
    EXPECT_EQ(header.HeaderSize(), 24u);
    std::array<std::uint8_t, 30> room{};
    room.fill(0xAA);
    const Data rest = Data(room.data(), room.size()) << header;
    EXPECT_EQ(rest.begin(), room.data() + 24);
    EXPECT_EQ(room[0], 0x46);
    EXPECT_EQ(room[23], 0x00);
    EXPECT_EQ(room[24], 0xAA);

    IP4Header back;
    const ConstData after = ConstData(room.data(), room.size()) >> back;
    EXPECT_EQ(after.begin(), room.data() + 24);
    ASSERT_EQ(back.options.Size(), 4u);
    EXPECT_EQ(back.options.begin()[0], 0x94);
    EXPECT_EQ(back.options.begin()[3], 0x00);
    EXPECT_EQ(back.typeOfService, 0x10);
    EXPECT_EQ(back.identification, 0xBEEF);
    EXPECT_TRUE(back.dontFragment);
    EXPECT_FALSE(back.moreFragments);
    EXPECT_EQ(back.fragmentOffset, 0x1ABC);
    EXPECT_EQ(back.timeToLive, 64);
    EXPECT_EQ(back.protocol, 1);
    EXPECT_EQ(back.source, IPAddressUnified(10, 1, 2, 3));
    EXPECT_EQ(back.destination, IPAddressUnified(192, 168, 0, 255));
}

TEST(IP4HeaderTest, PaddingForEachOptionLength) {
    const std::uint8_t options[8] = {};
    const unsigned long expected[] = {0, 3, 2, 1, 0, 3};
    for (std::uint32_t n = 0; n < 6; ++n) {
        IP4Header header;
        header.options = ConstData(options, n);
        EXPECT_EQ(header.OptionPaddingSize(), expected[n]) << n;
        EXPECT_EQ(header.HeaderSize() % 4, 0u) << n;
    }
}

TEST(IP4HeaderTest, WriterRefusesShortRoomAndOversizedOptions) {
    IP4Header header = SampleHeader();
    std::array<std::uint8_t, 64> room{};
    EXPECT_THROW(Data(room.data(), 19) << header, IP4PacketTooLong);
    std::array<std::uint8_t, 41> options{};
    header.options = ConstData(options.data(), options.size());
    EXPECT_THROW(Data(room.data(), room.size()) << header, IP4PacketTooLong);
    header.options = ConstData(options.data(), 40);
    EXPECT_EQ((Data(room.data(), room.size()) << header).begin(), room.data() + 60);
    EXPECT_EQ(room[0], 0x4F);
}

TEST(IP4PacketTest, RoundTripVerifiesChecksumAndEveryHeaderByteMatters) {
    const std::uint8_t payload[] = {1, 2, 3, 4, 5};
    IP4Packet packet;
    packet.header = SampleHeader();
    packet.payload = ConstData(payload, sizeof payload);
    packet.SetTotalLength();
    EXPECT_EQ(packet.header.totalLength, 25);
    std::vector<std::uint8_t> bytes(25 + 3, 0x77);
    const Data rest = Data(bytes.data(), bytes.size()) << packet;
    EXPECT_EQ(rest.Size(), 3u);
    EXPECT_EQ(IP4Checksum(ConstData(bytes.data(), 20)), 0);

    IP4Packet back;
    const ConstData after = View(bytes) >> back;
    EXPECT_EQ(after.Size(), 3u);
    ASSERT_EQ(back.payload.Size(), 5u);
    EXPECT_EQ(back.payload.begin()[4], 5);
    EXPECT_EQ(back.payload.begin(), bytes.data() + 20);

    for (std::size_t i = 0; i < 20; ++i) {
        if (i == 0) continue; // the first byte changes the version or length checks instead
        std::vector<std::uint8_t> changed = bytes;
        changed[i] ^= 0x01;
        IP4Packet broken;
        EXPECT_THROW(View(changed) >> broken, BadIP4Packet) << "byte " << i;
    }
}

TEST(IP4PacketTest, TotalLengthBeyondInputOnlyForTheVerifyingReader) {
    const std::uint8_t payload[] = {9, 8, 7, 6};
    IP4Packet packet;
    packet.header = SampleHeader();
    packet.payload = ConstData(payload, sizeof payload);
    packet.SetTotalLength();
    std::vector<std::uint8_t> bytes(24);
    Data(bytes.data(), bytes.size()) << packet;
    bytes.resize(22); // the datagram an error quotes is cut short

    IP4Packet verified;
    EXPECT_THROW(View(bytes) >> verified, IP4PacketTooLong);
    IP4Packet loose;
    View(bytes) >> IP4PacketIgnoringLength{loose};
    ASSERT_EQ(loose.payload.Size(), 2u);
    EXPECT_EQ(loose.payload.begin()[1], 8);
    EXPECT_EQ(loose.header.totalLength, 24);
}

TEST(IP4PacketTest, TotalLengthBelowHeaderGivesEmptyPayload) {
    IP4Packet packet;
    packet.header = SampleHeader();
    packet.header.totalLength = 10;
    std::vector<std::uint8_t> bytes(20);
    Data(bytes.data(), bytes.size()) << packet.header;
    IP4Packet back;
    const ConstData rest = View(bytes) >> back;
    EXPECT_TRUE(back.payload.IsEmpty());
    EXPECT_EQ(rest.begin(), bytes.data() + 10);
}

TEST(IP4PacketTest, WriterRefusesRoomShorterThanTotalLength) {
    const std::uint8_t payload[] = {1, 2};
    IP4Packet packet;
    packet.header = SampleHeader();
    packet.payload = ConstData(payload, 2);
    packet.SetTotalLength();
    std::array<std::uint8_t, 21> room{};
    EXPECT_THROW(Data(room.data(), room.size()) << packet, IP4PacketTooLong);
}

TEST(IP4PacketTest, ExceptionsNameTheirClass) {
    EXPECT_STREQ(BadIP4Packet().what(), "BadIP4Packet");
    EXPECT_STREQ(IP4PacketTooLong().what(), "IP4PacketTooLong");
}
