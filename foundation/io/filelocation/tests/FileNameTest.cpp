// File names: the byte views of UTF-8 and binary names, their order, the prefix, suffix and
// extension tests with and without case, and the cuts made from them with their errors.
#include "foundation/io/filelocation/FileName.h"

#include "foundation/io/filelocation/FileNameErrors.h"
#include "foundation/io/filelocation/UnrepresentableBinaryString.h"
#include "foundation/io/filelocation/tests/TextViews.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

using namespace filelocationtest;

namespace {

FileName Name(const std::string& text) {
    return FileName(U(text));
}

// A lone E9 byte opens a three-byte UTF-8 sequence that never completes, so the name can be had as
// bytes but asking for it as text throws. C3 A9 is a complete two-byte sequence, so the same kind
// of binary name then reads as text too.
TEST(FileName, BinaryNameIsTextOnlyWhenValidUTF8) {
    const FileName binary{UnixPlatform::FileName(B("n\xE9"))};
    EXPECT_TRUE(binary.IsBinary());
    EXPECT_EQ(Text(binary.NameBinaryRef()), "n\xE9");
    EXPECT_THROW(binary.NameURef(), UnrepresentableBinaryStringU8);
    const FileName valid{UnixPlatform::FileName(B("n\xC3\xA9"))};
    EXPECT_EQ(Text(valid.NameURef()), "n\xC3\xA9");
    // The tests read bytes and never throw, even on a binary name that is not text.
    EXPECT_TRUE(binary.HasPrefix(U("n"), false));
    EXPECT_FALSE(binary.HasExtension(U("txt"), true));
}

// Bytes compare by value: 'A' (0x41) comes before 'a' (0x61), and a name that runs out first comes
// before the longer one, which puts the empty name lowest. Whether a name was made as text or as
// binary does not enter into the comparison.
TEST(FileName, OrderIsByBytesAndBinaryEqualsTheSameUTF8Bytes) {
    EXPECT_LT(Name("").Compare(Name("a")), 0);
    EXPECT_LT(Name("A").Compare(Name("a")), 0);
    EXPECT_LT(Name("a").Compare(Name("ab")), 0);
    EXPECT_EQ(Name("x").Compare(FileName(UnixPlatform::FileName(B("x")))), 0);
    // Construction from a non-const string takes its content over and leaves the source empty, so
    // a caller must not count on the string afterwards.
    AutoUString<UTF8> owned = MakeUString(U("taken"));
    const FileName taken(owned);
    EXPECT_TRUE(owned.IsEmpty());
    EXPECT_EQ(Text(taken.NameURef()), "taken");
}

// One affix is put to all three tests of the same name; the last three fields are the answers
// expected of them, in the order prefix, suffix, extension.
struct AffixCase {
    std::string name;
    std::string affix;
    bool ignoreCase;
    bool prefix;
    bool suffix;
    bool extension;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AffixCase. PrintToString puts quotes around the strings, which keeps an empty name or affix
// visible in a failure.
void PrintTo(const AffixCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.name) << " / " << testing::PrintToString(c.affix)
         << (c.ignoreCase ? " ignoring case" : " exact");
}

class Affixes : public testing::TestWithParam<AffixCase> {};

TEST_P(Affixes, AreTestedOnBytes) {
    const AffixCase& c = GetParam();
    const FileName name = Name(c.name);
    EXPECT_EQ(name.HasPrefix(U(c.affix), c.ignoreCase), c.prefix);
    EXPECT_EQ(name.HasSuffix(U(c.affix), c.ignoreCase), c.suffix);
    EXPECT_EQ(name.HasExtension(U(c.affix), c.ignoreCase), c.extension);
}

// An extension may be given with or without its dot, but a dot must be there in the name: "txt" is
// a suffix of "atxt" and not its extension. The empty affix follows the same rule: it is the
// extension of "a.", where a dot comes just before the end, but not of "a" or "". An affix longer
// than the name, "abc" on "ab", matches nowhere.
INSTANTIATE_TEST_SUITE_P(FileName, Affixes,
                         testing::Values(AffixCase{"__OKfile", "__ok", false, false, false, false},
                                         AffixCase{"__OKfile", "__ok", true, true, false, false},
                                         AffixCase{"a.txt", "txt", false, false, true, true},
                                         AffixCase{"a.txt", ".TXT", true, false, true, true},
                                         AffixCase{"a.txt", ".TXT", false, false, false, false},
                                         AffixCase{"atxt", "txt", false, false, true, false},
                                         AffixCase{"txt", "txt", false, true, true, false},
                                         AffixCase{".txt", ".txt", false, true, true, true},
                                         AffixCase{"a.", "", false, true, true, true},
                                         AffixCase{"a", "", false, true, true, false},
                                         AffixCase{"ab", "abc", true, false, false, false},
                                         AffixCase{"", "", false, true, true, false}));

// Four matched bytes go from "__OKname", leaving "name" with its own case. A prefix that does not
// match and a cut that leaves nothing are different errors; the empty name with an empty prefix
// matches, yet still fails because the result would be empty.
TEST(FileName, NameAfterPrefixCutsThePrefixBytes) {
    EXPECT_EQ(Text(Name("__OKname").NameAfterPrefix(U("__ok"), true).NameURef()), "name");
    EXPECT_EQ(Text(Name("abc").NameAfterPrefix(U(""), false).NameURef()), "abc");
    EXPECT_THROW(Name("__OKname").NameAfterPrefix(U("__ok"), false), PrefixDoesNotMatch);
    EXPECT_THROW(Name("__ok").NameAfterPrefix(U("__ok"), false), IllegalFileName);
    EXPECT_THROW(Name("").NameAfterPrefix(U(""), false), IllegalFileName);
}

struct CutCase {
    std::string name;
    std::string extension;
    std::string before;
};

void PrintTo(const CutCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.name) << " less " << testing::PrintToString(c.extension);
}

