// Hexadecimal text: reading integers and strings from it, writing integers, strings and byte
// strings as it, and the local character set that strings pass through on the way.
#include "relevance/types/numeric/Hexadecimal.h"
#include "foundation/io/encodings/BinaryStringErrors.h"
#include "foundation/text/charset/ProcessEncodings.h"
#include "relevance/engine/registry/NoSuchObject.h"
#include "relevance/types/core/tests/CoreVocabulary.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <optional>
#include <string>

using corevocabulary::BytesOf;
using corevocabulary::Literal;

namespace {

std::optional<std::int64_t> IntegerOf(const std::string& text) {
    try {
        return integer_of_hexadecimal(Literal(text)).Value();
    } catch (const NoSuchObject&) {
        return std::nullopt;
    }
}

std::optional<std::string> StringOf(const std::string& text) {
    try {
        return BytesOf(string_of_hexadecimal(Literal(text)));
    } catch (const NoSuchObject&) {
        return std::nullopt;
    }
}

binary_string Bytes(const std::string& bytes) {
    const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return binary_string(UStringRef<Binary8Bit>(begin, begin + bytes.size()));
}

// Sets the process locale and the local character set label from it for one test, and puts the
// locale back afterwards (the label then follows the restored locale).
class LocalCharacterSet {
    // Puts the process's encoding labels back as they were, after the destructor.
    const SavedEncodingLabels savedLabels;

public:
    explicit LocalCharacterSet(const char* locale) : previous(std::setlocale(LC_ALL, nullptr)) {
        set = std::setlocale(LC_ALL, locale) != nullptr;
        InitializeEncoding("", false);
    }
    ~LocalCharacterSet() {
        std::setlocale(LC_ALL, previous.c_str());
        InitializeEncoding("", false);
    }
    LocalCharacterSet(const LocalCharacterSet&) = delete;
    LocalCharacterSet& operator=(const LocalCharacterSet&) = delete;

    bool IsSet() const { return set; }

private:
    std::string previous;
    bool set = false;
};

} // namespace

TEST(Hexadecimal, ReadsIntegersUpToTheGreatest) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    } const cases[] = {
        {"ff", 255},
        {"FF", 255},
        {"00ff", 255},
        {"0", 0},
        {"7fffffffffffffff", 9223372036854775807},
        {"0000000000000000007fffffffffffffff", 9223372036854775807},
        {"8000000000000000", std::nullopt},
        {"ffffffffffffffff", std::nullopt},
        {"10000000000000000", std::nullopt},
        {"", std::nullopt},
        {"0x10", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"f g", std::nullopt},
        {"g", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntegerOf(c.text), c.value) << '"' << c.text << '"';
}

TEST(Hexadecimal, ReadsStringsFromPairsOfDigits) {
    struct Case {
        const char* text;
        std::optional<std::string> value;
    } const cases[] = {
        {"4142", "AB"},       {"4a4A", "JJ"},          {"", ""},
        {"20", " "},          {"41A", std::nullopt},   {"4g", std::nullopt},
        {"g4", std::nullopt}, {"41 42", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringOf(c.text), c.value) << '"' << c.text << '"';
}

TEST(Hexadecimal, WritesIntegersAsUnsignedLowerCase) {
    struct Case {
        std::int64_t value;
        const char* text;
    } const cases[] = {
        {0, "0"},
        {255, "ff"},
        {-1, "ffffffffffffffff"},
        {9223372036854775807, "7fffffffffffffff"},
        {-9223372036854775807 - 1, "8000000000000000"},
        {0x1000, "1000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BytesOf(AsHexadecimalString(integer(c.value))), c.text) << c.value;
}

TEST(Hexadecimal, WritesEveryByteAsTwoDigits) {
    EXPECT_EQ(BytesOf(AsHexadecimalString(Literal("AB\n"))), "41420a");
    EXPECT_EQ(BytesOf(AsHexadecimalString(Literal(""))), "");
    EXPECT_EQ(BytesOf(AsHexadecimalString(Bytes(std::string("\x00\x0f\xf0\xff", 4)))), "000ff0ff");
    EXPECT_EQ(BytesOf(AsHexadecimalString(Bytes(""))), "");
}

TEST(Hexadecimal, CharactersOutsideTheLocalSetAreSubstitutedBeforeEncoding) {
    const LocalCharacterSet ascii("C");
    ASSERT_TRUE(ascii.IsSet());
    // "é" is two UTF-8 bytes; the ASCII set holds its substitute instead.
    const std::string hex = BytesOf(AsHexadecimalString(Literal("a\xC3\xA9z")));
    EXPECT_EQ(hex.find("c3a9"), std::string::npos) << hex;
    EXPECT_EQ(hex, "613f7a");
}

TEST(Hexadecimal, UTF8LocalSetRoundTripsTextAndRefusesMalformedBytes) {
    const LocalCharacterSet utf8("C.UTF-8");
    if (!utf8.IsSet()) GTEST_SKIP() << "no C.UTF-8 locale";
    ASSERT_TRUE(GetLocalEncodingName() == "UTF-8" || GetLocalEncodingName() == "utf-8")
        << GetLocalEncodingName();
    EXPECT_EQ(BytesOf(AsHexadecimalString(Literal("\xC3\xA9"))), "c3a9");
    EXPECT_EQ(StringOf("c3a9"), "\xC3\xA9");
    // Bytes that are no UTF-8 text are an error, not a malformed string and not "no value".
    EXPECT_THROW(string_of_hexadecimal(Literal("ff")), NotValidHEX);
    EXPECT_THROW(string_of_hexadecimal(Literal("41c3")), NotValidHEX);
}
