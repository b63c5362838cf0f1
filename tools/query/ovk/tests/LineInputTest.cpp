// The plain line input: whole lines of any length with their line ends, the end of input
// (with its line feed on standard output), a dropped partial last line, and read errors.
#include "tools/query/ovk/LineInput.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Every line UseGetS reads from `input`, up to and including the empty text at its end.
std::vector<std::string> ReadAll(std::string input, std::string& printed) {
    std::FILE* stream = ::fmemopen(input.data(), input.size(), "r");
    EXPECT_NE(stream, nullptr);
    std::vector<std::string> lines;
    testing::internal::CaptureStdout();
    for (bool eof = false; !eof;)
        lines.push_back(EditLine::UseGetS(stream, eof));
    printed = testing::internal::GetCapturedStdout();
    std::fclose(stream);
    return lines;
}

TEST(LineInput, NoLineEditorIsUsed) {
    EXPECT_FALSE(InitLineInput());
    CloseLineInput();
}

TEST(LineInput, ReadsLinesWithTheirEnds) {
    const std::string longLine(3000, 'x');
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"empty input", "", {""}},
        {"lines", "1+1\n\n  \n", {"1+1\n", "\n", "  \n", ""}},
        // fgets splits at line feeds only: a carriage return ends a line when a read ends in it.
        {"carriage return inside a read", "a\rb\r\n", {"a\rb\r\n", ""}},
        {"carriage return ending the input", "x\r", {"x\r", ""}},
        {"longer than the buffer", longLine + "\n", {longLine + "\n", ""}},
        {"exactly the buffer's room",
         std::string(1023, 'y') + "\n",
         {std::string(1023, 'y') + "\n", ""}},
        {"partial last line dropped", "1\n2+2", {"1\n", ""}},
        {"long partial last line dropped", "1\n" + longLine, {"1\n", ""}},
        {"a zero byte at a read's start ends the input",
         std::string("1\n\0x\n2\n", 7),
         {"1\n", ""}},
    };
    for (const Case& c : cases) {
        std::string printed;
        EXPECT_EQ(ReadAll(c.input, printed), c.lines) << c.name;
        // Only the end of input writes to standard output.
        EXPECT_EQ(printed, "\n") << c.name;
    }
}

TEST(LineInput, AReadErrorEndsTheInputInsteadOfRetrying) {
    // A stream open only for writing fails every read with an error that is not an interruption.
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::FILE* writeOnly = ::fdopen(::dup(::fileno(stream)), "w");
    ASSERT_NE(writeOnly, nullptr);
    testing::internal::CaptureStdout();
    bool eof = false;
    EXPECT_EQ(EditLine::UseGetS(writeOnly, eof), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n");
    EXPECT_TRUE(eof);
    std::fclose(writeOnly);
    std::fclose(stream);
}

} // namespace
