// StringPL: buffer growth, formatting, cutting, searching, replacing and comparing, with the
// out-of-range cases that must throw and leave the string alone.
#include "agent/net/bytestrings/StringPL.h"

#include "testing/ScopedLocale.h"
#include "testing/SelfAssignment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(StringPL, FormatGrowsByDoublingFromSixtyFour) {
    struct Case {
        std::size_t length;
        unsigned capacity;
    };
    for (const Case& c :
         {Case{100, 128}, Case{63, 128}, Case{62, 64}, Case{0, 64}, Case{500, 512}}) {
        StringPL s;
        const std::string text(c.length, 'x');
        s.Format("%s", text.c_str());
        EXPECT_EQ(s.GetBufferLength(), c.capacity) << c.length;
        EXPECT_EQ(s.GetLength(), static_cast<int>(c.length));
        EXPECT_EQ(std::string(s.AsChar()), text);
    }
}

TEST(StringPL, FormatUsesALargerBufferAtItsFullCapacity) {
    StringPL s;
    s.Format("%s", std::string(300, 'a').c_str());
    ASSERT_EQ(s.GetBufferLength(), 512u);
    s.Format("%d-%s", 7, "seven");
    EXPECT_EQ(s.GetBufferLength(), 512u);
    EXPECT_STREQ(s.AsChar(), "7-seven");
    EXPECT_EQ(s.GetLength(), 7);
}

TEST(StringPL, FormatMayReadTheStringsOwnText) {
    StringPL s("abc");
    ASSERT_LT(s.GetBufferLength(), 64u);
    s.Format("[%s|%s]", s.AsChar(), s.AsChar());
    EXPECT_STREQ(s.AsChar(), "[abc|abc]");
    StringPL long63(std::string(63, 'q').c_str());
    s = long63;
    s.Format("%s%s", s.AsChar(), "!");
    EXPECT_EQ(std::string(s.AsChar()), std::string(63, 'q') + "!");
    EXPECT_EQ(s.GetLength(), 64);
}

TEST(StringPL, AppendDoublesTheCapacity) {
    StringPL empty;
    EXPECT_EQ(empty.GetBufferLength(), 1u);
    empty += "a";
    EXPECT_EQ(empty.GetBufferLength(), 2u);
    EXPECT_STREQ(empty.AsChar(), "a");

    StringPL fromTwo;
    fromTwo.Append("ab", 2);
    fromTwo += "cdefg"; // 4 -> 8
    EXPECT_EQ(fromTwo.GetBufferLength(), 8u);
    fromTwo.Replace("defg", "");
    EXPECT_EQ(fromTwo.GetLength(), 3);
    EXPECT_EQ(fromTwo.GetBufferLength(), 4u); // Replace sizes exactly

    StringPL capacity8;
    capacity8.Append("abcdefg", 7);
    capacity8.SetStringLength(3);
    capacity8 += "0123456789";
    EXPECT_EQ(capacity8.GetBufferLength(), 16u);
    EXPECT_STREQ(capacity8.AsChar(), "abc0123456789");
}

TEST(StringPL, AppendCountedCopiesUpToANulAndCountsTheRest) {
    StringPL s("ab");
    s.Append("cd\0ef", 5);
    EXPECT_EQ(s.GetLength(), 7);
    EXPECT_EQ(std::memcmp(s.AsChar(), "abcd\0\0\0", 8), 0);
    StringPL own("xyz");
    own += own.AsChar();
    EXPECT_STREQ(own.AsChar(), "xyzxyz");
    own.Append(own.AsChar() + 1, 2);
    EXPECT_STREQ(own.AsChar(), "xyzxyzyz");
}

TEST(StringPL, ConstructionAndAssignment) {
    EXPECT_TRUE(StringPL(nullptr).IsEmpty());
    EXPECT_TRUE(StringPL(nullptr, 5).IsEmpty());
    EXPECT_THROW(StringPL("x", 4294967295u), StringPLOutOfBoundsException);
    EXPECT_THROW(StringPL("x", 4294967290u), StringPLOutOfBoundsException);

    StringPL counted("abc", 5);
    EXPECT_EQ(counted.GetLength(), 5);
    EXPECT_EQ(counted.GetBufferLength(), 6u);
    EXPECT_EQ(std::memcmp(counted.AsChar(), "abc\0\0", 6), 0);
    const StringPL copy(counted);
    EXPECT_EQ(copy.GetLength(), 5);
    EXPECT_EQ(copy.GetBufferLength(), 6u);

    StringPL s("hello world");
    s = s.AsChar() + 6;
    EXPECT_STREQ(s.AsChar(), "world");
    EXPECT_EQ(s.GetBufferLength(), 6u);
    s = s.AsChar();
    EXPECT_STREQ(s.AsChar(), "world");
    Testing::AssignToItself(s);
    EXPECT_STREQ(s.AsChar(), "world");
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    StringPL t("abc");
    t.MakeEmpty();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.GetBufferLength(), 4u);
    EXPECT_STREQ(t.AsChar(), "");
}

