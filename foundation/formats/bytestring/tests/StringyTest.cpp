// Tests of the NUL-terminated byte string: its null and present-but-empty states, the inline and
// heap storage, aliasing sources, and every operation's edge cases.
#include "foundation/formats/bytestring/Stringy.h"
#include "testing/SelfAssignment.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// "null", or the text in brackets; also checks the terminating NUL and the size.
std::string Show(const Stringy& s) {
    if (s.IsNull()) {
        // A null string has size 0, while an empty one has size 1 for its NUL, so the size alone
        // tells the two states apart.
        EXPECT_EQ(s.Size(), 0U);
        return "null";
    }
    EXPECT_EQ(s.Size(), s.Length() + 1);
    EXPECT_EQ(s.Data()[s.Length()], '\0');
    // Pointer and length are passed together so that bytes after an inner NUL stay in the shown
    // text instead of being cut off.
    return "[" + std::string(s.Data(), s.Length()) + "]";
}

// Builds the expected side of a comparison with Show. It takes a std::string, so an expected text
// can hold inner NULs as well.
std::string Bracketed(const std::string& text) {
    return "[" + text + "]";
}

// The cases reach ExpectAll through an initializer list, which copies each element into the
// vector. Every `actual` is therefore copied once before it is shown, and the copy has to keep
// null and empty apart.
struct ShowCase {
    const char* name;
    Stringy actual;
    std::string expected;
};

void ExpectAll(const std::vector<ShowCase>& cases) {
    for (const ShowCase& c : cases)
        EXPECT_EQ(Show(c.actual), c.expected) << c.name;
}

TEST(StringyTest, Construction) {
    // No NUL ends this array, so it can only be used with an explicit length.
    const char bytes[] = {'a', '\0', 'b'};
    const unsigned char unsignedBytes[] = {0xFF, 'x'};
    // Two pairs are easy to confuse. The C string "" gives a present, empty string, but a pointer
    // with length 0 gives null. The literal 0 is an int, an exact match for the int constructor,
    // so it becomes the text "0" and is not taken as a null pointer.
    ExpectAll({
        {"default", Stringy(), "null"},
        {"null pointer", Stringy(static_cast<const char*>(nullptr)), "null"},
        {"empty C string", Stringy(""), "[]"},
        {"C string", Stringy("abc"), "[abc]"},
        {"copy of null", Stringy(Stringy()), "null"},
        {"copy of empty", Stringy(Stringy("")), "[]"},
        {"int", Stringy(-42), "[-42]"},
        {"most negative int", Stringy(INT_MIN), "[-2147483648]"},
        {"32-bit unsigned", Stringy(std::uint32_t{4294967295U}), "[4294967295]"},
        {"64-bit unsigned", Stringy(std::uint64_t{18446744073709551615ULL}),
         "[18446744073709551615]"},
        {"zero", Stringy(0), "[0]"},
        {"bytes with a NUL", Stringy(bytes, 3), Bracketed(std::string(bytes, 3))},
        {"unsigned bytes", Stringy(unsignedBytes, 2), "[\xFFx]"},
        {"zero length", Stringy("abc", 0), "null"},
        {"view", Stringy(ConstData("xyz")), "[xyz]"},
        {"empty view", Stringy(ConstData()), "null"},
    });
}

TEST(StringyTest, LengthWhoseSizeDoesNotFitIsRejected) {
    // 0xFFFFFFFF bytes plus the NUL make 0x100000000, the smallest size that needs a 33rd bit.
    // Only four bytes stand behind the pointer, so the length has to be rejected before any byte
    // is copied.
    EXPECT_THROW(Stringy("abc", std::size_t{0xFFFFFFFF}), StringyLengthTooLong);
    const unsigned char byte = 'a';
    EXPECT_THROW(Stringy(&byte, std::size_t{0xFFFFFFFF}), StringyLengthTooLong);
    // The low 32 bits of this length are all zero. A check made after narrowing to 32 bits would
    // see length 0 and let it pass.
    EXPECT_THROW(Stringy(&byte, std::size_t{1} << 40), StringyLengthTooLong);
}

// Texts on both sides of the inline limit behave alike.
class StringyStorageTest : public ::testing::TestWithParam<std::size_t> {
protected:
    // The parameter is the text's length without its NUL.
    std::string Text(char fill = 'x') const { return std::string(GetParam(), fill); }
};

