// The file driver: question files answered in order into an output file, with and without
// times and types; a question never runs on into the next file; files that cannot be read, pipes
// and named pipes, lines and files the content exchange encoding cannot carry, a line too long
// to take, an output that cannot be written, and an unusable catalogue path.
#include "tools/query/ovk/LinuxOVK.h"

#include "agent/main/ProcessTable.h"

#include "tools/query/ovk/tests/DriverFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

class LinuxOVKFilesTest : public DriverFixture {
protected:
    // Evaluates the named files of the folder and returns the output with times masked.
    std::string Run(const std::vector<std::string>& names, bool showTypes, bool timing) {
        std::vector<std::string> paths;
        for (const std::string& name : names)
            paths.push_back(name.front() == '/' ? name : folder.Child(name));
        LinuxOVK ovk(paths, showTypes, timing, outputPath);
        succeeded = ovk.Evaluate(0, nullptr, &context);
        return outputPath == "/dev/full" ? "" : MaskTimes(ReadFile(outputPath));
    }

    // The lines of standard error that `run` writes and that mention `mark`.
    template <class Run>
    static std::vector<std::string> ErrorLines(const std::string& mark, Run run) {
        testing::internal::CaptureStderr();
        run();
        // The settings layer may also report its missing files there; only our lines are kept.
        std::istringstream printed(testing::internal::GetCapturedStderr());
        std::vector<std::string> ours;
        for (std::string text; std::getline(printed, text);)
            if (text.find(mark) != std::string::npos) ours.push_back(text);
        return ours;
    }

    bool succeeded = false;
};

