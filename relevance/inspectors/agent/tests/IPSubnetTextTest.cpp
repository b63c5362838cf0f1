// CIDR texts of IPv4 and IPv6 subnets, masked and not, and masks too long for their address.
#include "relevance/inspectors/agent/IPSubnetText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const inspector_string& s) {
    return std::string(reinterpret_cast<const char*>(s.begin()), s.Bytes().Size());
}

TEST(IPSubnetInspectorString, AddressAndPrefixLength) {
    const IPAddressUnified host(192, 168, 1, 77);
    const IPAddressUnified mask24(255, 255, 255, 0);
    EXPECT_EQ(Text(IPSubnetInspectorString(host, mask24, true)), "192.168.1.0/24");
    EXPECT_EQ(Text(IPSubnetInspectorString(host, mask24, false)), "192.168.1.77/24");
    EXPECT_EQ(Text(IPSubnetInspectorString(host, IPAddressUnified(0, 0, 0, 0), true)), "0.0.0.0/0");
    EXPECT_EQ(Text(IPSubnetInspectorString(host, IPAddressUnified(255, 255, 255, 255), false)),
              "192.168.1.77/32");
    const IPAddressUnified v6(0xfd00, 0, 0, 0, 0x1, 0, 0, 2);
    const IPAddressUnified mask64 = v6.createSubnetMask(64);
    EXPECT_EQ(Text(IPSubnetInspectorString(v6, mask64, true)), "fd00::/64");
    EXPECT_EQ(Text(IPSubnetInspectorString(v6, mask64, false)), "fd00::1:0:0:2/64");
}

TEST(IPSubnetInspectorString, AMaskLongerThanTheFamilyFails) {
    // An IPv4 address with a mask of the other family: all 128 bits count.
    const IPAddressUnified host(10, 1, 2, 3);
    const IPAddressUnified v6Mask = IPAddressUnified(true, true).createSubnetMask(40);
    EXPECT_THROW(IPSubnetInspectorString(host, v6Mask, false), SubnetPrefixLengthTooLarge);
    EXPECT_THROW(IPSubnetInspectorString(host, v6Mask, true), SubnetPrefixLengthTooLarge);
}

} // namespace
