// Sub-views by position: Middle, and substr and find on an owning string.
#include "foundation/text/textops/StringHelpers.h"

#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/textops/tests/TextOpsTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Helpers = StringHelpers<AutoUString<UTF8>>;
constexpr std::size_t npos = Helpers::npos;

TEST(StringHelpers, Substr) {
    const AutoUString<UTF8> text = MakeUString(U8("abcdef"));
    const Helpers helpers(text);
    struct Case {
        std::size_t pos;
        std::size_t count;
        const char* expected;
    } const cases[] = {
        {0, npos, "abcdef"}, {2, 3, "cde"}, {4, 10, "ef"}, {5, npos - 1, "f"},
        {6, npos, ""},       {7, 1, ""},    {0, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(helpers.substr(c.pos, c.count)), c.expected) << c.pos << ", " << c.count;
    EXPECT_EQ(helpers.substr(2, 3).begin(), text.begin() + 2);

    const AutoUString<UTF8> empty;
    EXPECT_TRUE(Helpers(empty).substr(0).IsEmpty());
}

TEST(StringHelpers, Find) {
    const AutoUString<UTF8> text = MakeUString(U8("x U+41} U+42}"));
    const Helpers helpers(text);
    EXPECT_EQ(helpers.find(U8("U+")), 2u);
    EXPECT_EQ(helpers.find(U8("U+"), 3), 8u);
    EXPECT_EQ(helpers.find(U8("}"), 7), 12u);
    EXPECT_EQ(helpers.find(U8("U+"), 9), npos);
    EXPECT_EQ(helpers.find(U8("U+"), 14), npos);
    EXPECT_EQ(helpers.find(U8("Uz"), 0, 1), 2u);
    EXPECT_EQ(helpers.find(U8("zz")), npos);
    EXPECT_EQ(helpers.find(U8("")), 0u);
}

TEST(StringHelpers, MiddleCutsBetweenPointers) {
    const Text<UTF8> text("abcdef");
    const UStringRef<UTF8> view = text.Ref();
    EXPECT_EQ(Narrow(Middle(view, view.begin() + 1, view.begin() + 4)), "bcd");
    EXPECT_TRUE(Middle(view, view.begin() + 4, view.begin() + 1).IsEmpty());
}

} // namespace