TEST(StringPL, AllocatorLimits) {
    EXPECT_THROW(AllocateStringBufferOfSize(4294967288u), StringPLOutOfBoundsException);
    char* shared0 = AllocateStringBufferOfSize(0);
    char* shared1 = AllocateStringBufferOfSize(1);
    EXPECT_EQ(shared0, shared1);
    EXPECT_EQ(GetBufferInfoOfString(shared1)->length, 0u);
    DeleteStringBuffer(shared1); // kept
    char* own = AllocateStringBufferOfSize(10);
    EXPECT_EQ(GetBufferInfoOfString(own)->capacity, 10u);
    EXPECT_EQ(GetBufferInfoOfString(own)->length, 0u);
    DeleteStringBuffer(own);
}

TEST(StringPL, SetStringLengthNeedsRoomForTheTerminator) {
    StringPL empty;
    EXPECT_THROW(empty.SetStringLength(5), StringPLOutOfBoundsException);
    EXPECT_EQ(StringPL().GetLength(), 0);
    StringPL s("abcd");
    EXPECT_THROW(s.SetStringLength(5), StringPLOutOfBoundsException);
    s.SetStringLength(2);
    EXPECT_EQ(s.GetLength(), 2);
}

TEST(StringPL, GetAtChecksTheIndex) {
    const StringPL s("abc");
    EXPECT_EQ(s.GetAt(2), 'c');
    EXPECT_THROW(s.GetAt(3), StringPLOutOfBoundsException);
    EXPECT_THROW(s.GetAt(-1), StringPLOutOfBoundsException);
}

TEST(StringPL, Cutting) {
    const StringPL six("abcdef");
    EXPECT_STREQ(six.Mid(5, 3).AsChar(), "f");
    EXPECT_TRUE(six.Mid(6, 0).IsEmpty());
    EXPECT_THROW(six.Mid(7, 0), StringPLOutOfBoundsException);
    EXPECT_THROW(six.Mid(-1, 1), StringPLOutOfBoundsException);
    EXPECT_THROW(six.Mid(1, -1), StringPLOutOfBoundsException);
    EXPECT_STREQ(six.Mid(2).AsChar(), "cdef");
    EXPECT_THROW(six.Mid(7), StringPLOutOfBoundsException);
    EXPECT_STREQ(six.Left(2).AsChar(), "ab");
    EXPECT_STREQ(six.Left(10).AsChar(), "abcdef");
    EXPECT_THROW(six.Left(-1), StringPLOutOfBoundsException);
    EXPECT_STREQ(six.Right(2).AsChar(), "ef");
    EXPECT_STREQ(six.Right(10).AsChar(), "abcdef");
    EXPECT_THROW(six.Right(-1), StringPLOutOfBoundsException);
    EXPECT_STREQ(six.AsChar(), "abcdef");
}

TEST(StringPL, Searching) {
    const StringPL s("abcabcA");
    EXPECT_EQ(s.Find("bc", 0), 1);
    EXPECT_EQ(s.Find("bc", 2), 4);
    EXPECT_EQ(s.Find("bc", 5), -1);
    EXPECT_EQ(s.Find("", 3), 3);
    EXPECT_EQ(s.Find("", 7), 7);
    EXPECT_EQ(s.Find("", 8), -1);
    EXPECT_THROW(s.Find("a", -1), StringPLOutOfBoundsException);
    EXPECT_EQ(s.Find('c', 0), 2);
    EXPECT_EQ(s.Find('c', 3), 5);
    EXPECT_EQ(s.Find('z', 0), -1);
    EXPECT_THROW(s.Find('a', -1), StringPLOutOfBoundsException);
    EXPECT_EQ(s.FindNoCase("BCA", 0), 1);
    EXPECT_EQ(s.FindNoCase("ca", 3), 5);
    EXPECT_THROW(s.FindNoCase("a", -1), StringPLOutOfBoundsException);
    EXPECT_EQ(s.ReverseFind('a', 0), 3);
    EXPECT_EQ(s.ReverseFind('A', 0), 6);
    EXPECT_EQ(s.ReverseFind('a', 4), 0);
    EXPECT_EQ(s.ReverseFind('a', 7), -1);
    EXPECT_THROW(s.ReverseFind('a', -1), StringPLOutOfBoundsException); // would read past the end
    EXPECT_TRUE(s.Contains("cab"));
    EXPECT_FALSE(s.Contains("cb"));
    EXPECT_TRUE(s.Contains('A'));
    EXPECT_TRUE(s.ContainsNoCase("CAB"));
}

