// binary_string values and their operations: reading hexadecimal and percent-encoded text, single
// bytes, comparisons, searches, concatenation, representability and the casts to "string".
#include "relevance/types/binary/BinaryStringFunctions.h"

#include "foundation/io/encodings/BinaryStringErrors.h"
#include "foundation/io/filelocation/UnrepresentableBinaryString.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "relevance/engine/fingerprint/Fingerprinter.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/binary/tests/BinaryTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace {

TEST(BinaryStringOfTest, ReadsHexadecimalOrPercentEncodedText) {
    const struct {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"414243", "ABC"},
        {"", ""},
        {"00abFF", std::string("\x00\xAB\xFF", 3)},
        {"7f80", "\x7F\x80"},
        {"%41%42", "AB"},
        // Text with "%" is always percent-decoded, even when the rest reads as hexadecimal.
        {"41%42", "41B"},
        {"%4", "%4"},
        {"a%zz", "a%zz"},
        {"%00", std::string(1, '\0')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BytesOf(binary_string_of(Str(c.text))), c.bytes) << c.text;
}

TEST(BinaryStringOfTest, TextThatIsNotHexadecimalThrowsNotValidHEX) {
    for (const char* text : {"abc", "zz", "4G", "4 1", " 41", "41\n", "0x41", "\xC3\xA9"}) {
        try {
            binary_string_of(Str(text));
            ADD_FAILURE() << "no error for " << text;
        } catch (const NotValidHEX& e) {
            EXPECT_STREQ(e.what(), "Input is not valid hexadecimal.") << text;
        }
    }
}

TEST(ByteOfTest, MakesOneByteUpTo255) {
    EXPECT_EQ(BytesOf(byte_of(0)), std::string(1, '\0'));
    EXPECT_EQ(BytesOf(byte_of(65)), "A");
    EXPECT_EQ(BytesOf(byte_of(255)), "\xFF");
    EXPECT_THROW(byte_of(256), NoSuchObject);
    EXPECT_THROW(byte_of(~std::uint64_t(0)), NoSuchObject);
}

TEST(BinaryStringValueTest, LengthCopiesAndFingerprint) {
    EXPECT_EQ(length_of(Binary("ABC")).Value(), 3);
    EXPECT_EQ(length_of(binary_string_of(Str(""))).Value(), 0);
    // Longer than any inline buffer: copies must own their bytes.
    const std::string big(1000, '\x5A');
    binary_string original = Binary(big);
    binary_string copy = original;
    original = Binary("x");
    EXPECT_EQ(BytesOf(copy), big);
    EXPECT_EQ(BytesOf(copy.GetBinaryString()), big);

    Fingerprinter direct;
    Fingerprinter viaValue;
    direct.Accumulate(ConstData(std::string_view("\x01\x02\x80")));
    viaValue << Binary("\x01\x02\x80");
    EXPECT_EQ(viaValue.Sum(), direct.Sum());
}

TEST(BinaryStringRelationTest, ComparesUnsignedBytes) {
    const struct {
        std::string a;
        std::string b;
        bool equal;
        bool less;
    } cases[] = {
        {"", "", true, false},
        {"", std::string(1, '\0'), false, true},
        {"\x80", "\x7F", false, false},
        {"\x7F", "\x80", false, true},
        {"AB", "ABC", false, true},
        {"ABC", "AB", false, false},
        {"AB", std::string("AB\0", 3), false, true},
        {"B", "a", false, true},
        {"ABC", "ABC", true, false},
    };
    for (const auto& c : cases) {
        const binary_string a = Binary(c.a);
        const binary_string b = Binary(c.b);
        EXPECT_EQ(bool(a == b), c.equal) << c.a << " = " << c.b;
        EXPECT_EQ(bool(a < b), c.less) << c.a << " < " << c.b;
        EXPECT_EQ(bool(a <= b), c.less || c.equal) << c.a << " <= " << c.b;
    }
}

TEST(BinaryStringRelationTest, SearchesBytes) {
    const binary_string text = Binary(std::string("\x00\x01\xFF\x02", 4));
    EXPECT_TRUE(StartsWith(text, Binary(std::string(1, '\0'))));
    EXPECT_FALSE(StartsWith(text, Binary("\x01")));
    EXPECT_TRUE(EndsWith(text, Binary("\xFF\x02")));
    EXPECT_FALSE(EndsWith(text, Binary("\xFF")));
    EXPECT_TRUE(Contains(text, Binary("\x01\xFF")));
    EXPECT_FALSE(Contains(text, Binary(std::string("\x02\x00", 2))));
    // The empty part is found everywhere, in the empty value too; nothing else is in the empty.
    for (const binary_string& in : {text, Binary("")}) {
        EXPECT_TRUE(StartsWith(in, Binary("")));
        EXPECT_TRUE(EndsWith(in, Binary("")));
        EXPECT_TRUE(Contains(in, Binary("")));
    }
    EXPECT_FALSE(Contains(Binary(""), Binary("a")));
    EXPECT_FALSE(StartsWith(Binary("a"), Binary("ab")));
}

