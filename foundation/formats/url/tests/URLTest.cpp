// Tests of the URL value: construction, the name test, equality and order.
#include "foundation/formats/url/URL.h"

#include "foundation/formats/url/IsUSAscii.h"
#include "foundation/formats/url/tests/URLTestText.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace URLTestText;

TEST(URLTest, ByteInputMustBeAsciiButTextIsTakenAsItIs) {
    EXPECT_THROW(URL(ConstData("s://h/\x80")), URLNonAscii);
    EXPECT_EQ(Str(URL(U8("s://h/\x80"))), "s://h/\x80");
    URL url;
    EXPECT_TRUE(url.UText().IsEmpty());
    url = ConstData("s://h/a");
    EXPECT_EQ(Str(url), "s://h/a");
    EXPECT_THROW(url = ConstData("\xff"), URLNonAscii);
    EXPECT_EQ(Str(url), "s://h/a"); // unchanged by the refused assignment
    url = U8("x\xff");
    EXPECT_EQ(Str(url), "x\xff");
    EXPECT_EQ(Str(URLPath(url)), "x\xff");
}

TEST(URLTest, IsUSAsciiLooksForTheTopBit) {
    EXPECT_TRUE(IsUSAscii(ConstData("")));
    EXPECT_TRUE(IsUSAscii(ConstData("\x7f\x01 az")));
    EXPECT_FALSE(IsUSAscii(ConstData("a\x80")));
    EXPECT_FALSE(IsUSAscii(ConstData("\xff")));
    // One high byte at every place of texts shorter and longer than a word, and of a range that
    // does not begin on a word boundary.
    for (std::size_t length = 1; length <= 20; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            std::string text(length + 1, 'a');
            text[1 + at] = '\x80';
            const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
            EXPECT_FALSE(IsUSAscii(bytes + 1, bytes + 1 + length)) << length << " " << at;
            EXPECT_TRUE(IsUSAscii(bytes + 1, bytes + 1 + at)) << length << " " << at;
        }
        const std::string plain(length, '\x7f');
        EXPECT_TRUE(IsUSAscii(ConstData(plain.data(), plain.size()))) << length;
    }
}

TEST(URLTest, EndsWithDecodesTheLastSegment) {
    EXPECT_TRUE(MakeURL("s://h/d/a%20b").EndsWith(U8("a b")));
    EXPECT_FALSE(MakeURL("s://h/d/a%20b?x=1").EndsWith(U8("a b")));
    EXPECT_TRUE(MakeURL("s://h/d/a%20b?x/y").EndsWith(U8("y")));
    EXPECT_TRUE(MakeURL("name").EndsWith(U8("name")));
    EXPECT_TRUE(MakeURL("s://h/d/").EndsWith(U8("")));
    EXPECT_FALSE(MakeURL("s://h/d/ab").EndsWith(U8("b")));
    EXPECT_TRUE(MakeURL("s://h/%zz").EndsWith(U8("%zz")));
}

TEST(URLTest, EqualityComparesPartsWhenTextsDiffer) {
    EXPECT_TRUE(MakeURL("s://h/%41") == MakeURL("s://h/A"));
    EXPECT_FALSE(MakeURL("s://h") == MakeURL("s://h:80"));
    EXPECT_TRUE(MakeURL("x") == MakeURL("x"));
    EXPECT_FALSE(MakeURL("s://h/a") == MakeURL("s://h/b"));
}

TEST(URLTest, EqualURLsAreNeverOrdered) {
    const URL a = MakeURL("s://h/%41");
    const URL b = MakeURL("s://h/A");
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(MakeURL("s://h/a") < MakeURL("s://h/b"));
    EXPECT_FALSE(MakeURL("s://h/b") < MakeURL("s://h/a"));
    const std::set<URL> urls = {a, b, MakeURL("s://h/B")};
    EXPECT_EQ(urls.size(), 2U);
}

} // namespace