TEST_P(StringyStorageTest, CopiesMovesAndAssignmentsKeepTheText) {
    const std::string text = Text();
    Stringy original(text.c_str());
    EXPECT_EQ(Show(original), Bracketed(text));

    Stringy copy(original);
    // Each string has bytes of its own, whether they lie in the object or on the heap, so the
    // addresses must differ.
    EXPECT_NE(copy.Data(), original.Data());
    EXPECT_EQ(Show(copy), Bracketed(text));

    Stringy moved(std::move(copy));
    EXPECT_EQ(Show(moved), Bracketed(text));
    // A moved-from string is null, not merely unspecified, and this state is relied on here.
    EXPECT_EQ(Show(copy), "null");
    // Move construction keeps the empty state, whereas assigning an empty Stringy gives null (see
    // AssignmentMakesEmptyNull).
    Stringy empty("");
    EXPECT_EQ(Show(Stringy(std::move(empty))), "[]");

    // One target takes a short text, the long one, a short one and then a moved one, so each
    // assignment has to replace whatever storage the previous one left behind.
    Stringy assigned("short");
    assigned = original;
    EXPECT_EQ(Show(assigned), Bracketed(text));
    assigned = "short again";
    EXPECT_EQ(Show(assigned), "[short again]");
    assigned = std::move(moved);
    EXPECT_EQ(Show(assigned), Bracketed(text));
    EXPECT_EQ(Show(moved), "null");
}

TEST_P(StringyStorageTest, SourcesInsideTheStringItself) {
    const std::string text = Text() + "tail";
    Stringy s(text.c_str());
    // The source lies two bytes into the target's own storage and overlaps the destination. The
    // bytes have to be read before they are overwritten or their storage is released.
    s = s.Data() + 2;
    EXPECT_EQ(Show(s), Bracketed(text.substr(2)));

    Stringy doubled(text.c_str());
    // Source and target are the same object, so the length to append has to be fixed before the
    // target grows, and the source bytes have to survive a change of storage. With parameter 126
    // the text has 130 bytes and the result 260.
    doubled += doubled;
    EXPECT_EQ(Show(doubled), Bracketed(text + text));

    Stringy withItsNul(text.c_str());
    // Size() counts the terminating NUL, so the view ends on the very byte where the appended text
    // begins. That NUL is overwritten by the first appended byte, yet it must still arrive as the
    // last byte of the result, before the new terminator.
    withItsNul += ConstData(withItsNul.Data(), withItsNul.Size());
    EXPECT_EQ(Show(withItsNul), Bracketed(text + text + std::string(1, '\0')));

    Stringy own(text.c_str());
    const char* before = own.Data();
    // Assigning a string its own start must leave the bytes where they are, which the unchanged
    // address shows.
    own = own.Data();
    EXPECT_EQ(own.Data(), before);
    Testing::AssignToItself(own);
    EXPECT_EQ(Show(own), Bracketed(text));
}

TEST_P(StringyStorageTest, AppendingAcrossTheInlineLimit) {
    // Starts from null and grows by one byte at a time, so with parameter 126 each length from 1
    // to 129 is checked.
    Stringy s;
    std::string expected;
    for (std::size_t i = 0; i < GetParam() + 3; ++i) {
        // The letters cycle through the alphabet, so a lost or shifted byte changes the text and
        // not just its length.
        const char byte = static_cast<char>('a' + i % 26);
        s += byte;
        expected += byte;
        // ASSERT stops at the first wrong length and prints its index; later rounds would only
        // repeat the same failure.
        ASSERT_EQ(Show(s), Bracketed(expected)) << i;
    }
    // Shrinking back into the object.
    s = "ab";
    EXPECT_EQ(Show(s), "[ab]");
}

// With the NUL these lengths need 127, 128, 129 and 301 bytes of storage.
INSTANTIATE_TEST_SUITE_P(InlineLimit, StringyStorageTest,
                         ::testing::Values(std::size_t{126}, std::size_t{127}, std::size_t{128},
                                           std::size_t{300}));

TEST(StringyTest, AssignmentMakesEmptyNull) {
    // The target gets a text again before each assignment that should make it null, so no check
    // can pass on a null left by the step before.
    Stringy target("abc");
    target = Stringy("");
    EXPECT_EQ(Show(target), "null");
    target = "abc";
    target = Stringy();
    EXPECT_EQ(Show(target), "null");
    target = "abc";
    target = static_cast<const char*>(nullptr);
    EXPECT_EQ(Show(target), "null");
    // A C string keeps the present-but-empty state.
    target = "";
    EXPECT_EQ(Show(target), "[]");
}

