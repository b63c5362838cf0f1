// Tests of the named-encoding tag: construction limits, normalisation and equality.
#include "foundation/text/IANANamedTextEncoding.h"

#include "foundation/text/UStringRef.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct EqualityCase {
    const char* a;
    const char* b;
    bool equal;
};

TEST(IANANamedTextEncodingTest, Equality) {
    const std::vector<EqualityCase> cases = {
        {"UTF-8", "utf-8", true},
        {"latin1", "ISO-8859-1", true},
        {"ascii", "US-ASCII", true},
        {"ISO_8859-1:1987", "latin1", true},
        {"ANSI_X3.4-1968", "us-ascii", true},
        {"L1", "CP819", true},
        {"utf-8", "iso-8859-1", false},
        {"utf-8", "utf8", false}, // only the listed aliases are renamed
        {"latin1", "us", false},
        {"latin", "latin1", false},
        {"", "", true},
        {"", "us-ascii", false},
    };
    for (const EqualityCase& c : cases) {
        const IANANamedTextEncoding a(c.a);
        const IANANamedTextEncoding b(c.b);
        EXPECT_EQ(a == b, c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(b == a, c.equal) << c.a << " / " << c.b;
    }
}

TEST(IANANamedTextEncodingTest, EveryAliasIsRenamed) {
    const std::vector<std::pair<const char*, const char*>> renamings = {
        {"ansi_x3.4-1968", "us-ascii"},
        {"ansi_x3.4-1986", "us-ascii"},
        {"ascii", "us-ascii"},
        {"cp367", "us-ascii"},
        {"cp819", "iso-8859-1"},
        {"csascii", "us-ascii"},
        {"csisolatin1", "iso-8859-1"},
        {"ibm367", "us-ascii"},
        {"ibm819", "iso-8859-1"},
        {"iso-ir-100", "iso-8859-1"},
        {"iso-ir-6", "us-ascii"},
        {"iso646-us", "us-ascii"},
        {"iso_646.irv:1991", "us-ascii"},
        {"iso_8859-1", "iso-8859-1"},
        {"iso_8859-1:1987", "iso-8859-1"},
        {"l1", "iso-8859-1"},
        {"latin1", "iso-8859-1"},
        {"us", "us-ascii"},
    };
    for (auto [alias, canonical] : renamings) {
        std::string upper = alias;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(MakeString(NormalizeIANAEncoding(IANANamedTextEncoding(alias)).Name()), canonical)
            << alias;
        EXPECT_EQ(MakeString(NormalizeIANAEncoding(IANANamedTextEncoding(upper)).Name()), canonical)
            << upper;
    }
}

TEST(IANANamedTextEncodingTest, NormalizationLowersUnknownNamesAndKeepsTheOriginal) {
    const IANANamedTextEncoding label("Shift_JIS");
    EXPECT_EQ(MakeString(NormalizeIANAEncoding(label).Name()), "shift_jis");
    EXPECT_EQ(MakeString(label.Name()), "Shift_JIS");
    // A NUL inside the name is not a terminator.
    const IANANamedTextEncoding embedded(ConstData(std::string_view("latin1\0", 7)));
    EXPECT_EQ(NormalizeIANAEncoding(embedded).Length(), 7U);
    EXPECT_FALSE(embedded == IANANamedTextEncoding("latin1"));
}

TEST(IANANamedTextEncodingTest, NameLengthLimit) {
    const std::string longest(48, 'x');
    EXPECT_EQ(IANANamedTextEncoding(longest).Length(), 48U);
    EXPECT_EQ(NormalizeIANAEncoding(IANANamedTextEncoding(std::string(48, 'X'))).Name(),
              ConstData(longest));
    EXPECT_THROW(IANANamedTextEncoding(std::string(49, 'x')), ConstDataCapacityExceeded);
    EXPECT_TRUE(IANANamedTextEncoding().IsEmpty());
    EXPECT_TRUE(IANANamedTextEncoding(static_cast<const char*>(nullptr)).IsEmpty());
}

TEST(IANANamedTextEncodingTest, TravelsWithAView) {
    const std::uint8_t bytes[] = {0xE9};
    const UStringRef<IANANamedTextEncoding> text(IANANamedTextEncoding("latin1"), bytes, bytes + 1);
    EXPECT_EQ(text.SizeInUnits(), 1U);
    EXPECT_TRUE(text.Encoding() == IANANamedTextEncoding("ISO-8859-1"));
    EXPECT_TRUE(UStringRef<IANANamedTextEncoding>().Encoding().IsEmpty());
}

} // namespace