TEST(StringPL, Replacing) {
    StringPL s("xaxbxaxc");
    s.Replace("xa", "");
    EXPECT_STREQ(s.AsChar(), "xbxc");
    EXPECT_EQ(s.GetLength(), 4);
    s.Replace("", "zz");
    EXPECT_STREQ(s.AsChar(), "xbxc");
    StringPL overlap("aaaa");
    overlap.Replace("aa", "b");
    EXPECT_STREQ(overlap.AsChar(), "bb");
    StringPL grow("a.b.c");
    grow.Replace(".", "--");
    EXPECT_STREQ(grow.AsChar(), "a--b--c");
    EXPECT_EQ(grow.GetBufferLength(), 8u);

    StringPL noCase("Hello HELLO hello");
    noCase.ReplaceNoCase("hello", "HeLLo");
    EXPECT_STREQ(noCase.AsChar(), "HeLLo HeLLo HeLLo");
    noCase.ReplaceNoCase("LLO", "");
    EXPECT_STREQ(noCase.AsChar(), "He He He");
    noCase.ReplaceNoCase(noCase.AsChar(), "x");
    EXPECT_STREQ(noCase.AsChar(), "x");
}

TEST(StringPL, Comparing) {
    const StringPL b("b");
    EXPECT_EQ(b.Compare(b.AsChar()), 0);
    EXPECT_LT(b.Compare("c"), 0);
    EXPECT_GT(b.Compare("a"), 0);
    EXPECT_LT(b.Compare("ba"), 0);
    EXPECT_GT(b.Compare(""), 0);
    EXPECT_GT(StringPL("\xe9").Compare("a"), 0);
    EXPECT_EQ(StringPL().Compare(nullptr), 0);
    EXPECT_EQ(StringPL("ABC").CompareNoCase("abc"), 0);
    EXPECT_LT(StringPL("ABC").CompareNoCase("abd"), 0);
    EXPECT_TRUE(StringPL("Ab").EqualsIgnoringCase("aB"));
    EXPECT_FALSE(StringPL("Ab").Equals("aB"));

    EXPECT_TRUE(b == "b");
    EXPECT_TRUE("b" == b);
    EXPECT_TRUE(b < "c");
    EXPECT_TRUE("a" < b);
    EXPECT_TRUE("c" > b);
    EXPECT_TRUE(b >= "b");
    EXPECT_TRUE("b" <= b);
    EXPECT_TRUE(b != "a");
    EXPECT_TRUE(StringPL("a") < b);
    EXPECT_TRUE(StringPL("a") != b);
    EXPECT_TRUE(b == StringPL("b"));
    EXPECT_TRUE(b >= StringPL("a"));
}

TEST(StringPL, CaseChangesUnderEachLocale) {
    for (const char* name : {"C", "C.UTF-8"}) {
        Testing::ScopedLocale locale;
        ASSERT_TRUE(locale.Use(name)) << name;
        StringPL s("Mixed Case \xc3\xa9!");
        s.MakeUpper();
        EXPECT_STREQ(s.AsChar(), "MIXED CASE \xc3\xa9!") << name;
        s.MakeLower();
        EXPECT_STREQ(s.AsChar(), "mixed case \xc3\xa9!") << name;
    }
}

TEST(StringPL, SumLeavesTheOperandAlone) {
    const StringPL a("ab");
    const StringPL sum = a + "cd";
    EXPECT_STREQ(sum.AsChar(), "abcd");
    EXPECT_STREQ(a.AsChar(), "ab");
}

} // namespace
