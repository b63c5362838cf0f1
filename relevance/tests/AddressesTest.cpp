// Relevance text over IP addresses and ip versions, with the exact answers or failures a query
// shows.
#include "relevance/tests/AnswerTables.h"
#include "relevance/tests/RelevanceAnswers.h"

#include <gtest/gtest.h>

namespace {

using Case = AnswerCase;

class AddressAnswers : public AnswerTable {};

TEST_P(AddressAnswers, GivesTheExactAnswer) {
    ExpectTheAnswer();
}

const Case versions[] = {
    {"ip version 0 = ipv4", "True"},
    {"ip version 1 = ipv6", "True"},
    {"ip version 2 = any ip version", "True"},
    {"ip version 4294967296 = ipv4", "True"},
    {"ip version 3 = ip version 3", "True"},
    {"exists ip version 3", "True"},
    {"ip version 3 as string", "evaluate: ArgumentDoesNotExist"},
    {"ip version (-1)", "evaluate: ArgumentDoesNotExist"},
    {"any ip version = ipv4", "False"},
    {"ipv4", "ipv4"},
    {"any ip version", "any ip version"},
    {"ipv4 < ipv6", "bind: OperationNotDefined"},
};
INSTANTIATE_TEST_SUITE_P(Versions, AddressAnswers, testing::ValuesIn(versions));

#define MAPPED "(ipv4 address \"1.2.3.4\" as ipv4or6 address)"

const Case addresses[] = {
    {"ipv4 address \"010.001.000.255\"", "10.1.0.255"},
    {"ipv4 address \"255.255.255.255\"", "evaluate: ArgumentDoesNotExist"},
    {"ipv4or6 address \"255.255.255.255\"", "evaluate: ArgumentDoesNotExist"},
    {"ipv4 address \"::1\"", "evaluate: ArgumentDoesNotExist"},
    {"ipv4 address \"1.2.3\"", "evaluate: ArgumentDoesNotExist"},
    {"ipv4 address \" 1.2.3.4\"", "evaluate: ArgumentDoesNotExist"},
    {"ipv4 address \"1.2.3.4%25eth0\"", "1.2.3.4"},
    {"exists ipv6 address \"not an address\"", "False"},
    {MAPPED, "0:0:0:0:0:ffff:102:304"},
    {MAPPED " as compressed string", "::ffff:102:304"},
    {MAPPED " as compressed string with ipv4", "::ffff:1.2.3.4"},
    {"ip version of " MAPPED " = ipv6", "True"},
    {"ipv6 address \"1:0:2:3:4:5:6:7\" as compressed string", "1::2:3:4:5:6:7"},
    {"ipv6 address \"2001:db8:0:0:1:0:0:1\" as string with leading zeros",
     "2001:0db8:0000:0000:0001:0000:0000:0001"},
    {"ipv6 address \"2001:db8:0:0:1:0:0:1\" as compressed string", "2001:db8::1:0:0:1"},
    {"ipv6 address \"::\" as string with ipv4", "0:0:0:0:0:0:0.0.0.0"},
    {"ipv6 address \"fe80::1%25eth0\" as compressed string with zone index", "fe80::1%eth0"},
    {"ipv6 address \"fe80::1%25eth0\"", "fe80:0:0:0:0:0:0:1"},
    {"ipv6 address \"fe80::1%25eth0\" = ipv6 address \"fe80::1\"", "False"},
    {"ipv6 address \"fe80::1\" < ipv6 address \"fe80::1%25eth0\"", "True"},
    {"ipv6 address \"1.2.3.4\" as compressed string", "1.2.3.4"},
    {"ip version of (ipv6 address \"1.2.3.4\" as ipv4or6 address) = ipv4", "True"},
    {"hexadecet 0 of ipv6 address \"2001:db8::1\"", "8193"},
    {"hexadecet 7 of ipv6 address \"2001:db8::1\"", "1"},
    {"hexadecet 8 of ipv6 address \"2001:db8::1\"", "evaluate: ArgumentDoesNotExist"},
    {"hexadecet 0 of ipv6 address \"1.2.3.4\"", "evaluate: ArgumentDoesNotExist"},
    {"ipv4 part of ipv6 address \"2001:db8::1\"", "0.0.0.1"},
    {"ipv4 part of ipv4or6 address \"::ffff:10.1.2.3\"", "10.1.2.3"},
    {"\"::1\" as ipv6 address", "0:0:0:0:0:0:0:1"},
    {"\"1.2.3.4\" as ipv4 address", "bind: OperationNotDefined"},
    {"ipv4or6 address \"::ffff:1.2.3.4\" = \"1.2.3.4\"", "True"},
    {"\"1.2.3.4\" = ipv4or6 address \"::ffff:1.2.3.4\"", "True"},
    {"ipv4or6 address \"::ffff:1.2.3.4\" = ipv4or6 address \"1.2.3.4\"", "False"},
    {"ipv4 address \"1.2.3.4\" = \"1.2.3.4%25x\"", "True"},
    {"ipv4 address \"10.0.0.1\" < \"255.255.255.255\"", "evaluate: ArgumentDoesNotExist"},
    {"ipv4 address \"10.0.0.1\" <= \"10.0.0.1\"", "True"},
    {"ipv4or6 address \"255.255.255.254\" < ipv4or6 address \"::\"", "True"},
    {"unique values of ipv4or6 addresses (\"1.2.3.4\"; \"::ffff:1.2.3.4\"; \"1.2.3.4\")",
     "1.2.3.4; 0:0:0:0:0:ffff:102:304"},
    {"(unique values of ipv4or6 addresses (\"1.2.3.4\"; \"::ffff:1.2.3.4\"; \"1.2.3.4\")) as "
     "compressed string with ipv4",
     "1.2.3.4; ::ffff:1.2.3.4"},
    {"multiplicities of unique values of ipv4or6 addresses (\"1.2.3.4\"; \"::ffff:1.2.3.4\"; "
     "\"1.2.3.4\")",
     "2; 1"},
    {"minimum of ipv4 addresses (\"10.0.0.2\"; \"9.0.0.1\"; \"10.0.0.1\")", "9.0.0.1"},
    {"extrema of ipv6 addresses (\"::2\"; \"1.2.3.4\")", "1.2.3.4, 0:0:0:0:0:0:0:2"},
    // "ipv6 address" has no relation with strings of its own: that of its parent applies.
    {"ipv6 address \"1.2.3.4\" = \"1.2.3.4\"", "True"},
};
INSTANTIATE_TEST_SUITE_P(Addresses, AddressAnswers, testing::ValuesIn(addresses));

#undef MAPPED

TEST(AddressTypes, ResultTypes) {
    EXPECT_EQ(RelevanceType("ipv4 address \"1.2.3.4\""), "ipv4 address");
    EXPECT_EQ(RelevanceType("ipv4 address \"1.2.3.4\" as ipv6 address"), "ipv6 address");
    EXPECT_EQ(RelevanceType("ip version of ipv4or6 address \"::\""), "ip version");
    EXPECT_EQ(RelevanceType("ipv4 part of ipv6 address \"::\""), "ipv4 address");
}

} // namespace
