// Tests of relevance versions as values: how each constructor treats empty and odd input, the
// choice between the dotted and the text order, comparisons with strings on either side,
// revisions, padding, the string form and the fingerprint.
#include "relevance/types/version/InspectorVersion.h"

#include "relevance/types/core/tests/CoreVocabulary.h"
#include "relevance/types/version/VersionComponentsNotInspectable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

using corevocabulary::BytesOf;
using corevocabulary::Literal;

namespace {

// Drives versions from construction to output, mostly through tables of texts run as parameterized
// tests. V builds each value from a relevance string, so "" takes the path through Init and comes
// out invalid; tests that need another constructor call it directly. Printed gives the bytes of
// the string form, which can differ from Text() when the text holds a NUL.
inspector_version V(const std::string& text) {
    return inspector_version(Literal(text));
}

std::string Printed(const inspector_version& version) {
    return BytesOf(AsString(version));
}

TEST(InspectorVersion, EmptyTextIsInvalidUnlessItCameAsANulTerminatedString) {
    const inspector_version defaulted;
    const inspector_version fromString = V("");
    // The pointer leads to real text, but a length of 0 makes Init return before it looks at it.
    const inspector_version fromBytes(reinterpret_cast<const std::uint8_t*>("1.2"), 0);
    const inspector_version fromNull(static_cast<const char*>(nullptr));
    for (const inspector_version* version : {&defaulted, &fromString, &fromBytes, &fromNull}) {
        EXPECT_FALSE(version->Valid());
        EXPECT_EQ(version->Text(), "");
        // Four parts despite being invalid is what makes Padded return such a version unchanged.
        EXPECT_EQ(version->Win().Count(), 4u);
        EXPECT_THROW(major_rev_of(*version), VersionComponentsNotInspectable);
    }
    // The constructor for NUL-terminated text skips Init and its check for no bytes, so the empty
    // text is parsed, and parses as valid.
    const inspector_version fromEmptyText("");
    EXPECT_TRUE(fromEmptyText.Valid());
    EXPECT_EQ(fromEmptyText.Win().AsString(), "0.0.0.0");
    EXPECT_EQ(major_rev_of(fromEmptyText).Value(), 0);
}

TEST(InspectorVersion, InitWithNoBytesKeepsTheValue) {
    inspector_version version = V("1.2");
    // A null pointer is ignored even with a non-zero length, so the three bytes are not read.
    version.Init(nullptr, 3);
    version.Init(reinterpret_cast<const std::uint8_t*>("x"), 0);
    EXPECT_TRUE(version.Valid());
    EXPECT_EQ(version.Text(), "1.2");
    // Init with real bytes replaces text, parts and validity together, so a valid version can turn
    // invalid.
    version.Init(reinterpret_cast<const std::uint8_t*>("7b"), 2);
    EXPECT_FALSE(version.Valid());
    EXPECT_EQ(version.Text(), "7b");
}

TEST(InspectorVersion, CopiesKeepTextPartsAndValidity) {
    // This text shows which member was copied: the text keeps the leading zero and the comma,
    // while the parts print as "1.2".
    const inspector_version original = V("01,2");
    inspector_version assigned = V("9");
    // The target already holds a valid one-part version, so the assignment must replace the count
    // too, from 1 to 2.
    assigned = original;
    for (const inspector_version& copy :
         {inspector_version(original), assigned, VersionAsVersion(original)}) {
        EXPECT_EQ(copy.Text(), "01,2");
        EXPECT_TRUE(copy.Valid());
        EXPECT_EQ(copy.Win().Count(), 2u);
        EXPECT_EQ(copy.Win().AsString(), "1.2");
    }
}

// The expected results hold for a against b in that order only; the opposite order needs a row of
// its own.
struct OrderCase {
    const char* a;
    const char* b;
    bool equal;
    bool less;
    bool lessOrEqual;
};

// GoogleTest finds this by argument-dependent lookup and prints the two texts instead of the raw
// bytes of the struct.
void PrintTo(const OrderCase& c, std::ostream* out) {
    *out << c.a << " vs " << c.b;
}

class VersionOrder : public testing::TestWithParam<OrderCase> {};

// Each pair is compared as two versions, and with either side given as a string.
TEST_P(VersionOrder, ComparesVersionsAndStringsAlike) {
    const OrderCase& c = GetParam();
    const inspector_version a = V(c.a), b = V(c.b);
    const inspector_string sa = Literal(c.a), sb = Literal(c.b);
    EXPECT_EQ(bool(a == b), c.equal);
    EXPECT_EQ(bool(a < b), c.less);
    EXPECT_EQ(bool(a <= b), c.lessOrEqual);
    // The string forms must agree with the version forms because they convert the string and then
    // call the same comparison.
    EXPECT_EQ(bool(a == sb), c.equal);
    EXPECT_EQ(bool(a < sb), c.less);
    EXPECT_EQ(bool(a <= sb), c.lessOrEqual);
    EXPECT_EQ(bool(sa == b), c.equal);
    EXPECT_EQ(bool(sa < b), c.less);
    EXPECT_EQ(bool(sa <= b), c.lessOrEqual);
}

const OrderCase orders[] = {
    // both valid: the common parts decide
    {"1.2", "1.2.3", true, false, true},
    {"1.2.3", "1.2", true, false, true},
    {"1.3", "1.2.9.9", false, false, false},
    {"1.2.9.9", "1.3", false, true, true},
    {"01.2", "1.2", true, false, true},
    {"1,2,3", "1.2.3", true, false, true},
    {"1.05", "1.5", true, false, true},
    {"1.9", "1.10", false, true, true},
    // either invalid: the texts decide
    {"1.2", "1.2b", false, true, true},
    {"10.0", "10.0a", false, true, true},
    {"1.65536", "1.65535", false, false, false},
    {"1.2.3.4.5", "1.2.3.4", false, false, false},
    {"1.2b", "1.2b", true, false, true},
    {"7b", "10", false, true, true},
    {"", "0", false, true, true},
    {"", "", true, false, true},
};
INSTANTIATE_TEST_SUITE_P(Pairs, VersionOrder, testing::ValuesIn(orders));

TEST(InspectorVersion, TextsCompareOnlyUpToTheirFirstNul) {
    // Length 5 takes in the NUL and the letter after it. The parse sees all five bytes and fails,
    // while the comparison and the string form read a C string and stop at "1.2", so the two are
    // equal. The escape ends before the letter; an octal digit there would become part of it.
    const inspector_version a(reinterpret_cast<const std::uint8_t*>("1.2\0a"), 5);
    const inspector_version b(reinterpret_cast<const std::uint8_t*>("1.2\0b"), 5);
    EXPECT_FALSE(a.Valid());
    EXPECT_TRUE(bool(a == b));
    EXPECT_EQ(Printed(a), "1.2");
}

struct RevisionCase {
    const char* text;
    std::optional<std::int64_t> major, minor, patch, build; // none: not inspectable
};

class Revisions : public testing::TestWithParam<RevisionCase> {};

// Turns the exception into an empty optional, so one table can hold both numbers and refusals.
// Another exception type passes through and fails the test.
std::optional<std::int64_t> RevisionOf(integer (*revision)(const inspector_version&),
                                       const inspector_version& version) {
    try {
        return revision(version).Value();
    } catch (const VersionComponentsNotInspectable&) {
        return std::nullopt;
    }
}

TEST_P(Revisions, GiveThePartsOfValidVersions) {
    const RevisionCase& c = GetParam();
    const inspector_version version = V(c.text);
    EXPECT_EQ(RevisionOf(&major_rev_of, version), c.major) << c.text;
    EXPECT_EQ(RevisionOf(&minor_rev_of, version), c.minor) << c.text;
    EXPECT_EQ(RevisionOf(&patch_rev_of, version), c.patch) << c.text;
    EXPECT_EQ(RevisionOf(&build_rev_of, version), c.build) << c.text;
}

// 65535 is the largest part accepted. In "1.65536" the second part spoils the whole version, so
// even the major revision, which reads as 1, is refused.
const RevisionCase revisions[] = {
    {"7", 7, 0, 0, 0},
    {"1.2.3.4", 1, 2, 3, 4},
    {"65535.0.65535", 65535, 0, 65535, 0},
    {"7b", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"1.65536", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Texts, Revisions, testing::ValuesIn(revisions));

struct PadCase {
    const char* text;
    const char* padded;
    bool valid;
};

class Padding : public testing::TestWithParam<PadCase> {};

// A valid version with fewer than four parts gets a new text made from its numbers, so leading
// zeros and commas are lost.
TEST_P(Padding, FillsMissingPartsAndNormalisesTheText) {
    const PadCase& c = GetParam();
    const inspector_version padded = pad_of(V(c.text));
    EXPECT_EQ(Printed(padded), c.padded);
    EXPECT_EQ(padded.Valid(), c.valid);
    EXPECT_EQ(padded.Win().Count(), 4u);
}

const PadCase pads[] = {
    {"1.2", "1.2.0.0", true},   {"01.2", "1.2.0.0", true},     {"7", "7.0.0.0", true},
    {"1,2,3", "1.2.3.0", true}, {"1..", "1.0.0.0", true},      {"01.2.3.4", "01.2.3.4", true},
    {"1.2b", "1.2b", false},    {"1.65536", "1.65536", false},
};
INSTANTIATE_TEST_SUITE_P(Texts, Padding, testing::ValuesIn(pads));

TEST(InspectorVersion, PrintsItsTextUnchanged) {
    EXPECT_EQ(Printed(V("1,2,3")), "1,2,3");
    EXPECT_EQ(Printed(V("01.002")), "01.002");
    // Spaces around the number stay too, since printing uses the stored text and not the parsed
    // parts.
    EXPECT_EQ(Printed(V(" 1.2 ")), " 1.2 ");
    EXPECT_EQ(Printed(inspector_version("5.1")), "5.1");
}

TEST(InspectorVersion, FingerprintIsTheStringForm) {
    // Each sum comes from a new Fingerprinter, so it depends on that one value and not on what was
    // added before.
    const auto sumOf = [](const inspector_version& version) {
        Fingerprinter fingerprinter;
        fingerprinter << version;
        return fingerprinter.Sum();
    };
    const auto sumOfString = [](const char* text) {
        Fingerprinter fingerprinter;
        fingerprinter << Literal(text);
        return fingerprinter.Sum();
    };
    // Adding a version must give the same sum as adding its text as a relevance string, with no
    // mark of the type.
    EXPECT_EQ(sumOf(V("1.2")), sumOfString("1.2"));
    // equal versions with different texts are different values to a fingerprint
    EXPECT_NE(sumOf(V("01.2")), sumOf(V("1.2")));
}

} // namespace
