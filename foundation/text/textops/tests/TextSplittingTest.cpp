// Splitting at a separator: the pieces, trimming, empty pieces, and SplitPair.
#include "foundation/text/textops/TextSplitting.h"

#include "foundation/text/textops/tests/TextOpsTestSupport.h"

#include <gtest/gtest.h>

namespace {

template <class E>
class TextSplitting : public ::testing::Test {};
TYPED_TEST_SUITE(TextSplitting, UnicodeEncodings);

using Pieces = std::vector<std::string>;

TYPED_TEST(TextSplitting, Split) {
    struct Case {
        const char* text;
        const char* separator;
        bool trim;
        bool keepEmpty;
        Pieces expected;
    } const cases[] = {
        {" a , b ,", ",", true, true, {"a", "b", ""}},
        {" a , b ,", ",", true, false, {"a", "b"}},
        {" a , b ,", ",", false, true, {" a ", " b ", ""}},
        {"a,b,", ",", false, true, {"a", "b", ""}},
        {"a,,b", ",", false, true, {"a", "", "b"}},
        {"a,,b", ",", false, false, {"a", "b"}},
        {"", ",", false, true, {""}},
        {"", ",", false, false, {}},
        {",", ",", false, true, {"", ""}},
        {"abc", "", false, false, {"abc"}},
        {"a::b:c", "::", false, false, {"a", "b:c"}},
        {"   ", ",", true, false, {}},
        {"   ", ",", true, true, {""}},
        {"abc", "abcd", false, false, {"abc"}},
    };
    for (const Case& c : cases) {
        const Text<TypeParam> text(c.text), separator(c.separator);
        EXPECT_EQ(Narrow(Split(text.Ref(), separator.Ref(), c.trim, c.keepEmpty)), c.expected)
            << '"' << c.text << "\" at \"" << c.separator << "\" trim " << c.trim << " keep "
            << c.keepEmpty;
    }
}

TYPED_TEST(TextSplitting, PiecesAreViewsIntoTheText) {
    const Text<TypeParam> text("ab,cd");
    const auto pieces = Split(text.Ref(), Text<TypeParam>(",").Ref(), false, false);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].begin(), text.Ref().begin());
    EXPECT_EQ(pieces[1].begin(), text.Ref().begin() + 3);
    EXPECT_EQ(pieces[1].end(), text.Ref().end());
}

TYPED_TEST(TextSplitting, SplitPair) {
    struct Case {
        const char* text;
        const char* separator;
        const char* before;
        const char* after;
    } const cases[] = {
        {"key=value", "=", "key", "value"},
        {"key", "=", "", ""},
        {"=v", "=", "", "v"},
        {"k=", "=", "k", ""},
        {"a=b=c", "=", "a", "b=c"},
        {"a: b", ": ", "a", "b"},
        {"", "=", "", ""},
        {"k=v", "", "", ""},
    };
    for (const Case& c : cases) {
        const Text<TypeParam> text(c.text), separator(c.separator);
        const auto [before, after] = SplitPair(text.Ref(), separator.Ref());
        EXPECT_EQ(Narrow(before), c.before) << '"' << c.text << "\" at \"" << c.separator << '"';
        EXPECT_EQ(Narrow(after), c.after) << '"' << c.text << "\" at \"" << c.separator << '"';
    }
}

} // namespace
