// Lenient numbers, booleans as XML text and formatting into UTF-8.
#include "agent/settings/utilities/TextUtilities.h"

#include "foundation/formats/xml/XMLElement.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const AutoUString<UTF8>& text) {
    return EncodingCast<std::string>(text.Ref());
}

TEST(StringEatingReadNumeralTest, TheFirstDigitRunWhenItFits) {
    EXPECT_EQ(StringEatingReadNumeral("version 12.4"), 12u);
    EXPECT_EQ(StringEatingReadNumeral("none"), 0u);
    EXPECT_EQ(StringEatingReadNumeral(nullptr), 0u);
    EXPECT_EQ(StringEatingReadNumeral("x12345678901"), 0u);
    EXPECT_EQ(StringEatingReadNumeral64("x12345678901"), 12345678901ull);
    EXPECT_EQ(StringEatingReadNumeral64(nullptr), 0u);
    EXPECT_EQ(StringEatingReadNumeral("4294967295z"), 4294967295u);
    EXPECT_EQ(UStringEatingReadNumeral(U8("caf\xc3\xa9 7")), 7u);
    EXPECT_EQ(UStringEatingReadNumeral(U8("x12345678901")), 0u);
    EXPECT_EQ(UStringEatingReadNumeral64(U8("x12345678901")), 12345678901ull);
    EXPECT_EQ(UStringEatingReadNumeral64(U8("")), 0u);
}

TEST(XMLBoolTest, OnlyZeroAndFalseReadAsFalse) {
    EXPECT_EQ(EncodingCast<std::string>(XMLSaveBool(true)), "true");
    EXPECT_EQ(EncodingCast<std::string>(XMLSaveBool(false)), "false");
    EXPECT_FALSE(XMLLoadBool(U8("0")));
    EXPECT_FALSE(XMLLoadBool(U8("false")));
    EXPECT_TRUE(XMLLoadBool(U8("False")));
    EXPECT_TRUE(XMLLoadBool(U8("")));
    EXPECT_TRUE(XMLLoadBool(U8("true")));
    EXPECT_TRUE(XMLLoadBool(U8("00")));
}

TEST(XMLBoolTest, ElementValuesAndAttributes) {
    XMLElement element(U8("flag"));
    element.SetAttribute(U8("off"), U8("false"));
    element.SetAttribute(U8("on"), U8("yes"));
    element.AppendCharacters(U8("0"));
    bool value = true;
    XMLLoad(element, value);
    EXPECT_FALSE(value);
    XMLLoadAttribute(element, "on", value);
    EXPECT_TRUE(value);
    XMLLoadAttribute(element, "off", value);
    EXPECT_FALSE(value);
    value = true;
    XMLLoadAttribute(element, "missing", value);
    EXPECT_FALSE(value);
}

TEST(MakeFormattedStringTest, LongTextsGrowTheBuffer) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale scoped(locale);
        for (const std::size_t length : {0u, 1u, 126u, 127u, 128u, 256u, 300u, 514u, 2000u}) {
            const std::string text(length, 'x');
            EXPECT_EQ(Text(MakeFormattedString("%s", text.c_str())), text) << length;
        }
        EXPECT_EQ(Text(MakeFormattedString("%d-%s", 42, "a")), "42-a");
    }
}

TEST(MakeFormattedStringTest, AnArgumentThatCannotBeFormattedThrows) {
    Testing::ScopedLocale scoped("C");
    // A wide character outside the C locale's character set makes vsnprintf fail.
    EXPECT_THROW(MakeFormattedString("%ls", L"\u00e9"), FormattingFailed);
}

} // namespace
