// The interactive driver with standard input replaced by a pipe: prompts and answers in the
// output file, the line feed at the end of input on standard output, partial and blank lines,
// zero bytes, a line the content exchange encoding cannot carry, a line too long to take, an
// output that cannot be written, and the process table read only when a question needs it.
#include "tools/query/ovk/LinuxOVK.h"

#include "agent/main/ProcessTable.h"
#include "tools/query/ovk/LineInput.h"
#include "tools/query/ovk/tests/DriverFixture.h"

#include <poll.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Makes the read end of a pipe holding `input` the process's standard input while it lives.
class PipedStandardInput {
public:
    // The input is written by a thread of its own, so it may exceed a pipe's capacity.
    explicit PipedStandardInput(const std::string& input) {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        writer = std::thread([input, end = ends[1]] {
            for (std::size_t at = 0; at < input.size();) {
                const ssize_t written = ::write(end, input.data() + at, input.size() - at);
                if (written <= 0) break;
                at += static_cast<std::size_t>(written);
            }
            ::close(end);
        });
        saved = ::dup(0);
        ::dup2(ends[0], 0);
        ::close(ends[0]);
        std::clearerr(stdin);
    }
    ~PipedStandardInput() {
        // The reader may have stopped early: closing its end ends the writer.
        ::dup2(saved, 0);
        ::close(saved);
        writer.join();
        std::clearerr(stdin);
    }
    PipedStandardInput(const PipedStandardInput&) = delete;
    PipedStandardInput& operator=(const PipedStandardInput&) = delete;

private:
    int saved = -1;
    std::thread writer;
};

class LinuxOVKInteractiveTest : public DriverFixture {
protected:
    // Answers `input` typed on standard input; returns the output with times masked and keeps
    // what went to standard output.
    std::string Run(const std::string& input, bool showTypes) {
        Answer(input, showTypes);
        return MaskTimes(ReadFile(outputPath));
    }
    // The same without reading the output.
    void Answer(const std::string& input, bool showTypes) {
        PipedStandardInput piped(input);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        LinuxOVK ovk({}, showTypes, false, outputPath);
        succeeded = ovk.Evaluate(&context);
        printed = testing::internal::GetCapturedStdout();
        errors = testing::internal::GetCapturedStderr();
    }

    std::string printed;
    std::string errors;
    bool succeeded = false;
};

TEST_F(LinuxOVKInteractiveTest, EachLineIsOneQuestion) {
    struct Case {
        const char* name;
        std::string input;
        bool showTypes;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no input", "", false, "Q: "},
        {"one question, always timed", "1+1\n", false, "Q: A: 2\nT: <n>\n\nQ: "},
        {"types after the time", "1+1\n", true, "Q: A: 2\nT: <n>\nI: integer\n\nQ: "},
        {"last line without a line end", "1+1\n2+2", false,
         "Q: A: 2\nT: <n>\n\nQ: A: 4\nT: <n>\n\nQ: "},
        // The field name is part of the question's text, so it does not parse.
        {"field names are question text", "Q: 1\n", false,
         "Q: E: This expression contained a character which is not allowed.\n\nQ: "},
        {"two questions", "3\n(4;5)\n", false, "Q: A: 3\nT: <n>\n\nQ: A: 4\nA: 5\nT: <n>\n\nQ: "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.input, c.showTypes), c.expected) << c.name;
        // The typed text is not echoed; only the line feed at the end of input reaches stdout.
        EXPECT_EQ(printed, "\n") << c.name;
        EXPECT_TRUE(succeeded) << c.name;
    }
}

TEST_F(LinuxOVKInteractiveTest, ABlankLineIsAQuestionOfItsLineEnd) {
    // The text is the line end alone: an empty expression.
    EXPECT_EQ(Run("   \n7\n", false),
              "Q: E: This expression could not be parsed.\n\nQ: A: 7\nT: <n>\n\nQ: ");
}

TEST_F(LinuxOVKInteractiveTest, ALineTheContentEncodingCannotCarryGivesOneErrorLine) {
    UseLatin1ContentEncoding("C.UTF-8");
    EXPECT_EQ(Run("\"\xE2\x82\xAC\"\n1\n", false),
              "Q: E: Relevance expressions are restricted to ZQV character set. "
              "Invalid character: \\x20AC\n"
              "Q: A: 1\nT: <n>\n\nQ: ");
}