TEST(StringyTest, Appending) {
    const char withNul[] = {'x', '\0', 'y'};
    // Appending nothing leaves the target's state alone: null plus "" stays null and does not turn
    // into an empty string. A single NUL character counts as nothing, but a NUL inside a view is
    // an ordinary byte and is kept.
    ExpectAll({
        {"to null", Stringy() += "ab", "[ab]"},
        {"to empty", Stringy("") += "ab", "[ab]"},
        {"null Stringy", Stringy("a") += Stringy(), "[a]"},
        {"empty Stringy", Stringy("a") += Stringy(""), "[a]"},
        {"null pointer", Stringy("a") += static_cast<const char*>(nullptr), "[a]"},
        {"empty C string to null", Stringy() += "", "null"},
        {"NUL character", Stringy("a") += '\0', "[a]"},
        {"character", Stringy("a") += 'b', "[ab]"},
        {"view with a NUL", Stringy("a") += ConstData(withNul, 3),
         Bracketed(std::string("a") + std::string(withNul, 3))},
        {"empty view", Stringy() += ConstData(), "null"},
        {"sum", Stringy("ab") + Stringy("cd"), "[abcd]"},
        {"sum with null", Stringy() + Stringy(), "null"},
        {"sum with character", Stringy("ab") + 'c', "[abc]"},
    });
}

TEST(StringyTest, AccessAndSearch) {
    const Stringy s("abcabc");
    EXPECT_EQ(s[0], 'a');
    EXPECT_EQ(s[5], 'c');
    // Index 6 is the terminator itself. Indexes beyond it, and index 0 of a null string, which has
    // no bytes at all, also read as NUL.
    EXPECT_EQ(s[6], '\0');
    EXPECT_EQ(s[1000], '\0');
    EXPECT_EQ(Stringy()[0], '\0');

    // Positions count from 0, from the left in both directions of search: the last 'b' of "abcabc"
    // is at 4. No match gives -1, so a result must be checked before it is used as an index.
    EXPECT_EQ(s.Find('b'), 1);
    EXPECT_EQ(s.FindFromRight('b'), 4);
    EXPECT_EQ(s.Find('z'), -1);
    EXPECT_EQ(s.FindFromRight('z'), -1);
    EXPECT_EQ(Stringy().Find('a'), -1);
    EXPECT_EQ(Stringy().FindFromRight('a'), -1);
    // The terminating NUL is not part of the text.
    EXPECT_EQ(s.Find('\0'), -1);
}

TEST(StringyTest, Contains) {
    EXPECT_TRUE(Stringy("hello world").Contains("o w"));
    EXPECT_FALSE(Stringy("hello world").Contains("world!"));
    // nullptr is found in everything, even in a null string. "" is found in any present string,
    // the empty one included, but not in a null one.
    EXPECT_TRUE(Stringy("abc").Contains(""));
    EXPECT_TRUE(Stringy("abc").Contains(nullptr));
    EXPECT_TRUE(Stringy("").Contains(""));
    EXPECT_FALSE(Stringy().Contains(""));
    EXPECT_TRUE(Stringy().Contains(nullptr));
    // Read as a NUL-terminated string: bytes after an inner NUL are not searched.
    EXPECT_FALSE(Stringy("a\0b", 3).Contains("b"));
}

TEST(StringyTest, StartsWith) {
    struct Case {
        Stringy text;
        const char* prefix;
        bool plain;
        bool ignoringCase;
    };
    // Unlike Contains, a null text does start with "". The pair '[' (0x5B) and '{' (0x7B) differs
    // by 0x20, just as 'A' and 'a' do, so folding case by that bit alone would wrongly match them.
    const Case cases[] = {
        {Stringy("Hello"), "He", true, true},
        {Stringy("Hello"), "he", false, true},
        {Stringy("Hello"), "Hello", true, true},
        {Stringy("Hello"), "Hello!", false, false},
        {Stringy("Hello"), "", true, true},
        {Stringy("Hello"), nullptr, true, true},
        {Stringy(), "a", false, false},
        {Stringy(), "", true, true},
        {Stringy(""), nullptr, true, true},
        {Stringy("[x"), "{X", false, false}, // '[' and '{' are no letters
    };
    for (const Case& c : cases) {
        // A null prefix cannot be appended to a std::string, so it is named instead.
        const std::string name = Show(c.text) + " / " + (c.prefix ? c.prefix : "nullptr");
        EXPECT_EQ(c.text.StartsWith(c.prefix), c.plain) << name;
        EXPECT_EQ(c.text.StartsWithIgnoringCase(c.prefix), c.ignoringCase) << name;
        // Here nullptr turns into a null Stringy and "" into an empty one; both must answer as the
        // pointer overload does.
        EXPECT_EQ(c.text.StartsWithIgnoringCase(Stringy(c.prefix)), c.ignoringCase) << name;
    }
}

