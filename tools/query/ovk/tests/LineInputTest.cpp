// The plain line input: whole lines of any length with their line ends, zero bytes kept, a last
// line without a line end, the end of input (with its line feed on standard output), the limit
// on a line's length, and read errors.
#include "tools/query/ovk/LineInput.h"

#include "foundation/io/readers/FileLineReader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Every line UseGetS reads from `input`, up to and including the empty text at its end.
std::vector<std::string> ReadAll(std::string input, std::string& printed,
                                 std::size_t limit = EditLine::cMaximumLineBytes) {
    std::FILE* stream = ::fmemopen(input.data(), input.size(), "r");
    EXPECT_NE(stream, nullptr);
    std::vector<std::string> lines;
    testing::internal::CaptureStdout();
    try {
        for (bool eof = false; !eof;)
            lines.push_back(EditLine::UseGetS(stream, eof, limit));
    } catch (...) {
        printed = testing::internal::GetCapturedStdout();
        std::fclose(stream);
        throw;
    }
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
        // Lines end at line feeds only.
        {"carriage return inside a line", "a\rb\r\n", {"a\rb\r\n", ""}},
        {"carriage return ending the input", "x\r", {"x\r", ""}},
        {"longer than a read", longLine + "\n", {longLine + "\n", ""}},
        {"last line without a line end", "1\n2+2", {"1\n", "2+2", ""}},
        {"long last line without a line end", "1\n" + longLine, {"1\n", longLine, ""}},
        // Zero bytes are part of their lines: they neither end the input nor cut a line.
        {"zero bytes",
         std::string("1\0+5\n2+2\n\0003\n4\n", 14),
         {std::string("1\0+5\n", 5), "2+2\n", std::string("\0003\n", 3), "4\n", ""}},
        {"a zero byte first",
         std::string("1\n\0x\n2\n", 7),
         {"1\n", std::string("\0x\n", 3), "2\n", ""}},
    };
    for (const Case& c : cases) {
        std::string printed;
        EXPECT_EQ(ReadAll(c.input, printed), c.lines) << c.name;
        // Only the end of input writes to standard output.
        EXPECT_EQ(printed, "\n") << c.name;
    }
}

TEST(LineInput, ALineLongerThanTheLimitIsRefused) {
    std::string printed;
    // The limit counts a line's bytes without its line feed.
    EXPECT_EQ(ReadAll("0123456789\nabc", printed, 10),
              (std::vector<std::string>{"0123456789\n", "abc", ""}));
    EXPECT_THROW(ReadAll("ok\n01234567890\nnext\n", printed, 10), LineTooLong);
    EXPECT_THROW(ReadAll("ok\n01234567890", printed, 10), LineTooLong);
    // Nothing more is read: the line may never end.
    std::FILE* zeros = std::fopen("/dev/zero", "r");
    ASSERT_NE(zeros, nullptr);
    bool eof = false;
    EXPECT_THROW(EditLine::UseGetS(zeros, eof, 1 << 20), LineTooLong);
    std::fclose(zeros);
}

TEST(LineInput, AReadErrorIsReportedInsteadOfRetried) {
    // A stream open only for writing fails every read with an error that is not an interruption.
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::FILE* writeOnly = ::fdopen(::dup(::fileno(stream)), "w");
    ASSERT_NE(writeOnly, nullptr);
    bool eof = false;
    try {
        EditLine::UseGetS(writeOnly, eof);
        ADD_FAILURE() << "no error";
    } catch (const LineInputError& failure) {
        EXPECT_EQ(failure.Code(), EBADF);
    }
    std::fclose(writeOnly);
    std::fclose(stream);
}

} // namespace
