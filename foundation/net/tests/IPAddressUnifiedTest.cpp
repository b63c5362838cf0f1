// The address value: construction rules, comparisons (plain and through IPv4-mapped forms), the
// mapped conversions, loopback tests, and masks.
#include "foundation/net/IPAddressUnified.h"

#include "foundation/net/IPAddressText.h"
#include "foundation/net/UnifiedSockAddr.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

IPAddressUnified Parse(const char* text) {
    return TextToIPAddress(ConstData(std::string_view(text)));
}

std::string Text(const IPAddressUnified& address) {
    return MakeString(IPAddressToText(address, false, enumIPAddressToTextFormat::Compressed));
}

OverlaidIpv4And6AddressBytes Overlaid(const IPAddressUnified& address) {
    OverlaidIpv4And6AddressBytes bytes;
    std::copy(address.AddressBytes().begin(), address.AddressBytes().end(), bytes.bytes);
    return bytes;
}

} // namespace

TEST(IPAddressUnified, TwoFlagConstructorGivesTheZeroAddressOfTheFamily) {
    const IPAddressUnified missing(false, false);
    EXPECT_FALSE(missing.IsValid());
    EXPECT_FALSE(missing.isIPV6());
    EXPECT_TRUE(missing.isAnyAddress());
    EXPECT_EQ(IPAddressUnified(), missing);
    const IPAddressUnified any6(true, true);
    EXPECT_TRUE(any6.IsValid());
    EXPECT_TRUE(any6.isIPV6());
    EXPECT_EQ(Text(any6), "::");
}

TEST(IPAddressUnified, IPv4KeepsItsOctetsBehindTwelveZeroBytes) {
    const IPAddressUnified address(10, 1, 2, 3);
    const std::uint8_t expected[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 1, 2, 3};
    EXPECT_EQ(address.AddressBytes(), ConstData(expected, 16));
    EXPECT_EQ(address.FamilyBytes(), ConstData(expected + 12, 4));
}

TEST(IPAddressUnified, OverlaidBytesBecomeIPv4OnlyWithoutZone) {
    const IPAddressUnified loopback6 = Parse("::1");
    const IPAddressUnified plain(Overlaid(loopback6), ConstData());
    EXPECT_FALSE(plain.isIPV6());
    EXPECT_EQ(plain, IPAddressUnified(0, 0, 0, 1));
    const IPAddressUnified zoned(Overlaid(loopback6), ConstData("eth0"));
    EXPECT_TRUE(zoned.isIPV6());
    EXPECT_EQ(MakeString(zoned.Zone()), "eth0");
    const IPAddressUnified mapped(Overlaid(Parse("::ffff:1.2.3.4")), ConstData());
    EXPECT_TRUE(mapped.isIPV6());
}

TEST(IPAddressUnified, ZoneKeepsAtMostTenBytesUpToAZeroByte) {
    local_in_addr6 bytes{};
    EXPECT_EQ(MakeString(IPAddressUnified(bytes, ConstData("0123456789abc")).Zone()), "0123456789");
    EXPECT_EQ(MakeString(IPAddressUnified(bytes, ConstData(std::string_view("ab\0cd", 5))).Zone()),
              "ab");
    // Never turned into IPv4, even all zero without a zone.
    EXPECT_TRUE(IPAddressUnified(bytes, ConstData()).isIPV6());
}

TEST(IPAddressUnified, FromSocketAddresses) {
    UnifiedSockAddr address{};
    address.ipv4.sin_family = AF_INET;
    inet_pton(AF_INET, "192.168.1.20", &address.ipv4.sin_addr);
    EXPECT_EQ(IPAddressUnified(address), IPAddressUnified(192, 168, 1, 20));

    address = UnifiedSockAddr{};
    address.ipv6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "fe80::5", &address.ipv6.sin6_addr);
    address.ipv6.sin6_scope_id = 4000000000U;
    const IPAddressUnified scoped(address);
    EXPECT_TRUE(scoped.IsValid());
    EXPECT_EQ(MakeString(IPAddressToText(scoped, false, enumIPAddressToTextFormat::Compressed)),
              "fe80::5%4000000000");

    address = UnifiedSockAddr{};
    address.generic.sa_family = AF_UNIX;
    const IPAddressUnified other(address);
    EXPECT_FALSE(other.IsValid());
    EXPECT_FALSE(other.isIPV6());
}

TEST(IPAddressUnified, EqualityLooksAtFamilyBytesAndZoneButNotValidity) {
    EXPECT_EQ(IPAddressUnified(false, true), IPAddressUnified(false, false));
    EXPECT_NE(IPAddressUnified(false, true), IPAddressUnified(true, true));
    EXPECT_NE(Parse("fe80::1%1"), Parse("fe80::1%2"));
    EXPECT_NE(Parse("fe80::1%1"), Parse("fe80::1"));
    EXPECT_EQ(Parse("fe80::1%eth0"), Parse("FE80:0::1%eth0"));
}

