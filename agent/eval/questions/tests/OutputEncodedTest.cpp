// OutputEncoded: which bytes are escaped, how, and in which pieces they reach the output.
#include "agent/eval/questions/OutputEncoded.h"

#include "agent/eval/questions/tests/LineRecorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    std::string input;
    bool escapeHigh;
    std::vector<std::string> pieces;
};

class OutputEncodedCases : public ::testing::TestWithParam<Case> {};

TEST_P(OutputEncodedCases, WritesRunsAndEscapesAsPieces) {
    const Case& c = GetParam();
    LineRecorder out;
    OutputEncoded(Bytes(c.input), out, c.escapeHigh);
    EXPECT_EQ(out.pieces, c.pieces);
    EXPECT_EQ(out.text.find('\n'), std::string::npos);
    EXPECT_EQ(out.starts + out.ends, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Values, OutputEncodedCases,
    ::testing::Values(Case{"DigitsThenPercent", "12%", false, {"12", "%25"}},
                      Case{"Tab", "\t", false, {"%09"}},
                      Case{"CrLfLowercase", "a\r\nb", false, {"a", "%0d", "%0a", "b"}},
                      Case{"Delete", std::string("x\x7F"), false, {"x", "%7f"}},
                      Case{"HighBytesEscaped", "\xC3\xA9", true, {"%c3", "%a9"}},
                      Case{"HighBytesPassUnchanged", "caf\xC3\xA9!", false, {"caf\xC3\xA9!"}},
                      Case{"NulByte", std::string("a\0b", 3), false, {"a", "%00", "b"}},
                      Case{"SpaceAndTildeArePlain", " ~", true, {" ~"}},
                      Case{"Empty", "", true, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Every byte value in both modes: controls, "%" and DEL always escaped, high bytes when asked.
TEST(OutputEncoded, EachByteIsEscapedByTheRule) {
    for (const bool escapeHigh : {false, true}) {
        for (unsigned value = 0; value < 256; ++value) {
            const std::string byte(1, static_cast<char>(value));
            const bool escaped =
                value < 0x20 || value == '%' || value == 0x7F || (escapeHigh && value >= 0x80);
            char expected[4];
            std::snprintf(expected, sizeof expected, "%%%02x", value);
            LineRecorder out;
            OutputEncoded(Bytes(byte), out, escapeHigh);
            EXPECT_EQ(out.text, escaped ? std::string(expected) : byte)
                << value << (escapeHigh ? " escaping high bytes" : "");
        }
    }
}

} // namespace