TEST_F(LinuxOVKInteractiveTest, AZeroByteMakesOnlyItsOwnLineFail) {
    const std::string refused = "Q: E: This expression contained a character which is not "
                                "allowed.\n\n";
    EXPECT_EQ(Run(std::string("1\0+5\n2+2\n\0003\n4\n", 14), false),
              refused + "Q: A: 4\nT: <n>\n\n" + refused + "Q: A: 4\nT: <n>\n\nQ: ");
    EXPECT_TRUE(succeeded);
}

TEST_F(LinuxOVKInteractiveTest, ALineLongerThanTheLimitEndsTheRunWithAnError) {
    const std::string endless(EditLine::cMaximumLineBytes + 1, '1');
    EXPECT_EQ(Run("2+2\n" + endless, false), "Q: A: 4\nT: <n>\n\nQ: ");
    EXPECT_FALSE(succeeded);
    EXPECT_NE(errors.find("standard input: a line is longer than 16777216 bytes\n"),
              std::string::npos)
        << errors;
}

TEST_F(LinuxOVKInteractiveTest, AnOutputThatCannotBeWrittenFailsTheRunWithOneMessage) {
    outputPath = "/dev/full";
    Answer("1\n2\n3\n", false);
    EXPECT_FALSE(succeeded);
    // Reported once, however many writes failed.
    const std::string message = "/dev/full: No space left on device\n";
    const std::size_t at = errors.find(message);
    EXPECT_NE(at, std::string::npos) << errors;
    EXPECT_EQ(errors.find(message, at + 1), std::string::npos) << errors;
}

// Standard output into a pipe is written in blocks, but a program that types a question and
// waits for its answer before typing the next must get the answer first.
TEST_F(LinuxOVKInteractiveTest, AProgramWaitingForEachAnswerGetsItBeforeTypingTheNext) {
    int input[2], output[2];
    ASSERT_EQ(::pipe(input), 0);
    ASSERT_EQ(::pipe(output), 0);
    std::fflush(stdout);
    const int savedInput = ::dup(0), savedOutput = ::dup(1);
    ::dup2(input[0], 0);
    ::close(input[0]);
    ::dup2(output[1], 1);
    ::close(output[1]);
    // What an earlier test left unread in the stream's buffer is not this test's typing.
    __fpurge(stdin);
    std::clearerr(stdin);
    bool answeredFirst = false;
    std::string seen;
    std::thread typist([&, typed = input[1], answers = output[0]] {
        const std::string first = "1+1\n", second = "2+2\n";
        EXPECT_EQ(::write(typed, first.data(), first.size()), ssize_t(first.size()));
        // Waits up to ten seconds for the answer to the first question.
        for (int waited = 0; waited < 100 && seen.find("A: 2\n") == std::string::npos;) {
            pollfd ready{answers, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) {
                ++waited;
                continue;
            }
            char block[256];
            const ssize_t got = ::read(answers, block, sizeof block);
            if (got <= 0) break;
            seen.append(block, static_cast<std::size_t>(got));
        }
        answeredFirst = seen.find("A: 2\n") != std::string::npos;
        EXPECT_EQ(::write(typed, second.data(), second.size()), ssize_t(second.size()));
        ::close(typed);
    });
    LinuxOVK ovk({}, false, false, "");
    succeeded = ovk.Evaluate(&context);
    std::fflush(stdout);
    typist.join();
    ::dup2(savedOutput, 1);
    ::close(savedOutput);
    ::dup2(savedInput, 0);
    ::close(savedInput);
    std::clearerr(stdin);
    char block[256];
    for (ssize_t got; (got = ::read(output[0], block, sizeof block)) > 0;)
        seen.append(block, static_cast<std::size_t>(got));
    ::close(output[0]);
    EXPECT_TRUE(succeeded);
    EXPECT_TRUE(answeredFirst) << seen;
    EXPECT_EQ(MaskTimes(seen), "Q: A: 2\nT: <n>\n\nQ: A: 4\nT: <n>\n\nQ: \n");
}

TEST_F(LinuxOVKInteractiveTest, TheProcessTableIsReadOnlyWhenAQuestionNeedsIt) {
    ProcessTable& table = ProcessTable::TheProcessTable();
    int walks = 0;
    table.SetProcessLister([&](const auto&) { ++walks; });
    Run("1\n2\n3\n", false);
    EXPECT_EQ(walks, 0);
    // Each question asks for a fresh table; the first inspector that reads it refreshes it.
    EXPECT_TRUE(table.RefreshRequested());
    ProcessTable::SGetInstance();
    ProcessTable::SGetInstance();
    EXPECT_EQ(walks, 1);
    table.SetProcessLister({});
}

} // namespace
