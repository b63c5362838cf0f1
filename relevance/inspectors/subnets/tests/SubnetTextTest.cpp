// Subnet texts from an address and a mask, with and without masking, in both families.
#include "relevance/inspectors/subnets/SubnetText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

IPAddressUnified Address(const char* text) {
    return TextToIPAddress(ConstData(std::string_view(text)));
}

std::string Text(const inspector_string& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()),
                       reinterpret_cast<const char*>(text.End()));
}

TEST(SubnetText, AddressAndPrefixLengthOfTheMask) {
    const IPAddressUnified host = Address("192.168.1.77");
    const IPAddressUnified mask = Address("255.255.255.0");
    EXPECT_EQ(Text(IPSubnetInspectorString(host, mask, true)), "192.168.1.0/24");
    EXPECT_EQ(Text(IPSubnetInspectorString(host, mask, false)), "192.168.1.77/24");
    EXPECT_EQ(Text(IPSubnetInspectorString(host, Address("0.0.0.0"), true)), "0.0.0.0/0");
    EXPECT_EQ(Text(IPSubnetInspectorString(Address("fe80::211:22ff:fe33:4455"),
                                           Address("ffff:ffff:ffff:ffff::"), false)),
              "fe80::211:22ff:fe33:4455/64");
    EXPECT_EQ(Text(IPSubnetInspectorString(host, Address("255.255.255.255"), false)),
              "192.168.1.77/32");
    const IPAddressUnified v6 = Address("fd00::1:0:0:2");
    const IPAddressUnified mask64 = v6.createSubnetMask(64);
    EXPECT_EQ(Text(IPSubnetInspectorString(v6, mask64, true)), "fd00::/64");
    EXPECT_EQ(Text(IPSubnetInspectorString(v6, mask64, false)), "fd00::1:0:0:2/64");
}

// An IPv6 mask given for an IPv4 address counts more bits than the family holds.
TEST(SubnetText, PrefixLongerThanTheFamily) {
    EXPECT_THROW(IPSubnetInspectorString(Address("10.1.2.3"),
                                         Address("ffff:ffff:ffff:ffff:ffff:ffff::"), false),
                 SubnetPrefixLengthTooLarge);
    EXPECT_THROW(IPSubnetInspectorString(Address("10.1.2.3"),
                                         Address("ffff:ffff:ffff:ffff:ffff:ffff::"), true),
                 SubnetPrefixLengthTooLarge);
}

TEST(SubnetText, SubnetToText) {
    const auto text = IPSubnetToText(IPSubnetUnified(Address("10.0.0.0"), 8), false,
                                     enumIPAddressToTextFormat::Compressed, 0, false, 0);
    EXPECT_EQ(std::string(text.CString(), text.Length()), "10.0.0.0/8");
}

} // namespace
