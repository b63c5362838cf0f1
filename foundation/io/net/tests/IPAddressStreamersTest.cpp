// The three byte-stream forms of an address: what they write, how they read back, and what
// happens with short targets and short inputs.
#include "foundation/io/net/IPAddressUnified.h"

#include "foundation/io/net/tests/AddressText.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Fixed = IPAddressUnified::FixedSizeAddressOnlyStreamer;
using Zoned = IPAddressUnified::FixedSizeAddressAndZoneIndexStreamer;
using Variable = IPAddressUnified::VariableSizedAddressOnlyStreamer;

// The bytes `S` writes for `address` into room for 32.
template <class S>
std::vector<std::uint8_t> Written(IPAddressUnified address) {
    std::uint8_t room[32];
    const Data rest = Data(room, sizeof room) << S(address);
    return std::vector<std::uint8_t>(room, rest.begin());
}

// `start` read back through `S` from the bytes, as a ConstData.
template <class S>
IPAddressUnified ReadData(const std::vector<std::uint8_t>& bytes, IPAddressUnified start) {
    const ConstData rest = ConstData(bytes.data(), bytes.size()) >> S(start);
    EXPECT_EQ(rest.Size(), 0u);
    return start;
}

} // namespace

TEST(IPAddressStreamers, FixedFormRoundTripsIPv4AndTurnsZonelessLowAddressesIntoIPv4) {
    const std::vector<std::uint8_t> v4 = Written<Fixed>(ParseAddress("10.1.2.3"));
    ASSERT_EQ(v4.size(), 16u);
    EXPECT_EQ(ReadData<Fixed>(v4, IPAddressUnified(true, true)), ParseAddress("10.1.2.3"));
    // ::1 has 12 zero bytes in front, so it reads back as IPv4 0.0.0.1.
    const IPAddressUnified back =
        ReadData<Fixed>(Written<Fixed>(ParseAddress("::1")), IPAddressUnified());
    EXPECT_FALSE(back.isIPV6());
    EXPECT_EQ(back, ParseAddress("0.0.0.1"));
    // The fixed form carries no zone.
    EXPECT_EQ(ReadData<Fixed>(Written<Fixed>(ParseAddress("fe80::1%4")), IPAddressUnified()),
              ParseAddress("fe80::1"));
}

TEST(IPAddressStreamers, ZoneFormKeepsTheZone) {
    const std::vector<std::uint8_t> bytes = Written<Zoned>(ParseAddress("::1%eth0"));
    ASSERT_EQ(bytes.size(), 26u);
    EXPECT_EQ(bytes[16], 'e');
    EXPECT_EQ(bytes[20], 0);
    EXPECT_EQ(bytes[25], 0);
    const IPAddressUnified back = ReadData<Zoned>(bytes, IPAddressUnified());
    EXPECT_TRUE(back.isIPV6());
    EXPECT_EQ(back, ParseAddress("::1%eth0"));
    EXPECT_EQ(ReadData<Zoned>(Written<Zoned>(ParseAddress("1.2.3.4")), IPAddressUnified()),
              ParseAddress("1.2.3.4"));
}

TEST(IPAddressStreamers, VariableFormWritesTheFamilyPart) {
    EXPECT_EQ(Written<Variable>(ParseAddress("10.1.2.3")),
              (std::vector<std::uint8_t>{10, 1, 2, 3}));
    EXPECT_EQ(Written<Variable>(ParseAddress("fe80::1%3")).size(), 16u);
}

TEST(IPAddressStreamers, VariableFormReadsByTheWrappedFamily) {
    const std::vector<std::uint8_t> four = {192, 168, 0, 1};
    EXPECT_EQ(ReadData<Variable>(four, IPAddressUnified(false, false)),
              ParseAddress("192.168.0.1"));

    // Sixteen bytes with twelve zero bytes in front: IPv6 from a ConstData, IPv4 from a
    // ConstBuffer.
    const std::vector<std::uint8_t> sixteen = Written<Fixed>(ParseAddress("::1"));
    const IPAddressUnified fromData = ReadData<Variable>(sixteen, IPAddressUnified(true, true));
    EXPECT_TRUE(fromData.isIPV6());
    EXPECT_EQ(fromData, ParseAddress("::1"));

    IPAddressUnified fromBuffer(true, true);
    ConstBuffer window(ConstData(sixteen.data(), sixteen.size()));
    window >> Variable(fromBuffer);
    EXPECT_TRUE(window.IsEmpty());
    EXPECT_EQ(fromBuffer, ParseAddress("0.0.0.1"));
}

TEST(IPAddressStreamers, ShortTargetGetsWhatFitsAndShortInputReadsAsZero) {
    std::uint8_t room[5] = {};
    Buffer window(Data(room, sizeof room));
    IPAddressUnified address = ParseAddress("1:2:3:4:5:6:7:8");
    window << Fixed(address);
    EXPECT_TRUE(window.IsFull());
    EXPECT_EQ(room[1], 1);
    EXPECT_EQ(room[4], 0);

    const std::uint8_t input[] = {0xfe, 0x80, 0, 0};
    IPAddressUnified back;
    ConstBuffer in(ConstData(input, sizeof input));
    in >> Zoned(back);
    EXPECT_TRUE(in.IsEmpty());
    EXPECT_TRUE(back.isIPV6());
    EXPECT_EQ(back, ParseAddress("fe80::"));

    IPAddressUnified nothing = ParseAddress("9.9.9.9");
    EXPECT_EQ((ConstData() >> Fixed(nothing)).Size(), 0u);
    EXPECT_EQ(nothing, ParseAddress("0.0.0.0"));
}

TEST(IPAddressStreamers, ReadingLeavesTheRestOfTheInput) {
    std::vector<std::uint8_t> bytes = Written<Fixed>(ParseAddress("10.0.0.1"));
    bytes.push_back(0xAA);
    IPAddressUnified address;
    const ConstData rest = ConstData(bytes.data(), bytes.size()) >> Fixed(address);
    ASSERT_EQ(rest.Size(), 1u);
    EXPECT_EQ(*rest.begin(), 0xAA);
}
