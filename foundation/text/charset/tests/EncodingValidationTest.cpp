// Encoding validation: UTF-8 well-formedness, conversion checks into named sets, the texts that
// describe a failure, the content exchange restriction and UTF-8 views of named text. These tests
// expect the process-wide labels at their start-up values ("US-ASCII").
#include "foundation/text/charset/EncodingValidation.h"

#include "foundation/text/charset/NamedNotIANAUTF8Encoding.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/charset/ZQVEncodingRestrictionError.h"
#include "foundation/text/charset/tests/CharsetTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kEuro = "\xE2\x82\xAC";

std::string TextOf(UStringRef<UTF8> text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

struct UTF8Case {
    const char* name;
    std::string bytes;
    std::string invalidInput; // empty: well formed
};

class UTF8ValidityTest : public testing::TestWithParam<UTF8Case> {};

TEST_P(UTF8ValidityTest, ReportsTheFirstIllFormedSequence) {
    const CharacterSetResult result = ValidateEncoding(ViewOf(GetParam().bytes));
    if (GetParam().invalidInput.empty()) {
        EXPECT_TRUE(result.IsSuccess()) << result.what();
        return;
    }
    EXPECT_EQ(result.ErrorCode(), U_INVALID_CHAR_FOUND);
    EXPECT_EQ(result.Context(), "");
    EXPECT_EQ(result.InvalidInput(), GetParam().invalidInput);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, UTF8ValidityTest,
    testing::Values(UTF8Case{"Empty", "", ""}, UTF8Case{"Ascii", "plain", ""},
                    UTF8Case{"TwoBytes", "\xC3\xA9", ""},
                    UTF8Case{"Noncharacter", "\xEF\xBF\xBE", ""},
                    UTF8Case{"FourBytes", "\xF0\x9F\x98\x80", ""},
                    UTF8Case{"LargestCodePoint", "\xF4\x8F\xBF\xBF", ""},
                    UTF8Case{"LoneLead", "\xC3", "\\xC3"},
                    UTF8Case{"LeadThenAscii", "\xC3\x28", "\\xC3"},
                    UTF8Case{"OverlongNul", "\xC0\x80", "\\xC0"},
                    UTF8Case{"OverlongThreeBytes", "\xE0\x80\x80", "\\xE0"},
                    UTF8Case{"Surrogate", "\xED\xA0\x80", "\\xED"},
                    UTF8Case{"AboveUnicode", "\xF4\x90\x80\x80", "\\xF4"},
                    UTF8Case{"LeadF5", "\xF5\x80\x80\x80", "\\xF5"},
                    UTF8Case{"StrayContinuation", "ab\x80", "\\x80"},
                    UTF8Case{"TruncatedAtEnd", "ok\xE2\x82", "\\xE2\\x82"},
                    UTF8Case{"FirstOfTwoFaults", "\xC3\xA9\xE2\x82(\xFF", "\\xE2\\x82"}),
    [](const testing::TestParamInfo<UTF8Case>& info) { return info.param.name; });

TEST(ValidateEncodingTest, EuroFitsWindows1252ButNotLatin1) {
    const CharacterSetResult latin1 = ValidateEncoding(ViewOf(kEuro), "ISO-8859-1");
    EXPECT_EQ(latin1.ErrorCode(), U_INVALID_CHAR_FOUND);
    EXPECT_EQ(latin1.InvalidInput(), "\\x20AC");
    EXPECT_TRUE(ValidateEncoding(ViewOf(kEuro), "windows-1252").IsSuccess());
    EXPECT_TRUE(ValidateEncoding(ViewOf(kEuro), IANANamedTextEncoding("windows-1252")).IsSuccess());
    EXPECT_FALSE(ValidateEncoding(ViewOf(kEuro), IANANamedTextEncoding("latin1")).IsSuccess());
}

TEST(ValidateEncodingTest, NamedTextIsReadInItsOwnSet) {
    EXPECT_TRUE(ValidateEncoding(Labelled("caf\xE9", "ISO-8859-1"), "UTF-8").IsSuccess());
    EXPECT_TRUE(ValidateEncoding(Labelled("\x80", "windows-1252"), "UTF-8").IsSuccess());
    EXPECT_FALSE(ValidateEncoding(Labelled("\x80", "US-ASCII"), "UTF-8").IsSuccess());
    EXPECT_FALSE(ValidateEncoding(Labelled("\x80", "windows-1252"), "ISO-8859-1").IsSuccess());
}

TEST(ValidateEncodingTest, TextCheckedAgainstItsOwnSetMustStillBeValid) {
    EXPECT_TRUE(ValidateEncoding(Labelled("\xC3\xA9", "UTF-8"), "UTF-8").IsSuccess());
    const CharacterSetResult utf8 = ValidateEncoding(Labelled("\xC3\x28", "UTF-8"), "UTF-8");
    EXPECT_EQ(utf8.InvalidInput(), "\\xC3");
    // Shift_JIS lead byte 0x81 followed by a byte that cannot trail it.
    EXPECT_FALSE(ValidateEncoding(Labelled("\x81\x20", "Shift_JIS"), "Shift_JIS").IsSuccess());
    EXPECT_TRUE(ValidateEncoding(Labelled("\x82\xA0", "Shift_JIS"), "Shift_JIS").IsSuccess());
}

TEST(ValidateEncodingTest, UnknownSetIsAFailedResultNotAnException) {
    for (const CharacterSetResult& result :
         {ValidateEncoding(ViewOf(std::string("abc")), "no-such-charset"),
          ValidateEncoding(Labelled("abc", "no-such-charset"), "UTF-8")}) {
        EXPECT_TRUE(result.IsFailure());
        EXPECT_EQ(result.Context(), "ucnv_open");
        EXPECT_EQ(result.Name(), "");
        EXPECT_EQ(result.InvalidInput(), "");
    }
}

TEST(ValidateEncodingTest, TargetNameLongerThanALabelThrows) {
    EXPECT_THROW(ValidateEncoding(ViewOf(std::string("abc")), std::string(49, 'x')),
                 ConstDataCapacityExceeded);
}

TEST(ValidateEncodingTest, LocalTextIsReadInTheLocalSet) {
    ASSERT_EQ(GetLocalEncodingName(), "US-ASCII");
    const std::string ascii = "abc";
    const std::string accented = "\xE9";
    EXPECT_TRUE(
        ValidateEncoding(UStringRef<Local8Bit>(ascii.data(), ascii.data() + ascii.size()), "UTF-8")
            .IsSuccess());
    EXPECT_FALSE(
        ValidateEncoding(UStringRef<Local8Bit>(accented.data(), accented.data() + accented.size()),
                         IANANamedTextEncoding("UTF-8"))
            .IsSuccess());
}

TEST(InvalidEncodingMessageTest, NamesTheSetAndItsDescription) {
    EXPECT_EQ(BytesOf(GetInvalidEncodingMessage("US-ASCII")),
              "This text is restricted to the US-ASCII character set.");
    EXPECT_EQ(BytesOf(GetInvalidEncodingMessage(IANANamedTextEncoding("windows-1252"))),
              "This text is restricted to the windows-1252 character set. (Latin 1 / Western "
              "European)");
}

struct CharacterCase {
    const char* name;
    std::string text;
    std::string set;
    std::string expected;
};

class InvalidEncodingCharacterTest : public testing::TestWithParam<CharacterCase> {};

TEST_P(InvalidEncodingCharacterTest, DescribesTheFirstCharacterThatDoesNotFit) {
    EXPECT_EQ(BytesOf(GetInvalidEncodingCharacter(ViewOf(GetParam().text), GetParam().set)),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, InvalidEncodingCharacterTest,
    testing::Values(
        CharacterCase{"EuroAfterEAcute", "\xC3\xA9" + kEuro, "ISO-8859-1",
                      "'" + kEuro + "' (U+20AC)"},
        CharacterCase{"BraceBeforeEuro", "a}b" + kEuro, "ISO-8859-1", "'" + kEuro + "' (U+20AC)"},
        // Text that only looks like an escape is not taken for one.
        CharacterCase{"EscapeLookalike", "{U+41}" + kEuro, "ISO-8859-1",
                      "'" + kEuro + "' (U+20AC)"},
        CharacterCase{"FirstOfSeveral", "\xC4\x80" + kEuro, "ISO-8859-1", "'\xC4\x80' (U+0100)"},
        CharacterCase{"Supplementary", "x\xF0\x9F\x98\x80", "ISO-8859-1",
                      "'\xF0\x9F\x98\x80' (U+1F600)"},
        CharacterCase{"AllFit", "caf\xC3\xA9", "ISO-8859-1", ""},
        CharacterCase{"AllFitWithLookalike", "{U+20AC}", "US-ASCII", ""},
        CharacterCase{"Empty", "", "US-ASCII", ""},
        CharacterCase{"UTF8HoldsEverything", kEuro, "UTF-8", ""},
        CharacterCase{"MalformedText", "\xC3\x28", "ISO-8859-1", ""},
        CharacterCase{"UnknownSet", kEuro, "no-such-charset", ""}),
    [](const testing::TestParamInfo<CharacterCase>& info) { return info.param.name; });

TEST(ThrowIfNotZQVTest, FitsTheStartUpSetOrThrowsWithTheSentence) {
    ASSERT_EQ(GetZQVEncodingName(), "US-ASCII");
    EXPECT_NO_THROW(ThrowIfNotZQV(ViewOf(std::string("plain")), U8("Title:")));
    try {
        ThrowIfNotZQV(ViewOf(std::string("caf\xC3\xA9")), U8("Title:"));
        FAIL() << "no exception";
    } catch (const ZQVEncodingRestrictionError& e) {
        EXPECT_EQ(TextOf(e.Message()),
                  "Title: This text is restricted to the US-ASCII character set.");
        EXPECT_STREQ(e.what(), "ZQVEncodingRestrictionError");
    }
}

TEST(ThrowIfNotZQVTest, ASetThatCannotBeOpenedRejectsEverything) {
    EXPECT_THROW(ThrowIfNotInCharacterSet(ViewOf(std::string("plain")), U8("Name:"), "no-such-set"),
                 ZQVEncodingRestrictionError);
    EXPECT_THROW(ThrowIfNotInCharacterSet(ViewOf(std::string("\xC3\x28")), U8(""), "UTF-8"),
                 ZQVEncodingRestrictionError);
    EXPECT_NO_THROW(ThrowIfNotInCharacterSet(ViewOf(kEuro), U8("Name:"), "windows-1252"));
}

TEST(MakeUTF8RefTest, ViewsOnlyUTF8OrPureAscii) {
    const std::string ascii = "plain text";
    const UStringRef<UTF8> view = MakeUTF8Ref(ViewOf(ascii, IANANamedTextEncoding("ISO-8859-1")));
    EXPECT_EQ(reinterpret_cast<const char*>(view.begin()), ascii.data());
    EXPECT_EQ(view.SizeInUnits(), ascii.size());
    EXPECT_THROW(MakeUTF8Ref(Labelled("\xE9", "ISO-8859-1")), NamedNotIANAUTF8Encoding);
    EXPECT_EQ(TextOf(MakeUTF8Ref(Labelled("\xC3\xA9", "utf-8"))), "\xC3\xA9");
    EXPECT_EQ(MakeUTF8Ref(Labelled("", "Shift_JIS")).SizeInUnits(), 0u);
}

TEST(MakeUTF8RefTest, AsciiRangeTestLooksAtTheTopBit) {
    const std::uint8_t bytes[] = {'a', 0x7F, 0x80};
    EXPECT_TRUE(NamedPointersWrapUSAscii(bytes, bytes));
    EXPECT_TRUE(NamedPointersWrapUSAscii(bytes, bytes + 2));
    EXPECT_FALSE(NamedPointersWrapUSAscii(bytes, bytes + 3));
}

} // namespace