// Compare and CompareNoCase are checked by sign only, so their magnitude is not fixed by these
// tests. For -7 this gives 0 - 1 = -1.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

// Two strings and the sign of their comparison.
struct OrderCase {
    Stringy a;
    Stringy b;
    int sign;
};

TEST(StringyTest, CompareAndOperators) {
    // Null and empty are equal in this order, and a prefix sorts before the longer text. As a
    // signed char 0x80 would be -128 and come before 'a' (97); compared unsigned it is 128 and
    // comes after.
    const OrderCase cases[] = {
        {Stringy(), Stringy(), 0},
        {Stringy(""), Stringy(), 0},
        {Stringy(""), Stringy("a"), -1},
        {Stringy("a"), Stringy(), 1},
        {Stringy("abc"), Stringy("abd"), -1},
        {Stringy("ab"), Stringy("abc"), -1},
        {Stringy("\x80"), Stringy("a"), 1},          // unsigned bytes
        {Stringy("a\0x", 3), Stringy("a\0y", 3), 0}, // an inner NUL ends the comparison
        {Stringy("B"), Stringy("a"), -1},
    };
    for (const OrderCase& c : cases) {
        const std::string name = Show(c.a) + " vs " + Show(c.b);
        EXPECT_EQ(Sign(c.a.Compare(c.b)), c.sign) << name;
        // Swapping the operands must flip the sign, or sorting with these operators would not be
        // consistent.
        EXPECT_EQ(Sign(c.b.Compare(c.a)), -c.sign) << name;
        EXPECT_EQ(c.a == c.b, c.sign == 0) << name;
        EXPECT_EQ(c.a != c.b, c.sign != 0) << name;
        EXPECT_EQ(c.a < c.b, c.sign < 0) << name;
        EXPECT_EQ(c.a >= c.b, c.sign >= 0) << name;
        EXPECT_EQ(c.a > c.b, c.sign > 0) << name;
        EXPECT_EQ(c.a <= c.b, c.sign <= 0) << name;
    }
    const Stringy s("abc");
    EXPECT_EQ(s.Compare(s), 0);
    EXPECT_TRUE(s == "abc");
    EXPECT_TRUE("abc" == s);
    EXPECT_TRUE("abb" < s);
    EXPECT_TRUE(s > "abb");
    // A null pointer compares like a null string, so it equals "" and sorts before any text that
    // has bytes.
    EXPECT_TRUE(Stringy("") == static_cast<const char*>(nullptr));
    EXPECT_TRUE(static_cast<const char*>(nullptr) == Stringy());
    EXPECT_TRUE(static_cast<const char*>(nullptr) < s);
}

TEST(StringyTest, CaseInsensitiveComparisons) {
    EXPECT_TRUE(Stringy("Hello").EqualIgnoringCase(Stringy("hELLO")));
    EXPECT_FALSE(Stringy("Hello").EqualIgnoringCase(Stringy("Hell")));
    // Equality that ignores case is false as soon as one side is null, even if both are.
    // Operator== calls two nulls equal, so the two are not interchangeable for null strings.
    EXPECT_FALSE(Stringy().EqualIgnoringCase(Stringy()));
    EXPECT_FALSE(Stringy("").EqualIgnoringCase(Stringy()));
    EXPECT_TRUE(Stringy("").EqualIgnoringCase(Stringy("")));

    // This order separates null from empty and puts null first, which Compare does not. Mapping to
    // upper case decides the '_' case: against 'a' (0x61) in lower case, 0x5F would come first
    // instead.
    const OrderCase cases[] = {
        {Stringy(), Stringy(), 0},
        {Stringy(), Stringy(""), -1},
        {Stringy(""), Stringy(), 1},
        {Stringy("abc"), Stringy("ABC"), 0},
        {Stringy("ab"), Stringy("ABC"), -1},
        {Stringy("_"), Stringy("a"), 1}, // upper-case mapping: '_' (0x5F) after 'A' (0x41)
        {Stringy(""), Stringy("a"), -1},
    };
    for (const OrderCase& c : cases) {
        EXPECT_EQ(Sign(c.a.CompareNoCase(c.b)), c.sign) << Show(c.a) << " vs " << Show(c.b);
        EXPECT_EQ(Sign(c.b.CompareNoCase(c.a)), -c.sign) << Show(c.a) << " vs " << Show(c.b);
    }
}

