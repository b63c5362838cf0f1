// The command object: dispatch by command type, the clean-up of waiting commands, failures and
// the last-error record, echo lines in the agent log named by their keywords, the conditions of
// if-blocks over real relevance, and the filter of site-locked mode.
#include "agent/actions/script/ActionShellCommand.h"
#include "agent/actions/context/tests/RecordingEvaluationContext.h"
#include "agent/actions/downloads/ClientDownloadManager.h"
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/process/UnixProcess.h"
#include "agent/actions/script/ActionLogServices.h"
#include "agent/actions/script/ActionSyntaxError.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/log/AgentLogObject.h"
#include "agent/control/log/LogDate.h"
#include "agent/control/log/tests/FixedLogServices.h"
#include "agent/control/log/tests/ReadLogFile.h"
#include "files/storage/StoragePath.h"
#include "testing/ScopedLocale.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using V = std::vector<std::string>;

// The action's download configuration and list, which the commands here never touch.
DownloadConfiguration& NoConfiguration() {
    static DownloadConfiguration configuration;
    return configuration;
}
DownloadList& NoDownloads() {
    static DownloadList list;
    return list;
}

class ActionShellCommandTest : public ::testing::Test {
protected:
    ActionShellCommandTest()
        : command(context, 77, 5, 9, NoConfiguration(), NoDownloads(), DravinSourceEncoding::utf8) {
        context.log = &log;
        context.calls.clear();
    }

    // Reads `line` as the current command and executes it.
    bool Execute(const std::string& line) {
        std::string_view script = line;
        EXPECT_TRUE(command.GetCommand(script)) << line;
        PortableThread* thread = nullptr;
        bool reexecute = false, hasDelay = false;
        unsigned long delay = 0;
        std::string rest;
        unsigned short extra = 0;
        return command.Execute(thread, reexecute, delay, hasDelay, false, rest, extra);
    }

    RecordingLog log;
    RecordingEvaluationContext context;
    ActionShellCommand command;
};

TEST_F(ActionShellCommandTest, CommandsWithoutAHandlerFailWithoutAnEcho) {
    for (const char* line :
         {"regset \"k\" v", "dos dir", "runhidden x", "script s", "if {true}", "browse to x"})
        EXPECT_FALSE(Execute(line)) << line;
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(context.calls.empty()) << context.calls.front();
    EXPECT_EQ(context.GetLastErrorMessage(), "");
}

TEST_F(ActionShellCommandTest, CommentsAndPrefetchCommandsSucceedWithoutWork) {
    for (const char* line : {"// a comment", "begin prefetch block", "add prefetch item x",
                             "add nohash prefetch item y", "collect prefetch items",
                             "execute prefetch plug-in p", "end prefetch block"})
        EXPECT_TRUE(Execute(line)) << line;
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(context.calls.empty());
}

TEST_F(ActionShellCommandTest, TheContextsCommands) {
    EXPECT_TRUE(Execute("site gather schedule publisher"));
    EXPECT_TRUE(Execute("site gather schedule manual"));
    EXPECT_TRUE(Execute("site gather schedule disable"));
    EXPECT_TRUE(Execute("site gather schedule seconds 3600"));
    EXPECT_TRUE(Execute("set clock"));
    context.commandResult = false;
    EXPECT_FALSE(Execute("archive now"));
    // The context's commands answer for themselves, also when they fail.
    EXPECT_TRUE(Execute("site gather schedule manual"));
    EXPECT_EQ(context.calls, (V{"SetScheduleOption:,5,21,0,0", "SetScheduleOption:,5,22,0,2",
                                "SetScheduleOption:,5,23,0,3", "CustomScheduleCommand:3600,5,24,0",
                                "SyncToServerTime:,5,27,0", "ArchiveCommand:,5,46,0",
                                "SetScheduleOption:,5,22,0,2"}));
}

class ThrowingContext : public RecordingEvaluationContext {
public:
    bool CustomScheduleCommand(std::string_view, std::uint32_t&, std::uint32_t, int) override {
        throw std::runtime_error("unexpected");
    }
};

TEST(ActionShellCommandFailureTest, AnEscapingExceptionFailsTheCommand) {
    ThrowingContext context;
    ActionShellCommand command(context, 1, 2, 3, NoConfiguration(), NoDownloads(),
                               DravinSourceEncoding::zqv);
    std::string_view script = "site gather schedule seconds 60 or so";
    ASSERT_TRUE(command.GetCommand(script));
    PortableThread* thread = nullptr;
    bool reexecute = false, hasDelay = false;
    unsigned long delay = 0;
    std::string rest;
    unsigned short extra = 0;
    EXPECT_FALSE(command.Execute(thread, reexecute, delay, hasDelay, false, rest, extra));
    EXPECT_EQ(context.calls.back(), "ActionError:Execute catch: 60 or so");
}