TEST(IPAddressUnified, OrderIsIPv4FirstThenBytesThenZone) {
    const IPAddressUnified ordered[] = {Parse("0.0.0.1"),  Parse("9.0.0.0"),    Parse("200.1.1.1"),
                                        Parse("::"),       Parse("::1"),        Parse("fe80::1"),
                                        Parse("fe80::1%1"), Parse("fe80::1%10"), Parse("fe80::1%2")};
    for (std::size_t i = 0; i < std::size(ordered); ++i)
        for (std::size_t j = 0; j < std::size(ordered); ++j)
            EXPECT_EQ(ordered[i] < ordered[j], i < j) << i << " " << j;
}

TEST(IPAddressUnified, MappedComparisonsSeeThroughTheMappedForm) {
    const IPAddressUnified v4 = Parse("10.1.2.3");
    const IPAddressUnified mapped = Parse("::ffff:10.1.2.3");
    EXPECT_NE(v4, mapped);
    EXPECT_TRUE(v4.mappedEQ(mapped));
    EXPECT_TRUE(mapped.mappedEQ(v4));
    EXPECT_FALSE(mapped.mappedEQ(Parse("::ffff:10.1.2.4")));
    EXPECT_FALSE(mapped.mappedEQ(Parse("::1")));
    EXPECT_TRUE(Parse("::1").mappedEQ(Parse("::1")));
    // Plain order puts every IPv4 address first; the mapped order compares as IPv4.
    EXPECT_TRUE(Parse("200.0.0.0") < mapped);
    EXPECT_FALSE(Parse("200.0.0.0").mappedLT(mapped));
    EXPECT_TRUE(mapped.mappedLT(Parse("200.0.0.0")));
    EXPECT_TRUE(Parse("::1").mappedLT(mapped));
}

TEST(IPAddressUnified, MapAndUnmap) {
    IPAddressUnified address = Parse("10.1.2.3");
    EXPECT_TRUE(address.mapIPV4IntoIPV6());
    EXPECT_EQ(address, Parse("::ffff:10.1.2.3"));
    EXPECT_TRUE(address.isIPV4Mapped());
    EXPECT_FALSE(address.mapIPV4IntoIPV6());
    EXPECT_TRUE(address.unmapToIPV4());
    EXPECT_EQ(address, Parse("10.1.2.3"));
    EXPECT_FALSE(address.unmapToIPV4());

    IPAddressUnified zonedMapped = Parse("::ffff:1.2.3.4%7");
    EXPECT_TRUE(zonedMapped.unmapToIPV4());
    EXPECT_TRUE(zonedMapped.Zone().IsEmpty());

    IPAddressUnified invalid(false, false);
    EXPECT_FALSE(invalid.mapIPV4IntoIPV6());
    EXPECT_FALSE(invalid.isIPV6());
}

TEST(IPAddressUnified, LoopbackIsExactlyTheLoopbackAddress) {
    EXPECT_TRUE(Parse("127.0.0.1").isLoopbackAddress());
    EXPECT_FALSE(Parse("127.0.0.2").isLoopbackAddress());
    EXPECT_TRUE(Parse("::ffff:127.0.0.1").isLoopbackAddress());
    EXPECT_TRUE(Parse("::1").isLoopbackAddress());
    EXPECT_FALSE(Parse("::1%1").isLoopbackAddress());
    EXPECT_FALSE(Parse("::2").isLoopbackAddress());
}

TEST(IPAddressUnified, PreferredLoopbackFollowsTheOrdering) {
    using Mode = ResolveHostAddressesOrderingMode;
    EXPECT_EQ(IPAddressUnified::LocalLoopbackPreferredFamily(Mode::OnlyIPV6), Parse("::1"));
    EXPECT_EQ(IPAddressUnified::LocalLoopbackPreferredFamily(Mode::IPV6ThenIPV4), Parse("::1"));
    EXPECT_EQ(IPAddressUnified::LocalLoopbackPreferredFamily(Mode::IPV4ThenIPV6),
              Parse("127.0.0.1"));
    EXPECT_EQ(IPAddressUnified::LocalLoopbackPreferredFamily(static_cast<Mode>(9)),
              Parse("127.0.0.1"));
    const auto text = [](Mode mode, bool bracketed) {
        const UStringRef<UTF8> t = IPAddressUnified::LocalLoopbackPreferredFamilyString(mode, bracketed);
        return std::string(t.begin(), t.end());
    };
    EXPECT_EQ(text(Mode::OnlyIPV6, true), "[::1]");
    EXPECT_EQ(text(Mode::IPV6ThenIPV4, false), "::1");
    EXPECT_EQ(text(Mode::OnlyIPV4, true), "127.0.0.1");
}

