// The interactive driver with standard input replaced by a pipe: prompts and answers in the
// output file, the line feed at the end of input on standard output, partial and blank lines,
// and a line the content exchange encoding cannot carry.
#include "tools/query/ovk/LinuxOVK.h"

#include "tools/query/ovk/tests/DriverFixture.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Makes the read end of a pipe holding `input` the process's standard input while it lives.
class PipedStandardInput {
public:
    explicit PipedStandardInput(const std::string& input) {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        EXPECT_EQ(::write(ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        ::close(ends[1]);
        saved = ::dup(0);
        ::dup2(ends[0], 0);
        ::close(ends[0]);
        std::clearerr(stdin);
    }
    ~PipedStandardInput() {
        ::dup2(saved, 0);
        ::close(saved);
        std::clearerr(stdin);
    }
    PipedStandardInput(const PipedStandardInput&) = delete;
    PipedStandardInput& operator=(const PipedStandardInput&) = delete;

private:
    int saved = -1;
};

class LinuxOVKInteractiveTest : public DriverFixture {
protected:
    // Answers `input` typed on standard input; returns the output with times masked and keeps
    // what went to standard output.
    std::string Run(const std::string& input, bool showTypes) {
        {
            PipedStandardInput piped(input);
            testing::internal::CaptureStdout();
            LinuxOVK ovk({}, showTypes, false, outputPath);
            ovk.Evaluate(&context);
            printed = testing::internal::GetCapturedStdout();
        }
        return MaskTimes(ReadFile(outputPath));
    }

    std::string printed;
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
        {"partial last line dropped", "1+1\n2+2", false, "Q: A: 2\nT: <n>\n\nQ: "},
        // The field name is part of the question's text, so it does not parse.
        {"field names are question text", "Q: 1\n", false,
         "Q: E: This expression contained a character which is not allowed.\n\nQ: "},
        {"two questions", "3\n(4;5)\n", false, "Q: A: 3\nT: <n>\n\nQ: A: 4\nA: 5\nT: <n>\n\nQ: "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.input, c.showTypes), c.expected) << c.name;
        // The typed text is not echoed; only the line feed at the end of input reaches stdout.
        EXPECT_EQ(printed, "\n") << c.name;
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

} // namespace
