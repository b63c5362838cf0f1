// Tests of the dotted version: the parser (shapes accepted and refused, part limits), the part
// rule, printing, padding, and the comparisons that look only at the common parts.
#include "foundation/text/versions/WinVersion.h"

#include "foundation/core/exceptions/RequiredValueWouldOverflow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Parts = std::vector<std::uint32_t>;

const std::uint8_t* Bytes(const std::string& text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

WinVersion Parse(const std::string& text, bool& valid) {
    return ValidWinVersionFromString(Bytes(text), text.size(), valid);
}

WinVersion V(const std::string& text) {
    bool valid = false;
    WinVersion version = Parse(text, valid);
    EXPECT_TRUE(valid) << text;
    return version;
}

Parts StoredParts(const WinVersion& version) {
    Parts parts;
    for (std::uint32_t i = 1; i <= version.Count(); ++i)
        parts.push_back(version.Part(i));
    return parts;
}

struct ParseCase {
    std::string text;
    bool valid;
    Parts parts; // the first Count() parts
};

class DottedVersionParser : public testing::TestWithParam<ParseCase> {};

TEST_P(DottedVersionParser, ReadsTheParts) {
    const ParseCase& c = GetParam();
    bool valid = !c.valid;
    const WinVersion version = Parse(c.text, valid);
    EXPECT_EQ(valid, c.valid);
    EXPECT_EQ(StoredParts(version), c.parts);
    for (std::uint32_t i = version.Count() + 1; i <= 5; ++i)
        EXPECT_EQ(version.Part(i), 0u);
}

const Parts invalid{0, 0, 0, 0};

const ParseCase parses[] = {
    {"", true, {0, 0, 0, 0}},        {"7", true, {7}},
    {"1.2.3", true, {1, 2, 3}},      {"1,2,3", true, {1, 2, 3}},
    {"1.2,3.4", true, {1, 2, 3, 4}}, {"01.002", true, {1, 2}},
    {"1..2", true, {1, 0, 2}},       {".5", true, {0, 5}},
    {"1.2.", true, {1, 2, 0}},       {".", true, {0, 0}},
    {"1.65535", true, {1, 65535}},   {"1.000065535", true, {1, 65535}},
    {"1.65536", false, invalid},     {"99999999999999999999", false, invalid},
    {"1.2.3.4.5", false, invalid},   {"1.2.3.4.", false, invalid},
    {"1.-2", false, invalid},        {" 1.2", false, invalid},
    {"1.2 ", false, invalid},        {"1.2b", false, invalid},
    {"+1", false, invalid},          {std::string("1\0", 2), false, invalid},
};
INSTANTIATE_TEST_SUITE_P(Texts, DottedVersionParser, testing::ValuesIn(parses));

TEST(WinVersion, ParsesEveryFormOfInputAlike) {
    const std::string text = "4.3.2";
    const UStringRef<UTF8> view(Bytes(text), Bytes(text) + text.size());
    bool valid = false;
    EXPECT_EQ(StoredParts(ValidWinVersionFromString(view, valid)), (Parts{4, 3, 2}));
    EXPECT_TRUE(valid);
    EXPECT_EQ(StoredParts(WinVersionFromString(view)), (Parts{4, 3, 2}));
    EXPECT_EQ(StoredParts(WinVersionFromString(ConstData(text))), (Parts{4, 3, 2}));
    EXPECT_EQ(StoredParts(WinVersionFromString(ConstData("x"))), invalid);
    // a range whose end is before its start is the empty text
    EXPECT_EQ(StoredParts(WinVersionFromString(ConstData(Bytes(text) + 3, Bytes(text)))), invalid);
    EXPECT_EQ(StoredParts(WinVersionFromString(nullptr, 0)), invalid);
}

TEST(WinVersion, NullOrHoldsOnlyValidVersions) {
    const NullOr<WinVersion> empty = NullOrWinVersionFromString(ConstData(""));
    ASSERT_FALSE(empty.IsNull());
    EXPECT_EQ(StoredParts(*empty), (Parts{0, 0, 0, 0}));
    const NullOr<WinVersion> given = NullOrWinVersionFromString(ConstData("5.1"));
    ASSERT_FALSE(given.IsNull());
    EXPECT_EQ(StoredParts(*given), (Parts{5, 1}));
    EXPECT_TRUE(NullOrWinVersionFromString(ConstData("5.1a")).IsNull());
}

TEST(WinVersion, PrintsItsOwnParts) {
    EXPECT_EQ(V("01.002,3").AsString(), "1.2.3");
    EXPECT_EQ(V("").AsString(), "0.0.0.0");
    EXPECT_EQ(WinVersion::FromParts({}).AsString(), "");
    EXPECT_EQ(WinVersion::FromParts({70000, 1}).AsString(), "70000.1");
    const AutoUString<UTF8> text = V("1,2").AsUString();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits()), "1.2");
}

TEST(WinVersion, FullyQualifiedVersionHasFourParts) {
    WinVersion version = V("5.1");
    version.ConvertToFullyQualifiedVersion();
    EXPECT_EQ(version.Count(), 4u);
    EXPECT_EQ(version.AsString(), "5.1.0.0");
    WinVersion none = WinVersion::FromParts({});
    none.ConvertToFullyQualifiedVersion();
    EXPECT_EQ(none.AsString(), "0.0.0.0");
}

TEST(WinVersion, FromPartsTakesAtMostFour) {
    EXPECT_EQ(WinVersion::FromParts({1, 2, 3, 4}).Count(), 4u);
    EXPECT_THROW(WinVersion::FromParts({1, 2, 3, 4, 5}), RequiredValueWouldOverflow);
}

struct CompareCase {
    const char* a;
    const char* b;
    bool equal;
    bool lessOrEqual;
    bool greaterOrEqual;
};

class DottedVersionOrder : public testing::TestWithParam<CompareCase> {};

TEST_P(DottedVersionOrder, ComparesTheCommonParts) {
    const CompareCase& c = GetParam();
    const WinVersion a = V(c.a), b = V(c.b);
    EXPECT_EQ(a == b, c.equal);
    EXPECT_EQ(a != b, !c.equal);
    EXPECT_EQ(a <= b, c.lessOrEqual);
    EXPECT_EQ(a >= b, c.greaterOrEqual);
    EXPECT_EQ(a < b, !c.greaterOrEqual);
    EXPECT_EQ(a > b, !c.lessOrEqual);
}

const CompareCase comparisons[] = {
    {"1.2", "1.2.3", true, true, true},     {"1.2.3", "1.2", true, true, true},
    {"1.3", "1.2.9.9", false, false, true}, {"1.2.3", "1.2.4", false, true, false},
    {"2", "10", false, true, false},        {"65535", "1.65535", false, false, true},
    {"01.2", "1.2", true, true, true},      {"", "1.2.3.4", false, true, false},
};
INSTANTIATE_TEST_SUITE_P(Pairs, DottedVersionOrder, testing::ValuesIn(comparisons));

TEST(WinVersion, VersionOfNoPartsEqualsEveryVersion) {
    const WinVersion none = WinVersion::FromParts({});
    EXPECT_TRUE(none == V("9.9"));
    EXPECT_TRUE(none <= V("9.9"));
    EXPECT_TRUE(V("9.9") <= none);
}

} // namespace
