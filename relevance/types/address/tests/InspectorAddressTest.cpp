// Address values and ip versions: their registrations, the texts each address phrase accepts
// and refuses (in the C locale and in C.UTF-8), the ten printed forms, the pieces of an
// address, the exact order and the comparisons with strings.
#include "relevance/types/address/InspectorAddress.h"

#include "relevance/types/core/tests/VocabularyChecks.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

using namespace corevocabulary;

namespace {

using IPv4 = ipv4_inspector_address;
using IPv6 = ipv6_inspector_address;
using IPv4or6 = ipv4or6_inspector_address;
using Format = enumIPAddressToTextFormat;

template <class Address>
std::optional<std::string> Parsed(const std::string& text) {
    try {
        return BytesOf(AsAStringTemplatedArgs<Address, Format::Plain, true>(
            IPAddressFromInspectorString<Address>(Literal(text))));
    } catch (const NoSuchObject&) {
        return std::nullopt;
    }
}

template <class Address>
Address Make(const std::string& text) {
    return IPAddressFromInspectorString<Address>(Literal(text));
}

std::optional<bool> Truth(const std::function<boolean()>& relation) {
    try {
        return static_cast<bool>(relation());
    } catch (const NoSuchObject&) {
        return std::nullopt;
    }
}

std::optional<std::int64_t> Hexadecet(const IPv6& address, std::int64_t index) {
    try {
        return IP6Hexadecet(integer(index), Of{}, address).Value();
    } catch (const NoSuchObject&) {
        return std::nullopt;
    }
}

const char* const printingCasts[] = {
    "string",
    "string with leading zeros",
    "string with ipv4",
    "compressed string",
    "compressed string with ipv4",
    "string with zone index",
    "string with leading zeros with zone index",
    "string with ipv4 with zone index",
    "compressed string with zone index",
    "compressed string with ipv4 with zone index",
};

} // namespace

TEST(AddressVocabulary, EveryPhraseIsRegisteredWithItsTypes) {
    EXPECT_EQ(TypeNamed("ipv4 address").Parent(), &TypeNamed("ipv4or6 address"));
    EXPECT_EQ(TypeNamed("ipv6 address").Parent(), &TypeNamed("ipv4or6 address"));
    EXPECT_EQ(TypeNamed("ipv4or6 address").Parent(), nullptr);
    for (const char* type : {"ipv4 address", "ipv6 address", "ipv4or6 address"}) {
        const std::string multiple = std::string(type) + " with multiplicity";
        const std::string pair = std::string("( ") + type + ", " + type + " )";
        EXPECT_EQ(TypeNamed(multiple.c_str()).Parent(), &TypeNamed(type));
        ExpectProperties({
            {type, "unique value", "unique values", "", multiple.c_str(), DependsOnlyOnParameters},
            {type, "extrema", "extremas", "", pair.c_str(), DependsOnlyOnParameters},
        });
        ExpectOperators({{BinaryOperatorID::lessThan, type, type, "boolean"}});
    }
    for (const char* type : {"ipv6 address", "ipv4or6 address"})
        for (const char* cast : printingCasts)
            ExpectCast({type, cast, "string", DependsOnlyOnParameters});
    ExpectCast({"ipv4 address", "string", "string"});
    EXPECT_EQ(&CastOf("ipv4 address", "string"), &CastOf("ipv4 address", "string"));
    ExpectCasts({
        {"string", "ipv6 address", "ipv6 address"},
        {"string", "ipv4or6 address", "ipv4or6 address"},
        {"ipv4 address", "ipv6 address", "ipv6 address"},
        {"ipv4 address", "ipv4or6 address", "ipv4or6 address"},
        {"ipv6 address", "ipv4or6 address", "ipv4or6 address"},
        {"ip version", "string", "string", DependsOnlyOnParameters},
    });
    EXPECT_ANY_THROW(CastOf("string", "ipv4 address"));
    ExpectProperties({
        {"", "ipv4 address", "ipv4 addresses", "string", "ipv4 address", DependsOnlyOnParameters},
        {"", "ipv6 address", "ipv6 addresses", "string", "ipv6 address"},
        {"", "ipv4or6 address", "ipv4or6 addresses", "string", "ipv4or6 address"},
        {"ipv6 address", "ipv4 part", "ipv4 parts", "", "ipv4 address"},
        {"ipv4or6 address", "ipv4 part", "ipv4 parts", "", "ipv4 address"},
        {"ipv6 address", "hexadecet", "hexadecets", "integer", "integer"},
        {"ipv4or6 address", "hexadecet", "hexadecets", "integer", "integer"},
        {"ipv4or6 address", "ip version", "ip versions", "", "ip version"},
        {"", "ipv4", "ipv4s", "", "ip version", UnknownDependency},
        {"", "ipv6", "ipv6s", "", "ip version", UnknownDependency},
        {"", "any ip version", "any ip versions", "", "ip version", UnknownDependency},
        {"", "ip version", "ip versions", "integer", "ip version", UnknownDependency},
    });
    for (BinaryOperatorID::Value id :
         {BinaryOperatorID::equal, BinaryOperatorID::lessThan, BinaryOperatorID::lessThanOrEqual})
        for (const char* type : {"ipv4 address", "ipv4or6 address"})
            ExpectOperators({{id, type, "string", "boolean"}, {id, "string", type, "boolean"}});
    ExpectOperators({{BinaryOperatorID::equal, "ip version", "ip version", "boolean"}});
    EXPECT_ANY_THROW(OperatorOf(BinaryOperatorID::lessThan, "ip version", "ip version"));
}

