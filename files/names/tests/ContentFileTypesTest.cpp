// Content file types: the extension table read both ways, case folding, the three kinds without
// an extension, the rule that Miscellany equals nothing, and the kind of a file name.
#include "files/names/ContentFileTypes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

UStringRef<UTF8> U(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

std::string Text(UStringRef<UTF8> text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

struct ExtensionCase {
    std::string extension;
    std::int32_t kind;
};

void PrintTo(const ExtensionCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.extension);
}

class TypeOfExtension : public testing::TestWithParam<ExtensionCase> {};

TEST_P(TypeOfExtension, ComparesTheWholeExtensionIgnoringCase) {
    EXPECT_EQ(AdviceFileTypes::TypeOfExtension(U(GetParam().extension)).Kind(), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    AdviceFileTypes, TypeOfExtension,
    testing::Values(ExtensionCase{".zqm", 1}, ExtensionCase{".ZQG", 2}, ExtensionCase{".zqv", 3},
                    ExtensionCase{".htm", 4}, ExtensionCase{".html", 4}, ExtensionCase{".HTML", 4},
                    ExtensionCase{".txt", 5}, ExtensionCase{".LOG", 6}, ExtensionCase{".bkg", 7},
                    ExtensionCase{".so", 8}, ExtensionCase{".dat", 9},
                    // Whole text, dot included: no partial or dotless match.
                    ExtensionCase{"log", 13}, ExtensionCase{".lo", 13}, ExtensionCase{".logs", 13},
                    // No extension leads to Site, Profile or Preferences.
                    ExtensionCase{"", 13}, ExtensionCase{".", 13}));

TEST(AdviceFileTypes, ExtensionOfTypeGivesTheFirstEntry) {
    EXPECT_EQ(Text(AdviceFileTypes::ExtensionOfType(AdviceFileTypes::HTML())), ".htm");
    EXPECT_EQ(Text(AdviceFileTypes::ExtensionOfType(AdviceFileTypes::Advice())), ".zqv");
    EXPECT_EQ(Text(AdviceFileTypes::ExtensionOfType(AdviceFileTypes::BackLog())), ".bkg");
    for (const TarnelFileType type :
         {AdviceFileTypes::Site(), AdviceFileTypes::Profile(), AdviceFileTypes::Preferences(),
          AdviceFileTypes::Miscellany(), TarnelFileType(0), TarnelFileType(99)})
        EXPECT_TRUE(AdviceFileTypes::ExtensionOfType(type).IsEmpty()) << type.Kind();
}

TEST(AdviceFileTypes, ExtensionAndTypeRoundTrip) {
    for (std::int32_t kind = 1; kind <= 9; ++kind) {
        const TarnelFileType type(kind);
        EXPECT_EQ(AdviceFileTypes::TypeOfExtension(AdviceFileTypes::ExtensionOfType(type)), type)
            << kind;
    }
}

TEST(TarnelFileType, MiscellanyEqualsNothingNotEvenItself) {
    EXPECT_FALSE(AdviceFileTypes::Miscellany() == AdviceFileTypes::Miscellany());
    EXPECT_TRUE(AdviceFileTypes::Miscellany() != AdviceFileTypes::Miscellany());
    EXPECT_TRUE(AdviceFileTypes::Log() == AdviceFileTypes::Log());
    EXPECT_FALSE(AdviceFileTypes::Log() == AdviceFileTypes::BackLog());
    EXPECT_TRUE(AdviceFileTypes::Site() == TarnelFileType(10));
}

TEST(FileName, ExtensionTypeLooksUpFromTheLastDot) {
    EXPECT_EQ(ExtensionType(FileName(U("20240131.log"))), AdviceFileTypes::Log());
    EXPECT_EQ(ExtensionType(FileName(U("page.tar.HTML"))), AdviceFileTypes::HTML());
    EXPECT_EQ(ExtensionType(FileName(U("x.log.bkg"))), AdviceFileTypes::BackLog());
    // Without a dot the whole name is looked up.
    EXPECT_EQ(ExtensionType(FileName(U("zqv"))).Kind(), AdviceFileTypes::Miscellany().Kind());
    EXPECT_EQ(ExtensionType(FileName(U(".so"))), AdviceFileTypes::Inspector());
}

} // namespace
