// Case mapping: full Unicode mapping (lengths may change), the retry when the result outgrows the
// first buffer, and the locale a CaseMap is opened for.
#include "foundation/text/charset/CaseMap.h"

#include "foundation/text/charset/tests/CharsetTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CaseCase {
    const char* name;
    std::string input;
    std::string upper;
    std::string lower;
};

class RootCaseMapTest : public testing::TestWithParam<CaseCase> {};

TEST_P(RootCaseMapTest, MapsWithTheRootLocale) {
    const CaseCase& c = GetParam();
    EXPECT_EQ(BytesOf(ToUpper(ViewOf(c.input))), c.upper);
    EXPECT_EQ(BytesOf(ToLower(ViewOf(c.input))), c.lower);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RootCaseMapTest,
    testing::Values(CaseCase{"Empty", "", "", ""},
                    CaseCase{"Ascii", "Hello, World 42", "HELLO, WORLD 42", "hello, world 42"},
                    // Sharp s upper-cases to two letters; it has no upper-case form of its own.
                    CaseCase{"SharpS",
                             "stra\xC3\x9F"
                             "e",
                             "STRASSE",
                             "stra\xC3\x9F"
                             "e"},
                    // Greek capital sigma lower-cases to the final form only at a word's end.
                    CaseCase{"FinalSigma", "\xCE\x9F\xCE\xA3", "\xCE\x9F\xCE\xA3",
                             "\xCE\xBF\xCF\x82"},
                    // The root locale has no Turkish dotless i rules.
                    CaseCase{"DottedI", "i", "I", "i"}),
    [](const testing::TestParamInfo<CaseCase>& info) { return info.param.name; });

TEST(CaseMapTest, ResultLongerThanTheFirstBufferComesBackComplete) {
    // U+0390 (2 bytes) upper-cases to U+0399 U+0308 U+0301 (6 bytes): 200 bytes in, 600 out.
    std::string input;
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        input += "\xCE\x90";
        expected += "\xCE\x99\xCC\x88\xCC\x81";
    }
    EXPECT_EQ(BytesOf(ToUpper(ViewOf(input))), expected);
}

TEST(CaseMapTest, LowerCaseLongerThanTheInputComesBackComplete) {
    // U+0130 (2 bytes) lower-cases to "i" U+0307 (3 bytes) outside Turkish.
    std::string input;
    std::string expected;
    for (int i = 0; i < 50; ++i) {
        input += "\xC4\xB0";
        expected += "i\xCC\x87";
    }
    EXPECT_EQ(BytesOf(ToLower(ViewOf(input))), expected);
}

TEST(CaseMapTest, LocaleRulesApplyToItsOwnMap) {
    const CaseMap turkish("tr");
    EXPECT_EQ(BytesOf(turkish.ToUpper(ViewOf(std::string("i")))), "\xC4\xB0");
    EXPECT_EQ(BytesOf(turkish.ToLower(ViewOf(std::string("I")))), "\xC4\xB1");
}

TEST(CaseMapTest, OneMapServesManyCalls) {
    const CaseMap root("");
    EXPECT_EQ(BytesOf(root.ToUpper(ViewOf(std::string("abc")))), "ABC");
    EXPECT_EQ(BytesOf(root.ToLower(ViewOf(std::string("ABC")))), "abc");
    EXPECT_EQ(BytesOf(root.ToUpper(ViewOf(std::string()))), "");
}

} // namespace
