// Tests of the URL byte sets and the percent-encoding filter.
#include "foundation/formats/url/URLEncoder.h"

#include "foundation/formats/url/PercentCoding.h"
#include "foundation/formats/url/tests/URLTestText.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using namespace URLTestText;

std::string Members(const ByteSet& set) {
    std::string members;
    for (unsigned byte = 0; byte < 256; ++byte)
        if (set.Contains(static_cast<std::uint8_t>(byte))) members += static_cast<char>(byte);
    return members;
}

std::string Encoded(const std::string& text, const ByteSet& set) {
    return Str(PercentEncodeUTF8(Ref(text), set).Ref());
}

TEST(URLEncoderTest, ByteSetsHoldExactlyTheirProductions) {
    const std::string alnum = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    struct Case {
        const ByteSet& set;
        std::size_t size;
        std::string sample;   // members
        std::string excluded; // non-members
    };
    const Case cases[] = {
        {URLEncoder::Unreserved(), 66, alnum + "-._~", "%!:/ \x7f\x80"},
        {URLEncoder::SubDelims(), 11, "!$&'()*+,;=", "%a:/"},
        {URLEncoder::GenDelims(), 7, "#/:?@[]", "%a!"},
        {URLEncoder::Reserved(), 18, "#/:?@[]!$&'()*+,;=", "%a~"},
        {URLEncoder::PChar(), 80, alnum + "-._~!$&'()*+,;=:@%", "/?#[] \""},
        {URLEncoder::Query(), 82, "/?:@%!", "#[] "},
        {URLEncoder::Fragment(), 82, "/?:@%!", "#[] "},
        {URLEncoder::SegmentNc(), 79, "@%!;", ":/?#"},
        {URLEncoder::Regname(), 78, "%!;=", ":@/?#"},
        {URLEncoder::UserInfo(), 79, ":%!;=", "@/?#"},
        {URLEncoder::PlainTextNoPercent(), 94, " ~!\"#/", "%\x1f\x7f\x80"},
    };
    for (const Case& c : cases) {
        const std::string members = Members(c.set);
        EXPECT_EQ(members.size(), c.size) << members;
        for (char byte : c.sample)
            EXPECT_TRUE(c.set.Contains(static_cast<std::uint8_t>(byte))) << members << " " << byte;
        for (char byte : c.excluded)
            EXPECT_FALSE(c.set.Contains(static_cast<std::uint8_t>(byte))) << members << " " << byte;
    }
    EXPECT_EQ(Members(URLEncoder::Query()), Members(URLEncoder::Fragment()));
}

TEST(URLEncoderTest, EscapesBytesOutsideTheSetInLowerCase) {
    EXPECT_EQ(Encoded("a b/c?", URLEncoder::PChar()), "a%20b%2fc%3f");
    EXPECT_EQ(Encoded("a b/c?", URLEncoder::Query()), "a%20b/c?");
    EXPECT_EQ(Encoded("a:b", URLEncoder::SegmentNc()), "a%3ab");
    EXPECT_EQ(Encoded("a:b", URLEncoder::PChar()), "a:b");
    EXPECT_EQ(Encoded("\xc3\xa9\xff", URLEncoder::Unreserved()), "%c3%a9%ff");
    EXPECT_EQ(Encoded("[]\x7f", URLEncoder::PChar()), "%5b%5d%7f");
    EXPECT_EQ(Encoded("", URLEncoder::PChar()), "");
}

TEST(URLEncoderTest, PercentPassesEverySetThatAllowsEscapes) {
    for (const ByteSet* set :
         {&URLEncoder::PChar(), &URLEncoder::Query(), &URLEncoder::Fragment(),
          &URLEncoder::SegmentNc(), &URLEncoder::Regname(), &URLEncoder::UserInfo()})
        EXPECT_EQ(Encoded("100%", *set), "100%");
    EXPECT_EQ(Encoded("100%", URLEncoder::Unreserved()), "100%25");
    EXPECT_EQ(Encoded("100%", URLEncoder::PlainTextNoPercent()), "100%25");
}

TEST(URLEncoderTest, OutputOfOneByteAtATimeFinishesEscapesOverLaterCalls) {
    URLEncoder encoder(URLEncoder::Unreserved());
    ConstBuffer in(ConstData(" "));
    std::string out;
    for (int call = 0; call < 3; ++call) {
        std::uint8_t byte = 0;
        Buffer window(Data(&byte, 1));
        encoder(in, window);
        ASSERT_TRUE(window.IsFull());
        out += static_cast<char>(byte);
        EXPECT_EQ(encoder.Flushed(), call == 2) << call;
    }
    EXPECT_EQ(out, "%20");
    EXPECT_TRUE(in.IsEmpty());
}

TEST(URLEncoderTest, FlushWritesOwedDigitsAsRoomAllows) {
    URLEncoder encoder(URLEncoder::Unreserved());
    std::array<std::uint8_t, 8> storage{};
    Buffer first(Data(storage.data(), 2));
    encoder(ConstData("a/"), first); // "a%" fits, both digits are owed
    EXPECT_FALSE(encoder.Flushed());
    Buffer rest(Data(storage.data() + 2, 1));
    encoder.Flush(rest);
    EXPECT_FALSE(encoder.Flushed());
    Buffer last(Data(storage.data() + 3, 5));
    encoder.Flush(last);
    EXPECT_TRUE(encoder.Flushed());
    EXPECT_EQ(std::string(storage.begin(), storage.begin() + 4), "a%2f");
    EXPECT_EQ(last.Cursor(), storage.data() + 4);
}

TEST(URLEncoderTest, EncodedLengthAndIsEncoded) {
    EXPECT_EQ(URLEncoder::EncodedLength(U8("a b\xc3\xa9"), URLEncoder::Unreserved()), 11U);
    EXPECT_EQ(URLEncoder::EncodedLength(U8(""), URLEncoder::Unreserved()), 0U);
    EXPECT_TRUE(URLEncoder::IsEncoded(U8("a%20b"), URLEncoder::Unreserved()));
    EXPECT_TRUE(URLEncoder::IsEncoded(U8("%zz"), URLEncoder::Unreserved()));
    EXPECT_TRUE(URLEncoder::IsEncoded(U8(""), URLEncoder::Unreserved()));
    EXPECT_FALSE(URLEncoder::IsEncoded(U8("a b"), URLEncoder::Unreserved()));
    EXPECT_FALSE(URLEncoder::IsEncoded(U8("a/b"), URLEncoder::PChar()));
}

} // namespace
