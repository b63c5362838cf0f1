// Override blocks: the keyword lines, the command that ends the block and runs with them, the
// action-wide time-out defaults, the failures and the password mask; and the parser's skipping,
// which ends every body at the same line as the handler.
#include "agent/actions/script/tests/CommandFixture.h"

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

using V = std::vector<std::string>;

class OverrideCommandsTest : public Testing::CommandFixture {
protected:
    // Runs the first command of `script`, waiting for its program.
    bool RunBlock(const std::string& script) {
        remaining = script;
        if (!command.GetCommand(remaining)) return false;
        PortableThread* thread = nullptr;
        bool hasDelay = false;
        unsigned long delay = 0;
        extra = 0;
        const bool verdict =
            command.Execute(thread, reexecute, delay, hasDelay, false, remaining, extra);
        if (thread == nullptr) return verdict;
        while (!thread->IsComplete())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        thread->Abandon();
        return command.CleanUp();
    }
    bool Logged(const std::string& text) const {
        return std::any_of(log.lines.begin(), log.lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }
    unsigned short extra = 0;
};

TEST_F(OverrideCommandsTest, TheGlobalDefaultsAreSetWhenTheActionStarts) {
    EXPECT_NE(std::find(context.calls.begin(), context.calls.end(),
                        "DebugMessage:Set global override timeout to: 0 ; global disposition "
                        "action: abandon"),
              context.calls.end());
    EXPECT_EQ(command.timeoutSeconds, 0u);
    EXPECT_FALSE(command.terminateOnTimeout);
}

TEST_F(OverrideCommandsTest, AWaitBlockRunsItsCommandWithCompletionProcess) {
    EXPECT_TRUE(RunBlock("override wait\nwait /bin/sh -c \"exit 4\"\nnext line\n"));
    EXPECT_EQ(command.completion, Overrides::completionProcess);
    EXPECT_EQ(command.waitExitCode, 4);
    EXPECT_EQ(remaining, "next line\n");
    EXPECT_EQ(extra, 1);
    EXPECT_EQ(log.lines.front(), "Command succeeded|wait|5|78|0");
    EXPECT_EQ(log.lines.back(), "Command succeeded (Exit Code=4)|/bin/sh -c \"exit 4\"|5|14|0");
}

TEST_F(OverrideCommandsTest, KeywordLinesSetTheTimeOutForTheRestOfTheAction) {
    EXPECT_TRUE(RunBlock("override wait\n  timeout_seconds={2+3}  \ndisposition=terminate\n"
                         "completion=process\nwait /bin/true\n"));
    EXPECT_EQ(command.timeoutSeconds, 5u);
    EXPECT_TRUE(command.terminateOnTimeout);
    EXPECT_TRUE(Logged("Command succeeded|timeout_seconds=5|5|78|0"));
    EXPECT_EQ(extra, 4);
}

// A block's program that outlives its time-out fails the block with the worker's text; unlike a
// plain "wait", it leaves no time-out outcome for the running action.
TEST_F(OverrideCommandsTest, ATimedOutBlockFailsWithTheWorkerErrorOnly) {
    struct Case {
        const char* disposition;
        const char* text;
    };
    for (const Case& c : {Case{"terminate", "process killed after timeout"},
                          Case{"abandon", "process abandoned after timeout"}}) {
        SCOPED_TRACE(c.disposition);
        log.lines.clear();
        const std::string pidFile = Path("pid");
        const std::string wait = "wait /bin/sh -c \"echo $$ > " + pidFile + "; exec sleep 30\"";
        EXPECT_FALSE(RunBlock(std::string("override wait\ntimeout_seconds=1\ndisposition=") +
                              c.disposition + "\n" + wait + "\n"));
        EXPECT_EQ(command.timeoutOutcome, 0);
        EXPECT_FALSE(command.waitExitCodeValid);
        EXPECT_TRUE(Logged(std::string("Command failed (") + c.text + ")")) << log.lines.back();
        std::ifstream in(pidFile);
        pid_t pid = 0;
        in >> pid;
        if (pid > 0) ::kill(pid, SIGKILL);
    }
}

// A "run" block starts no thread and has no clean-up: a plain "wait" after it is cleaned up as
// a "wait", and fails past the time-out the block set, with the outcome of a killed program.
TEST_F(OverrideCommandsTest, APlainWaitAfterARunBlockIsCleanedUpAsAWait) {
    EXPECT_TRUE(RunBlock("override run\ntimeout_seconds=1\ndisposition=terminate\n"
                         "run /bin/true\n"));
    log.lines.clear();
    const std::string pidFile = Path("pid");
    EXPECT_FALSE(RunBlock("wait /bin/sh -c \"echo $$ > " + pidFile + "; exec sleep 30\"\n"));
    EXPECT_EQ(command.timeoutOutcome, 1);
    EXPECT_TRUE(Logged("Command failed (process killed after timeout)"));
    std::ifstream in(pidFile);
    pid_t pid = 0;
    in >> pid;
    if (pid > 0) ::kill(pid, SIGKILL);
    // And a program that ends in time gives its exit code.
    log.lines.clear();
    EXPECT_TRUE(RunBlock("wait /bin/sh -c \"exit 4\"\n"));
    EXPECT_TRUE(command.waitExitCodeValid);
    EXPECT_EQ(command.waitExitCode, 4);
}

TEST_F(OverrideCommandsTest, APasswordIsLoggedAsTheMaskOnly) {
    RunBlock("override wait\nrunas=localuser\nuser=nobody-here\npassword=\"secret-1\"\n"
             "wait /bin/true\n");
    EXPECT_TRUE(Logged("|\"password=********\"|"));
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.find("secret-1"), std::string::npos);
    // Also when the password line fails.
    log.lines.clear();
    EXPECT_FALSE(RunBlock("override wait\npassword=\"secret-2\" {1 +}\nwait /bin/true\n"));
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.find("secret-2"), std::string::npos);
}

