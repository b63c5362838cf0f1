// The address value: construction rules, comparisons (plain and through IPv4-mapped forms), the
// mapped conversions, loopback tests, and masks.
#include "foundation/io/net/IPAddressUnified.h"

#include "foundation/io/net/UnifiedSockAddr.h"
#include "foundation/io/net/tests/AddressText.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// IPAddressUnified takes raw bytes only through this struct, so the tests below use it to strip an
// address down to its bytes and build it again. The struct is not initialised first, so the copy
// relies on AddressBytes() giving all sixteen bytes whatever the family.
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
    // Equality ignores validity, so this shows that a default address has the same family, bytes
    // and zone as the missing one, not that it is invalid too.
    EXPECT_EQ(IPAddressUnified(), missing);
    const IPAddressUnified any6(true, true);
    EXPECT_TRUE(any6.IsValid());
    EXPECT_TRUE(any6.isIPV6());
    EXPECT_EQ(AddressText(any6, enumIPAddressToTextFormat::Compressed), "::");
}

TEST(IPAddressUnified, IPv4KeepsItsOctetsBehindTwelveZeroBytes) {
    const IPAddressUnified address(10, 1, 2, 3);
    const std::uint8_t expected[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 1, 2, 3};
    // The octets sit at indexes 12 to 15. FamilyBytes() skips the zero prefix, so code that walks
    // AddressBytes() of an IPv4 address has to start at offset 12 to reach them.
    EXPECT_EQ(address.AddressBytes(), ConstData(expected, 16));
    EXPECT_EQ(address.FamilyBytes(), ConstData(expected + 12, 4));
}

TEST(IPAddressUnified, OverlaidBytesBecomeIPv4OnlyWithoutZone) {
    const IPAddressUnified loopback6 = ParseAddress("::1");
    const IPAddressUnified plain(Overlaid(loopback6), ConstData());
    EXPECT_FALSE(plain.isIPV6());
    EXPECT_EQ(plain, IPAddressUnified(0, 0, 0, 1));
    // The same bytes with a zone stay IPv6, so passing the zone along matters for more than the
    // text.
    const IPAddressUnified zoned(Overlaid(loopback6), ConstData("eth0"));
    EXPECT_TRUE(zoned.isIPV6());
    EXPECT_EQ(MakeString(zoned.Zone()), "eth0");
    // A mapped address holds ff at indexes 10 and 11, so its first twelve bytes are not all zero
    // and it stays IPv6.
    const IPAddressUnified mapped(Overlaid(ParseAddress("::ffff:1.2.3.4")), ConstData());
    EXPECT_TRUE(mapped.isIPV6());
}

TEST(IPAddressUnified, ZoneKeepsAtMostTenBytesUpToAZeroByte) {
    local_in_addr6 bytes{};
    // Thirteen bytes go in; the first ten are kept and "abc" is dropped without an error.
    EXPECT_EQ(MakeString(IPAddressUnified(bytes, ConstData("0123456789abc")).Zone()), "0123456789");
    // The explicit length of 5 carries the zero byte and "cd" into the constructor. A view made
    // from the literal alone would already end after "ab" and prove nothing.
    EXPECT_EQ(MakeString(IPAddressUnified(bytes, ConstData(std::string_view("ab\0cd", 5))).Zone()),
              "ab");
    // Never turned into IPv4, even all zero without a zone.
    EXPECT_TRUE(IPAddressUnified(bytes, ConstData()).isIPV6());
}

TEST(IPAddressUnified, FromSocketAddresses) {
    UnifiedSockAddr address{};
    // The family field decides which member of the union is read, so it has to be set along with
    // the address bytes.
    address.ipv4.sin_family = AF_INET;
    inet_pton(AF_INET, "192.168.1.20", &address.ipv4.sin_addr);
    EXPECT_EQ(IPAddressUnified(address), IPAddressUnified(192, 168, 1, 20));

    address = UnifiedSockAddr{};
    address.ipv6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "fe80::5", &address.ipv6.sin6_addr);
    // This scope id is above 2147483647, so a conversion through a signed 32-bit number would show
    // up as a wrong zone text.
    address.ipv6.sin6_scope_id = 4000000000U;
    const IPAddressUnified scoped(address);
    EXPECT_TRUE(scoped.IsValid());
    EXPECT_EQ(MakeString(IPAddressToText(scoped, false, enumIPAddressToTextFormat::Compressed)),
              "fe80::5%4000000000");

    address = UnifiedSockAddr{};
    // A family that is neither IPv4 nor IPv6 gives an invalid address and no exception, so callers
    // have to check IsValid().
    address.generic.sa_family = AF_UNIX;
    const IPAddressUnified other(address);
    EXPECT_FALSE(other.IsValid());
    EXPECT_FALSE(other.isIPV6());
}