TEST(IPAddressUnified, SwatchOfZeroBytes) {
    const std::uint8_t bytes[] = {0, 0, 0, 1};
    EXPECT_TRUE(IPAddressUnified::isSwatchOfBytesZero(bytes, 3));
    EXPECT_FALSE(IPAddressUnified::isSwatchOfBytesZero(bytes, 4));
    EXPECT_TRUE(IPAddressUnified::isSwatchOfBytesZero(bytes + 3, 0));
    EXPECT_TRUE(IPAddressUnified::isSwatchOfBytesZero(nullptr, -5));
}

struct MaskCase {
    const char* address;
    std::uint32_t prefix;
    const char* mask;
};

class IPAddressMasks : public testing::TestWithParam<MaskCase> {};

TEST_P(IPAddressMasks, MaskAndItsPrefixLength) {
    const MaskCase& c = GetParam();
    const IPAddressUnified mask = Parse(c.address).createSubnetMask(c.prefix);
    EXPECT_TRUE(mask.IsValid());
    EXPECT_EQ(Text(mask), c.mask);
    EXPECT_EQ(mask.prefixLengthOfMask(), std::min(c.prefix, Parse(c.address).isIPV6() ? 128U : 32U));
}

INSTANTIATE_TEST_SUITE_P(Prefixes, IPAddressMasks,
                         testing::Values(MaskCase{"10.0.0.1", 24, "255.255.255.0"},
                                         MaskCase{"10.0.0.1", 0, "0.0.0.0"},
                                         MaskCase{"10.0.0.1", 1, "128.0.0.0"},
                                         MaskCase{"10.0.0.1", 19, "255.255.224.0"},
                                         MaskCase{"10.0.0.1", 32, "255.255.255.255"},
                                         MaskCase{"10.0.0.1", 40, "255.255.255.255"},
                                         MaskCase{"fe80::1%3", 64, "ffff:ffff:ffff:ffff::"},
                                         MaskCase{"::", 127, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe"},
                                         MaskCase{"::", 200, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"}));

TEST(IPAddressUnified, PrefixLengthStopsAtTheFirstZeroBit) {
    EXPECT_EQ(Parse("255.0.255.255").prefixLengthOfMask(), 8u);
    EXPECT_EQ(Parse("255.254.255.0").prefixLengthOfMask(), 15u);
}

TEST(IPAddressUnified, MaskingTakesNetworkOrHostPart) {
    const IPAddressUnified address = Parse("192.168.10.77");
    EXPECT_EQ(address.maskThisAddress(24, false), Parse("192.168.10.0"));
    EXPECT_EQ(address.maskThisAddress(24, true), Parse("0.0.0.77"));
    EXPECT_EQ(address.maskThisAddress(Parse("255.255.0.0"), false), Parse("192.168.0.0"));
    // A mask of the other family changes nothing.
    EXPECT_EQ(address.maskThisAddress(Parse("ffff::"), false), address);
    const IPAddressUnified six = Parse("fe80::1:2%eth0");
    EXPECT_EQ(six.maskThisAddress(64, false), Parse("fe80::%eth0"));
    EXPECT_EQ(six.maskThisAddress(64, true), Parse("::1:2%eth0"));
}

TEST(IPAddressUnified, BroadcastAddresses) {
    const IPAddressUnified address = Parse("192.168.10.77");
    EXPECT_EQ(address.createBroadcastAddress(Parse("255.255.255.0"), 0, 0), Parse("192.168.10.255"));
    EXPECT_EQ(address.createBroadcastAddress(Parse("ffff::"), 0, 0), Parse("255.255.255.255"));
    EXPECT_EQ(Parse("fe80::1").createBroadcastAddress(Parse("ffff::"), 2, 1), Parse("ff02::1"));
    EXPECT_EQ(Parse("255.255.255.0").BroadcastAddressCountOfThisMask(), 255u);
    EXPECT_EQ(Parse("255.255.0.0").BroadcastAddressCountOfThisMask(), 65535u);
}

TEST(IPAddressUnified, IncrementCarriesAndDropsTheLastCarry) {
    const auto incremented = [](const char* text, std::uint8_t amount) {
        IPAddressUnified address = Parse(text);
        address.incrementAddress(amount);
        return Text(address);
    };
    EXPECT_EQ(incremented("10.0.0.255", 1), "10.0.1.0");
    EXPECT_EQ(incremented("10.0.0.200", 100), "10.0.1.44");
    EXPECT_EQ(incremented("255.255.255.255", 1), "0.0.0.0");
    EXPECT_EQ(incremented("::ffff", 1), "::1:0");
    EXPECT_EQ(incremented("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 2), "::1");
}
