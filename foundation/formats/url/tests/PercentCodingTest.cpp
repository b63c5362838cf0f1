// Tests of one-shot percent coding in its plain, UTF-8 and named-encoding flavours.
#include "foundation/formats/url/PercentCoding.h"

#include "foundation/formats/url/tests/URLTestText.h"
#include "foundation/text/charset/ICUResult.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace URLTestText;

// One byte per character: é is E9 here but C3 A9 in UTF-8, so the expected bytes below show
// whether a conversion took place.
const IANANamedTextEncoding latin1("ISO-8859-1");

// Copies the units unconverted, so that an E9 in the result is compared as that single byte.
std::string Bytes(const AutoUString<IANANamedTextEncoding>& text) {
    return std::string(reinterpret_cast<const char*>(text.begin()), text.SizeInUnits());
}

TEST(PercentCodingTest, DefaultSetEscapesAllButUnreserved) {
    EXPECT_EQ(Str(PercentEncodeUTF8(U8(" \xc3\xa9")).Ref()), "%20%c3%a9");
    EXPECT_EQ(Str(PercentEncodeUTF8(U8("abcXYZ019-._~")).Ref()), "abcXYZ019-._~");
    // '/' and '%' are escaped too, so the input counts as plain text: an escape already in it
    // would be escaped again.
    EXPECT_EQ(Str(PercentEncodeUTF8(U8("a/b%")).Ref()), "a%2fb%25");
    EXPECT_TRUE(PercentEncodeUTF8(U8("")).IsEmpty());
    EXPECT_TRUE(PercentDecodeUTF8(U8("")).IsEmpty());
}

TEST(PercentCodingTest, DecodingReadsEitherCaseAndKeepsMalformedEscapes) {
    EXPECT_EQ(Str(PercentDecodeUTF8(U8("%41%4a%4A%zz%4")).Ref()), "AJJ%zz%4");
    // The first '%' has no two digits after it and stays; '+' stays a plus, as turning it into a
    // space belongs to form queries.
    EXPECT_EQ(Str(PercentDecodeUTF8(U8("%%41+")).Ref()), "%A+");
}

TEST(PercentCodingTest, LengthsMatchTheCodedForms) {
    const std::string text = "a/b";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // 'a' and 'b' take one byte each and "%2f" takes three: 5.
    EXPECT_EQ(PercentEncodedLength(bytes, bytes + 3, URLEncoder::Unreserved()), 5U);
    EXPECT_EQ(PercentEncodedLength(bytes, bytes, URLEncoder::Unreserved()), 0U);
    const std::string encoded = "%41%zz%4";
    const auto* first = reinterpret_cast<const unsigned char*>(encoded.data());
    // "%41" shrinks to one byte, while the broken "%zz" and "%4" keep their three and two: 6. The
    // length has to match what PercentDecode really yields, checked next.
    EXPECT_EQ(PercentDecodedLength(first, first + encoded.size()), 6U);
    EXPECT_EQ(PercentDecode(ConstData(encoded)).size(), 6U);
}

TEST(PercentCodingTest, BinaryBytesRoundTrip) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    const std::string encoded = PercentEncode(ConstData(all));
    // The unreserved bytes are 52 letters, 10 digits and "-._~", 66 in all, and stay single; the
    // other 190 become three bytes each.
    EXPECT_EQ(encoded.size(), 66 + 3 * 190U);
    EXPECT_EQ(encoded.substr(0, 6), "%00%01");
    EXPECT_EQ(PercentDecode(ConstData(encoded)), all);
    // The set names the bytes to leave alone, so an empty one escapes even letters.
    EXPECT_EQ(PercentEncode(ConstData("a b"), ByteSet()), "%61%20%62");
}

TEST(PercentCodingTest, NamedTextKeepsItsLabel) {
    const std::string text = "caf\xe9";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // No character set conversion happens here: the byte E9 is escaped as it is, and the label
    // only travels along with the text.
    const AutoUString<IANANamedTextEncoding> encoded =
        PercentEncodeNamed(UStringRef<IANANamedTextEncoding>(latin1, bytes, bytes + text.size()));
    EXPECT_EQ(Bytes(encoded), "caf%e9");
    EXPECT_TRUE(encoded.Encoding() == latin1);
    const AutoUString<IANANamedTextEncoding> decoded = PercentDecodeNamed(encoded.Ref());
    EXPECT_EQ(Bytes(decoded), text);
    EXPECT_TRUE(decoded.Encoding() == latin1);
}

TEST(PercentCodingTest, EncodesAndDecodesThroughANamedCharacterSet) {
    // Conversion comes before escaping, so é turns into the single byte E9 and one escape;
    // escaping first would give "%c3%a9".
    EXPECT_EQ(Str(PercentEncodeToUTF8WithEncoding(U8("caf\xc3\xa9 x"), latin1,
                                                  URLEncoder::Unreserved(), CharacterSet::Stop)
                      .Ref()),
              "caf%e9%20x");
    // The reverse order: the escape yields the byte E9, which is then read as ISO-8859-1 and
    // returned as UTF-8.
    EXPECT_EQ(Str(PercentDecodeToUTF8WithEncoding(U8("caf%E9"), latin1, CharacterSet::Stop).Ref()),
              "caf\xc3\xa9");
    // The euro sign has no place in ISO-8859-1.
    EXPECT_THROW(PercentEncodeToUTF8WithEncoding(U8("\xe2\x82\xac"), latin1,
                                                 URLEncoder::Unreserved(), CharacterSet::Stop),
                 CharacterSetResult);
    // The substitute is '?', which is not unreserved and therefore comes out escaped.
    EXPECT_EQ(
        Str(PercentEncodeToUTF8WithEncoding(U8("\xe2\x82\xac"), latin1, URLEncoder::Unreserved(),
                                            CharacterSet::Substitute)
                .Ref()),
        "%3f");
}

TEST(PercentCodingTest, EncodedUTF8IsReExpressedInAnotherSet) {
    // Plain runs are converted as text; escaped runs are decoded, converted and escaped again.
    const AutoUString<IANANamedTextEncoding> result =
        PercentEncodedUTF8ToEncoding(U8("caf%c3%a9/\xc3\xa9%zz%4"), latin1, CharacterSet::Stop);
    EXPECT_EQ(Bytes(result), "caf%e9/\xe9%25%7a%7a%25%34");
    EXPECT_TRUE(result.Encoding() == latin1);
    // A character the set cannot hold: plain runs follow the action, escaped runs substitute.
    EXPECT_EQ(Bytes(PercentEncodedUTF8ToEncoding(U8("%e2%82%ac"), latin1, CharacterSet::Stop)),
              "%3f");
    EXPECT_THROW(PercentEncodedUTF8ToEncoding(U8("\xe2\x82\xac"), latin1, CharacterSet::Stop),
                 CharacterSetResult);
    EXPECT_TRUE(PercentEncodedUTF8ToEncoding(U8(""), latin1, CharacterSet::Stop).IsEmpty());
}

} // namespace
