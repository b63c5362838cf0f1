// The wake-on-LAN adapter texts in both forms, their MAC address and subnet fields, and texts of
// the wrong shape, which are refused whole.
#include "agent/net/WakeOnLANAdapterInfo.h"

#include "foundation/io/net/IPAddressText.h"
#include "foundation/text/numerals/AsciiNumerals.h"

#include <gtest/gtest.h>

#include <string>

namespace {

ConstData Bytes(const std::string& text) {
    return ConstData(std::string_view(text));
}

std::string Text(const IPAddressUnified& address) {
    const auto text = IPAddressToText(address, false, enumIPAddressToTextFormat::Compressed);
    return std::string(text.CString(), text.Length());
}

std::string Text(MACAddress address) {
    const auto text = MACAddressToText(address);
    return std::string(text.CString(), text.Length());
}

TEST(WakeOnLANAdapterInfo, AddressForm) {
    const WakeOnLANAdapterInfo info =
        TextToWakeOnLANAdapterInfo(Bytes("00-11-22-33-44-55_192.168.1.0/24_192.168.1.20_1"));
    EXPECT_EQ(Text(info.macAddress), "00-11-22-33-44-55");
    EXPECT_EQ(Text(info.subnet.Address()), "192.168.1.0");
    EXPECT_EQ(info.subnet.PrefixLength(), 24);
    EXPECT_EQ(Text(info.subnet.Mask()), "255.255.255.0");
    EXPECT_EQ(Text(info.address), "192.168.1.20");
    EXPECT_TRUE(info.flag);
    EXPECT_TRUE(info.subnetValid);
}

// A subnet with host bits cannot be read: the rest of the adapter still is.
TEST(WakeOnLANAdapterInfo, UnreadableSubnetKeepsTheRest) {
    const WakeOnLANAdapterInfo info =
        TextToWakeOnLANAdapterInfo(Bytes("00-11-22-33-44-55_192.168.1.20/24_192.168.1.20_0"));
    EXPECT_FALSE(info.subnetValid);
    EXPECT_EQ(Text(info.subnet.Address()), "0.0.0.0");
    EXPECT_EQ(info.subnet.PrefixLength(), 0);
    EXPECT_EQ(Text(info.address), "192.168.1.20");
    EXPECT_FALSE(info.flag);
}

TEST(WakeOnLANAdapterInfo, PrefixForm) {
    const WakeOnLANAdapterInfo info =
        TextToWakeOnLANAdapterInfo(Bytes("00-11-22-33-44-55^fe80::211:22ff:fe33:4455/64_0"));
    EXPECT_EQ(Text(info.address), "fe80::211:22ff:fe33:4455");
    EXPECT_EQ(Text(info.subnet.Address()), "fe80::");
    EXPECT_EQ(info.subnet.PrefixLength(), 64);
    EXPECT_FALSE(info.flag);
    EXPECT_TRUE(info.subnetValid);
}

TEST(WakeOnLANAdapterInfo, WrongShapes) {
    const std::string mac = "00-11-22-33-44-55";
    const std::string longAddressForm = mac + "_10.0.0.0/8_" + std::string(24, '1') + "_1";
    const std::string longPrefixForm = mac + "^" + std::string(53, 'f') + "/8_1";
    ASSERT_EQ(longAddressForm.size(), 55u);
    ASSERT_EQ(longPrefixForm.size(), 75u);
    const std::string texts[] = {"",
                                 mac,
                                 mac + ":10.0.0.0/8_10.0.0.1_1",
                                 mac + "-10.0.0.0/8_10.0.0.1_1",
                                 longAddressForm,
                                 longPrefixForm,
                                 mac + "_10.0.0.0/8_10.0.0.1_2",
                                 mac + "_10.0.0.0/8_10.0.0.1_true",
                                 mac + "_10.0.0.0/8_10.0.0.1_",
                                 mac + "_10.0.0.0/8",
                                 mac + "_10.0.0.0/8_10.0.0.1",
                                 std::string("\0\xff\x80", 3) + mac + "_\n_\r_1"};
    for (const std::string& text : texts)
        EXPECT_ANY_THROW(TextToWakeOnLANAdapterInfo(Bytes(text))) << text;
    EXPECT_THROW(TextToWakeOnLANAdapterInfo(Bytes(mac + "_10.0.0.0/8_10.0.0.1_2")),
                 NotAWakeOnLANAdapterInfo);
    EXPECT_THROW(TextToWakeOnLANAdapterInfo(Bytes(std::string(1 << 20, '_'))),
                 NotAWakeOnLANAdapterInfo);
    EXPECT_THROW(TextToWakeOnLANAdapterInfo(Bytes(mac + "_10.0.0.0/8_10.0.0.x_1")), NotAnIPAddress);
}

TEST(WakeOnLANAdapterInfo, MACAddresses) {
    EXPECT_EQ(Text(TextToMACAddress(Bytes("0-1-2-3-4-5"))), "00-01-02-03-04-05");
    EXPECT_EQ(Text(TextToMACAddress(Bytes("AA-bb-CC-dd-EE-ff"))), "aa-bb-cc-dd-ee-ff");
    EXPECT_THROW(TextToMACAddress(Bytes("00:11:22:33:44:55")), NotAMACAddress);
    EXPECT_THROW(TextToMACAddress(Bytes("00-11-22-33-44")), NotAMACAddress);
    EXPECT_THROW(TextToMACAddress(Bytes("100-1-22-33-44-55")), NotAMACAddress);
    EXPECT_THROW(TextToMACAddress(Bytes("00-11-22-33-44-555")), NotAMACAddress);
    EXPECT_THROW(TextToMACAddress(Bytes("00-11--33-44-55")), NotANumeral);
    EXPECT_THROW(TextToMACAddress(Bytes("00-11-2g-33-44-55")), NotANumeral);
}

TEST(WakeOnLANAdapterInfo, Subnets) {
    const IPSubnetUnified subnet = TextToIPSubnet(Bytes("10.0.0.0/8"));
    EXPECT_EQ(Text(subnet.Address()), "10.0.0.0");
    EXPECT_EQ(subnet.PrefixLength(), 8);
    EXPECT_THROW(TextToIPSubnet(Bytes("10.0.0.0")), NotAnIPSubnet);
    EXPECT_THROW(TextToIPSubnet(Bytes("10.0.0.0/33")), SubnetPrefixLengthTooLarge);
    EXPECT_THROW(TextToIPSubnet(Bytes("10.0.0.0/264")), SubnetPrefixLengthTooLarge);
    EXPECT_THROW(TextToIPSubnet(Bytes("10.0.0.1/8")), NonCanonicalSubnetAddress);
    EXPECT_THROW(TextToIPSubnet(Bytes("10.0.0.0/x")), NotANumeral);
    EXPECT_THROW(TextToIPSubnet(Bytes("10.0.0.0/99999999999")), NumeralTooLarge);
    EXPECT_EQ(TextToIPSubnet(Bytes("fe80::1/64")).PrefixLength(), 64);
    EXPECT_THROW(TextToIPSubnet(Bytes("1.2.3.4/" + std::string(53, '0'))), NotAnIPSubnet);
}

} // namespace
