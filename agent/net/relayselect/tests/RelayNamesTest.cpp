// Relay names: the logical name of a candidate, the invented address label and the names derived
// from the masthead URL.
#include "agent/net/relayselect/RelayNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

HostSelectorEntry NamedCandidate(const std::string& name, const IPAddressUnified& address,
                                 std::uint16_t port) {
    HostSelectorEntry entry;
    entry.hostName = name;
    entry.address = address;
    entry.port = port;
    return entry;
}

const IPAddressUnified relayV4(10, 1, 2, 3);
const IPAddressUnified relayV6(0x2001, 0xdb8, 0, 0, 0, 0, 0, 1);

TEST(RelayNamesTest, LogicalNameOfNamedAndNumericCandidates) {
    struct Case {
        std::string hostName;
        IPAddressUnified address;
        std::uint16_t port;
        std::string expected;
    };
    const Case cases[] = {
        {"alpha.beta.", relayV4, 52311, "alpha.beta:52311"},
        {"10_1_2_3.beta.", relayV4, 52311, "10.1.2.3:52311"},
        {"alpha.beta.", relayV4, 0, "alpha.beta"},
        {"10_1_2_3.beta.", relayV4, 0, "10.1.2.3:0"},
        {"2001_0db8_0000_0000_0000_0000_0000_0001.beta.", relayV6, 52311, "[2001:db8::1]:52311"},
        // A name without its final dot has no DNS form: only the port is left.
        {"alpha.beta", relayV4, 52311, ":52311"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RelayLogicalName(NamedCandidate(c.hostName, c.address, c.port)), c.expected)
            << c.hostName << " port " << c.port;
    }
}

TEST(RelayNamesTest, InventedLabelAndAddressPortText) {
    EXPECT_EQ(MakeInventedNameFromAddress(relayV4), "10_1_2_3");
    EXPECT_EQ(MakeInventedNameFromAddress(relayV6), "2001_0db8_0000_0000_0000_0000_0000_0001");
    EXPECT_EQ(MakeAddressPortString(relayV4, 80), "10.1.2.3:80");
    EXPECT_EQ(MakeAddressPortString(relayV6, 52311), "[2001:db8::1]:52311");
    EXPECT_EQ(MakePortUTF8(0), "");
    EXPECT_EQ(MakePortUTF8(65535), ":65535");
}

TEST(RelayNamesTest, HostNameHelpers) {
    EXPECT_EQ(ConditionHostName("alpha.beta."), "alpha");
    EXPECT_EQ(ConditionHostName("alpha"), "");
    EXPECT_EQ(ConditionHostName(""), "");
    EXPECT_EQ(ConditionHostName(".beta"), "");
    EXPECT_EQ(BuildHostName("alpha.beta."), "alpha.beta");
    EXPECT_EQ(BuildHostName("alpha.beta"), "");
    EXPECT_EQ(BuildHostName(""), "");
    EXPECT_EQ(BuildHostName("."), "");
}

TEST(RelayNamesTest, MastheadAndDomainNames) {
    struct Case {
        std::string url;
        std::string masthead;
        std::string domain;
    };
    const Case cases[] = {
        {"http://10.1.2.3:52311/cgi-bin/x", "ZEL10_1_2_3", ""},
        {"http://alpha.beta:52311", "alpha", "beta"},
        {"http://alpha.beta.gamma/", "alpha", "beta.gamma"},
        {"http://alpha./", "alpha", ""},
        {"http://alpha:52311/", "alpha", ""},
        {"http://[2001:db8::1]:52311/", "ZEL2001_0db8_0000_0000_0000_0000_0000_0001", ""},
        {"mailto:someone", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const URLInfo info(ConstData(reinterpret_cast<const std::uint8_t*>(c.url.data()),
                                     static_cast<std::uint32_t>(c.url.size())));
        EXPECT_EQ(ComputeMastheadName(info), c.masthead) << c.url;
        EXPECT_EQ(ComputeDomainName(info), c.domain) << c.url;
    }
}

TEST(RelayNamesTest, NumericTextsAndAffiliation) {
    EXPECT_TRUE(IsIPAddress("10.1.2.3"));
    EXPECT_TRUE(IsIPAddress("2001:db8::1"));
    EXPECT_FALSE(IsIPAddress("alpha.beta"));
    EXPECT_FALSE(IsIPAddress(""));
    EXPECT_FALSE(IsIPAddress("10.1.2.3\xff"));
    EXPECT_TRUE(UnaffiliatedRelay(""));
    EXPECT_TRUE(UnaffiliatedRelay("*"));
    EXPECT_FALSE(UnaffiliatedRelay("site_a"));
}

TEST(RelayNamesTest, PortRedirectionTunnel) {
    const auto text = [](const URL& url) {
        return std::string(reinterpret_cast<const char*>(url.UText().begin()),
                           url.UText().SizeInUnits());
    };
    const std::string plain = "http://alpha.beta:52311/x";
    const URL url(
        UStringRef<UTF8>(reinterpret_cast<const std::uint8_t*>(plain.data()),
                         reinterpret_cast<const std::uint8_t*>(plain.data()) + plain.size()));
    EXPECT_EQ(text(TransformURL(url)), plain);
    SetRelaySelectPortRedirectionTunnel(52311, 52312);
    EXPECT_EQ(text(TransformURL(url)), "https://alpha.beta:52312/x");
    // One port 0 turns the tunnel off.
    SetRelaySelectPortRedirectionTunnel(52311, 0);
    EXPECT_EQ(text(TransformURL(url)), plain);
}

} // namespace