// Every text is refused the same way whatever the locale: a service runs without LANG.
TEST(InspectorAddress, TextsEachPhraseAcceptsAndRefuses) {
    const std::string longest31 = "001.002.003.004%" + std::string(15, 'z');
    const struct {
        std::string text;
        std::optional<std::string> ipv4;
        std::optional<std::string> ipv6;
    } cases[] = {
        {"010.001.000.255", "10.1.0.255", "10.1.0.255"},
        {"1.2.3.4%eth0", "1.2.3.4", "1.2.3.4"},
        {longest31, "1.2.3.4", "1.2.3.4"},
        {longest31 + "z", std::nullopt, "1.2.3.4"},
        {"255.255.255.255", std::nullopt, std::nullopt},
        {"255.255.255.254", "255.255.255.254", "255.255.255.254"},
        {"::ffff:255.255.255.255", std::nullopt, "0:0:0:0:0:ffff:ffff:ffff"},
        {"::1", std::nullopt, "0:0:0:0:0:0:0:1"},
        {"::", std::nullopt, "0:0:0:0:0:0:0:0"},
        {"fe80::1%eth0", std::nullopt, "fe80:0:0:0:0:0:0:1%eth0"},
        {"FE80::A", std::nullopt, "fe80:0:0:0:0:0:0:a"},
        {"1:2:3:4:5:6:1.2.3.4", std::nullopt, "1:2:3:4:5:6:102:304"},
        // Malformed texts.
        {"", std::nullopt, std::nullopt},
        {":", std::nullopt, std::nullopt},
        {"1.2.3", std::nullopt, std::nullopt},
        {"1.2.3.4.5", std::nullopt, std::nullopt},
        {"256.1.1.1", std::nullopt, std::nullopt},
        {" 1.2.3.4", std::nullopt, std::nullopt},
        {"1.2.3.4 ", std::nullopt, std::nullopt},
        {"1.2.3.-4", std::nullopt, std::nullopt},
        {"1.2.3.4/24", std::nullopt, std::nullopt},
        {"[::1]", std::nullopt, std::nullopt},
        {"::1:80x", std::nullopt, std::nullopt},
        {"1::2::3", std::nullopt, std::nullopt},
        {"1:2:3:4:5:6:7:8:9", std::nullopt, std::nullopt},
        {"10000::", std::nullopt, std::nullopt},
        {"g::", std::nullopt, std::nullopt},
        {"1:2:3:4:5:6:7:1.2.3.4", std::nullopt, std::nullopt},
        {"\xEF\xBC\x91.2.3.4", std::nullopt, std::nullopt},
        {"1.2.3.4\xC3", std::nullopt, std::nullopt},
        {std::string("1.2.3\0.4", 8), std::nullopt, std::nullopt},
        {"1:2:3:4:5:6:7:8%" + std::string(40, 'x'), std::nullopt, std::nullopt},
    };
    for (const char* locale : {"C", "C.UTF-8"}) {
        const Testing::ScopedLocale scoped(locale);
        ASSERT_TRUE(scoped.Active()) << locale;
        for (const auto& c : cases) {
            EXPECT_EQ(Parsed<IPv4>(c.text), c.ipv4) << '"' << c.text << "\" in " << locale;
            EXPECT_EQ(Parsed<IPv6>(c.text), c.ipv6) << '"' << c.text << "\" in " << locale;
            EXPECT_EQ(Parsed<IPv4or6>(c.text), c.ipv6) << '"' << c.text << "\" in " << locale;
        }
    }
}

