// Tests of the ASCII sets, case mapping, comparison ignoring case, hex digits and case filters.
#include "foundation/core/bytes/Ascii.h"

#include "foundation/core/exceptions/DebuggableException.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The members of a set, listed byte by byte.
std::vector<int> Members(const ByteSet& set) {
    std::vector<int> members;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int byte = 0; byte < 256; ++byte) {
        if (set.Contains(static_cast<std::uint8_t>(byte))) members.push_back(byte);
    }
    return members;
}

// The bytes for which the predicate holds, in the same ascending order as Members gives them, so
// the two lists are equal exactly when set and predicate agree on all 256 values.
std::vector<int> Where(const std::function<bool(int)>& test) {
    std::vector<int> members;
    for (int byte = 0; byte < 256; ++byte) {
        if (test(byte)) members.push_back(byte);
    }
    return members;
}

struct SetCase {
    const char* name;
    // Held by reference, so the accessors in the table must return sets that outlive it; a set
    // returned by value would be gone before the loop reads it.
    const ByteSet& set;
    std::function<bool(int)> member;
};

TEST(AsciiTest, SetMemberships) {
    auto lower = [](int b) { return b >= 'a' && b <= 'z'; };
    auto upper = [](int b) { return b >= 'A' && b <= 'Z'; };
    auto digit = [](int b) { return b >= '0' && b <= '9'; };
    auto letter = [=](int b) { return lower(b) || upper(b); };
    auto printable = [](int b) { return b >= 0x21 && b <= 0x7E; };
    // Each set is checked against a rule written without ByteSet. The edges differ between similar
    // sets: 0x7F is in Control and Low but not in PlainText, space is in PlainText and also in
    // Unprintable, and 0x0B and 0x0C are Control bytes that WhiteSpace leaves out.
    const std::vector<SetCase> cases = {
        {"Printable", Ascii::Printable(), printable},
        {"Unprintable", Ascii::Unprintable(), [=](int b) { return !printable(b); }},
        {"PlainText", Ascii::PlainText(), [](int b) { return b >= 0x20 && b <= 0x7E; }},
        {"Control", Ascii::Control(), [](int b) { return b <= 0x1F || b == 0x7F; }},
        {"High", Ascii::High(), [](int b) { return b >= 0x80; }},
        {"Low", Ascii::Low(), [](int b) { return b < 0x80; }},
        {"WhiteSpace", Ascii::WhiteSpace(),
         [](int b) { return b == 0x09 || b == 0x0A || b == 0x0D || b == 0x20; }},
        {"LinearWhiteSpace", Ascii::LinearWhiteSpace(),
         [](int b) { return b == 0x09 || b == 0x20; }},
        {"Alphabetic", Ascii::Alphabetic(), letter},
        {"Numeric", Ascii::Numeric(), digit},
        {"Alphanumeric", Ascii::Alphanumeric(), [=](int b) { return letter(b) || digit(b); }},
        {"Punctuation", Ascii::Punctuation(),
         [=](int b) { return printable(b) && !letter(b) && !digit(b); }},
        {"HexDigits", Ascii::HexDigits(),
         [=](int b) { return digit(b) || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F'); }},
        {"Alphabetic_", Ascii::Alphabetic_(), [=](int b) { return letter(b) || b == '_'; }},
        {"Alphanumeric_", Ascii::Alphanumeric_(),
         [=](int b) { return letter(b) || digit(b) || b == '_'; }},
        {"LowercaseAlphabet", Ascii::LowercaseAlphabet(), lower},
        {"UppercaseAlphabet", Ascii::UppercaseAlphabet(), upper},
        {"Newline", Ascii::Newline(), [](int b) { return b == '\r' || b == '\n'; }},
    };
    for (const SetCase& c : cases)
        EXPECT_EQ(Members(c.set), Where(c.member)) << c.name;
}

TEST(AsciiTest, PunctuationRanges) {
    // The gaps between the four ranges are the digits (0x30-0x39), the upper case letters
    // (0x41-0x5A) and the lower case letters (0x61-0x7A).
    const ByteSet expected = ByteSet::Range(0x21, 0x2F) | ByteSet::Range(0x3A, 0x40) |
                             ByteSet::Range(0x5B, 0x60) | ByteSet::Range(0x7B, 0x7E);
    EXPECT_EQ(Ascii::Punctuation(), expected);
    EXPECT_FALSE(Ascii::Printable().Contains(' '));
    EXPECT_TRUE(Ascii::PlainText().Contains(' '));
}

TEST(AsciiTest, CaseTables) {
    EXPECT_TRUE(Ascii::CaseTablesAreCorrect());
    EXPECT_EQ(Ascii::lowercaseTable['A'], 'a');
    EXPECT_EQ(Ascii::lowercaseTable['Z'], 'z');
    EXPECT_EQ(Ascii::lowercaseTable['a'], 'a');
    // '@' (0x40) and '[' (0x5B) are the direct neighbours of A-Z, so a range that is one too wide
    // shows here. '`' and '{' do the same for a-z below.
    EXPECT_EQ(Ascii::lowercaseTable['@'], '@');
    EXPECT_EQ(Ascii::lowercaseTable['['], '[');
    EXPECT_EQ(Ascii::uppercaseTable['z'], 'Z');
    EXPECT_EQ(Ascii::uppercaseTable['`'], '`');
    EXPECT_EQ(Ascii::uppercaseTable['{'], '{');
    // In Latin-1 this byte is a lower case letter with a capital at 0xC0; the tables map ASCII
    // only and must keep it.
    EXPECT_EQ(Ascii::uppercaseTable[0xE0], 0xE0);
}

TEST(AsciiTest, LoweringLeavesNonAsciiBytesAlone) {
    // The literal is split because a hex escape takes in every hex digit after it, so a B straight
    // after \x80 would become part of the escape. C3 80 and C3 A0 are the UTF-8 forms of one
    // letter in upper and lower case, and neither may turn into the other.
    EXPECT_EQ(Ascii::LowerCase(ConstData("\xC3\x80"
                                         "B")),
              "\xC3\x80"
              "b");
    EXPECT_EQ(Ascii::RaiseCase(ConstData("\xC3\xA0"
                                         "b")),
              "\xC3\xA0"
              "B");
    EXPECT_EQ(Ascii::LowerCase(ConstData("Content-Type: X")), "content-type: x");
    EXPECT_EQ(Ascii::RaiseCase(ConstData("Content-Type: x")), "CONTENT-TYPE: X");
    EXPECT_EQ(Ascii::LowerCase(ConstData()), "");
}

TEST(AsciiTest, LoweringIntoAShortRangeWritesWhatFitsThenThrows) {
    std::array<std::uint8_t, 3> storage = {'-', '-', '-'};
    // The output range covers two of the three stored bytes. 'a' and 'b' are written before the
    // exception, and the remaining '-' shows that nothing lands beyond the range.
    EXPECT_THROW(Ascii::LowerCase(ConstData("ABC"), Data(storage.data(), 2)), DataOverflow);
    EXPECT_EQ(std::string(storage.begin(), storage.end()), "ab-");

    // Output longer than the input is no error; the bytes after the mapped text keep their values.
    std::array<std::uint8_t, 4> roomy = {'-', '-', '-', '-'};
    Ascii::RaiseCase(ConstData("ab"), Data(roomy.data(), roomy.size()));
    EXPECT_EQ(std::string(roomy.begin(), roomy.end()), "AB--");
}

TEST(AsciiTest, MappingInPlace) {
    std::string text = "MiXeD";
    const Data bytes(text.data(), text.size());
    // Source and destination are the same bytes, which works only while each byte is read before
    // its place is written.
    Ascii::LowerCase(bytes, bytes);
    EXPECT_EQ(text, "mixed");
}

TEST(AsciiTest, LoweringFilterMovesWhatFits) {
    std::array<std::uint8_t, 4> storage{};
    Buffer out(Data(storage.data(), storage.size()));
    ConstBuffer in(ConstData("ABCDEFGHIJ"));
    // Without arguments LowerCase returns the filter, and the second parentheses run it. Four
    // bytes of room take "abcd" and leave the six bytes E to J in the read window.
    Ascii::LowerCase()(in, out);
    EXPECT_TRUE(out.IsFull());
    EXPECT_EQ(in.Size(), 6U);
    EXPECT_EQ(std::string(storage.begin(), storage.end()), "abcd");
    // Input that did not fit stays with the caller in the read window, so the filter itself has
    // nothing pending.
    EXPECT_TRUE(Ascii::LowerCase().Flushed());
}

TEST(AsciiTest, FiltersWorkThroughTheBaseInterface) {
    std::array<std::uint8_t, 8> storage{};
    // Through the base reference the call picks the range form, which wraps both ranges in windows
    // and then calls the virtual operator, so the case mapping still runs.
    DataFilter& raise = Ascii::RaiseCase();
    EXPECT_EQ(MakeString(raise(ConstData("mixed Up"), Data(storage.data(), storage.size()))),
              "MIXED UP");
    DataFilter& lower = Ascii::LowerCase();
    // With room for two bytes the filter stops after "ab" and does not throw, unlike LowerCase
    // when it is given an output range.
    EXPECT_EQ(MakeString(lower(ConstData("ABC"), Data(storage.data(), 2))), "ab");
}

TEST(AsciiTest, IsLowercaseAndIsUppercase) {
    // Only a letter of the other case makes the answer false; digits, '-' and non-ASCII bytes
    // count for neither case. Empty text therefore passes both tests below.
    EXPECT_TRUE(Ascii::IsLowercase(ConstData("abc-1\xC3\x80")));
    EXPECT_FALSE(Ascii::IsLowercase(ConstData("abC")));
    EXPECT_TRUE(Ascii::IsUppercase(ConstData("ABC-1\xC3\xA0")));
    EXPECT_FALSE(Ascii::IsUppercase(ConstData("Abc")));
    EXPECT_TRUE(Ascii::IsLowercase(ConstData()));
    EXPECT_TRUE(Ascii::IsUppercase(ConstData()));
}

// A pair of texts with the exact results expected when both are compared as lower case and as
// upper case: the difference of the first unequal mapped bytes, or -1 or 1 when one text is a
// prefix of the other.
struct CaseCompareCase {
    const char* a;
    const char* b;
    long lower;
    long upper;
};

TEST(AsciiTest, CompareIgnoringCase) {
    // The choice of case can reverse an order: '_' is 95, so against "A" it gives 95 - 97 = -2 in
    // lower case but 95 - 65 = 30 in upper case. The last row gives 195 - 227 = -32, which needs
    // unsigned bytes that are not folded.
    const std::vector<CaseCompareCase> cases = {
        {"abc", "ABD", 'c' - 'd', 'C' - 'D'},
        {"ab", "abc", -1, -1},
        {"ABC", "ab", 1, 1},
        {"Content-Type", "content-type", 0, 0},
        {"", "", 0, 0},
        {"_", "A", '_' - 'a', '_' - 'A'}, // '_' lies between the upper and lower case letters
        {"\xC3", "\xE3", 0xC3 - 0xE3, 0xC3 - 0xE3},
    };
    for (const CaseCompareCase& c : cases) {
        const ConstData a(std::string_view(c.a));
        const ConstData b(std::string_view(c.b));
        EXPECT_EQ(Ascii::CompareLowercase(a, b), c.lower) << c.a << " / " << c.b;
        EXPECT_EQ(Ascii::CompareUppercase(a, b), c.upper) << c.a << " / " << c.b;
        // Equality has to agree with a comparison result of zero, whichever sign the unequal pairs
        // have.
        EXPECT_EQ(Ascii::EqualIgnoringCase(a, b), c.lower == 0) << c.a << " / " << c.b;
    }
}

TEST(AsciiTest, CompareLowercaseOfCStrings) {
    EXPECT_EQ(Ascii::CompareLowercase("abc", "ABD"), 'c' - 'd');
    EXPECT_EQ(Ascii::CompareLowercase("ABC", "abc"), 0);
    // For C strings where one is a prefix of the other, only the sign is fixed here, not the exact
    // value.
    EXPECT_LT(Ascii::CompareLowercase("ab", "abc"), 0);
    EXPECT_GT(Ascii::CompareLowercase("abc", "AB"), 0);
    // A null pointer compares as an empty string.
    EXPECT_EQ(Ascii::CompareLowercase(nullptr, ""), 0);
}

TEST(AsciiTest, HexDigits) {
    const std::vector<std::pair<char, std::uint32_t>> values = {
        {'0', 0}, {'9', 9}, {'a', 10}, {'A', 10}, {'f', 15}, {'F', 15}, {'c', 12}};
    for (auto [digit, value] : values) {
        EXPECT_EQ(Ascii::HexDigitValue(static_cast<std::uint8_t>(digit)), value) << digit;
    }
    // The round trip alone would also pass with upper case digits, because HexDigitValue accepts
    // both cases; the checks after the loop fix the output as lower case.
    for (std::uint32_t value = 0; value < 16; ++value) {
        EXPECT_EQ(Ascii::HexDigitValue(Ascii::HexDigit(value)), value);
    }
    EXPECT_EQ(Ascii::HexDigit(11), 'b');
    EXPECT_EQ(Ascii::HexDigit(0), '0');
    EXPECT_EQ(Ascii::HexDigit(15), 'f');
}

} // namespace
