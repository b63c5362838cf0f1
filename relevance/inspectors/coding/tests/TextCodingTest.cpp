// Base64 through the local character set (the C locale's ASCII, UTF-8 and a generated ISO-8859-1
// locale) and percent coding through the content exchange set (UTF-8, ISO-8859-1, US-ASCII),
// with malformed input; and the registrations.
#include "relevance/inspectors/coding/TextCoding.h"
#include "foundation/text/charset/ICUResult.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "relevance/types/core/tests/VocabularyChecks.h"
#include "testing/GeneratedLocale.h"
#include "testing/ScopedLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>

using namespace corevocabulary;

namespace {

const std::string e = "\xC3\xA9";
// U+FFFD, which stands for bytes that are no text in the set they are read in.
const std::string replacement = "\xEF\xBF\xBD";

std::string Encode(const std::string& text) {
    return BytesOf(Base64Encoded(Literal(text)));
}
std::string Decode(const std::string& text) {
    return BytesOf(Base64Decoded(Literal(text)));
}

// The locale in force with the character sets taken from it as at start-up; both put back.
class LocalSet : public testing::Test {
protected:
    // Puts the process's encoding labels back as they were, after TearDown.
    const SavedEncodingLabels savedLabels;
    bool Use(const char* name, const char* exchange = "UTF-8") {
        if (!locale.Use(name)) return false;
        InitializeEncoding(exchange, false);
        return true;
    }
    void TearDown() override {
        locale.Use(previous.c_str());
        InitializeEncoding("", false);
    }

    const std::string previous = std::setlocale(LC_ALL, nullptr);
    Testing::ScopedLocale locale;
};

} // namespace

TEST_F(LocalSet, Base64OfASCIIIsTheSameInEverySet) {
    for (const char* name : {"C", "C.UTF-8"}) {
        ASSERT_TRUE(Use(name)) << name;
        SCOPED_TRACE(name);
        EXPECT_EQ(Encode(""), "");
        EXPECT_EQ(Encode("a"), "YQ==");
        EXPECT_EQ(Encode("ab"), "YWI=");
        EXPECT_EQ(Encode("abc"), "YWJj");
        EXPECT_EQ(Decode(""), "");
        EXPECT_EQ(Decode("YWJj"), "abc");
        EXPECT_EQ(Decode("YW\r\nJ j"), "abc");
        EXPECT_EQ(Decode("YQ"), "a");
        EXPECT_EQ(Decode("YQ=="), "a");
        EXPECT_EQ(Decode("Y"), "");
        EXPECT_EQ(Decode("-_=!Y*Q"), "a");
    }
}

TEST_F(LocalSet, Base64CodesTheBytesOfTheLocalSet) {
    ASSERT_TRUE(Use("C.UTF-8"));
    EXPECT_EQ(Encode(e), "w6k=");
    EXPECT_EQ(Decode("w6k="), e);
    EXPECT_EQ(Decode("6Q=="), replacement);
    EXPECT_EQ(Decode("YeliYw=="), "a" + replacement + "bc");
    EXPECT_EQ(Decode("4oI="), replacement + replacement);
    EXPECT_EQ(Decode("7aCA"), replacement + replacement + replacement);
    EXPECT_EQ(Decode("8J+YgA=="), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Decode("9JCAgA=="), replacement + replacement + replacement + replacement);
    // ASCII has no é: it becomes the set's substitute and does not come back
    ASSERT_TRUE(Use("C"));
    EXPECT_EQ(Encode(e), "Pw==");
    EXPECT_NE(Decode(Encode(e)), e);
    EXPECT_EQ(Decode("w6k="), replacement + replacement);
}

TEST_F(LocalSet, Base64InASingleByteLocalSet) {
    Testing::ScopedLocale restore;
    Testing::GeneratedLocale latin1("en_US", "ISO-8859-1");
    if (!latin1.Available()) GTEST_SKIP() << "localedef could not make en_US.ISO-8859-1";
    ASSERT_TRUE(Use(latin1.Name().c_str()));
    EXPECT_EQ(Encode(e), "6Q==");
    EXPECT_EQ(Decode("6Q=="), e);
    EXPECT_EQ(Decode("w6k="), "\xC3\x83\xC2\xA9");
    EXPECT_EQ(Decode(Encode("\xE2\x82\xAC")), "?");
    locale.Use(previous.c_str());
    InitializeEncoding("", false);
}

TEST_F(LocalSet, PercentCodingInTheExchangeSet) {
    ASSERT_TRUE(Use("C", "UTF-8"));
    struct Case {
        std::string text, encoded;
    } const encodings[] = {
        {"a b%c", "a b%25c"}, {e, "%c3%a9"}, {"", ""}, {"\n\x7F~", "%0a%7f~"}, {"{0}+", "{0}+"},
    };
    for (const Case& c : encodings)
        EXPECT_EQ(BytesOf(PercentEncoded(Literal(c.text))), c.encoded) << c.text;
    const Case decodings[] = {
        {"%41%2f%2F", "A//"},   {"100%", "100%"}, {"%4", "%4"},
        {"%%41", "%A"},         {"a+b", "a+b"},   {"%c3%A9", e},
        {e + "%41", e + "%41"}, {"%g1%", "%g1%"}, {"", ""},
    };
    for (const Case& c : decodings) // here the first is the encoded text
        EXPECT_EQ(BytesOf(PercentDecoded(Literal(c.text))), c.encoded) << c.text;
    EXPECT_THROW(PercentDecoded(Literal("%ff")), CharacterSetResult);
    EXPECT_THROW(PercentDecoded(Literal("%c3")), CharacterSetResult);
    EXPECT_EQ(BytesOf(PercentEncodedBinary(binary_string(UStringRef<Binary8Bit>(
                  reinterpret_cast<const std::uint8_t*>("a b\xFF-._~"),
                  reinterpret_cast<const std::uint8_t*>("a b\xFF-._~") + 8)))),
              "a%20b%ff-._~");
    EXPECT_EQ(BytesOf(PercentEncodedBinary(binary_string())), "");

    ASSERT_TRUE(Use("C", "ISO-8859-1"));
    EXPECT_EQ(BytesOf(PercentEncoded(Literal(e))), "%e9");
    EXPECT_EQ(BytesOf(PercentDecoded(Literal("%e9"))), e);
    EXPECT_EQ(BytesOf(PercentDecoded(Literal("%ff"))), "\xC3\xBF");
    EXPECT_THROW(PercentEncoded(Literal("\xE2\x82\xAC")), CharacterSetResult);

    ASSERT_TRUE(Use("C.UTF-8", "US-ASCII"));
    EXPECT_THROW(PercentEncoded(Literal(e)), CharacterSetResult);
    EXPECT_THROW(PercentDecoded(Literal("%e9")), CharacterSetResult);
    EXPECT_EQ(BytesOf(PercentEncoded(Literal("a b"))), "a b");
}

TEST(TextCodingVocabulary, EveryRegistrationIsThere) {
    const FingerprintFunction parameters = &DependsOnlyOnParameters;
    ExpectProperties({
        {"", "base64 encode", "base64 encodes", "string", "string", parameters},
        {"", "base64 decode", "base64 decodes", "string", "string", parameters},
        {"", "percent encode", "percent encodes", "string", "string", parameters},
        {"", "percent decode", "percent decodes", "string", "string", parameters},
        {"", "percent encode", "percent encodes", "binary_string", "string", parameters},
    });
}
