// The network vocabulary end to end over fixture machines, under "C" and "C.UTF-8": the walks of
// a network, IP interface and adapter values, the search for adapters by name, values an
// interface does not have, bad indexes and search texts, and values that outlive their network.
#include "relevance/inspectors/network/NetworkValues.h"

#include "relevance/inspectors/network/tests/NetworkFixtures.h"
#include "relevance/tests/RelevanceAnswers.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Testing;

const std::string noValue = "evaluate: ArgumentDoesNotExist";

class NetworkAnswers : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    // The answer of `text` with `machine` in place of the host's interfaces.
    static std::string On(FixtureInterfaceEntries& machine, const std::string& text) {
        const ScopedInterfaceEntrySource scoped(machine);
        return RelevanceAnswer(text);
    }

    ScopedLocale locale;
};

TEST_P(NetworkAnswers, WalksOfANetwork) {
    FixtureInterfaceEntries m = LoopbackAndBge();
    EXPECT_EQ(On(m, "names of ip interfaces of network"), "lo0; bge0; bge0:1");
    EXPECT_EQ(On(m, "number of interfaces of network"), "5");
    EXPECT_EQ(On(m, "families of interfaces of network"), "17; 17; 2; 2; 2");
    EXPECT_EQ(On(m, "family of interface 1 of network"), "17");
    EXPECT_EQ(On(m, "family of interface 5 of network"), "2");
    EXPECT_EQ(On(m, "name of ip interface 3 of network"), "bge0:1");
    EXPECT_EQ(On(m, "(name of it, address of it) of ip interface 2 of network"), "bge0, 10.1.2.3");
    EXPECT_EQ(On(m, "families of ip interfaces of network"), "2; 2; 2");
    EXPECT_EQ(On(m, "addresses of ipv4 interfaces of network"), "127.0.0.1; 10.1.2.3; 10.1.2.4");
    EXPECT_EQ(On(m, "number of ipv6 interfaces of network"), "0");
    EXPECT_EQ(On(m, "number of ipv4or6 interfaces of network"), "3");
    EXPECT_EQ(On(m, "names of adapters of ipv4 interfaces of network"), "lo0; bge0; bge0:1");
}

TEST_P(NetworkAnswers, BadIndexesGiveNoValue) {
    FixtureInterfaceEntries m = LoopbackAndBge();
    for (const std::string index :
         {"0", "(0 - 1)", "6", "9223372036854775807", "(0 - 9223372036854775807)"}) {
        EXPECT_EQ(On(m, "exists interface " + index + " of network"), "False") << index;
        EXPECT_EQ(On(m, "exists ip interface " + index + " of network"), "False") << index;
    }
    EXPECT_EQ(On(m, "exists ip interface 4 of network"), "False");
    EXPECT_EQ(On(m, "name of ip interface 0 of network"), noValue);
    EXPECT_EQ(On(m, "family of interface 0 of network"), noValue);
    EXPECT_EQ(On(m, "family of interface (0 - 1) of network"), noValue);
}

TEST_P(NetworkAnswers, PropertiesOfIPInterfaces) {
    FixtureInterfaceEntries m = LoopbackAndBge();
    const std::string lo = " of ip interface 1 of network";
    const std::string bge0 = " of ip interface 2 of network";
    const std::string logical = " of ip interface 3 of network";
    EXPECT_EQ(On(m, "exists broadcast address" + lo), "False");
    EXPECT_EQ(On(m, "broadcast support" + lo), "False");
    EXPECT_EQ(On(m, "loopback" + lo), "True");
    EXPECT_EQ(On(m, "exists mac address" + lo), "False");
    EXPECT_EQ(On(m, "broadcast address" + bge0), "10.1.2.255");
    EXPECT_EQ(On(m, "broadcast support" + bge0), "True");
    EXPECT_EQ(On(m, "mac address" + bge0), "00-14-4f-0a-bc-de");
    EXPECT_EQ(On(m, "exists mac address" + logical), "False");
    EXPECT_EQ(On(m, "cidr address" + bge0), "10.1.2.3/24");
    EXPECT_EQ(On(m, "cidr string" + bge0), "10.1.2.0/24");
    EXPECT_EQ(On(m, "subnet address" + bge0), "10.1.2.0");
    EXPECT_EQ(On(m, "subnet mask" + bge0), "255.255.255.0");
    EXPECT_EQ(
        On(m, "(up of it, multicast support of it, point to point of it, alias of it)" + bge0),
        "True, True, False, False");
    EXPECT_EQ(On(m, "mac addresses of ipv4 interfaces of network"), "00-14-4f-0a-bc-de");
    EXPECT_EQ(On(m,
                 "names of adapters of ((ipv4 interfaces of network) whose (broadcast support of "
                 "it))"),
              "bge0; bge0:1");
}