TEST_F(LinuxOVKFilesTest, AnswersWithTimesAndTypesOnlyWhenAsked) {
    folder.WriteFile("q.txt", "Q: 1 + 1\nA: 99\nSubject: copied\nQ: 1 +\n");
    struct Case {
        bool showTypes;
        bool timing;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {false, false,
         "Q: 1 + 1\nA: 2\n\nSubject:copied\n"
         "Q: 1 +\nE: This expression could not be parsed.\n\n"},
        {false, true,
         "Q: 1 + 1\nA: 2\nT: <n>\n\nSubject:copied\n"
         "Q: 1 +\nE: This expression could not be parsed.\n\n"},
        {true, false,
         "Q: 1 + 1\nA: 2\nI: integer\n\nSubject:copied\n"
         "Q: 1 +\nE: This expression could not be parsed.\n\n"},
        {true, true,
         "Q: 1 + 1\nA: 2\nT: <n>\nI: integer\n\nSubject:copied\n"
         "Q: 1 +\nE: This expression could not be parsed.\n\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run({"q.txt"}, c.showTypes, c.timing), c.expected)
            << "types " << c.showTypes << " timing " << c.timing;
}

TEST_F(LinuxOVKFilesTest, AQuestionEndsWithItsFile) {
    // The first file ends inside a question continued on a second line.
    folder.WriteFile("first.txt", "Q: 2 +\n 3");
    folder.WriteFile("second.txt", "  more text\nQ: 10\n");
    EXPECT_EQ(Run({"first.txt", "second.txt"}, false, false),
              "Q: 2 + 3\nA: 5\n\n"
              // A new pass takes its first line as a field line of its own.
              "  more text\n"
              "Q: 10\nA: 10\n\n");
}

TEST_F(LinuxOVKFilesTest, AnErrorLineCutShortEndsOnAWholeCharacter) {
    std::string escaped, raw;
    for (int n = 0; n < 200; ++n) {
        escaped += "%c3%a9";
        raw += "\xC3\xA9";
    }
    // The escapes stand for bytes of the content exchange encoding, and the answers are written
    // in the local one: UTF-8 both.
    std::setlocale(LC_ALL, "C.UTF-8");
    InitializeEncoding("UTF-8", false);
    folder.WriteFile("q.txt", "Q: error \"x" + escaped + "\"\n");
    // "User-defined error: x" leaves room for 117 whole characters of two bytes.
    EXPECT_EQ(Run({"q.txt"}, false, false), "Q: error \"x" + escaped +
                                                "\"\nE: User-defined error: x" +
                                                raw.substr(0, 234) + "\n\n");
}

TEST_F(LinuxOVKFilesTest, AFileThatCannotBeReadIsReportedTheOthersAnsweredAndTheRunFails) {
    folder.WriteFile("good.txt", "Q: 6 * 7\n");
    std::filesystem::create_directory(folder.Child("folder"));
    std::string output;
    const auto lines = ErrorLines(folder.Path(), [&] {
        output = Run({"missing.txt", "good.txt", "folder", "missing.txt"}, false, false);
    });
    const std::string missing = folder.Child("missing.txt") + ": No such file or directory";
    EXPECT_EQ(lines, std::vector<std::string>(
                         {missing, folder.Child("folder") + ": Is a directory", missing}));
    EXPECT_EQ(output, "Q: 6 * 7\nA: 42\n\n");
    EXPECT_FALSE(succeeded);

    Run({"good.txt"}, false, false);
    EXPECT_TRUE(succeeded);
}

TEST_F(LinuxOVKFilesTest, PipesAndNamedPipesAreRead) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string piped = "Q: 2 + 2\n";
    ASSERT_EQ(::write(ends[1], piped.data(), piped.size()), static_cast<ssize_t>(piped.size()));
    ::close(ends[1]);
    const std::string fifo = folder.Child("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { folder.WriteFile("fifo", "Q: 3 * 3\n"); });
    EXPECT_EQ(Run({"/proc/self/fd/" + std::to_string(ends[0]), "fifo"}, false, false),
              "Q: 2 + 2\nA: 4\n\nQ: 3 * 3\nA: 9\n\n");
    writer.join();
    ::close(ends[0]);
    EXPECT_TRUE(succeeded);
}

TEST_F(LinuxOVKFilesTest, ALineTooLongIsReportedAndTheNextFileAnswered) {
    folder.WriteFile("good.txt", "Q: 6 * 7\n");
    std::string output;
    const auto lines = ErrorLines("/dev/zero", [&] {
        output = Run({"/dev/zero", "good.txt"}, false, false);
    });
    EXPECT_EQ(lines, std::vector<std::string>({"/dev/zero: a line is longer than 16777216 bytes"}));
    EXPECT_EQ(output, "Q: 6 * 7\nA: 42\n\n");
    EXPECT_FALSE(succeeded);
}

TEST_F(LinuxOVKFilesTest, AnOutputThatCannotBeWrittenFailsTheRunWithOneMessage) {
    folder.WriteFile("q.txt", "Q: 1\nQ: 2\nQ: 3\n");
    outputPath = "/dev/full";
    const auto lines = ErrorLines("/dev/full", [&] { Run({"q.txt", "q.txt"}, false, false); });
    EXPECT_EQ(lines, std::vector<std::string>({"/dev/full: No space left on device"}));
    EXPECT_FALSE(succeeded);
}

TEST_F(LinuxOVKFilesTest, ALineTheContentEncodingCannotCarryReplacesItsQuestion) {
    UseLatin1ContentEncoding("C.UTF-8");
    const std::string error = "E: Relevance expressions are restricted to ZQV character set. "
                              "Invalid character: \\x20AC\n";
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // The failing line starts a question: the question before it is complete and answered.
        {"question line", "Q: 1\nQ: \"\xE2\x82\xAC\"\nQ: 2\n",
         "Q: 1\nA: 1\n\n" + error + "Q: 2\nA: 2\n\n"},
        // The failing line continues the question in progress, which is dropped.
        {"continuation line", "Q: 3 +\n \"\xE2\x82\xAC\"\nQ: 4\n",
         "Q: 3 +\n" + error + "Q: 4\nA: 4\n\n"},
        {"first line", "\xE2\x82\xAC\nQ: 5\n", error + "Q: 5\nA: 5\n\n"},
    };
    for (const Case& c : cases) {
        folder.WriteFile("q.txt", c.input);
        EXPECT_EQ(Run({"q.txt"}, false, false), c.expected) << c.name;
    }
}

// With a UTF-8 content exchange encoding a line goes to the question as it was read; with
// US-ASCII the same line is refused.
TEST_F(LinuxOVKFilesTest, NonAsciiLinesReachTheQuestionsAsTheContentEncodingAllows) {
    std::setlocale(LC_ALL, "C.UTF-8");
    folder.WriteFile("q.txt", "Q: \"caf\xC3\xA9\"\nQ: \"\xE2\x82\xAC\" & \"1\"\nQ: 2\n");
    InitializeEncoding("UTF-8", false);
    EXPECT_EQ(Run({"q.txt"}, false, false),
              "Q: \"caf\xC3\xA9\"\nA: caf\xC3\xA9\n\nQ: \"\xE2\x82\xAC\" & \"1\"\nA: \xE2\x82\xAC"
              "1\n\nQ: 2\nA: 2\n\n");
    InitializeEncoding("US-ASCII", false);
    const std::string invalid = "E: Relevance expressions are restricted to ZQV character set. "
                                "Invalid character: ";
    EXPECT_EQ(Run({"q.txt"}, false, false),
              invalid + "\\x00E9\n" + invalid + "\\x20AC\nQ: 2\nA: 2\n\n");
}

TEST_F(LinuxOVKFilesTest, AFileThatCannotBeDecodedIsNamedAndTheNextFileAnswered) {
    // Files are read in the local encoding, US-ASCII in the C locale, which has no byte FF.
    UseLatin1ContentEncoding("C");
    folder.WriteFile("bad.txt", "Q: 1\nQ: 2\nbad \xFF byte\nQ: 3\n");
    folder.WriteFile("good.txt", "Q: 4\n");
    const std::string output = Run({"bad.txt", "good.txt"}, false, false);
    const std::string error = "E: Relevance expressions are restricted to ZQV character set. "
                              "Invalid character: \\xFF included in file: " +
                              folder.Child("bad.txt") + "\n";
    EXPECT_NE(output.find(error), std::string::npos) << output;
    // The question open when the file failed is never answered, and nothing after the failure.
    EXPECT_EQ(output.find("A: 2"), std::string::npos) << output;
    EXPECT_EQ(output.find("A: 3"), std::string::npos) << output;
    EXPECT_EQ(output.substr(output.size() - 11), "Q: 4\nA: 4\n\n") << output;
}

TEST_F(LinuxOVKFilesTest, AnUnusableCataloguePathIsReportedFirstAndTheRunGoesOn) {
    const std::string catalogue = folder.Child("catalogue");
    std::filesystem::create_directory(catalogue);
    ::setenv("OVKDumpInspectorsFilePath", catalogue.c_str(), 1);
    folder.WriteFile("q.txt", "Q: 1 + 1\n");
    EXPECT_EQ(Run({"q.txt"}, false, false),
              "E: Invalid inspectors dump file path: '" + catalogue + "'\nQ: 1 + 1\nA: 2\n\n");
    EXPECT_TRUE(std::filesystem::is_directory(catalogue));
}

TEST_F(LinuxOVKFilesTest, TheCatalogueIsWrittenWhenTheRunEnds) {
    const std::string catalogue = folder.Child("catalogue.txt");
    ::setenv("OVKDumpInspectorsFilePath", catalogue.c_str(), 1);
    folder.WriteFile("q.txt", "Q: 1 + 1\n");
    EXPECT_EQ(Run({"q.txt"}, false, false), "Q: 1 + 1\nA: 2\n\n");
    EXPECT_NE(ReadFile(catalogue).find("\t\t<integer> + <integer>, , BinaryOperator, <integer>\n"),
              std::string::npos);
}

TEST_F(LinuxOVKFilesTest, TheProcessTableIsReadOnlyWhenAQuestionNeedsIt) {
    folder.WriteFile("q.txt", "Q: 1\nQ: 2\n");
    ProcessTable& table = ProcessTable::TheProcessTable();
    int walks = 0;
    table.SetProcessLister([&](const auto&) { ++walks; });
    EXPECT_EQ(Run({"q.txt"}, false, false), "Q: 1\nA: 1\n\nQ: 2\nA: 2\n\n");
    EXPECT_EQ(walks, 0);
    // The first inspector that reads the table refreshes it, once for the run.
    EXPECT_TRUE(table.RefreshRequested());
    ProcessTable::SGetInstance();
    ProcessTable::SGetInstance();
    EXPECT_EQ(walks, 1);
    table.SetProcessLister({});
}

} // namespace