TEST(IPAddressUnified, EqualityLooksAtFamilyBytesAndZoneButNotValidity) {
    // The first flag is the family and the second is validity. This pair differs only in validity
    // and is equal; the next pair differs only in family and is not.
    EXPECT_EQ(IPAddressUnified(false, true), IPAddressUnified(false, false));
    EXPECT_NE(IPAddressUnified(false, true), IPAddressUnified(true, true));
    EXPECT_NE(ParseAddress("fe80::1%1"), ParseAddress("fe80::1%2"));
    EXPECT_NE(ParseAddress("fe80::1%1"), ParseAddress("fe80::1"));
    // Letter case and the spelling of zero groups vanish in parsing, so both texts give the same
    // bytes.
    EXPECT_EQ(ParseAddress("fe80::1%eth0"), ParseAddress("FE80:0::1%eth0"));
}

TEST(IPAddressUnified, OrderIsIPv4FirstThenBytesThenZone) {
    // Zones compare as text, not as numbers: "1" comes before "10" and "10" before "2". An address
    // without a zone comes before the same address with one.
    const IPAddressUnified ordered[] = {
        ParseAddress("0.0.0.1"),   ParseAddress("9.0.0.0"),    ParseAddress("200.1.1.1"),
        ParseAddress("::"),        ParseAddress("::1"),        ParseAddress("fe80::1"),
        ParseAddress("fe80::1%1"), ParseAddress("fe80::1%10"), ParseAddress("fe80::1%2")};
    // Each pair is tried both ways and each element against itself, so the loop also catches an
    // order that calls an address less than itself.
    for (std::size_t i = 0; i < std::size(ordered); ++i)
        for (std::size_t j = 0; j < std::size(ordered); ++j)
            EXPECT_EQ(ordered[i] < ordered[j], i < j) << i << " " << j;
}

TEST(IPAddressUnified, MappedComparisonsSeeThroughTheMappedForm) {
    const IPAddressUnified v4 = ParseAddress("10.1.2.3");
    const IPAddressUnified mapped = ParseAddress("::ffff:10.1.2.3");
    EXPECT_NE(v4, mapped);
    EXPECT_TRUE(v4.mappedEQ(mapped));
    EXPECT_TRUE(mapped.mappedEQ(v4));
    EXPECT_FALSE(mapped.mappedEQ(ParseAddress("::ffff:10.1.2.4")));
    EXPECT_FALSE(mapped.mappedEQ(ParseAddress("::1")));
    EXPECT_TRUE(ParseAddress("::1").mappedEQ(ParseAddress("::1")));
    // Plain order puts every IPv4 address first; the mapped order compares as IPv4.
    EXPECT_TRUE(ParseAddress("200.0.0.0") < mapped);
    EXPECT_FALSE(ParseAddress("200.0.0.0").mappedLT(mapped));
    EXPECT_TRUE(mapped.mappedLT(ParseAddress("200.0.0.0")));
    // Against an ordinary IPv6 address the mapped one does not jump ahead as IPv4 would. "::1" has
    // 0 at index 10 where the mapped form has ff, so "::1" is smaller.
    EXPECT_TRUE(ParseAddress("::1").mappedLT(mapped));
}

TEST(IPAddressUnified, MapAndUnmap) {
    IPAddressUnified address = ParseAddress("10.1.2.3");
    EXPECT_TRUE(address.mapIPV4IntoIPV6());
    EXPECT_EQ(address, ParseAddress("::ffff:10.1.2.3"));
    EXPECT_TRUE(address.isIPV4Mapped());
    // The result tells whether the address changed. It is already IPv6 here, so the second call
    // does nothing and gives false, as does the second unmap below.
    EXPECT_FALSE(address.mapIPV4IntoIPV6());
    EXPECT_TRUE(address.unmapToIPV4());
    EXPECT_EQ(address, ParseAddress("10.1.2.3"));
    EXPECT_FALSE(address.unmapToIPV4());

    IPAddressUnified zonedMapped = ParseAddress("::ffff:1.2.3.4%7");
    // Unmapping drops the zone, so mapping the address again would not bring back "%7".
    EXPECT_TRUE(zonedMapped.unmapToIPV4());
    EXPECT_TRUE(zonedMapped.Zone().IsEmpty());

    IPAddressUnified invalid(false, false);
    EXPECT_FALSE(invalid.mapIPV4IntoIPV6());
    EXPECT_FALSE(invalid.isIPV6());
}

