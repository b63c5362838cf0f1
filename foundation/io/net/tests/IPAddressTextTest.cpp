// IP addresses as text: the five IPv6 layouts, separators and zones of the printer; valid and
// malformed texts for the parser; and printing then parsing giving the same address back.
#include "foundation/io/net/IPAddressText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Format = enumIPAddressToTextFormat;

std::string Print(const IPAddressUnified& address, Format format, bool forceIPv6 = false) {
    return MakeString(IPAddressToText(address, forceIPv6, format));
}

IPAddressUnified WithZone(const IPAddressUnified& address, const char* zone) {
    local_in_addr6 bytes;
    std::copy(address.AddressBytes().begin(), address.AddressBytes().end(), bytes.bytes);
    return IPAddressUnified(bytes, ConstData(std::string_view(zone)));
}

const IPAddressUnified loopback6(0, 0, 0, 0, 0, 0, 0, 1);
const IPAddressUnified mapped(0, 0, 0, 0, 0, 0xffff, 0x0a01, 0x0203);

} // namespace

struct PrintCase {
    const char* name;
    IPAddressUnified address;
    Format format;
    bool forceIPv6;
    std::string expected;

    friend void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }
};

class IPAddressPrinting : public testing::TestWithParam<PrintCase> {};

TEST_P(IPAddressPrinting, GivesTheText) {
    const PrintCase& c = GetParam();
    EXPECT_EQ(Print(c.address, c.format, c.forceIPv6), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, IPAddressPrinting,
    testing::Values(
        PrintCase{"loopbackLeadingZeros", loopback6, Format::WithLeadingZeros, false,
                  "0000:0000:0000:0000:0000:0000:0000:0001"},
        PrintCase{"loopbackCompressed", loopback6, Format::Compressed, false, "::1"},
        PrintCase{"loopbackPlain", loopback6, Format::Plain, false, "0:0:0:0:0:0:0:1"},
        PrintCase{"mappedCompressedWithIPv4", mapped, Format::CompressedWithIPv4, false,
                  "::ffff:10.1.2.3"},
        PrintCase{"mappedWithIPv4", mapped, Format::WithIPv4, false, "0:0:0:0:0:ffff:10.1.2.3"},
        PrintCase{"firstOfLongestRunsWins", IPAddressUnified(1, 0, 2, 0, 0, 3, 0, 0),
                  Format::Compressed, false, "1:0:2::3:0:0"},
        PrintCase{"singleZeroGroupCompressed", IPAddressUnified(1, 0, 1, 1, 1, 1, 1, 1),
                  Format::Compressed, false, "1::1:1:1:1:1:1"},
        PrintCase{"trailingRun", IPAddressUnified(1, 0, 0, 0, 0, 0, 0, 0), Format::Compressed,
                  false, "1::"},
        PrintCase{"allZeroCompressed", IPAddressUnified(true, true), Format::Compressed, false,
                  "::"},
        PrintCase{"allZeroWithIPv4", IPAddressUnified(true, true), Format::CompressedWithIPv4,
                  false, "::0.0.0.0"},
        PrintCase{"runInFrontOfIPv4Tail", IPAddressUnified(1, 0, 0, 0, 0, 0, 0x102, 0x304),
                  Format::CompressedWithIPv4, false, "1::1.2.3.4"},
        PrintCase{"lowerCaseHex", IPAddressUnified(0xABCD, 0xEF01, 0, 0, 0, 0, 0, 0x00A0),
                  Format::Compressed, false, "abcd:ef01::a0"},
        PrintCase{"loneLeadingZeroGroupNotCompressed", IPAddressUnified(0, 1, 2, 3, 4, 5, 6, 7),
                  Format::Compressed, false, "0:1:2:3:4:5:6:7"},
        PrintCase{"loneLeadingZeroGroupLeavesTheNextRun", IPAddressUnified(0, 1, 0, 2, 3, 4, 5, 6),
                  Format::Compressed, false, "0:1::2:3:4:5:6"},
        PrintCase{"loneLeadingZeroGroupBeforeIPv4Tail", IPAddressUnified(0, 1, 2, 3, 4, 5, 6, 7),
                  Format::CompressedWithIPv4, false, "0:1:2:3:4:5:0.6.0.7"},
        PrintCase{"ipv4", IPAddressUnified(192, 168, 0, 10), Format::Compressed, false,
                  "192.168.0.10"},
        PrintCase{"ipv4ForcedCompressed", IPAddressUnified(1, 2, 3, 4), Format::Compressed, true,
                  "::102:304"},
        PrintCase{"ipv4ForcedWithIPv4", IPAddressUnified(1, 2, 3, 4), Format::CompressedWithIPv4,
                  true, "::1.2.3.4"}),
    [](const testing::TestParamInfo<PrintCase>& info) { return info.param.name; });

TEST(IPAddressPrinting, SeparatorsAndZone) {
    const IPAddressUnified linkLocal =
        WithZone(IPAddressUnified(0xfe80, 0, 0, 0, 0, 0, 0, 1), "eth0");
    EXPECT_EQ(MakeString(IPAddressToText(linkLocal, false, Format::Compressed)), "fe80::1%eth0");
    EXPECT_EQ(MakeString(IPAddressToText(linkLocal, false, Format::Compressed, 0, false)),
              "fe80::1");
    EXPECT_EQ(MakeString(IPAddressToText(linkLocal, false, Format::Compressed, 0, true, '#')),
              "fe80::1#eth0");
    // A separator other than ':' turns off compression and the dotted tail.
    EXPECT_EQ(MakeString(IPAddressToText(mapped, false, Format::CompressedWithIPv4, '-')),
              "0-0-0-0-0-ffff-a01-203");
    EXPECT_EQ(MakeString(IPAddressToText(IPAddressUnified(10, 0, 0, 1), false, Format::Plain, '-')),
              "10-0-0-1");
}

// Every octet value in every place of an IPv4 address and of a dotted IPv6 tail: no leading
// zeros, a lone zero kept.
TEST(IPAddressPrinting, EveryOctetInEveryPlace) {
    for (int value = 0; value < 256; ++value) {
        const std::uint8_t v = std::uint8_t(value);
        const std::string text = std::to_string(value);
        EXPECT_EQ(Print(IPAddressUnified(v, 7, 0, 255), Format::Plain), text + ".7.0.255");
        EXPECT_EQ(Print(IPAddressUnified(10, v, 100, 9), Format::Plain), "10." + text + ".100.9");
        EXPECT_EQ(Print(IPAddressUnified(1, 2, v, 3), Format::Plain), "1.2." + text + ".3");
        EXPECT_EQ(Print(IPAddressUnified(199, 99, 9, v), Format::Plain), "199.99.9." + text);
        const IPAddressUnified tail(0, 0, 0, 0, 0, 0xffff, std::uint16_t(value << 8 | 10),
                                    std::uint16_t(value));
        EXPECT_EQ(Print(tail, Format::CompressedWithIPv4), "::ffff:" + text + ".10.0." + text);
    }
}

TEST(IPAddressPrinting, LongestFormFitsTheCapacity) {
    const IPAddressUnified longest =
        WithZone(IPAddressUnified(0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff),
                 "0123456789");
    const std::string text = MakeString(IPAddressToText(longest, false, Format::WithIPv4));
    EXPECT_EQ(text, "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255%0123456789");
}

struct ParseCase {
    std::string text;
    std::string expected; // printed CompressedWithIPv4 with zone; empty: not an address
};

class IPAddressParsing : public testing::TestWithParam<ParseCase> {};

TEST_P(IPAddressParsing, ParsesOrRejects) {
    const ParseCase& c = GetParam();
    const ConstData text(c.text);
    const IPAddressUnified address = TryTextToIPAddress(text);
    if (c.expected.empty()) {
        EXPECT_FALSE(address.IsValid());
        EXPECT_EQ(address, IPAddressUnified(false, false));
        EXPECT_THROW(TextToIPAddress(text), NotAnIPAddress);
        EXPECT_FALSE(IPAddressUnified::isThisAnIPAddress(text));
        return;
    }
    ASSERT_TRUE(address.IsValid());
    EXPECT_EQ(Print(address, Format::CompressedWithIPv4), c.expected);
    EXPECT_EQ(TextToIPAddress(text), address);
    const auto* utf8 = reinterpret_cast<const UTF8::Unit*>(c.text.data());
    EXPECT_EQ(TryUTextToIPAddress(UStringRef<UTF8>(utf8, utf8 + c.text.size())), address);
    EXPECT_EQ(UTextToIPAddress(UStringRef<UTF8>(utf8, utf8 + c.text.size())), address);
}

INSTANTIATE_TEST_SUITE_P(
    Valid, IPAddressParsing,
    testing::Values(
        ParseCase{"1.2.3.4", "1.2.3.4"}, ParseCase{"1.2.3.4.", "1.2.3.4"},
        ParseCase{"010.001.2.255", "10.1.2.255"}, ParseCase{"::1", "::0.0.0.1"},
        ParseCase{"1::", "1::0.0.0.0"}, ParseCase{"::", "::0.0.0.0"},
        ParseCase{"::ffff:1.2.3.4", "::ffff:1.2.3.4"}, ParseCase{"fe80::1%3", "fe80::0.0.0.1%3"},
        ParseCase{"fe80::1%eth0", "fe80::0.0.0.1%eth0"},
        ParseCase{"fe80::1%abcdefghijklmnop", "fe80::0.0.0.1%abcdefghij"},
        ParseCase{"1.2.3.4%x", "1.2.3.4"}, ParseCase{"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:0.7.0.8"},
        ParseCase{"1:2:3:4:5:6:7::", "1:2:3:4:5:6:0.7.0.0"},
        ParseCase{"::1:2:3:4:5:6", "::1:2:3:4:0.5.0.6"},
        ParseCase{":1:2:3:4:5:6:7", "0:1:2:3:4:5:0.6.0.7"},
        ParseCase{"ABCD::Ef01", "abcd::0.0.239.1"},
        ParseCase{"00000000000000000001::", "1::0.0.0.0"},
        ParseCase{"1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:1.2.3.4"},
        ParseCase{"::1.2.3.4", "::1.2.3.4"}, ParseCase{"1::2:1.2.3.4", "1::2:1.2.3.4"},
        ParseCase{"fe80::%eth0", "fe80::0.0.0.0%eth0"}, ParseCase{"::%3", "::0.0.0.0%3"}));

INSTANTIATE_TEST_SUITE_P(
    Malformed, IPAddressParsing,
    testing::Values(ParseCase{"", ""},
                    ParseCase{std::string("\0"
                                          "1.2.3.4",
                                          8),
                              ""},
                    ParseCase{"x", ""}, ParseCase{"1.2.3.4.5", ""}, ParseCase{"1.2.3", ""},
                    ParseCase{"1.2.3.256", ""}, ParseCase{"1..2.3", ""}, ParseCase{"1:2:3", ""},
                    ParseCase{":", ""}, ParseCase{"::1:2:3:4:5:6:7", ""}, ParseCase{"1::2::3", ""},
                    ParseCase{":::", ""}, ParseCase{"deadbeefcafe", ""}, ParseCase{"10000::1", ""},
                    ParseCase{"100000000::1", ""}, ParseCase{"4294967297.1.2.3", ""},
                    ParseCase{"1:2:3:4:5:6:7:8:9", ""}, ParseCase{"1:2:3:4:5:6:7:8::", ""},
                    ParseCase{"1:2:3:4:5:6:7:1.2.3.4", ""}, ParseCase{"::1.2.3", ""},
                    ParseCase{"1.2.3.4:5", ""}, ParseCase{"1.2:3.4", ""}, ParseCase{"1.2.3.a", ""},
                    ParseCase{"g::1", ""}, ParseCase{" 1.2.3.4", ""}, ParseCase{"1.2.3.4 ", ""},
                    ParseCase{"[::1]", ""}, ParseCase{"::1/128", ""}, ParseCase{":%3", ""},
                    ParseCase{"1%", ""}, ParseCase{"1", ""}, ParseCase{"1.2.3.-4", ""},
                    ParseCase{std::string("1.2\0.3.4", 8), ""}, ParseCase{"\xc3\xa9::1", ""}));

TEST(IPAddressParsing, EmptyTextIsNotAnAddress) {
    EXPECT_FALSE(TryTextToIPAddress(ConstData()).IsValid());
    EXPECT_FALSE(IPAddressUnified::isThisAnIPAddress(ConstData("")));
    EXPECT_FALSE(IPAddressUnified::isThisAnIPAddress(UStringRef<UTF8>()));
    EXPECT_THROW(TextToIPAddress(ConstData()), NotAnIPAddress);
}

TEST(IPAddressParsing, GroupsAndZoneLandInTheRightBytes) {
    const IPAddressUnified address = TextToIPAddress(ConstData("::1:2:3:4:5:6%9"));
    ASSERT_TRUE(address.isIPV6());
    const std::uint16_t expected[8] = {0, 0, 1, 2, 3, 4, 5, 6};
    for (std::uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(address.Group(i), expected[i]) << i;
    EXPECT_EQ(MakeString(address.Zone()), "9");
}

// Every layout printed with ':' parses back to the same address, zone included.
TEST(IPAddressParsing, PrintedTextParsesBack) {
    const IPAddressUnified addresses[] = {
        IPAddressUnified(true, true),
        loopback6,
        mapped,
        IPAddressUnified(0, 1, 2, 3, 4, 5, 6, 7),
        IPAddressUnified(0, 1, 0, 2, 3, 4, 5, 6),
        IPAddressUnified(1, 2, 3, 4, 5, 6, 7, 0),
        IPAddressUnified(0, 0, 1, 2, 3, 4, 5, 6),
        IPAddressUnified(1, 0, 2, 0, 0, 3, 0, 0),
        IPAddressUnified(0xffff, 0, 0, 0, 0, 0, 0, 0),
        WithZone(IPAddressUnified(0xfe80, 0, 0, 0, 0, 0, 0, 1), "eth0"),
        WithZone(IPAddressUnified(0, 0, 0, 0, 0, 0, 0, 0), "7"),
        WithZone(IPAddressUnified(0xfe80, 0, 0, 0, 0, 0, 0, 0), "eth0"),
        IPAddressUnified(0, 0, 0, 0, 0, 0, 0, 0)};
    for (const IPAddressUnified& address : addresses) {
        for (int format = 0; format <= 4; ++format) {
            const auto text = IPAddressToText(address, false, static_cast<Format>(format));
            const IPAddressUnified back = TryTextToIPAddress(text);
            EXPECT_TRUE(back.IsValid()) << text.CString();
            EXPECT_EQ(back, address) << text.CString();
        }
    }
    EXPECT_EQ(TextToIPAddress(IPAddressToText(IPAddressUnified(9, 8, 7, 6), false, Format::Plain)),
              IPAddressUnified(9, 8, 7, 6));
}
