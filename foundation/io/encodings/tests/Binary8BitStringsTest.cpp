// Byte strings: joining, splitting, replacing, comparing and searching bytes; the UTF-8 and
// UTF-16 views and their refusals; hexadecimal both ways, malformed hexadecimal included.
#include "foundation/io/encodings/Binary8BitStrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

BinaryRef B(const std::string& bytes) {
    const auto* begin = reinterpret_cast<const Binary8Bit::Unit*>(bytes.data());
    return BinaryRef(begin, begin + bytes.size());
}

template <class E>
std::string Bytes(UStringRef<E> text) {
    return std::string(reinterpret_cast<const char*>(text.begin()),
                       text.SizeInUnits() * sizeof(typename E::Unit));
}

std::vector<std::string> Texts(const std::vector<BinaryRef>& pieces) {
    std::vector<std::string> texts;
    for (const BinaryRef& piece : pieces)
        texts.push_back(Bytes(piece));
    return texts;
}

TEST(BinaryStrings, ConcatenateAndJoin) {
    const std::string a = "a\x00"s, b = "\xFF"
                                        "b"s;
    EXPECT_EQ(Bytes((B(a) + B(b)).Ref()), a + b);
    const std::string sep = ","s;
    EXPECT_EQ(Bytes(Join(std::vector<BinaryRef>{B(a), B(""), B(b)}, B(sep)).Ref()), a + ",," + b);
    EXPECT_EQ(Bytes(Join(std::vector<BinaryRef>{}, B(sep)).Ref()), "");
    std::vector<CopiedUString<Binary8Bit>> copies;
    copies.emplace_back(B(a));
    copies.emplace_back(B(std::string(100, 'z')));
    EXPECT_EQ(Bytes(Join(copies, B("--")).Ref()), a + "--" + std::string(100, 'z'));
}

