// The terminal toolkit: prompts read from standard input and write to standard error, the password
// prompt on a pseudo-terminal and on plain input, printing in the local character set, the
// arguments and the command-line error. Each case runs in a child process whose standard streams
// are files (or a pseudo-terminal), under LC_ALL=C and C.UTF-8.
#include "agent/main/commands/CommandLine.h"

#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/transcoding/InvalidTextEncoding.h"
#include "testing/Fixtures.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <fstream>
#include <functional>

namespace {

struct ChildRun {
    int status = -1; // exit status; -1 when the child was killed (a hang ends by alarm)
    std::string result;
    std::string out;
    std::string err;
};

// Runs `body` in a child with `input` as standard input, standard output and error in files, the
// locale `locale`, and ten seconds before an alarm ends it.
ChildRun RunWithInput(const std::string& input, const char* locale,
                      const std::function<std::string()>& body) {
    Testing::TemporaryFolder folder;
    const std::string in = folder.WriteFile("in", input);
    const std::string out = folder.Child("out");
    const std::string err = folder.Child("err");
    const std::string result = folder.Child("result");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(10);
        const int fds[] = {::open(in.c_str(), O_RDONLY),
                           ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                           ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
        for (int target = 0; target < 3; ++target)
            ::dup2(fds[target], target);
        if (!std::setlocale(LC_ALL, locale)) ::_exit(3);
        std::string text;
        try {
            text = body();
        } catch (const CLIError& e) {
            text = "CLIError " + UTF8ToStd(e.uwhat()) + " " + std::to_string(e.Code()) + " " +
                   e.what();
        } catch (const DebuggableException& e) {
            text = std::string("error ") + e.what();
        }
        std::fflush(nullptr);
        std::ofstream(result) << text;
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ChildRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.result = Testing::ReadWholeFile(result);
    run.out = Testing::ReadWholeFile(out);
    run.err = Testing::ReadWholeFile(err);
    return run;
}

PromptOptions YesNo() {
    return {{CopiedUString<UTF8>(U8("yes")), CopiedUString<UTF8>(U8("y"))},
            {CopiedUString<UTF8>(U8("no")), CopiedUString<UTF8>(U8("n"))}};
}

std::string Choice(const std::string& input, bool retry, const char* locale, ChildRun& run) {
    run = RunWithInput(input, locale, [retry] {
        return std::to_string(Prompt(U8("Continue? "), YesNo(), retry, 0));
    });
    return run.result;
}

class CommandLineTest : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Locales, CommandLineTest, ::testing::Values("C", "C.UTF-8"));

TEST_P(CommandLineTest, AChoiceShowsTheFirstNamesAndMatchesAnyNameInAnyCase) {
    struct Case {
        const char* input;
        const char* result;
    } const cases[] = {{"Y\n", "0"},  {"N\n", "1"}, {"yes\n", "0"}, {"YeS\n", "0"},
                       {"no\n", "1"}, {"n\n", "1"}, {"y", "0"},     {"n\nyes\n", "1"}};
    for (const Case& c : cases) {
        ChildRun run;
        EXPECT_EQ(Choice(c.input, false, GetParam(), run), c.result) << c.input;
        EXPECT_EQ(run.err, "Continue? [yes/no]: ") << c.input;
        EXPECT_EQ(run.out, "");
    }
}

TEST_P(CommandLineTest, AnotherAnswerWithoutRetryRaisesCLIErrorSix) {
    for (const char* input : {"maybe\n", "\n", "", " yes\n", "yes \n", "ye\n"}) {
        ChildRun run;
        EXPECT_EQ(Choice(input, false, GetParam(), run),
                  "CLIError Invalid prompt response. 6 Invalid prompt response.")
            << '"' << input << '"';
        EXPECT_EQ(run.err, "Continue? [yes/no]: ");
    }
}

TEST_P(CommandLineTest, RetryAsksAgainWithoutThePromptText) {
    ChildRun run;
    EXPECT_EQ(Choice("maybe\n\nNo\n", true, GetParam(), run), "1");
    EXPECT_EQ(run.err, "Continue? [yes/no]: [yes/no]: [yes/no]: ");
}

TEST_P(CommandLineTest, RetryStopsAskingWhenInputEnds) {
    ChildRun run;
    EXPECT_EQ(Choice("maybe\n", true, GetParam(), run),
              "CLIError Invalid prompt response. 6 Invalid prompt response.");
    EXPECT_EQ(run.status, 0) << "the prompt kept asking after the end of input";
    EXPECT_EQ(run.err, "Continue? [yes/no]: [yes/no]: ");
}

TEST_P(CommandLineTest, AnOptionWithoutNamesShowsNothingBetweenItsSeparators) {
    const ChildRun run = RunWithInput("\n", GetParam(), [] {
        const PromptOptions options{{CopiedUString<UTF8>(U8("a"))},
                                    {},
                                    {CopiedUString<UTF8>(U8("b")), CopiedUString<UTF8>(U8(""))}};
        return std::to_string(Prompt(U8("Pick"), options, false, 0));
    });
    EXPECT_EQ(run.err, "Pick[a//b]: ");
    EXPECT_EQ(run.result, "2"); // an empty line matches only an empty name
}

TEST_P(CommandLineTest, AFreeTextAnswerIsOneLineAndLeavesTheRestOfTheInput) {
    const ChildRun run = RunWithInput("first answer\nsecond\n", GetParam(), [] {
        const CopiedUString<UTF8> answer = Prompt(U8("Name"), U8("default"));
        char rest[32] = {};
        const ssize_t got = ::read(0, rest, sizeof rest - 1);
        return UTF8ToStd(answer.Ref()) + "|" + std::string(rest, got > 0 ? got : 0);
    });
    EXPECT_EQ(run.result, "first answer|second\n");
    EXPECT_EQ(run.err, "Name: ");
}

TEST_P(CommandLineTest, EndOfInputGivesAnEmptyAnswer) {
    const ChildRun run = RunWithInput("", GetParam(), [] {
        CopiedUString<UTF8> answer(U8("stale"));
        const int index = Prompt(U8("Name"), answer, {}, false, U8("x"));
        return std::to_string(index) + "[" + UTF8ToStd(answer.Ref()) + "]";
    });
    EXPECT_EQ(run.result, "0[]");
}

TEST_P(CommandLineTest, APasswordFromPlainInputIsAPlainLine) {
    const ChildRun run = RunWithInput("s3cret pass\nnext\n", GetParam(), [] {
        return UTF8ToStd(GetPassword(U8("Enter the password")).Ref());
    });
    EXPECT_EQ(run.result, "s3cret pass");
    EXPECT_EQ(run.err, "Enter the password: \n");
    const ChildRun ended = RunWithInput(
        "", GetParam(), [] { return "[" + UTF8ToStd(GetPassword(U8("P")).Ref()) + "]"; });
    EXPECT_EQ(ended.result, "[]");
    EXPECT_EQ(ended.err, "P: \n");
}

TEST_P(CommandLineTest, UTF8AnswersAndTextArePassedThroughInAnyLocale) {
    const ChildRun run = RunWithInput("caf\xC3\xA9\n", GetParam(), [] {
        const CopiedUString<UTF8> answer = Prompt(U8("Q"), U8(""));
        PrintLn(answer.Ref());
        PrintErrLn(U8("\xC3\xA9t\xC3\xA9"));
        return UTF8ToStd(answer.Ref());
    });
    EXPECT_EQ(run.result, "caf\xC3\xA9");
    EXPECT_EQ(run.out, "caf\xC3\xA9\n");
    EXPECT_EQ(run.err, "Q: \xC3\xA9t\xC3\xA9\n");
}

TEST_P(CommandLineTest, AnAnswerThatIsNotTextIsAnErrorNotAGuess) {
    const ChildRun run = RunWithInput("caf\xE9\n", GetParam(), [] {
        return "answer " + UTF8ToStd(Prompt(U8("Q"), U8("")).Ref());
    });
    EXPECT_EQ(run.result.rfind("error ", 0), 0u) << run.result;
}

TEST_P(CommandLineTest, PrintingGoesToItsStreamWithLineEndsOnlyWhenAsked) {
    const ChildRun run = RunWithInput("", GetParam(), [] {
        Print(U8("a"));
        PrintLn(U8("b"));
        PrintErr(U8("c"));
        PrintErrLn(U8("d"));
        PrintToCommandLine(U8("e"), true, false);
        PrintToCommandLine(U8("f"), false, true);
        return std::string();
    });
    EXPECT_EQ(run.out, "ab\ne\n");
    EXPECT_EQ(run.err, "cd\nf");
}

TEST_P(CommandLineTest, ArgumentsKeepTheProgramNameAndBecomeUTF8) {
    const ChildRun run = RunWithInput("", GetParam(), [] {
        char name[] = "ZELClient";
        char first[] = "-register";
        char second[] = "p\xC3\xA4ss";
        char* argv[] = {name, first, second, nullptr};
        const CommandLineParser parser(3, argv);
        std::string text;
        for (const CopiedUString<UTF8>& argument : parser.GetArgs())
            text += UTF8ToStd(argument.Ref()) + "|";
        const CommandLineParser none(0, argv);
        return text + std::to_string(none.GetArgs().size());
    });
    EXPECT_EQ(run.result, "ZELClient|-register|p\xC3\xA4ss|0");
}

TEST(CommandLineSupportTest, FindOptionTakesTheFirstOptionWithAMatchingName) {
    const PromptOptions options{{CopiedUString<UTF8>(U8("yes")), CopiedUString<UTF8>(U8("y"))},
                                {CopiedUString<UTF8>(U8("no")), CopiedUString<UTF8>(U8("n"))},
                                {CopiedUString<UTF8>(U8("YES"))},
                                {}};
    struct Case {
        const char* answer;
        int index;
    } const cases[] = {{"yes", 0}, {"Y", 0}, {"nO", 1}, {"", -1}, {"yess", -1}, {"\xC3\xA9", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(FindOption(options, StdToUTF8Ref(c.answer)), c.index) << c.answer;
    EXPECT_EQ(FindOption({}, U8("yes")), -1);
}

TEST(CommandLineSupportTest, CLIErrorCarriesItsMessageAndCode) {
    try {
        ThrowCLIError(U8("Invalid prompt response."), 6);
        FAIL() << "nothing thrown";
    } catch (const DebuggableException& e) {
        const auto* error = dynamic_cast<const CLIError*>(&e);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->Code(), 6);
        EXPECT_STREQ(e.what(), "Invalid prompt response.");
        EXPECT_EQ(UTF8ToStd(e.uwhat()), "Invalid prompt response.");
    }
}

TEST(CommandLineSupportTest, QuietModeIsOffUntilSet) {
    EXPECT_FALSE(GlobalQuietMode());
    SetGlobalQuietMode(true);
    EXPECT_TRUE(GlobalQuietMode());
    SetGlobalQuietMode(false);
    EXPECT_FALSE(GlobalQuietMode());
}

TEST(CommandLineSupportTest, TheHomeFolderIsTheRealUsersFromThePasswordDatabase) {
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(UTF8ToStd(getUserHomeDirectory().Ref()), entry->pw_dir);
}

// Reads what the pseudo-terminal shows until `wanted` appears (or five seconds pass).
std::string ReadTerminalUntil(int master, const std::string& wanted) {
    std::string shown;
    while (shown.find(wanted) == std::string::npos) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, 5000) <= 0) break;
        char buffer[256];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) break;
        shown.append(buffer, got);
    }
    return shown;
}

TEST(CommandLineSupportTest, APasswordOnATerminalIsNotEchoedAndTheEchoIsOnAfterwards) {
    int master = -1;
    int terminal = -1;
    ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    Testing::TemporaryFolder folder;
    const std::string result = folder.Child("result");
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(10);
        ::close(master);
        ::setsid();
        ::dup2(terminal, 0);
        ::dup2(terminal, 2);
        const std::string answer = UTF8ToStd(GetPassword(U8("Enter the password")).Ref());
        termios modes{};
        ::tcgetattr(0, &modes);
        std::ofstream(result) << answer << '|' << ((modes.c_lflag & ECHO) ? "echo" : "no echo");
        ::_exit(0);
    }
    ::close(terminal);
    const std::string prompt = ReadTerminalUntil(master, "Enter the password: ");
    EXPECT_NE(prompt.find("Enter the password: "), std::string::npos) << prompt;
    const std::string typed = "hunter2\n";
    ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string shown = ReadTerminalUntil(master, "\n");
    ::close(master);
    EXPECT_EQ(shown.find("hunter2"), std::string::npos) << "the password was echoed: " << shown;
    EXPECT_EQ(Testing::ReadWholeFile(result), "hunter2|echo");
}

} // namespace