TEST(IPAddressUnified, LoopbackIsExactlyTheLoopbackAddress) {
    EXPECT_TRUE(ParseAddress("127.0.0.1").isLoopbackAddress());
    EXPECT_FALSE(ParseAddress("127.0.0.2").isLoopbackAddress());
    EXPECT_TRUE(ParseAddress("::ffff:127.0.0.1").isLoopbackAddress());
    EXPECT_TRUE(ParseAddress("::1").isLoopbackAddress());
    EXPECT_FALSE(ParseAddress("::1%1").isLoopbackAddress());
    EXPECT_FALSE(ParseAddress("::2").isLoopbackAddress());
}

TEST(IPAddressUnified, PreferredLoopbackFollowsTheOrdering) {
    using Mode = ResolveHostAddressesOrderingMode;
    EXPECT_EQ(IPAddressUnified::LocalLoopbackPreferredFamily(Mode::OnlyIPV6), ParseAddress("::1"));
    EXPECT_EQ(IPAddressUnified::LocalLoopbackPreferredFamily(Mode::IPV6ThenIPV4),
              ParseAddress("::1"));
    EXPECT_EQ(IPAddressUnified::LocalLoopbackPreferredFamily(Mode::IPV4ThenIPV6),
              ParseAddress("127.0.0.1"));
    // A value outside the enumeration falls back to IPv4 loopback.
    EXPECT_EQ(IPAddressUnified::LocalLoopbackPreferredFamily(static_cast<Mode>(9)),
              ParseAddress("127.0.0.1"));
    const auto text = [](Mode mode, bool bracketed) {
        const UStringRef<UTF8> t =
            IPAddressUnified::LocalLoopbackPreferredFamilyString(mode, bracketed);
        return std::string(t.begin(), t.end());
    };
    EXPECT_EQ(text(Mode::OnlyIPV6, true), "[::1]");
    EXPECT_EQ(text(Mode::IPV6ThenIPV4, false), "::1");
    // Brackets are put around the IPv6 text only; asking for them with an IPv4 mode changes
    // nothing.
    EXPECT_EQ(text(Mode::OnlyIPV4, true), "127.0.0.1");
}

TEST(IPAddressUnified, SwatchOfZeroBytes) {
    const std::uint8_t bytes[] = {0, 0, 0, 1};
    EXPECT_TRUE(IPAddressUnified::isSwatchOfBytesZero(bytes, 3));
    EXPECT_FALSE(IPAddressUnified::isSwatchOfBytesZero(bytes, 4));
    EXPECT_TRUE(IPAddressUnified::isSwatchOfBytesZero(bytes + 3, 0));
    // A count of zero or less is true without reading any byte, which is why a null pointer is
    // accepted here.
    EXPECT_TRUE(IPAddressUnified::isSwatchOfBytesZero(nullptr, -5));
}

struct MaskCase {
    const char* address;
    // May exceed the width of the address's family.
    std::uint32_t prefix;
    const char* mask;
};

class IPAddressMasks : public testing::TestWithParam<MaskCase> {};

TEST_P(IPAddressMasks, MaskAndItsPrefixLength) {
    const MaskCase& c = GetParam();
    const IPAddressUnified mask = ParseAddress(c.address).createSubnetMask(c.prefix);
    EXPECT_TRUE(mask.IsValid());
    EXPECT_EQ(AddressText(mask, enumIPAddressToTextFormat::Compressed), c.mask);
    // A length past the family's width is cut to that width, so 40 reads back as 32 for IPv4 and
    // 200 as 128 for IPv6.
    EXPECT_EQ(mask.prefixLengthOfMask(),
              std::min(c.prefix, ParseAddress(c.address).isIPV6() ? 128U : 32U));
}