TEST_F(OverrideCommandsTest, Failures) {
    const struct {
        std::string script;
        std::string reason;
        std::string remaining;
    } cases[] = {
        {"override wait\ntimeout_seconds=abc\nwait /bin/true\n",
         "Override value is invalid for this keyword.", "wait /bin/true\n"},
        {"override wait\nhidden=1\nwait /bin/true\n",
         "Override keyword is unknown for this command.", "wait /bin/true\n"},
        {"override wait\nbogus\nwait /bin/true\n", "Override keyword is unknown for this command.",
         "wait /bin/true\n"},
        {"override wait\ncompletion=sometimes\nwait /bin/true\n",
         "Override value is unknown for this keyword.", "wait /bin/true\n"},
        {"override download\nwait /bin/true\n", "Overrides not available for this command.",
         "wait /bin/true\n"},
        {"override\nwait /bin/true\n", "Missing 'override' end delimiter in definition.",
         "wait /bin/true\n"},
        {"override wait\ncompletion=none\n", "Missing 'override' end delimiter in action.", ""},
        {"override wait\nrun /bin/true\nwait /bin/true\n",
         "Override keyword is unknown for this command.", "wait /bin/true\n"},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        EXPECT_FALSE(RunBlock(c.script)) << c.script;
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(log.lines.back().rfind("Command failed (" + c.reason + ")|", 0), 0u)
            << log.lines.back();
        EXPECT_EQ(remaining, c.remaining) << c.script;
    }
}

// Keyword lines that are malformed, far too long or hold a NUL fail the block with its failure
// echo, and the wait they precede does not run.
TEST_F(OverrideCommandsTest, MalformedOverLongAndNulHoldingKeywordLines) {
    const std::string nul(1, '\0');
    const struct {
        std::string line;
        std::string reason;
    } cases[] = {
        {"timeout_seconds=" + std::string(300, '9'), "Override value is invalid for this keyword."},
        {"timeout_seconds=99999999999999999999", "Override value is invalid for this keyword."},
        {"timeout_seconds=1" + nul + "2", "Override value is invalid for this keyword."},
        {"timeout_seconds=-5", "Override value is invalid for this keyword."},
        {"timeout_seconds=", "Override value is invalid for this keyword."},
        {"complet" + nul + "ion=process", "Override keyword is unknown for this command."},
        {nul, "Override keyword is unknown for this command."},
        {std::string(100000, 'k') + "=1", "Override keyword is unknown for this command."},
        {"completion=" + std::string(100000, 'p'), "Override value is unknown for this keyword."},
        {"completion=process" + nul, "Override value is unknown for this keyword."},
        {"=", "Override keyword is unknown for this command."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 40));
        log.lines.clear();
        context.calls.clear();
        EXPECT_FALSE(RunBlock("override wait\n" + c.line + "\nwait /bin/true\n"));
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(log.lines.back().rfind("Command failed (" + c.reason + ")|", 0), 0u)
            << log.lines.back().substr(0, 120);
        EXPECT_EQ(remaining, "wait /bin/true\n");
        for (const std::string& call : context.calls)
            EXPECT_EQ(call.find("/bin/true"), std::string::npos) << call.substr(0, 80);
    }
}

TEST_F(OverrideCommandsTest, TheHandlersAndTheParserEndEveryBodyAtTheSameLine) {
    const struct {
        const char* command;
        std::string body;
    } cases[] = {
        {"override wait", "completion=process\nwait /bin/true\nafter\n"},
        {"override wait", "wait /bin/true\r\nafter\r\n"},
        {"override wait", "   WAIT /bin/true\nafter\n"},
        {"override run", "completion=none\nrun /bin/true\nwait x\n"},
        {"createfile until END", "a\nEND\nafter\n"},
        {"createfile until END", "a END\nafter\n"},
    };
    for (const auto& c : cases) {
        const std::string script = std::string(c.command) + "\n" + c.body;
        ASSERT_TRUE(RunBlock(script)) << script;
        ActionShellParser parser;
        std::string_view view(script);
        ASSERT_TRUE(parser.GetCommand(view));
        std::uint16_t count = 0;
        if (parser.commandType == 78)
            parser.SkipOverride(view, count);
        else
            parser.SkipCreateFile(view, count);
        EXPECT_EQ(remaining, std::string(view)) << script;
        EXPECT_EQ(extra, count) << script;
    }
}

} // namespace