TEST_F(ActionShellCommandTest, ASubstitutionFailureIsTheLastError) {
    std::string_view script = "delete {no such inspector zzz} file";
    ASSERT_TRUE(command.GetCommand(script));
    std::string substituted;
    EXPECT_FALSE(command.SubstituteArgument(substituted));
    EXPECT_EQ(log.lines, (V{"Relevance substitution failed|{no such inspector zzz} file|5|1|0"}));
    EXPECT_EQ(command.GetLastErrorMessage(), "Invalid Relevance Clause");
    EXPECT_EQ(command.GetLastErrorMessage(), "Invalid Relevance Clause");

    script = "delete {\"a\" & \"b\"} file";
    ASSERT_TRUE(command.GetCommand(script));
    EXPECT_TRUE(command.SubstituteArgument(substituted));
    EXPECT_EQ(substituted, "ab file");
}

TEST_F(ActionShellCommandTest, EchoOperationsCarryTheCommandsState) {
    std::string_view script = "action log command";
    ASSERT_TRUE(command.GetCommand(script));
    command.SetLoggingState(1);
    command.LogEchoStarted("t");
    command.LogEchoSuccess("t");
    command.LogEchoSuccess("detail", "t");
    command.LogEcho("Custom", "t");
    command.LogEchoFailure("reason", "t");
    command.SetAdviceIndex(8);
    command.LogEchoAbortFailure();
    EXPECT_EQ(
        log.lines,
        (V{"Command started -|t|5|79|1", "Command succeeded|t|5|79|1",
           "Command succeeded (detail)|t|5|79|1", "Custom|t|5|79|1",
           "Command failed (reason)|t|5|79|1",
           "Command failed (Action ended while waiting for another process to complete)||8|79|1"}));
    EXPECT_EQ(command.GetLastErrorMessage(),
              "Action ended while waiting for another process to complete");
}

TEST_F(ActionShellCommandTest, CleanUpOfAQuarantineEndsThePause) {
    std::string_view script = "quarantine -all";
    ASSERT_TRUE(command.GetCommand(script));
    EXPECT_TRUE(command.CleanUp());
    EXPECT_EQ(context.calls,
              (V{"SetA2aQuarantinePending:false",
                 "DebugMessage:Resuming relay select, registration, reporting, and gather after "
                 "quarantine."}));
    context.calls.clear();
    // No wait ran here: forget the outcome an earlier test's wait left behind.
    ClearCommandWaitOutcome();
    script = "wait /bin/true";
    ASSERT_TRUE(command.GetCommand(script));
    EXPECT_TRUE(command.CleanUp());
    EXPECT_TRUE(context.calls.empty());
}

TEST_F(ActionShellCommandTest, ANewCommandObjectResetsItsContext) {
    RecordingEvaluationContext other;
    ActionShellCommand fresh(other, 1, 2, 3, NoConfiguration(), NoDownloads(),
                             DravinSourceEncoding::utf8);
    EXPECT_EQ(other.calls, (V{"Reset", "DebugMessage:Set global override timeout to: 0 ; global "
                                       "disposition action: abandon"}));
    EXPECT_EQ(fresh.completion, Overrides::completionProcess);
    EXPECT_EQ(fresh.lineNumber, 0);
    EXPECT_EQ(fresh.LoggingState(), 0);
}

// Conditions over real relevance.
class ConditionTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!locale.Use(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    }
    Testing::ScopedLocale locale;
    RecordingEvaluationContext context;
    ActionShellCommand command{
        context, 1, 0, 0, NoConfiguration(), NoDownloads(), DravinSourceEncoding::utf8};
};

TEST_P(ConditionTest, TrueInAnyCaseHolds) {
    struct Case {
        const char* condition;
        bool holds;
    };
    for (const Case& c : std::vector<Case>{{"true", true},
                                           {" TRUE ", true},
                                           {"True", true},
                                           {"{1 = 1}", true},
                                           {"{\"tr\" & \"ue\"}", true},
                                           {"{1 = 2}", false},
                                           {"false", false},
                                           {"yes", false},
                                           {"1", false},
                                           {"", false},
                                           {"{\"\"}", false}})
        EXPECT_EQ(command.EvaluateCondition(c.condition), c.holds) << c.condition;
}

