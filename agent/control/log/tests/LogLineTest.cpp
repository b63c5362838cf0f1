// Cutting a log line: the kept part ends on a whole character or escape, never inside one, and
// the mark names the length of the whole text.
#include "agent/control/log/LogLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LogLine, ACutEndsOnAWholeCharacterOrEscape) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string line;
    };
    const std::string mark = " ... (cut from ";
    const Case cases[] = {
        {"abcdef", 6, "abcdef"},
        {"abcdefg", 6, "abcdef" + mark + "7 bytes)"},
        // A three-byte character that would not fit whole is left out.
        {"ab\xE2\x82\xAC", 4, "ab" + mark + "5 bytes)"},
        {"ab\xE2\x82\xAC", 5, "ab\xE2\x82\xAC"},
        // An escape is kept whole or not at all.
        {"abc\n", 4, "abc" + mark + "4 bytes)"},
        {"abc\x01", 6, "abc" + mark + "4 bytes)"},
        {"abc\x01", 7, "abc\\x01"},
        // A stray continuation byte or a truncated sequence stands alone.
        {"\x80\xC3", 2, "\x80\xC3"},
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OneLogLine(c.text, c.limit), c.line) << c.text << " " << c.limit;
}

} // namespace

// Appended to a line, a text is escaped as a whole line of its own would be, uncut.
TEST(LogLine, AnAppendedTextIsEscapedAsAWholeLine) {
    const std::string cases[] = {
        "plain",
        "",
        "a\nb\r\tc\x01\x7F",
        "\xE2\x82\xAC\x80\xC3",
        "\n",
        std::string(70000, 'x') + "\x1F",
    };
    for (const std::string& text : cases) {
        std::string line = "head ";
        AppendOneLogLine(line, text);
        EXPECT_EQ(line, "head " + OneLogLine(text, std::string::npos)) << text.substr(0, 20);
        EXPECT_EQ(OneLogLine(text), OneLogLine(text, std::string::npos)) << text.substr(0, 20);
    }
}
