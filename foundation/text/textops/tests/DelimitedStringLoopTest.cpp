#include "foundation/text/textops/DelimitedStringLoop.h"

#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Items(std::string_view text, char delimiter, std::string_view byDefault) {
    DelimitedStringLoop loop;
    loop.SetText(text);
    loop.StartCommon(delimiter, byDefault);
    std::vector<std::string> items;
    while (!loop.IsExhausted()) {
        items.push_back(loop.GetStringItem());
        loop.Next();
    }
    return items;
}

class DelimitedStringLoopTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DelimitedStringLoopTest, WalksTheItems) {
    Testing::ScopedLocale locale(GetParam());
    ASSERT_TRUE(locale.Active()) << GetParam();
    struct Case {
        std::string text;
        char delimiter;
        std::string byDefault;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"a;b;c", ';', "", {"a", "b", "c"}},
        {"", ';', "*", {"*"}},
        {"", ';', "", {}},
        {"site_a;b", ';', "*", {"site_a", "b"}},
        // Trailing blanks of an item go; what follows a delimiter is trimmed on both sides.
        {"one \t;  two  ; three", ';', "", {"one", "two", "three"}},
        // A trailing delimiter ends the walk; an empty middle item is still an item.
        {"a;;b;", ';', "", {"a", "", "b"}},
        {"relay.example:52311", ';', "", {"relay.example:52311"}},
        {"x,y", ',', "", {"x", "y"}},
        // Bytes above 0x7F are never trimmed.
        {"\xC2\xA0"
         "a;b\xC2\xA0",
         ';',
         "",
         {"\xC2\xA0"
          "a",
          "b\xC2\xA0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Items(c.text, c.delimiter, c.byDefault), c.items) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Locales, DelimitedStringLoopTest, ::testing::Values("C", "C.UTF-8"));

TEST(DelimitedStringLoopStepTest, NextAnswersWhetherAnItemRemains) {
    DelimitedStringLoop loop;
    loop.SetText("a; b");
    loop.StartCommon(';', "*");
    EXPECT_EQ(loop.GetStringItem(), "a");
    EXPECT_TRUE(loop.Next());
    EXPECT_EQ(loop.Text(), "b");
    EXPECT_FALSE(loop.Next());
    EXPECT_TRUE(loop.IsExhausted());
    EXPECT_EQ(loop.GetStringItem(), "");
    // A later start on the exhausted loop takes the default.
    loop.StartCommon(';', "*");
    EXPECT_EQ(loop.GetStringItem(), "*");
}

} // namespace