// A length of 19 is two full bytes and three more bits, 11100000, which is 224. The zone of
// "fe80::1%3" does not carry over into the mask.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, IPAddressMasks,
    testing::Values(MaskCase{"10.0.0.1", 24, "255.255.255.0"}, MaskCase{"10.0.0.1", 0, "0.0.0.0"},
                    MaskCase{"10.0.0.1", 1, "128.0.0.0"}, MaskCase{"10.0.0.1", 19, "255.255.224.0"},
                    MaskCase{"10.0.0.1", 32, "255.255.255.255"},
                    MaskCase{"10.0.0.1", 40, "255.255.255.255"},
                    MaskCase{"fe80::1%3", 64, "ffff:ffff:ffff:ffff::"},
                    MaskCase{"::", 127, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe"},
                    MaskCase{"::", 200, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"}));

TEST(IPAddressUnified, PrefixLengthStopsAtTheFirstZeroBit) {
    // The ones after the gap are not counted. In the next case 255 gives 8 bits and 254, which is
    // 11111110, gives 7 more, so 15.
    EXPECT_EQ(ParseAddress("255.0.255.255").prefixLengthOfMask(), 8u);
    EXPECT_EQ(ParseAddress("255.254.255.0").prefixLengthOfMask(), 15u);
}

TEST(IPAddressUnified, MaskingTakesNetworkOrHostPart) {
    const IPAddressUnified address = ParseAddress("192.168.10.77");
    EXPECT_EQ(address.maskThisAddress(24, false), ParseAddress("192.168.10.0"));
    // With the flag set the network bits are cleared and the host bits stay, the opposite of the
    // line before.
    EXPECT_EQ(address.maskThisAddress(24, true), ParseAddress("0.0.0.77"));
    EXPECT_EQ(address.maskThisAddress(ParseAddress("255.255.0.0"), false),
              ParseAddress("192.168.0.0"));
    // A mask of the other family changes nothing.
    EXPECT_EQ(address.maskThisAddress(ParseAddress("ffff::"), false), address);
    const IPAddressUnified six = ParseAddress("fe80::1:2%eth0");
    // The zone survives masking in both directions, so the result is still tied to the same
    // interface.
    EXPECT_EQ(six.maskThisAddress(64, false), ParseAddress("fe80::%eth0"));
    EXPECT_EQ(six.maskThisAddress(64, true), ParseAddress("::1:2%eth0"));
}

TEST(IPAddressUnified, BroadcastAddresses) {
    const IPAddressUnified address = ParseAddress("192.168.10.77");
    // The host bits are set to one, so the last octet goes from 77 to 255. The two numbers have no
    // effect on this IPv4 result.
    EXPECT_EQ(address.createBroadcastAddress(ParseAddress("255.255.255.0"), 0, 0),
              ParseAddress("192.168.10.255"));
    // Here a mask of the other family gives the all-ones address, whereas maskThisAddress leaves
    // its address as it was.
    EXPECT_EQ(address.createBroadcastAddress(ParseAddress("ffff::"), 0, 0),
              ParseAddress("255.255.255.255"));
    // IPv6 has no broadcast, so the result is a multicast address: the 2 becomes the scope in ff02
    // and the 1 the last group.
    EXPECT_EQ(ParseAddress("fe80::1").createBroadcastAddress(ParseAddress("ffff::"), 2, 1),
              ParseAddress("ff02::1"));
    // The count is two to the number of host bits, less one: 256 - 1 here and 65536 - 1 for the
    // sixteen host bits below.
    EXPECT_EQ(ParseAddress("255.255.255.0").BroadcastAddressCountOfThisMask(), 255u);
    EXPECT_EQ(ParseAddress("255.255.0.0").BroadcastAddressCountOfThisMask(), 65535u);
}

TEST(IPAddressUnified, IncrementCarriesAndDropsTheLastCarry) {
    const auto incremented = [](const char* text, std::uint8_t amount) {
        IPAddressUnified address = ParseAddress(text);
        address.incrementAddress(amount);
        return AddressText(address, enumIPAddressToTextFormat::Compressed);
    };
    EXPECT_EQ(incremented("10.0.0.255", 1), "10.0.1.0");
    // 200 + 100 is 300, which leaves 44 in the last octet and carries 1 into the next.
    EXPECT_EQ(incremented("10.0.0.200", 100), "10.0.1.44");
    EXPECT_EQ(incremented("255.255.255.255", 1), "0.0.0.0");
    EXPECT_EQ(incremented("::ffff", 1), "::1:0");
    // The last byte, ff + 2, leaves 01 and carries; every other byte turns to 00, and the carry
    // out of the first byte is lost.
    EXPECT_EQ(incremented("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 2), "::1");
}
