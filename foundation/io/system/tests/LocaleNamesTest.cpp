// Country and language names by two-letter code.
#include "foundation/io/system/LocaleNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(UStringRef<UTF8> text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

struct NameCase {
    std::string code;
    std::string expected;
};

class CountryNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(CountryNameTest, LooksUpTheFirstTwoLetters) {
    const std::string& code = GetParam().code;
    const auto begin = reinterpret_cast<const UTF8::Unit*>(code.data());
    EXPECT_EQ(Text(GetCountryName(UStringRef<UTF8>(begin, begin + code.size()))),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, CountryNameTest,
    testing::Values(NameCase{"de", "Germany"}, NameCase{"DE", "Germany"},
                    NameCase{"Deutschland", "Germany"}, NameCase{"USA", "United States"},
                    NameCase{"ad", "Andorra"}, NameCase{"ZW", "Zimbabwe"},
                    NameCase{"bf", "Burkina Faso"}, NameCase{"AN", "Netherlands Antilles"},
                    NameCase{"cs", "Serbia and Montenegro"},
                    NameCase{"AX", "\xC3\x85"
                                   "land Islands"},
                    NameCase{"ci", "Cote d'Ivoire"}, NameCase{"gw", "Guinea-bissau"},
                    NameCase{"VI", "Virgin Islands, U.S."},
                    // Unknown pairs come back unchanged, whole.
                    NameCase{"zz", "zz"}, NameCase{"Zzyzx", "Zzyzx"}, NameCase{"RS", "RS"},
                    // Not two letters: nothing.
                    NameCase{"1A", ""}, NameCase{"A1", ""}, NameCase{"D", ""}, NameCase{"", ""},
                    NameCase{"\xC3\x84X", ""}));

TEST(LanguageNameTest, LooksUpLowerCaseCodes) {
    EXPECT_EQ(Text(GetLanguageName(U8("EN"))), "English");
    EXPECT_EQ(Text(GetLanguageName(U8("en-US"))), "English");
    EXPECT_EQ(Text(GetLanguageName(U8("aa"))), "Afar");
    EXPECT_EQ(Text(GetLanguageName(U8("zu"))), "Zulu");
    EXPECT_EQ(Text(GetLanguageName(U8("iw"))), "Hebrew");
    EXPECT_EQ(Text(GetLanguageName(U8("te"))), "Tegulu");
    EXPECT_EQ(Text(GetLanguageName(U8("he"))), "he");
    EXPECT_EQ(Text(GetLanguageName(U8("e"))), "");
    EXPECT_EQ(Text(GetLanguageName(U8("e_"))), "");
}

TEST(LocaleNamesTest, NothingIsAViewWithoutData) {
    EXPECT_EQ(GetCountryName(U8("1A")).begin(), nullptr);
    EXPECT_EQ(GetLanguageName(U8("")).begin(), nullptr);
    // An unknown pair is a view of the argument itself.
    const UStringRef<UTF8> argument = U8("qq");
    EXPECT_EQ(GetCountryName(argument).begin(), argument.begin());
}

} // namespace
