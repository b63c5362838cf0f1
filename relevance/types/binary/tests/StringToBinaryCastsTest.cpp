// The casts of strings to byte strings, and back again where a cast the other way exists.
#include "relevance/types/binary/StringToBinaryCasts.h"

#include "foundation/text/charset/ICUResult.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "foundation/text/transcoding/InvalidTextEncoding.h"
#include "relevance/types/binary/BinaryStringFunctions.h"
#include "relevance/types/binary/tests/BinaryTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace {

TEST(StringToBinaryCastsTest, UTF8BytesAreTheStringsBytes) {
    for (const std::string text : {"", "abc", "caf\xC3\xA9"}) {
        EXPECT_EQ(BytesOf(AsBinaryString(Str(text))), text);
        EXPECT_EQ(BytesOf(AsBinaryUTF8String(Str(text))), text);
    }
}

TEST(StringToBinaryCastsTest, UTF16BytesAreInHostOrderAndCastBack) {
    const binary_string abc = AsBinaryUTF16String(Str("abc"));
    if constexpr (std::endian::native == std::endian::little)
        EXPECT_EQ(BytesOf(abc), std::string("a\0b\0c\0", 6));
    else
        EXPECT_EQ(BytesOf(abc), std::string("\0a\0b\0c", 6));
    EXPECT_EQ(BytesOf(AsUTF16String(abc)), "abc");

    // A character above U+FFFF takes a surrogate pair: four bytes.
    const std::string grin = "\xF0\x9F\x98\x80";
    EXPECT_EQ(AsBinaryUTF16String(Str(grin)).Length(), 4u);
    const std::string mixed = "a\xC3\xA9\xE2\x82\xAC" + grin;
    EXPECT_EQ(BytesOf(AsUTF16String(AsBinaryUTF16String(Str(mixed)))), mixed);
    EXPECT_EQ(AsBinaryUTF16String(Str("")).Length(), 0u);
}

TEST(StringToBinaryCastsTest, CharacterAbove127IsOneByteThatIsNotUTF16Text) {
    const inspector_string e9 = character_of(233);
    EXPECT_EQ(BytesOf(AsBinaryString(e9)), "\xE9");
    EXPECT_EQ(BytesOf(AsBinaryUTF8String(e9)), "\xE9");
    EXPECT_THROW(AsBinaryUTF16String(e9), InvalidTextEncoding);
    // Other malformed UTF-8: an encoded surrogate, a stray continuation byte, a cut sequence.
    for (const char* bad : {"\xED\xA0\x80", "a\x80", "\xE2\x82"})
        EXPECT_THROW(AsBinaryUTF16String(Str(bad)), InvalidTextEncoding) << bad;
}

TEST(StringToBinaryCastsTest, LocalBytesInAUTF8Locale) {
    const Testing::ScopedLocale utf8("C.UTF-8", LC_CTYPE);
    ASSERT_TRUE(utf8.Active());
    EXPECT_EQ(BytesOf(AsBinaryLocalString(Str("caf\xC3\xA9"))), "caf\xC3\xA9");
    EXPECT_EQ(BytesOf(AsBinaryLocalString(Str(""))), "");
}

TEST(StringToBinaryCastsTest, ZqvBytesAreInTheContentExchangeSet) {
    const SavedEncodingLabels saved;
    InitializeEncoding("ISO-8859-1", false);
    const binary_string latin1 = AsBinaryZqvString(Str("caf\xC3\xA9"));
    EXPECT_EQ(BytesOf(latin1), "caf\xE9");
    EXPECT_EQ(BytesOf(AsZqvString(latin1)), "caf\xC3\xA9");
    EXPECT_EQ(AsBinaryZqvString(Str("")).Length(), 0u);
    // The euro sign is not in ISO-8859-1: the conversion stops with the converter's result.
    EXPECT_THROW(AsBinaryZqvString(Str("\xE2\x82\xAC")), CharacterSetResult);

    InitializeEncoding("windows-1252", false);
    EXPECT_EQ(BytesOf(AsBinaryZqvString(Str("\xE2\x82\xAC"))), "\x80");
}

} // namespace