TEST(StringyTest, Substrings) {
    const Stringy s("abcdef");
    // A result without bytes is null, not "". A negative start moves to 0 with the count
    // unchanged, so Mid(-5, 2) gives "ab". The count is limited to what remains: for Mid(2,
    // LONG_MAX) that is 4 bytes, and adding start and count would overflow a long.
    // SubstringAfterLastSeparator also drops blanks at both ends of its result but keeps those
    // inside.
    ExpectAll({
        {"Mid", s.Mid(1, 3), "[bcd]"},
        {"Mid cut at the end", s.Mid(4, 100), "[ef]"},
        {"Mid huge count", s.Mid(2, LONG_MAX), "[cdef]"},
        {"Mid negative start", s.Mid(-5, 2), "[ab]"},
        {"Mid negative count", s.Mid(1, -1), "null"},
        {"Mid start at the end", s.Mid(6, 1), "null"},
        {"Mid start past the end", s.Mid(50), "null"},
        {"Mid to the end", s.Mid(3), "[def]"},
        {"Mid of null", Stringy().Mid(0), "null"},
        {"Left", s.Left(2), "[ab]"},
        {"Left too many", s.Left(99), "[abcdef]"},
        {"Left 0", s.Left(0), "null"},
        {"Left negative", s.Left(-1), "null"},
        {"Right", s.Right(2), "[ef]"},
        {"Right of a two-byte text", Stringy("xy").Right(3), "[xy]"},
        {"Right negative", s.Right(-1), "null"},
        {"after last slash", Stringy("/usr/local/bin ").SubstringAfterLastSeparator('/'), "[bin]"},
        {"after last slash, blanks", Stringy("a/ b c \t").SubstringAfterLastSeparator('/'),
         "[b c]"},
        {"separator at the end", Stringy("a/b/").SubstringAfterLastSeparator('/'), "null"},
        {"no separator", Stringy("abc").SubstringAfterLastSeparator('/'), "null"},
        {"separator in null", Stringy().SubstringAfterLastSeparator('/'), "null"},
    });
}

// TrimLeft works in place, so this takes a copy and returns it, which lets a trim stand inside a
// table of cases.
Stringy TrimmedLeft(Stringy s) {
    s.TrimLeft();
    return s;
}

Stringy Stripped(Stringy s) {
    s.StripLeadingAndTrailingWhite();
    return s;
}

TEST(StringyTest, TrimmingWhiteSpace) {
    // 2 + 200 + 2 = 204 bytes, so trimming is also tried on a text longer than the short literals.
    const std::string longText = " \t" + std::string(200, 'z') + "\r\n";
    // TrimLeft keeps an empty string empty and gives null only when it removed everything; Strip
    // gives null in both cases. White means space, tab, CR and LF, so \v and \f stay. If only
    // white stands before the first NUL, Strip treats the whole string as blank and drops the "ab"
    // behind it, while in " a\0b " the inner NUL and the 'b' are kept.
    ExpectAll({
        {"TrimLeft", TrimmedLeft(Stringy(" \t\r\nab ")), "[ab ]"},
        {"TrimLeft nothing", TrimmedLeft(Stringy("ab")), "[ab]"},
        {"TrimLeft only white", TrimmedLeft(Stringy(" \t")), "null"},
        {"TrimLeft empty stays", TrimmedLeft(Stringy("")), "[]"},
        {"TrimLeft null", TrimmedLeft(Stringy()), "null"},
        {"TrimLeft long", TrimmedLeft(Stringy(longText.c_str())), Bracketed(longText.substr(2))},
        {"Strip", Stripped(Stringy(" \tab c\r\n")), "[ab c]"},
        {"Strip nothing", Stripped(Stringy("ab")), "[ab]"},
        {"Strip only white", Stripped(Stringy(" \n ")), "null"},
        {"Strip empty", Stripped(Stringy("")), "null"},
        {"Strip null", Stripped(Stringy()), "null"},
        {"Strip long", Stripped(Stringy(longText.c_str())), Bracketed(std::string(200, 'z'))},
        {"Strip white before an inner NUL", Stripped(Stringy(" \0ab", 4)), "null"},
        {"Strip keeps inner NUL", Stripped(Stringy(" a\0b ", 5)),
         Bracketed(std::string("a\0b", 3))},
        {"Strip other control bytes", Stripped(Stringy("\vab\f")), "[\vab\f]"},
    });
}

