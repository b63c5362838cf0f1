// Normalisation: canonical comparison with and without case, and NFC of UTF-16, UTF-8 and local
// text.
#include "foundation/text/charset/UStringNorm.h"

#include "foundation/text/charset/tests/CharsetTestSupport.h"
#include "foundation/text/transcoding/InvalidTextEncoding.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Pairs of texts that differ in composition, mark order or case go through UStringNorm, either to
// be compared or to be brought to NFC. Comparisons give zero, a negative or a positive number,
// like strcmp. Input comes as UTF-16, UTF-8 or local bytes, and ViewOf and View16 wrap it without
// owning it. These two constants spell the same character, which is what most of the byte-based
// tests rely on.
const std::string kPrecomposedE = "\xC3\xA9"; // U+00E9
const std::string kDecomposedE = "e\xCC\x81"; // e, U+0301

// The view borrows the string's storage. Passing a temporary is fine within one call, since the
// temporary lives until the end of the full expression, but the view must not be kept longer.
UStringRef<UTF16> View16(const std::u16string& text) {
    auto begin = reinterpret_cast<const std::uint16_t*>(text.data());
    return UStringRef<UTF16>(begin, begin + text.size());
}

TEST(UStringNormTest, CanonicallyEquivalentTextsCompareEqual) {
    EXPECT_EQ(UStringNorm::CompareNFC(ViewOf(kPrecomposedE), ViewOf(kDecomposedE)), 0);
    EXPECT_EQ(UStringNorm::CompareNFC(View16(u"\u00E9"), View16(u"e\u0301")), 0);
    EXPECT_LT(UStringNorm::CompareNFC(ViewOf(std::string("a")), ViewOf(std::string("b"))), 0);
    EXPECT_GT(UStringNorm::CompareNFC(ViewOf(std::string("b")), ViewOf(std::string("a"))), 0);
    EXPECT_NE(UStringNorm::CompareNFC(ViewOf(std::string("A")), ViewOf(std::string("a"))), 0);
    // An empty string and a default-constructed view count as the same text.
    EXPECT_EQ(UStringNorm::CompareNFC(ViewOf(std::string()), UStringRef<UTF8>()), 0);
}

TEST(UStringNormTest, IgnoringCaseFoldsCaseAndComposition) {
    EXPECT_EQ(UStringNorm::CompareIgnoreCaseNFC(ViewOf(std::string("A")), ViewOf(std::string("a"))),
              0);
    // Differs in both respects at once: a precomposed capital U+00C9 against a decomposed small e
    // with U+0301.
    EXPECT_EQ(
        UStringNorm::CompareIgnoreCaseNFC(ViewOf(std::string("\xC3\x89")), ViewOf(kDecomposedE)),
        0);
    // Full case folding turns U+00DF into "ss", so seven units match six.
    EXPECT_EQ(UStringNorm::CompareIgnoreCaseNFC(View16(u"STRASSE"), View16(u"stra\u00DFe")), 0);
    EXPECT_NE(UStringNorm::CompareIgnoreCaseNFC(ViewOf(std::string("a")), ViewOf(std::string("b"))),
              0);
}

TEST(UStringNormTest, MalformedUTF8IsRejectedNotCompared) {
    // 0xC3 opens a two-byte sequence, but 0x28 is not a continuation byte.
    EXPECT_THROW(UStringNorm::CompareNFC(ViewOf(std::string("\xC3\x28")), ViewOf(std::string("a"))),
                 InvalidTextEncoding);
    // 0xFF cannot occur anywhere in UTF-8.
    EXPECT_THROW(UStringNorm::CanonicalNFC(ViewOf(std::string("\xFF"))), InvalidTextEncoding);
}

// The name becomes the suffix of the test's name, so it must be unique and made of letters, digits
// or underscores.
struct NFCCase {
    const char* name;
    std::u16string input;
    std::u16string expected;
};

class CanonicalNFCTest : public testing::TestWithParam<NFCCase> {};

TEST_P(CanonicalNFCTest, NormalisesToComposedForm) {
    EXPECT_EQ(UnitsOf(UStringNorm::CanonicalNFC(View16(GetParam().input))), GetParam().expected);
}

// In "Ordered", U+0323 has the lower combining class and is moved before U+0302; both orders then
// compose to U+1EAD.
INSTANTIATE_TEST_SUITE_P(
    Texts, CanonicalNFCTest,
    testing::Values(NFCCase{"Empty", u"", u""},
                    NFCCase{"AlreadyNFC", u"already \u00E9", u"already \u00E9"},
                    NFCCase{"Combining", u"e\u0301", u"\u00E9"},
                    // A normalised tail behind a span that is kept as it is.
                    NFCCase{"TailAfterSpan", u"cafe\u0301 au lait", u"caf\u00E9 au lait"},
                    // Composition exclusions grow: one unit becomes two.
                    NFCCase{"Exclusion", u"\u0958\u0958", u"\u0915\u093C\u0915\u093C"},
                    // Canonical reordering of combining marks.
                    NFCCase{"Reordered", u"a\u0323\u0302", u"\u1EAD"},
                    NFCCase{"Ordered", u"a\u0302\u0323", u"\u1EAD"},
                    NFCCase{"Hangul", u"\u1100\u1161", u"\uAC00"}),
    [](const testing::TestParamInfo<NFCCase>& info) { return info.param.name; });

TEST(UStringNormTest, UTF8TextIsNormalisedThroughUTF16) {
    EXPECT_EQ(BytesOf(UStringNorm::CanonicalNFC(ViewOf("x" + kDecomposedE))), "x" + kPrecomposedE);
    EXPECT_EQ(BytesOf(UStringNorm::CanonicalNFC(ViewOf(kPrecomposedE))), kPrecomposedE);
}

TEST(UStringNormTest, LocalTextIsNormalisedIntoUTF8) {
    const Testing::ScopedLocale utf8("C.UTF-8", LC_CTYPE);
    // GTEST_SKIP returns from the test, so the local text below is never read under another
    // locale's charset.
    if (!utf8.Active()) GTEST_SKIP() << "the C.UTF-8 locale is not available";
    const std::string local = "x" + kDecomposedE;
    const UStringRef<Local8Bit> text(local.data(), local.data() + local.size());
    EXPECT_EQ(BytesOf(UStringNorm::Local8BitCanonicalNFC(text)), "x" + kPrecomposedE);
}

} // namespace
