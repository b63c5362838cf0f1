// The hidden window's show request and the word characters, in both locales.
#include "ui/clientui/XawHelpers.h"

#include "testing/ScopedLocale.h"
#include "ui/clientui/tests/ClientUITestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XawHelpersTest, OnlyTheFirstFourBytesOfTheMessageCount) {
    const char data[20] = "openAndMore";
    EXPECT_TRUE(IsShowActionRequestMessage(data, sizeof data));
    EXPECT_TRUE(IsShowActionRequestMessage("open", 4));
    EXPECT_FALSE(IsShowActionRequestMessage("ope", 3));
    EXPECT_FALSE(IsShowActionRequestMessage("Open", 4));
    EXPECT_FALSE(IsShowActionRequestMessage("close", 5));
    EXPECT_FALSE(IsShowActionRequestMessage(nullptr, 20));
}

TEST(XawHelpersTest, WordCharactersAreLettersAndDigitsOfTheFirstByte) {
    for (const char* locale : ClientUITesting::cTextLocales) {
        SCOPED_TRACE(locale);
        const Testing::ScopedLocale in(locale);
        ASSERT_TRUE(in.Active());
        EXPECT_TRUE(IsWordCharacter(L'a'));
        EXPECT_TRUE(IsWordCharacter(L'Z'));
        EXPECT_TRUE(IsWordCharacter(L'7'));
        EXPECT_FALSE(IsWordCharacter(L'_'));
        EXPECT_FALSE(IsWordCharacter(L' '));
        // Not writable in C; in UTF-8 its first byte is no ASCII letter.
        EXPECT_FALSE(IsWordCharacter(L'\u00e9'));
    }
}

} // namespace
