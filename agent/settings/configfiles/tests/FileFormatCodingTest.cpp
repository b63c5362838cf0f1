// The percent coding of values in the configuration files.
#include "agent/settings/configfiles/FileFormatCoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

struct CodingCase {
    std::string plain;
    std::string coded;
    friend std::ostream& operator<<(std::ostream& out, const CodingCase& c) {
        return out << '"' << c.coded << '"';
    }
};

class FileFormatCodingTable : public ::testing::TestWithParam<CodingCase> {};

TEST_P(FileFormatCodingTable, EncodesAndDecodesBack) {
    const auto& [plain, coded] = GetParam();
    EXPECT_EQ(EncodeValueForFile(plain), coded);
    EXPECT_EQ(DecodeValueFromFile(coded), plain);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FileFormatCodingTable,
    ::testing::Values(CodingCase{"1", "1"}, CodingCase{"a b", "a%20b"},
                      CodingCase{"100%", "100%25"}, CodingCase{"say \"hi\"", "say%20%22hi%22"},
                      CodingCase{"tab\tcr\rlf\n", "tab%09cr%0Dlf%0A"},
                      // Comment characters, '=' and DEL need no coding.
                      CodingCase{";#=\x7f'", ";#=\x7f'"},
                      CodingCase{"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},
                      CodingCase{"a\0b"s, "a%00b"},
                      CodingCase{"Thu, 17 Dec 2026 10:09:50 +0000",
                                 "Thu,%2017%20Dec%202026%2010:09:50%20+0000"}));

TEST(FileFormatCoding, TheEmptyValueIsWrittenAsTwoQuotes) {
    // Reading takes "" back as the empty value (ConfigFileFormat), not the decoding.
    EXPECT_EQ(EncodeValueForFile(""), "\"\"");
    EXPECT_EQ(DecodeValueFromFile(""), "");
}

TEST(FileFormatCoding, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    const auto coded = EncodeValueForFile(all);
    ASSERT_TRUE(coded);
    EXPECT_EQ(coded->find_first_of(" \t\r\n\"", 0), std::string::npos);
    EXPECT_EQ(DecodeValueFromFile(*coded), all);
}

TEST(FileFormatCoding, DecodingTakesEitherCaseOfHexDigits) {
    EXPECT_EQ(DecodeValueFromFile("%c3%A9%2e"), "\xC3\xA9.");
}

TEST(FileFormatCoding, BrokenEscapesFailToDecode) {
    for (const char* broken : {"%", "%4", "a%2", "%zz", "%g0", "50%%", "%2%20"})
        EXPECT_FALSE(DecodeValueFromFile(broken)) << broken;
}

TEST(FileFormatCoding, EncodingLeavesFourBytesOfTheBufferFree) {
    std::vector<char> buffer(10);
    EXPECT_EQ(EncodeToFileFormat("abcdef", buffer.data(), buffer.size()), 1);
    EXPECT_STREQ(buffer.data(), "abcdef");
    EXPECT_EQ(EncodeToFileFormat("abcdefg", buffer.data(), buffer.size()), 0);
    // A coded byte counts three.
    EXPECT_EQ(EncodeToFileFormat("abcd ", buffer.data(), buffer.size()), 0);
    EXPECT_EQ(EncodeToFileFormat("", buffer.data(), 3), 0);
    EXPECT_EQ(EncodeToFileFormat("", buffer.data(), 6), 1);
    EXPECT_STREQ(buffer.data(), "\"\"");
}

TEST(FileFormatCoding, DecodingFailsWithoutRoomOrInput) {
    std::vector<char> buffer(4);
    std::size_t length = 0;
    EXPECT_EQ(DecodeFromFileFormat("a%20b", buffer.data(), buffer.size(), &length), 1);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(DecodeFromFileFormat("abcd", buffer.data(), buffer.size()), 0);
    EXPECT_EQ(DecodeFromFileFormat("a", buffer.data(), 0), 0);
    EXPECT_EQ(DecodeFromFileFormat("a", nullptr, 4), 0);
    EXPECT_EQ(DecodeFromFileFormat(std::string_view(), buffer.data(), 4), 0);
}

TEST(FileFormatCoding, HexDigitValues) {
    EXPECT_EQ(IsHexDigit('0'), 0);
    EXPECT_EQ(IsHexDigit('9'), 9);
    EXPECT_EQ(IsHexDigit('a'), 10);
    EXPECT_EQ(IsHexDigit('F'), 15);
    EXPECT_EQ(IsHexDigit('g'), -1);
    EXPECT_EQ(IsHexDigit('/'), -1);
}

} // namespace
