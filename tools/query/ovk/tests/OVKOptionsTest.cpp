// Reading ovk's command line: options anywhere among the input files, exact matching, "-o" and
// its file, "-help" ending the reading; and the usage text.
#include "tools/query/ovk/OVKOptions.h"

#include "testing/Fixtures.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Puts a program name in front, since the reader is called as main would be, with the arguments
// starting at index 1. The pointers in `argv` refer to the strings of `arguments`, which is
// destroyed when this function returns, so the options handed back must not depend on those
// pointers.
OVKOptions Read(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "ovk");
    std::vector<const char*> argv;
    // The pointers are collected only after the insertion above, which moves the strings and would
    // leave earlier pointers dangling.
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    // The closing null is not counted: for "-t a", `argv` holds four pointers and the count passed
    // is 3.
    argv.push_back(nullptr);
    return ReadOVKOptions(static_cast<int>(arguments.size()), argv.data());
}

TEST(OVKOptions, ArgumentsAreReadAsOptionsOrInputFiles) {
    using Files = std::vector<std::string>;
    // Rows are filled by position, and the four flags at the end have the same type, so a change
    // in their order would still compile and silently alter what each row expects. In the "-qc"
    // row the third flag, `coprocess`, is the one set.
    struct Case {
        std::vector<std::string> arguments;
        Files inputFiles;
        std::string outputFile;
        bool timing, showTypes, coprocess, help;
    };
    const Case cases[] = {
        {{}, {}, "", false, false, false, false},
        {{"a", "-t", "b", "-showtypes"}, {"a", "b"}, "", true, true, false, false},
        {{"a", "-o", "out", "b"}, {"a", "b"}, "out", false, false, false, false},
        // The last -o wins.
        {{"-o", "x", "q", "-o", "y"}, {"q"}, "y", false, false, false, false},
        // Whatever follows -o is its file name, even an option.
        {{"-o", "-t"}, {}, "-t", false, false, false, false},
        // Exact, case-sensitive, whole-argument matching.
        {{"-T", "-Showtypes", "-O", "-QC", "-Help", "-tt", "--t", "t"},
         {"-T", "-Showtypes", "-O", "-QC", "-Help", "-tt", "--t", "t"},
         "",
         false,
         false,
         false,
         false},
        {{"-qc", "a", "-o", "x"}, {"a"}, "x", false, false, true, false},
        // -help stops the reading: what stands before it has been read, nothing after it.
        {{"-t", "a", "-help", "-showtypes", "b"}, {"a"}, "", true, false, false, true},
        {{"-o", "-help"}, {}, "-help", false, false, false, false},
        {{"-help"}, {}, "", false, false, false, true},
    };
    for (const Case& expected : cases) {
        // Brackets keep the arguments apart in a failure message, so an argument with a space
        // cannot be mistaken for two.
        std::string trace;
        for (const std::string& argument : expected.arguments)
            trace += "[" + argument + "]";
        SCOPED_TRACE(trace);
        const OVKOptions options = Read(expected.arguments);
        EXPECT_EQ(options.inputFiles, expected.inputFiles);
        EXPECT_EQ(options.outputFile, expected.outputFile);
        EXPECT_EQ(options.timing, expected.timing);
        EXPECT_EQ(options.showTypes, expected.showTypes);
        EXPECT_EQ(options.coprocess, expected.coprocess);
        EXPECT_EQ(options.help, expected.help);
        // This holds for "-o -help" too: "-help" has been taken as the file name, so no "-o" is
        // left without one.
        EXPECT_FALSE(options.usageError);
    }
}

// Only the final "-o" lacks a name. In "-o x -o" the first has taken "x", and the error is still
// raised for the last.
TEST(OVKOptions, ALastDashOIsAUsageError) {
    const std::vector<std::vector<std::string>> commandLines = {
        {"-o"}, {"a", "-o"}, {"-o", "x", "-o"}, {"-t", "a", "-o"}};
    for (const auto& arguments : commandLines) {
        SCOPED_TRACE(arguments.size());
        const OVKOptions options = Read(arguments);
        EXPECT_TRUE(options.usageError);
        // An "-o" without a name must not fall through to the input files either; "a -o" may leave
        // "a" there but not "-o".
        for (const std::string& file : options.inputFiles)
            EXPECT_NE(file, "-o");
    }
    // Reading stops at -help before it.
    EXPECT_FALSE(Read({"-help", "-o"}).usageError);
}

// Follows the options one step further, into the object that runs the questions. "z.txt" stands
// before "a.txt" so that sorting would show, and "-o" between them must not break the sequence.
TEST(OVKOptions, TheDriversObjectKeepsTheFilesInOrderAndTheFlags) {
    Testing::ScopedLocale utf8("C.UTF-8", LC_CTYPE);
    // Without this locale the accented output name would no longer be decodable local text, and
    // the test would exercise a different case.
    ASSERT_TRUE(utf8.Active());
    const OVKOptions options = Read({"-showtypes", "z.txt", "-o", "answers \xc3\xa9.txt", "a.txt"});
    const LinuxOVK ovk = MakeLinuxOVK(options);
    EXPECT_EQ(ovk.InputFiles(), (std::vector<std::string>{"z.txt", "a.txt"}));
    EXPECT_EQ(ovk.OutputFile(), "answers \xc3\xa9.txt");
    EXPECT_TRUE(ovk.ShowTypes());
    EXPECT_FALSE(ovk.Timing());
}

// The byte FF never occurs in UTF-8, so "raw\xff" also catches an implementation that merely
// assumes UTF-8 names.
TEST(OVKOptions, NamesTheLocaleCannotDecodeAreKeptAsTheirBytes) {
    // In the C locale only ASCII is local text; the files are opened by their names' bytes.
    Testing::ScopedLocale ascii("C", LC_CTYPE);
    ASSERT_TRUE(ascii.Active());
    const LinuxOVK ovk = MakeLinuxOVK(Read({"caf\xc3\xa9.txt", "raw\xff", "-o", "\xc3\xa9.out"}));
    EXPECT_EQ(ovk.InputFiles(), (std::vector<std::string>{"caf\xc3\xa9.txt", "raw\xff"}));
    EXPECT_EQ(ovk.OutputFile(), "\xc3\xa9.out");
}

TEST(OVKOptions, TheUsageTextIsFourLines) {
    Testing::TemporaryFolder folder;
    const std::string path = folder.Child("usage");
    std::FILE* out = std::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    WriteOVKUsage(out);
    // Closing flushes the buffered text; the file has to be complete before it is read back.
    std::fclose(out);
    // The whole text is compared, so spacing and line ends count as well. "-qc" is accepted by the
    // reader but has no line here.
    EXPECT_EQ(Testing::ReadWholeFile(path),
              "   ovk [-t] [-showtypes] [-o output-file name] [zero or more input-file names]\n"
              "        -t displays execution time in non-interactive mode\n"
              "        -showtypes shows the result type of each query on a line prefixed by "
              "\"I:\"\n"
              "        -help prints this message.\n");
}

} // namespace