class BeforeExtension : public testing::TestWithParam<CutCase> {};

// Case is ignored throughout this suite; the exact comparison is covered by the error test below.
// A cut from a text name must itself stay a text name.
TEST_P(BeforeExtension, RemovesOnlyTheGivenBytes) {
    const CutCase& c = GetParam();
    const FileName cut = Name(c.name).NameBeforeExtension(U(c.extension), true);
    EXPECT_EQ(Text(cut.NameURef()), c.before);
    EXPECT_FALSE(cut.IsBinary());
}

// The dot goes only when the caller passes it: "a.zqv" less "zqv" keeps "a.", less ".zqv" gives
// "a".
INSTANTIATE_TEST_SUITE_P(FileName, BeforeExtension,
                         testing::Values(CutCase{"a.zqv", "zqv", "a."},
                                         CutCase{"a.zqv", ".zqv", "a"},
                                         CutCase{"a.b.ZQV", ".zqv", "a.b"},
                                         CutCase{"a.", "", "a."}));

// In order: the extension matches but nothing is left, the bytes match but no dot precedes them,
// and the dot is there but the case differs.
TEST(FileName, NameBeforeExtensionErrors) {
    EXPECT_THROW(Name(".zqv").NameBeforeExtension(U(".zqv"), false), IllegalFileName);
    EXPECT_THROW(Name("azqv").NameBeforeExtension(U("zqv"), false), ExtensionDoesNotMatch);
    EXPECT_THROW(Name("a.ZQV").NameBeforeExtension(U("zqv"), false), ExtensionDoesNotMatch);
}

struct SplitCase {
    std::string name;
    std::string base;
    std::string extension;
};

void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.name);
}

class BaseAndExtension : public testing::TestWithParam<SplitCase> {};

// Text copies the bytes within the same full expression, while the temporary name is still alive.
TEST_P(BaseAndExtension, SplitAtTheLastDot) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(Text(Name(c.name).BaseNameString()), c.base);
    EXPECT_EQ(Text(Name(c.name).ExtensionRef()), c.extension);
}

// Without a dot both halves are the whole name, so joining base and extension does not always give
// the name back. A leading dot counts as the last one, which leaves ".profile" an empty base.
INSTANTIATE_TEST_SUITE_P(FileName, BaseAndExtension,
                         testing::Values(SplitCase{"a.b.c", "a.b", ".c"},
                                         SplitCase{"noext", "noext", "noext"},
                                         SplitCase{".profile", "", ".profile"},
                                         SplitCase{"trail.", "trail", "."}, SplitCase{"", "", ""}));

// The run stops at the first other byte, so the 34 in "12ab34" is not reached. An empty run is an
// error, not an empty name.
TEST(FileName, PrefixDigitsIsTheLeadingRunOfDigits) {
    EXPECT_EQ(Text(Name("20240131.log").PrefixDigits().NameURef()), "20240131");
    EXPECT_EQ(Text(Name("7").PrefixDigits().NameURef()), "7");
    EXPECT_EQ(Text(Name("12ab34").PrefixDigits().NameURef()), "12");
    EXPECT_THROW(Name("log20240131").PrefixDigits(), IllegalFileName);
    EXPECT_THROW(Name("").PrefixDigits(), IllegalFileName);
}

} // namespace