TEST(StringyTest, ReplaceAndCase) {
    Stringy s("a.b.c");
    // The result is the number of bytes replaced, here the two dots.
    EXPECT_EQ(s.Replace('.', '/'), 2U);
    EXPECT_EQ(Show(s), "[a/b/c]");
    EXPECT_EQ(s.Replace('x', 'y'), 0U);
    Stringy null;
    EXPECT_EQ(null.Replace('a', 'b'), 0U);
    EXPECT_TRUE(null.IsNull());

    // 0xC4 is a letter in Latin-1 with the lower-case form 0xE4. It must stay as it is, because
    // only ASCII letters are mapped.
    Stringy mixed("MiXed 123 \xC4");
    mixed.MakeUpper();
    EXPECT_EQ(Show(mixed), "[MIXED 123 \xC4]");
    mixed.MakeLower();
    EXPECT_EQ(Show(mixed), "[mixed 123 \xC4]");
    null.MakeUpper();
    EXPECT_TRUE(null.IsNull());
}

std::vector<std::string> Split(const char* text, char separator, std::uint32_t maximum,
                               bool strip) {
    // The array already holds a piece, which shows that splitting appends to it and leaves earlier
    // elements in place.
    std::vector<Stringy> pieces = {Stringy("kept")};
    const std::uint32_t count =
        Stringy::SplitSeparatedStringsIntoArray(text, separator, pieces, maximum, strip);
    std::vector<std::string> shown;
    for (const Stringy& piece : pieces)
        shown.push_back(Show(piece));
    // The returned count covers the new pieces only, so "kept" accounts for the extra one.
    EXPECT_EQ(count + 1, pieces.size());
    EXPECT_EQ(shown.front(), "[kept]");
    shown.erase(shown.begin());
    return shown;
}

TEST(StringyTest, SplitSeparatedStrings) {
    using Pieces = std::vector<std::string>;
    struct Case {
        const char* name;
        const char* text;
        char separator;
        std::uint32_t maximum;
        bool strip;
        Pieces expected;
    };
    // With an ordinary separator, empty pieces are stored as null and a trailing separator adds
    // one. At the maximum the rest is dropped, not joined to the last piece. With NUL as separator
    // no length is known, so only an empty piece or the maximum ends the list. "ab\0c\0" may have
    // a maximum of 100 because its implicit NUL forms that empty piece; "ab\0c\0d" has none, so
    // its maximum must be 3 at most to stay inside the literal.
    const Case cases[] = {
        {"commas", "a,b,,c", ',', 10, false, {"[a]", "[b]", "null", "[c]"}},
        {"maximum 2", "a,b,,c", ',', 2, false, {"[a]", "[b]"}},
        {"maximum 0", "a,b", ',', 0, false, {}},
        {"null text", nullptr, ',', 10, false, {}},
        {"empty text", "", ',', 10, false, {}},
        {"trailing separator", "a,", ',', 10, false, {"[a]", "null"}},
        {"strip", " a , b ,  ", ',', 10, true, {"[a]", "[b]", "null"}},
        {"no strip", " a , b", ',', 10, false, {"[ a ]", "[ b]"}},
        {"no separator", "abc", ',', 10, false, {"[abc]"}},
        {"NUL-separated", "ab\0c\0d", '\0', 3, false, {"[ab]", "[c]", "[d]"}},
        {"NUL-separated maximum", "ab\0c\0d", '\0', 2, false, {"[ab]", "[c]"}},
        {"NUL-separated ends at an empty piece", "ab\0c\0", '\0', 100, false, {"[ab]", "[c]"}},
        {"NUL-separated strip", " ab \0 c", '\0', 2, true, {"[ab]", "[c]"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text, c.separator, c.maximum, c.strip), c.expected) << c.name;
}

} // namespace