TEST(BinaryStringRelationTest, ConcatenatesBytes) {
    const binary_string joined = Concatenate(byte_of(0x41), byte_of(0xFF));
    EXPECT_EQ(length_of(joined).Value(), 2);
    EXPECT_EQ(BytesOf(joined), "A\xFF");
    EXPECT_EQ(BytesOf(Concatenate(Binary(""), Binary("x"))), "x");
}

TEST(BinaryStringRepresentableTest, UTF8AndUTF16) {
    const struct {
        std::string bytes;
        bool utf8;
        bool utf16;
    } cases[] = {
        {"", true, true},
        {"\xFF", false, false},
        {"ab", true, true},
        {"abc", true, false},
        {"caf\xC3\xA9", true, false},
        {"\xC3", false, false},
        {"\xED\xA0\x80", false, false},                    // an encoded surrogate
        {std::string("\x00\xD8", 2), false, false},        // an unpaired surrogate unit
        {std::string("\x3D\xD8\x00\xDE", 4), false, true}, // a surrogate pair
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bool(representable_of(Binary(c.bytes))), c.utf8) << c.bytes;
        EXPECT_EQ(bool(representable_in_utf16_of(Binary(c.bytes))), c.utf16) << c.bytes;
    }
}

TEST(BinaryStringCastTest, StringCastNeedsUTF8) {
    EXPECT_EQ(BytesOf(AsString(binary_string_of(Str("414243")))), "ABC");
    EXPECT_EQ(BytesOf(AsString(Binary("caf\xC3\xA9"))), "caf\xC3\xA9");
    EXPECT_EQ(BytesOf(AsString(Binary(""))), "");
    EXPECT_EQ(length_of(AsString(Binary("caf\xC3\xA9"))).Value(), 4);
    for (const char* bytes : {"\xFF", "a\xC3", "\xED\xA0\x80"}) {
        try {
            AsString(Binary(bytes));
            ADD_FAILURE() << "no error";
        } catch (const UnrepresentableBinaryString& e) {
            EXPECT_EQ(typeid(e), typeid(UnrepresentableBinaryStringU8));
        }
    }
}

TEST(BinaryStringCastTest, UTF16CastReadsHostOrderUnits) {
    const char16_t units[] = u"a\u00E9\U0001F600";
    const std::string bytes(reinterpret_cast<const char*>(units), sizeof(units) - 2);
    EXPECT_EQ(BytesOf(AsUTF16String(Binary(bytes))), "a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(BytesOf(AsUTF16String(Binary(""))), "");
    const char16_t lone[] = {0xD800, 0x0061};
    const std::string unpaired(reinterpret_cast<const char*>(lone), sizeof(lone));
    for (const std::string& bad : {std::string("abc"), unpaired}) {
        try {
            AsUTF16String(Binary(bad));
            ADD_FAILURE() << "no error";
        } catch (const UnrepresentableBinaryString& e) {
            EXPECT_EQ(typeid(e), typeid(UnrepresentableBinaryStringU16));
        }
    }
}

TEST(BinaryStringCastTest, LocalCastInAUTF8Locale) {
    const Testing::ScopedLocale utf8("C.UTF-8", LC_CTYPE);
    ASSERT_TRUE(utf8.Active());
    EXPECT_EQ(BytesOf(AsLocalString(Binary("caf\xC3\xA9"))), "caf\xC3\xA9");
    EXPECT_EQ(BytesOf(AsLocalString(Binary(""))), "");
    // Bytes that are not text in the local set fail instead of reaching the string.
    try {
        AsLocalString(Binary("\xFF"));
        ADD_FAILURE() << "no error";
    } catch (const UnrepresentableBinaryString& e) {
        EXPECT_EQ(typeid(e), typeid(UnrepresentableBinaryString));
    }
}

TEST(BinaryStringCastTest, ZqvCastReadsTheContentExchangeSet) {
    const SavedEncodingLabels saved;
    InitializeEncoding("ISO-8859-1", false);
    EXPECT_EQ(BytesOf(AsZqvString(Binary("caf\xE9"))), "caf\xC3\xA9");
    EXPECT_EQ(BytesOf(AsZqvString(Binary(""))), "");

    InitializeEncoding("US-ASCII", false);
    EXPECT_THROW(AsZqvString(Binary("\xE9")), UnrepresentableBinaryString);

    // A UTF-8 set copies its input; malformed bytes must still not become a string.
    InitializeEncoding("UTF-8", false);
    EXPECT_EQ(BytesOf(AsZqvString(Binary("\xC3\xA9"))), "\xC3\xA9");
    EXPECT_THROW(AsZqvString(Binary("\xFF")), UnrepresentableBinaryString);
}

} // namespace