TEST(InspectorAddress, TheTenPrintedForms) {
    const struct {
        std::string text;
        const char* forms[5];
    } cases[] = {
        {"2001:db8:0:0:1:0:0:1",
         {"2001:db8:0:0:1:0:0:1", "2001:0db8:0000:0000:0001:0000:0000:0001",
          "2001:db8:0:0:1:0:0.0.0.1", "2001:db8::1:0:0:1", "2001:db8::1:0:0.0.0.1"}},
        {"1:0:2:3:4:5:6:7",
         {"1:0:2:3:4:5:6:7", "0001:0000:0002:0003:0004:0005:0006:0007", "1:0:2:3:4:5:0.6.0.7",
          "1::2:3:4:5:6:7", "1::2:3:4:5:0.6.0.7"}},
        {"::",
         {"0:0:0:0:0:0:0:0", "0000:0000:0000:0000:0000:0000:0000:0000", "0:0:0:0:0:0:0.0.0.0",
          "::", "::0.0.0.0"}},
        {"::ffff:1.2.3.4",
         {"0:0:0:0:0:ffff:102:304", "0000:0000:0000:0000:0000:ffff:0102:0304",
          "0:0:0:0:0:ffff:1.2.3.4", "::ffff:102:304", "::ffff:1.2.3.4"}},
        {"1.2.3.4", {"1.2.3.4", "1.2.3.4", "1.2.3.4", "1.2.3.4", "1.2.3.4"}},
    };
    for (const auto& c : cases) {
        const IPv6 address = Make<IPv6>(c.text);
        const std::string printed[] = {
            BytesOf(AsAStringTemplatedArgs<IPv6, Format::Plain, false>(address)),
            BytesOf(AsAStringTemplatedArgs<IPv6, Format::WithLeadingZeros, false>(address)),
            BytesOf(AsAStringTemplatedArgs<IPv6, Format::WithIPv4, false>(address)),
            BytesOf(AsAStringTemplatedArgs<IPv6, Format::Compressed, false>(address)),
            BytesOf(AsAStringTemplatedArgs<IPv6, Format::CompressedWithIPv4, false>(address)),
        };
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(printed[i], c.forms[i]) << c.text << " form " << i;
    }
    const IPv6 zoned = Make<IPv6>("fe80::1%eth0");
    EXPECT_EQ(BytesOf(AsAStringTemplatedArgs<IPv6, Format::Plain, false>(zoned)),
              "fe80:0:0:0:0:0:0:1");
    EXPECT_EQ(BytesOf(AsAStringTemplatedArgs<IPv6, Format::Compressed, true>(zoned)),
              "fe80::1%eth0");
    // A zone keeps its first ten bytes.
    EXPECT_EQ(BytesOf(AsAStringTemplatedArgs<IPv6, Format::Compressed, true>(
                  Make<IPv6>("fe80::1%abcdefghijklmnop"))),
              "fe80::1%abcdefghij");
}

TEST(InspectorAddress, PiecesAndConversions) {
    const IPv6 documentation = Make<IPv6>("2001:db8::1");
    EXPECT_EQ(Hexadecet(documentation, 0), 8193);
    EXPECT_EQ(Hexadecet(documentation, 7), 1);
    EXPECT_EQ(Hexadecet(documentation, 8), std::nullopt);
    EXPECT_EQ(Hexadecet(documentation, -1), std::nullopt);
    EXPECT_EQ(Hexadecet(Make<IPv6>("1.2.3.4"), 0), std::nullopt);
    EXPECT_EQ(
        BytesOf(AsAStringTemplatedArgs<IPv4, Format::Plain, false>(IP4Part(Of{}, documentation))),
        "0.0.0.1");
    EXPECT_EQ(BytesOf(AsAStringTemplatedArgs<IPv4, Format::Plain, false>(
                  IP4Part(Of{}, Make<IPv4or6>("::ffff:10.1.2.3")))),
              "10.1.2.3");

    const IPv4 ipv4 = Make<IPv4>("1.2.3.4");
    const IPv4or6 mapped = IP4AddressAsMappedIP6Address<IPv4or6>(ipv4);
    EXPECT_TRUE(mapped.isIPV6());
    EXPECT_EQ(GetIPVersionOfThis(Of{}, mapped).Value(), ip_version::ipv6);
    EXPECT_EQ(GetIPVersionOfThis(Of{}, ipv4).Value(), ip_version::ipv4);
    EXPECT_EQ(GetIPVersionOfThis(Of{}, Make<IPv6>("1.2.3.4")).Value(), ip_version::ipv4);
    EXPECT_TRUE(IP6to6Casts(Make<IPv6>("1.2.3.4")) == Make<IPv4or6>("1.2.3.4"));
    EXPECT_THROW(ip_version::GetIPVersionFromAddress(IPAddressUnified()), NoSuchObject);
}