TEST_P(NetworkAnswers, ARepeatedNameIsAnAliasWithoutBroadcastSupport) {
    FixtureInterfaceEntries m = LoopbackAndBge();
    m.Address("bge0:1", etherFlags, V4(10, 1, 2, 5), V4(255, 255, 255, 0), V4(10, 1, 2, 255));
    EXPECT_EQ(On(m, "aliases of ip interfaces of network"), "False; False; False; True");
    EXPECT_EQ(On(m, "broadcast supports of ip interfaces of network"), "False; True; True; False");
    EXPECT_EQ(On(m, "exists broadcast address of ip interface 4 of network"), "False");
    // An adapter's own walk makes no alias.
    EXPECT_EQ(
        On(m, "broadcast supports of ipv4 interfaces of ((adapters of network) whose (name of it = "
              "\"bge0:1\"))"),
        "True; True");
}

TEST_P(NetworkAnswers, ValuesAnInterfaceDoesNotHaveGiveNoResult) {
    FixtureInterfaceEntries m;
    m.Address("eth0", etherFlags, V4(10, 1, 2, 3), V4(255, 255, 255, 0))
        .Address("eth0", etherFlags, IPAddressUnified(0xfd00, 0, 0, 0, 0, 0, 0, 2),
                 IPAddressUnified(true, true).createSubnetMask(64));
    // The broadcast bit without a broadcast address.
    EXPECT_EQ(On(m, "broadcast support of ip interface 1 of network"), "True");
    EXPECT_EQ(On(m, "exists broadcast address of ip interface 1 of network"), "False");
    EXPECT_EQ(On(m, "broadcast address of ip interface 1 of network"), noValue);
    EXPECT_EQ(On(m, "number of broadcast addresses of ipv4or6 interfaces of network"), "0");
    // The mask and everything made from it, for an IPv6 record.
    const std::string v6 = " of ipv6 interfaces of network";
    EXPECT_EQ(On(m, "addresses" + v6), "fd00:0:0:0:0:0:0:2");
    for (const char* property : {"subnet masks", "subnet addresses", "cidr addresses",
                                 "cidr strings", "broadcast addresses", "mac addresses"})
        EXPECT_EQ(On(m, std::string("number of ") + property + v6), "0") << property;
    EXPECT_EQ(On(m, "cidr strings of ipv4or6 interfaces of network"), "10.1.2.0/24");
}

TEST_P(NetworkAnswers, AdaptersOfANetwork) {
    FixtureInterfaceEntries m = LoopbackAndBge();
    m.Address("bge1", etherFlags, V4(10, 1, 3, 1), V4(255, 255, 255, 0), V4(10, 1, 3, 255))
        .Address("bge1", etherFlags, IPAddressUnified(0xfe80, 0, 0, 0, 0, 0, 0, 1))
        .Address("e1000g0", etherFlags, IPAddressUnified(0xfe80, 0, 0, 0, 0, 0, 0, 2));
    m.interfaces["bge1"].hardware = {0, 0x14, 0x4f, 0, 0, 1};
    EXPECT_EQ(On(m, "names of adapters of network"), "bge0; bge0:1; bge1; e1000g0; lo0");
    EXPECT_EQ(On(m, "names of any adapters of network"), "bge0; bge0:1; bge1; e1000g0; lo0");
    EXPECT_EQ(On(m, "names of find adapters \"BGE\" of network"), "bge0; bge0:1; bge1");
    EXPECT_EQ(On(m, "names of find adapters \"bge0\" of network"), "bge0; bge0:1");
    EXPECT_EQ(On(m, "names of find adapters \"LO\" of network"), "lo0");
    EXPECT_EQ(On(m, "number of find adapters \"lo0:\" of network"), "0");
    EXPECT_EQ(On(m, "number of find adapters \"\" of network"), "5");
    const std::string bge0 = " of ((adapters of network) whose (name of it = \"bge0\"))";
    EXPECT_EQ(On(m, "(address of it, subnet mask of it, subnet address of it)" + bge0),
              "10.1.2.3, 255.255.255.0, 10.1.2.0");
    EXPECT_EQ(On(m, "(cidr address of it, cidr string of it)" + bge0), "10.1.2.3/24, 10.1.2.0/24");
    EXPECT_EQ(On(m, "(mac address of it, friendly name of it)" + bge0), "00-14-4f-0a-bc-de, bge0");
    EXPECT_EQ(On(m, "(up of it, loopback of it, multicast support of it)" + bge0),
              "True, False, True");
    EXPECT_EQ(
        On(m, "exists mac address of ((adapters of network) whose (name of it = \"bge0:1\"))"),
        "False");
    EXPECT_EQ(On(m, "loopbacks of ((adapters of network) whose (name of it = \"lo0\"))"), "True");
    // An adapter without IPv4.
    const std::string e1000 = " of ((adapters of network) whose (name of it = \"e1000g0\"))";
    for (const char* property :
         {"address", "cidr address", "cidr string", "subnet address", "subnet mask"})
        EXPECT_EQ(On(m, std::string("exists ") + property + e1000), "False") << property;
    EXPECT_EQ(On(m, "number of ipv6 interfaces" + e1000), "1");
    EXPECT_EQ(On(m, "number of ipv4 interfaces" + e1000), "0");
    EXPECT_EQ(On(m, "addresses of ipv4or6 interfaces of ((adapters of network) whose (name of it = "
                    "\"bge1\"))"),
              "10.1.3.1; fe80:0:0:0:0:0:0:1");
    EXPECT_EQ(On(m, "names of adapters of ipv4or6 interfaces of adapters of network"),
              "bge0; bge0:1; bge1; bge1; e1000g0; lo0");
}

