// Comparing texts: equality and order across views and owning strings, and the ASCII
// case-folding comparison.
#include "foundation/text/textops/TextComparison.h"

#include "foundation/text/strings/AutoUString.h"
#include "foundation/text/strings/CopiedUString.h"
#include "foundation/text/strings/SharedUString.h"
#include "foundation/text/textops/tests/TextOpsTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(TextComparison, EmptyViewsAreEqualWhateverTheirPointers) {
    const Text<UTF8> text("abc");
    const UStringRef<UTF8> atStart(text.Ref().begin(), text.Ref().begin());
    const UStringRef<UTF8> atEnd(text.Ref().end(), text.Ref().end());
    EXPECT_TRUE(atStart == atEnd);
    EXPECT_TRUE(UStringRef<UTF8>() == atEnd);
    EXPECT_TRUE(Inverted(text.Ref()) == UStringRef<UTF8>());
    EXPECT_FALSE(UStringRef<UTF8>() < atEnd);
}

TEST(TextComparison, EqualityNeedsSameLengthAndUnits) {
    EXPECT_TRUE(U8("abc") == Text<UTF8>("abc").Ref());
    EXPECT_FALSE(U8("ab") == U8("abc"));
    EXPECT_FALSE(U8("abc") == U8("abd"));
    EXPECT_TRUE(U8("ab") != U8("abc"));
    EXPECT_TRUE(Text<UTF16>("ab").Ref() == Text<UTF16>("ab").Ref());
    EXPECT_FALSE(Text<UTF16>({0x0161}).Ref() == Text<UTF16>({0x0061}).Ref());
    EXPECT_TRUE(Text<Binary8Bit>("\x01\xFF").Ref() == Text<Binary8Bit>("\x01\xFF").Ref());
}

TEST(TextComparison, OwningStringsCompareWithEachOtherAndWithViews) {
    const AutoUString<UTF8> automatic = MakeUString(U8("text"));
    const CopiedUString<UTF8> copied(U8("text"));
    const SharedUString<UTF8> shared(U8("text"));
    const CopiedUString<UTF8> later(U8("texts"));
    EXPECT_TRUE(automatic == copied);
    EXPECT_TRUE(copied == shared);
    EXPECT_TRUE(shared == U8("text"));
    EXPECT_TRUE(U8("text") == automatic);
    EXPECT_TRUE(automatic < later);
    EXPECT_TRUE(later > shared);
    EXPECT_TRUE(shared <= copied);
    EXPECT_TRUE(copied != later);
}

TEST(TextComparison, OrderIsLexicographicByUnsignedUnit) {
    struct Case {
        const char* a;
        const char* b;
        int order; // -1: a < b, 0: equal, 1: a > b
    } const cases[] = {
        {"", "a", -1},    {"a", "ab", -1},     {"ab", "b", -1}, {"abc", "abc", 0},
        {"\x80", "a", 1}, {"\xFF", "\x7F", 1}, {"b", "abc", 1}, {"", "", 0},
    };
    for (const Case& c : cases) {
        const Text<UTF8> ha(c.a), hb(c.b);
        const Text<Binary8Bit> ba(c.a), bb(c.b);
        const int order = ha.Ref() < hb.Ref() ? -1 : (hb.Ref() < ha.Ref() ? 1 : 0);
        const int byteOrder = ba.Ref() < bb.Ref() ? -1 : (bb.Ref() < ba.Ref() ? 1 : 0);
        EXPECT_EQ(order, c.order) << '"' << c.a << "\" / \"" << c.b << '"';
        EXPECT_EQ(byteOrder, c.order) << '"' << c.a << "\" / \"" << c.b << '"';
        EXPECT_EQ(ha.Ref() <= hb.Ref(), c.order <= 0);
        EXPECT_EQ(ha.Ref() > hb.Ref(), c.order > 0);
        EXPECT_EQ(ha.Ref() == hb.Ref(), c.order == 0);
    }
}

TEST(TextComparison, WideUnitsOrderUnsigned) {
    EXPECT_TRUE(Text<UTF16>({'a'}).Ref() < Text<UTF16>({0xFFFF}).Ref());
    EXPECT_TRUE(Text<UTF32>({'a', 0x10FFFF}).Ref() > Text<UTF32>({'a', 'z'}).Ref());
}

TEST(TextComparison, SetsOfStringsAreOrderedByUnits) {
    const std::set<CopiedUString<UTF8>> words = {
        CopiedUString<UTF8>(U8("b")), CopiedUString<UTF8>(U8("ab")), CopiedUString<UTF8>(U8("a")),
        CopiedUString<UTF8>(U8("")), CopiedUString<UTF8>(U8("a"))};
    std::vector<std::string> inOrder;
    for (const CopiedUString<UTF8>& word : words)
        inOrder.push_back(Narrow(word.Ref()));
    EXPECT_EQ(inOrder, (std::vector<std::string>{"", "a", "ab", "b"}));
}

TEST(TextComparison, CompareIgnoreCase) {
    struct Case {
        const char* a;
        const char* b;
        long expected;
    } const cases[] = {
        {"abc", "ABD", 'c' - 'd'},
        {"ABC", "abc", 0},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"", "abc", -3},
        {"abc", "", 3},
        {"", "", 0},
        {"Z", "a", 'z' - 'a'},
        {"\xC3\x80", "\xC3\xA0", 0x80 - 0xA0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareIgnoreCase(Text<UTF8>(c.a).Ref(), Text<UTF8>(c.b).Ref()), c.expected)
            << '"' << c.a << "\" / \"" << c.b << '"';
    const CopiedUString<UTF8> upper(U8("KEY"));
    EXPECT_EQ(CompareIgnoreCase<UTF8>(upper, U8("key")), 0);
}

} // namespace