TEST(InspectorAddress, ExactOrderAndMappedComparisonsWithStrings) {
    const IPv4or6 mapped = Make<IPv4or6>("::ffff:1.2.3.4");
    const IPv4or6 plain = Make<IPv4or6>("1.2.3.4");
    EXPECT_FALSE(mapped == plain);
    EXPECT_TRUE(plain < mapped);
    EXPECT_TRUE(Make<IPv4or6>("255.255.255.254") < Make<IPv4or6>("::"));
    EXPECT_FALSE(Make<IPv6>("fe80::1%eth0") == Make<IPv6>("fe80::1"));
    EXPECT_TRUE(Make<IPv6>("fe80::1") < Make<IPv6>("fe80::1%eth0"));
    EXPECT_TRUE(plain <= plain);
    EXPECT_FALSE(mapped <= plain);

    const auto text = [](const char* bytes) { return Literal(bytes); };
    EXPECT_EQ(Truth([&] { return AddressEqualsString(mapped, text("1.2.3.4")); }), true);
    EXPECT_EQ(Truth([&] { return StringEqualsAddress(text("1.2.3.4"), mapped); }), true);
    EXPECT_EQ(Truth([&] { return AddressEqualsString(Make<IPv4>("1.2.3.4"), text("1.2.3.4%x")); }),
              true);
    EXPECT_EQ(Truth([&] { return AddressLessThanString(mapped, text("1.2.3.5")); }), true);
    EXPECT_EQ(Truth([&] { return StringLessThanAddress(text("1.2.3.5"), mapped); }), false);
    EXPECT_EQ(Truth([&] { return AddressAtMostString(mapped, text("1.2.3.4")); }), true);
    EXPECT_EQ(Truth([&] { return StringAtMostAddress(text("1.2.3.4"), mapped); }), true);
    EXPECT_EQ(Truth([&] { return StringAtMostAddress(text("1.2.3.5"), mapped); }), false);
    // A string that is no address of the class leaves the relation without a value.
    const IPv4 ten = Make<IPv4>("10.0.0.1");
    EXPECT_EQ(Truth([&] { return AddressLessThanString(ten, text("255.255.255.255")); }),
              std::nullopt);
    EXPECT_EQ(Truth([&] { return AddressEqualsString(ten, text("::1")); }), std::nullopt);
    EXPECT_EQ(Truth([&] { return StringEqualsAddress(text("x"), ten); }), std::nullopt);
}

TEST(IPVersion, NumbersAndTexts) {
    EXPECT_TRUE(getIPVersionFromNumber(1ULL << 32) == ip_version(ip_version::ipv4));
    EXPECT_EQ(getIPVersionFromNumber(0x100000003ULL).Value(), 3u);
    EXPECT_EQ(BytesOf(IPVersionAsString(getIPVersionOutaTemplate<ip_version::ipv4>())), "ipv4");
    EXPECT_EQ(BytesOf(IPVersionAsString(getIPVersionOutaTemplate<ip_version::ipv6>())), "ipv6");
    EXPECT_EQ(BytesOf(IPVersionAsString(getIPVersionOutaTemplate<ip_version::anyIPVersion>())),
              "any ip version");
    EXPECT_THROW(IPVersionAsString(ip_version(3)), NoSuchObject);
    EXPECT_FALSE(ip_version(ip_version::anyIPVersion) == ip_version(ip_version::ipv4));
}