TEST_P(ConditionTest, AConditionThatDoesNotEvaluateIsASubstitutionError) {
    std::string_view script = "// one\nif {1 = 2}\ndelete a\nelseif {no such inspector zzz}\n";
    std::uint16_t count = 0;
    bool prefetch = false, substituted = false;
    try {
        while (command.GetCommand(script))
            command.ProcessBlockControl(script, count, prefetch, substituted, false);
        FAIL() << "no error";
    } catch (const SubstitutionError& e) {
        EXPECT_EQ(e.LineNumber(), 4);
        EXPECT_EQ(std::string(e.what()), "Relevance substitution error.");
    }
    // Inside a false branch the same conditions are never evaluated.
    command.Reset();
    script = "if {1 = 2}\nif {no such inspector zzz}\nelseif {no such inspector zzz}\nendif\n"
             "endif\n";
    EXPECT_NO_THROW(while (command.GetCommand(script))
                        command.ProcessBlockControl(script, count, prefetch, substituted, false));
}

INSTANTIATE_TEST_SUITE_P(Locales, ConditionTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

TEST(SiteLockedFilterTest, OnlyScriptsOfAllowedCommands) {
    struct Case {
        const char* script;
        bool allowed;
    };
    for (const Case& c : std::vector<Case>{
             {"", true},
             {"  \r\n\t\n", true},
             {"setting \"a\"=\"b\" on \"x\" for client\r\naction requires restart\r\n", true},
             {"Subscribe file", true},
             {"settingsmore", true},
             {"// comment\nif {x}\nsetting a\nendif", true},
             {"setting a\nrun /bin/true\nsetting b", false},
             {"free text here", false},
             {"action launch preference low-priority", false},
             {"if {x}\ndelete y\nendif", false},
             {"createfile until END\nsetting body\nEND", false}})
        EXPECT_EQ(ActionShellCommand::ShellCommandsAllowedInSiteLockedMode(c.script), c.allowed)
            << c.script;
}

// The agent log's echo lines, with the command names of the table.
struct TestLogServices : FixedBannerServices<ActionLogServices> {
    void ActionIds(std::uint32_t index, std::uint64_t& action, std::uint64_t& group,
                   bool& inGroup) override {
        action = index;
        group = 0;
        inGroup = false;
    }
};

// The storage layout keeps the folders it derived first: one storage folder serves every test.
const Testing::TemporaryFolder& StorageFolder() {
    static const Testing::TemporaryFolder folder;
    return folder;
}

class EchoLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        StoragePath::SetStorageLocation(
            FileLocation(EncodingCast<UStringRef<UTF8>>(StorageFolder().Path().c_str())));
        ASSERT_EQ(std::system(("rm -rf '" +
                               std::string(StoragePath::GetLogLocation().LibPath().begin()) + "'")
                                  .c_str()),
                  0);
        StoragePath::Create();
        Log::SetServices(&services);
        Log::ResetForTest();
        context.log = &agentLog;
    }
    void TearDown() override {
        Log::ResetForTest();
        Log::SetServices(nullptr);
    }
    std::string Today() const { return std::string(LogDate().PathLocation().LibPath().begin()); }
    std::size_t Count(const std::string& part) const {
        const std::string text = ReadAll(Today());
        std::size_t count = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    TestLogServices services;
    AgentLogObject agentLog;
    RecordingEvaluationContext context;
    ActionShellCommand command{
        context, 1, 0, 0, NoConfiguration(), NoDownloads(), DravinSourceEncoding::utf8};
};

TEST_F(EchoLineTest, EchoLinesNameTheKeyword) {
    std::string_view script = "SITE GATHER SCHEDULE MANUAL";
    ASSERT_TRUE(command.GetCommand(script));
    command.LogEchoSuccess("the text");
    command.LogEchoFailure("why", "the text");
    EXPECT_EQ(Count("Command succeeded site gather schedule manual the text (action:0)"), 1u)
        << ReadAll(Today());
    EXPECT_EQ(Count("Command failed (why) site gather schedule manual the text (action:0)"), 1u);
    std::string name;
    EXPECT_FALSE(services.CommandName(81, name));
    EXPECT_FALSE(services.CommandName(-1, name));
}

TEST_F(EchoLineTest, PausedIsWrittenOncePerRun) {
    std::string_view script = "pause while {true}";
    ASSERT_TRUE(command.GetCommand(script));
    command.LogEchoPaused("{true}");
    command.LogEchoPaused("{true}");
    command.LogEchoStarted("{true}");
    command.LogEchoPaused("{true}");
    EXPECT_EQ(Count("Paused pause while {true}"), 1u) << ReadAll(Today());
    command.LogEchoSuccess("{true}");
    command.LogEchoPaused("{true}");
    EXPECT_EQ(Count("Paused pause while {true}"), 2u);
    EXPECT_EQ(Count("Command started - pause while {true}"), 1u);
}

} // namespace
