// The agent's wake-on-LAN context: every answer from a fresh reading of the stored adapter text,
// and no answer before a registration stored one or when it does not read.
#include "agent/net/ClientWakeOnLanContext.h"

#include "foundation/io/net/IPAddressText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string stored;

std::string Stored() {
    return stored;
}

std::string AddressText(const IPAddressUnified& address) {
    const auto text = IPAddressToText(address, false, enumIPAddressToTextFormat::Compressed);
    return std::string(text.CString(), text.Length());
}

TEST(ClientWakeOnLanContext, AnswersFromTheStoredText) {
    const ClientWakeOnLanContext context(&Stored);
    USAsciiStringOfCapacity<68> cidr;
    USAsciiStringOfCapacity<17> mac;
    IPAddressUnified address;
    IPSubnetUnified subnet;
    for (const std::string& text : {std::string(), std::string("garbage"),
                                    std::string("00-11-22-33-44-55_10.0.0.0/8_10.0.0.x_1")}) {
        stored = text;
        EXPECT_FALSE(context.GetCidrString(cidr)) << text;
        EXPECT_FALSE(context.GetMacAddress(mac)) << text;
        EXPECT_FALSE(context.GetAddress(address)) << text;
        EXPECT_FALSE(context.GetSubnetAddress(subnet)) << text;
    }
    stored = "00-11-22-AA-BB-CC_192.168.10.0/24_192.168.10.37_1";
    ASSERT_TRUE(context.GetCidrString(cidr));
    EXPECT_EQ(std::string(cidr.CString(), cidr.Length()), "192.168.10.0/24");
    ASSERT_TRUE(context.GetMacAddress(mac));
    EXPECT_EQ(std::string(mac.CString(), mac.Length()), "00-11-22-aa-bb-cc");
    ASSERT_TRUE(context.GetAddress(address));
    EXPECT_EQ(AddressText(address), "192.168.10.37");
    ASSERT_TRUE(context.GetSubnetAddress(subnet));
    EXPECT_EQ(AddressText(subnet.Address()), "192.168.10.0");
    EXPECT_EQ(AddressText(subnet.Mask()), "255.255.255.0");
    // A later registration's text is read on the next question.
    stored = "00-11-22-AA-BB-CC_10.1.0.0/16_10.1.2.3_0";
    ASSERT_TRUE(context.GetAddress(address));
    EXPECT_EQ(AddressText(address), "10.1.2.3");
}

} // namespace