TEST_P(NetworkAnswers, BadSearchTextsFindNothing) {
    FixtureInterfaceEntries m = LoopbackAndBge();
    // 10,000 bytes, made of constants short enough for the parser.
    std::string huge = "(\"" + std::string(500, 'b') + "\"";
    for (int i = 1; i < 20; ++i)
        huge += " & \"" + std::string(500, 'b') + "\"";
    huge += ")";
    EXPECT_EQ(On(m, "length of " + huge), "10000");
    EXPECT_EQ(On(m, "number of find adapters " + huge + " of network"), "0");
    EXPECT_EQ(On(m, "number of find adapters (\"B\" & " + huge + ") of network"), "0");
    for (const std::string& text : {std::string("\xff\xfe"), std::string("b\xc3"),
                                    std::string("%00"), std::string("bge0\xe9")}) {
        const std::string answer = On(m, "names of find adapters \"" + text + "\" of network");
        EXPECT_TRUE(answer == "<none>" || answer.rfind("parse:", 0) == 0) << answer;
    }
}

TEST_P(NetworkAnswers, NamesAreTheirBytes) {
    FixtureInterfaceEntries m;
    m.Address("caf\xc3\xa9", etherFlags, V4(10, 0, 0, 1));
    m.Address("n\xe9t0", etherFlags, V4(10, 0, 0, 2));
    EXPECT_EQ(On(m, "names of ip interfaces of network"), "caf\xc3\xa9; n\xe9t0");
    EXPECT_EQ(On(m, "names of find adapters \"CAF\" of network"), "caf\xc3\xa9");
}

TEST_P(NetworkAnswers, AFailedEnumerationFailsTheNetwork) {
    FixtureInterfaceEntries empty;
    EXPECT_EQ(On(empty, "exists network"), "evaluate: InterfaceInfoError");
    FixtureInterfaceEntries failing = LoopbackAndBge();
    failing.entriesFail = true;
    EXPECT_EQ(On(failing, "names of adapters of network"), "evaluate: InterfaceInfoError");
}

TEST_P(NetworkAnswers, ValuesOutliveTheirNetwork) {
    FixtureInterfaceEntries m = LoopbackAndBge();
    // The network value is gone once its adapters and interfaces are made; under the address
    // sanitizer a freed map or list would be reported.
    EXPECT_EQ(On(m, "names of adapters of ipv4 interfaces of network"), "lo0; bge0; bge0:1");
    EXPECT_EQ(On(m, "names of adapters of network"), "bge0; bge0:1; lo0");
    EXPECT_EQ(On(m, "(name of it, mac address of it) of ((adapters of ipv4 interfaces of network) "
                    "whose (name of it = \"bge0\"))"),
              "bge0, 00-14-4f-0a-bc-de");
}

INSTANTIATE_TEST_SUITE_P(Locales, NetworkAnswers, testing::Values("C", "C.UTF-8"));

TEST(NetworkValues, AdapterAndInterfaceValuesKeepTheirMapAndList) {
    FixtureInterfaceEntries m = LoopbackAndBge();
    const ScopedInterfaceEntrySource scoped(m);
    auto net = std::make_unique<network>();
    const network_adapter adapter = adapter_of_network_from_name("bge0", *net);
    const ip_interface_of_adapter_or_network value(
        whichIPv4, net->list->GetFirstIPAddrWithParam(whichIPv4), net->list,
        adapter_of_network_from_name("lo0", *net));
    net.reset();
    EXPECT_EQ(adapter.adapter->Name(), "bge0");
    EXPECT_EQ(adapter.adapter->MACAddressText(), "00-14-4f-0a-bc-de");
    EXPECT_EQ(value.adapter.adapter->Name(), "lo0");
    EXPECT_EQ(value.list->GetNamedLinkAddr("bge0").MACAddressFormattedString('-'),
              "00-14-4f-0a-bc-de");
    EXPECT_TRUE(value.address.has_value());
    EXPECT_FALSE(value.broadcast.has_value());
}

} // namespace