TEST(BinaryStrings, SplitKeepsOrDropsEmptyPiecesAndRefusesTrimming) {
    const std::string text = "a,,b"s;
    EXPECT_EQ(Texts(Split(B(text), B(","), false, true)), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(Texts(Split(B(text), B(","), false, false)), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Texts(Split(B(",x,"), B(","), false, true)), (std::vector<std::string>{"", "x", ""}));
    EXPECT_EQ(Texts(Split(B("abc"), B(""), false, false)), (std::vector<std::string>{"abc"}));
    EXPECT_TRUE(Split(B(""), B(","), false, false).empty());
    EXPECT_EQ(Split(B(""), B(","), false, true).size(), 1u);
    EXPECT_THROW(Split(B(text), B(","), true, true), BinaryManipulationNotSupported);
    EXPECT_THROW(TrimAsciiWhitespace(B(" a ")), BinaryManipulationNotSupported);
    try {
        TrimAsciiWhitespace(B(""));
    } catch (const BinaryManipulationNotSupported& e) {
        EXPECT_STREQ(e.what(), "Operation not supported for Binary data.");
    }
}

TEST(BinaryStrings, ReplaceWithoutOverlap) {
    EXPECT_EQ(Bytes(Replace(B("aaaa"), B("aa"), B("b")).Ref()), "bb");
    EXPECT_EQ(Bytes(Replace(B("xaax"), B("a"), B("")).Ref()), "xx");
    EXPECT_EQ(Bytes(Replace(B("\x00\x01\x00"s), B("\x00"s), B("zz")).Ref()), "zz\x01zz");
    EXPECT_EQ(Bytes(Replace(B("abc"), B(""), B("X")).Ref()), "abc");
    EXPECT_EQ(Bytes(Replace(B("abc"), B("abcd"), B("X")).Ref()), "abc");
}

TEST(BinaryStrings, CompareAsUnsignedBytesAndSearch) {
    EXPECT_TRUE(B("AB") < B("AB\x00"s));
    EXPECT_TRUE(B("\x7F") < B("\x80"));
    EXPECT_TRUE(B("") < B("\x00"s));
    EXPECT_TRUE(B("ab") <= B("ab"));
    EXPECT_TRUE(B("") == B(""));
    EXPECT_TRUE(B("a\x00"s) != B("a"));
    EXPECT_TRUE(Contains(B("x\x00y"s), B("\x00"s)));
    EXPECT_TRUE(Contains(B(""), B("")));
    EXPECT_TRUE(StartsWith(B("\xFF\xFE"), B("\xFF")));
    EXPECT_FALSE(EndsWith(B("ab"), B("xab")));
}

TEST(BinaryStrings, UnicodeViewsOnlyOfValidText) {
    EXPECT_TRUE(IsUTF8(B("")));
    EXPECT_FALSE(IsUTF8(B("\xFF")));
    EXPECT_TRUE(IsUTF8(B("caf\xC3\xA9")));
    EXPECT_EQ(Bytes(MakeUTF8Ref(B("caf\xC3\xA9"))), "caf\xC3\xA9");
    EXPECT_EQ(Bytes(ToUTF8(B("ok")).Ref()), "ok");
    EXPECT_THROW(MakeUTF8Ref(B("\xC3")), UnrepresentableBinaryStringU8);
    EXPECT_THROW(ToUTF8(B("\xFF")), UnrepresentableBinaryString);

    EXPECT_TRUE(IsUTF16(B("")));
    EXPECT_FALSE(IsUTF16(B("abc")));
    const AutoUString<UTF16> units = ToUTF16(B("A\x00\xE9\x00"s));
    ASSERT_EQ(units.SizeInUnits(), 2u);
    EXPECT_EQ(units.begin()[0], u'A');
    EXPECT_EQ(units.begin()[1], u'\u00E9');
    EXPECT_FALSE(IsUTF16(B("\x00\xD8"s)));
    EXPECT_THROW(ToUTF16(B("\x00\xD8"s)), UnrepresentableBinaryStringU16);
    // Bytes that start at an odd address are read as units all the same.
    const std::string shifted = "xA\x00"
                                "B\x00"s;
    EXPECT_EQ(Bytes(ConvertFromUTF16(B(shifted).Middle(1, 5)).Ref()), "AB");
}

TEST(BinaryStrings, ConvertBetweenUTF16AndBytes) {
    const std::u16string text = u"h\u00E9";
    const UStringRef<UTF16> view(reinterpret_cast<const UTF16::Unit*>(text.data()),
                                 reinterpret_cast<const UTF16::Unit*>(text.data()) + text.size());
    const AutoUString<Binary8Bit> bytes = ToBinary8Bit(view);
    EXPECT_EQ(bytes.SizeInUnits(), 4u);
    EXPECT_EQ(Bytes(ConvertFromUTF16(bytes.Ref()).Ref()), "h\xC3\xA9");
    EXPECT_EQ(ConvertFromUTF16(B("")).SizeInUnits(), 0u);
    EXPECT_THROW(ConvertFromUTF16(B("abc")), BinaryManipulationNotSupported);
    EXPECT_THROW(ConvertFromUTF16(B("\x00\xDC"s)), BinaryManipulationNotSupported);
    EXPECT_EQ(Bytes(MakeBinary8Bit8Ref(U8("\xC3\xA9"))), "\xC3\xA9");
}

TEST(BinaryStrings, HexadecimalBothWays) {
    EXPECT_EQ(Bytes(MakeHexFromBinary8Bit(B("\x00\xAB\xFF"s)).Ref()), "00abff");
    EXPECT_EQ(Bytes(MakeHexFromBinary8Bit(B("")).Ref()), "");
    EXPECT_EQ(Bytes(MakeBinary8BitFromHex(U8("00AbfF")).Ref()), "\x00\xAB\xFF"s);
    EXPECT_EQ(MakeBinary8BitFromHex(U8("")).SizeInUnits(), 0u);
    const std::string long_(200, '7');
    EXPECT_EQ(Bytes(MakeBinary8BitFromHex(EncodingCast<UStringRef<UTF8>>(long_)).Ref()),
              std::string(100, '\x77'));
    for (const char* bad : {"abc", "zz", "0x", "0 ", "g0", "\xC3\xA9"}) {
        EXPECT_THROW(MakeBinary8BitFromHex(EncodingCast<UStringRef<UTF8>>(bad)), NotValidHEX)
            << bad;
    }
    try {
        MakeBinary8BitFromHex(U8("q"));
    } catch (const NotValidHEX& e) {
        EXPECT_STREQ(e.what(), "Input is not valid hexadecimal.");
        EXPECT_FALSE(e.HasOwnMessage());
    }
    EXPECT_TRUE(NotValidHEX(U8("other")).HasOwnMessage());
}

} // namespace
