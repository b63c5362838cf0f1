// Subnets made from an address and a prefix length: the mask follows the family, a length past
// the family's width and an IPv4 address with host bits are refused.
#include "foundation/io/net/IPSubnetUnified.h"
#include "foundation/io/net/IPAddressText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const IPAddressUnified& address) {
    const auto text = IPAddressToText(address, false, enumIPAddressToTextFormat::Compressed);
    return std::string(text.CString(), text.Length());
}

IPAddressUnified Address(const char* text) {
    return TextToIPAddress(ConstData(std::string_view(text)));
}

TEST(IPSubnetUnified, EmptySubnet) {
    const IPSubnetUnified empty;
    EXPECT_EQ(Text(empty.Address()), "0.0.0.0");
    EXPECT_EQ(empty.PrefixLength(), 0);
    EXPECT_EQ(Text(empty.Mask()), "0.0.0.0");
}

TEST(IPSubnetUnified, MaskOfThePrefixInTheFamily) {
    const IPSubnetUnified v4(Address("10.0.0.0"), 8);
    EXPECT_EQ(Text(v4.Address()), "10.0.0.0");
    EXPECT_EQ(Text(v4.Mask()), "255.0.0.0");
    EXPECT_EQ(v4.Mask().prefixLengthOfMask(), 8u);
    // IPv6 host bits are accepted as given.
    const IPSubnetUnified v6(Address("fe80::211:22ff:fe33:4455"), 64);
    EXPECT_EQ(Text(v6.Address()), "fe80::211:22ff:fe33:4455");
    EXPECT_EQ(Text(v6.Mask()), "ffff:ffff:ffff:ffff::");
    EXPECT_NO_THROW(IPSubnetUnified(Address("::"), 128));
    EXPECT_NO_THROW(IPSubnetUnified(Address("0.0.0.0"), 0));
}

TEST(IPSubnetUnified, RefusedSubnets) {
    EXPECT_THROW(IPSubnetUnified(Address("10.0.0.0"), 33), SubnetPrefixLengthTooLarge);
    EXPECT_THROW(IPSubnetUnified(Address("::"), 129), SubnetPrefixLengthTooLarge);
    EXPECT_THROW(IPSubnetUnified(Address("10.0.0.1"), 8), NonCanonicalSubnetAddress);
    EXPECT_THROW(IPSubnetUnified(Address("192.168.1.20"), 24), NonCanonicalSubnetAddress);
}

} // namespace
