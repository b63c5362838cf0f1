// The running action: commands per call and the line in the action state, pending commands,
// unknown lines, open blocks, stops between commands, renumbered advice indices, failed clean-ups
// and their reasons, unusable script types, secure parameters, internal actions, inline scripts,
// the working folder, and children of others that outlive an action.
#include "agent/actions/process/UnixProcess.h"
#include "agent/actions/running/tests/RunningActionFixture.h"
#include "agent/actions/script/ActionParameterTable.h"
#include "files/storage/StoragePath.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/io/platformhelpers/ReapedChildren.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using V = std::vector<std::string>;

class ActiveActionTest : public Testing::RunningActionFixture {};

TEST_F(ActiveActionTest, TwoCommandsRunInOneCallAndTheLineStandsOnePastTheEnd) {
    auto action = Make("// one\n\n   // two\n");
    EXPECT_EQ(services.calls, (V{"Started:5", "Active:42,0", "OffersChanged"}));
    TimeInterval interval;
    action->DoWork(interval);
    EXPECT_TRUE(action->completed);
    EXPECT_FALSE(action->failed);
    EXPECT_EQ(action->state, ActiveAction::finished);
    EXPECT_EQ(action->currentLine, 3);
    EXPECT_EQ(StateLine(), 3);
    EXPECT_TRUE(action->ActionIsComplete());
    action.reset();
    EXPECT_EQ(services.calls.back(), "Ended:5,0");
}

TEST_F(ActiveActionTest, APendingCommandRunsAgainOnTheSameLine) {
    auto action = Make("// first\npause while {\"tr\" & \"ue\"}\n// after\n");
    TimeInterval interval;
    action->DoWork(interval);
    EXPECT_EQ(action->state, ActiveAction::ready);
    EXPECT_FALSE(action->completed);
    EXPECT_EQ(action->currentLine, 2);
    action->DoWork(interval);
    EXPECT_EQ(action->currentLine, 2);
    EXPECT_FALSE(action->ActionIsComplete());
    // The condition changes: the same command, read once, now lets the action go on.
    action->command->commandArgument = "{\"fal\" & \"se\"}";
    action->DoWork(interval);
    EXPECT_TRUE(action->completed);
    EXPECT_FALSE(action->failed);
    EXPECT_EQ(action->currentLine, 4);
    EXPECT_EQ(log.lines.front().substr(0, 7), "Paused|");
}

TEST_F(ActiveActionTest, AnUnknownLineFailsTheActionWithAnEcho) {
    auto action = Make("// fine\nno such command here\nfolder create never\n");
    Drive(*action);
    EXPECT_TRUE(action->failed);
    EXPECT_EQ(action->currentLine, 2);
    EXPECT_FALSE(fs::exists(site.Child("never")));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Command failed (Unknown action command.)|no such command here|5|0|0");
}

TEST_F(ActiveActionTest, AnOpenIfBlockEndsNormallyWithADebugWarning) {
    auto action = Make("if {true}\n// inside\n");
    Drive(*action);
    EXPECT_FALSE(action->failed);
    EXPECT_EQ(services.debug.back(),
              "Warning: The action is complete but contains an if-else block not properly closed");
}

TEST_F(ActiveActionTest, AStopBetweenCommandsLeavesTheActionReady) {
    auto action = Make("// one\n// two\n");
    services.stop = true;
    TimeInterval interval;
    action->DoWork(interval);
    EXPECT_EQ(action->state, ActiveAction::ready);
    EXPECT_FALSE(action->completed);
    EXPECT_EQ(action->currentLine, 1);
    EXPECT_FALSE(action->ActionIsComplete());
    action->DoWork(interval);
    EXPECT_EQ(action->currentLine, 2);
    // Nothing is left: complete, and the line moves one past the last command.
    EXPECT_TRUE(action->ActionIsComplete());
    EXPECT_EQ(action->currentLine, 3);
}

TEST_F(ActiveActionTest, RemovedAdviceIndicesMoveTheActionDown) {
    auto behind = Make("// x", "x-Dravin-Windows-Shell", 9);
    EXPECT_FALSE(behind->RemoveAdviceIndices(5, 8));
    EXPECT_EQ(behind->adviceIndex, 6u);
    EXPECT_EQ(behind->command->adviceIndex, 6u);
    auto inside = Make("// x", "x-Dravin-Windows-Shell", 6);
    EXPECT_TRUE(inside->RemoveAdviceIndices(5, 8));
    EXPECT_EQ(inside->adviceIndex, 6u);
    auto before = Make("// x", "x-Dravin-Windows-Shell", 2);
    EXPECT_FALSE(before->RemoveAdviceIndices(5, 8));
    EXPECT_EQ(before->adviceIndex, 2u);
}

// A plain "wait" past its time-out ends the action in the clean-up's failed state, with reason
// 238 (killed) or 239 (abandoned). An override block's wait past its time-out is an ordinary
// failed command: the action ends failed, with no reason and no exit code.
TEST_F(ActiveActionTest, AFailedCleanUpGivesItsReason) {
    struct Case {
        const char* name;
        bool override;
        bool terminate;
        ActiveAction::State state;
        std::uint32_t detail;
        int reason;
    };
    const Case cases[] = {
        {"wait, terminate", false, true, ActiveAction::failedInCleanUp, 1, 238},
        {"wait, abandon", false, false, ActiveAction::failedInCleanUp, 2, 239},
        {"override wait, terminate", true, true, ActiveAction::finished, 0, 0},
        {"override wait, abandon", true, false, ActiveAction::finished, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.calls.clear();
        const std::string pidFile = site.Child("pid");
        fs::remove(pidFile);
        const std::string program =
            "wait /bin/sh -c \"echo $$ > " + pidFile + "; exec sleep 30\"\n";
        const std::string script =
            c.override ? std::string("override wait\ntimeout_seconds=1\ndisposition=") +
                             (c.terminate ? "terminate" : "abandon") + "\n" + program
                       : program;
        auto action = Make(script);
        if (!c.override) {
            action->command->timeoutSeconds = 1;
            action->command->terminateOnTimeout = c.terminate;
        }
        Drive(*action);
        EXPECT_TRUE(action->failed);
        EXPECT_TRUE(action->completed);
        EXPECT_EQ(action->state, c.state);
        EXPECT_EQ(action->cleanupFailureDetail, c.detail);
        EXPECT_FALSE(action->exitCodeValid);
        action.reset();
        EXPECT_EQ(services.calls.back(), "Ended:5," + std::to_string(c.reason));
        std::ifstream in(pidFile);
        pid_t pid = 0;
        in >> pid;
        if (pid > 0) ::kill(pid, SIGKILL);
    }
}

TEST_F(ActiveActionTest, AnotherScriptTypeFailsWith226) {
    const MIMEType plain(MIMEType::textPlain);
    auto action =
        std::make_unique<ActiveAction>(42, 5, "echo", plain, nullptr, 9, nullptr, configuration, 0,
                                       false, 0, false, downloads, &context);
    EXPECT_EQ(action->command, nullptr);
    TimeInterval interval;
    action->DoWork(interval);
    EXPECT_EQ(action->state, ActiveAction::failedBeforeStart);
    EXPECT_FALSE(action->completed);
    action->DoWork(interval);
    EXPECT_TRUE(action->completed);
    EXPECT_EQ(action->failureReason, 226);
    action.reset();
    EXPECT_EQ(services.calls.end()[-2], "MarkFailed:5");
    EXPECT_EQ(services.calls.back(), "Ended:5,226");
}

TEST_F(ActiveActionTest, ASecureParameterMakesEchoesCommandOnly) {
    auto* parameters = new ActionParameterTable;
    ASSERT_EQ(parameters->Add("\"key\"=secure \"value\"", false), ActionParameterTable::added);
    auto action = Make("folder create out\n", "x-Dravin-Windows-Shell", 5, parameters);
    EXPECT_EQ(action->command->LoggingState(), 1);
    Drive(*action);
    EXPECT_EQ(log.lines, V{"Command succeeded|out|5|76|1"});
}

TEST_F(ActiveActionTest, AFailedStartRecordsItsLineAndReason) {
    {
        ActiveAction failed(42, 5, 7, 213);
        EXPECT_TRUE(failed.failed);
        EXPECT_EQ(StateLine(), 7);
        TimeInterval interval;
        failed.DoWork(interval);
        EXPECT_TRUE(failed.completed);
    }
    EXPECT_EQ(services.calls, (V{"Started:5", "Active:42,213", "OffersChanged", "Ended:5,213"}));
}

TEST_F(ActiveActionTest, AnInternalActionTouchesNoActionState) {
    {
        ActiveAction internal("no such command\n", &context, nullptr);
        TimeInterval interval;
        internal.DoWork(interval);
        EXPECT_TRUE(internal.failed);
        EXPECT_TRUE(internal.internal);
    }
    EXPECT_EQ(services.calls, V{"OffersChanged"});
    EXPECT_TRUE(services.lines.empty());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ActiveActionTest, TheSiteFolderIsTheWorkingFolderForTheActionsLife) {
    const fs::path before = fs::current_path();
    {
        auto action = Make("wait /bin/sh -c \"pwd > where\"\n");
        EXPECT_EQ(fs::current_path(), fs::path(site.Path()));
        Drive(*action);
    }
    EXPECT_EQ(fs::current_path(), before);
    std::ifstream where(site.Child("where"));
    std::string seen;
    std::getline(where, seen);
    EXPECT_EQ(fs::path(seen), fs::path(site.Path()));
}

TEST_F(ActiveActionTest, ASiteFolderThatCannotBeEnteredFailsTheConstruction) {
    services.folder = FileLocation(StdToUTF8Ref(site.Child("missing")));
    const fs::path before = fs::current_path();
    EXPECT_THROW(Make("folder create x\n", "x-Dravin-Windows-Shell", 5, new ActionParameterTable),
                 FileIOError);
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_FALSE(fs::exists(before / "x"));
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(ActiveActionTest, WithoutItsServicesNoActionIsMadeAndTheParametersAreReleased) {
    RunningActionServices::Install(nullptr);
    EXPECT_THROW(Make("// x\n", "x-Dravin-Windows-Shell", 5, new ActionParameterTable),
                 NoRunningActionServices);
    RunningActionServices::Install(&services);
}

TEST_F(ActiveActionTest, AnotherChildsStatusSurvivesTheEndOfAnAction) {
    const pid_t other = ::fork();
    if (other == 0) ::_exit(7);
    ASSERT_GT(other, 0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(other), &info, WEXITED | WNOWAIT), 0);
    {
        auto action = Make("wait /bin/true\n");
        Drive(*action);
    }
    int status = 0;
    ASSERT_EQ(WaitForChild(other, status, 0), other);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

// The storage layout keeps the folders it derived first: one storage folder serves every test.
const Testing::TemporaryFolder& StorageFolder() {
    static const Testing::TemporaryFolder folder;
    return folder;
}

class InlineScriptTest : public Testing::RunningActionFixture {
protected:
    InlineScriptTest() {
        StoragePath::SetStorageLocation(FileLocation(StdToUTF8Ref(StorageFolder().Path())));
        StoragePath::Create();
    }
};

TEST_F(InlineScriptTest, AScriptWithCarriageReturnsIsWrittenWithLineFeedsAndRunByItsPath) {
    auto action = Make("#!/bin/sh\rexit 255\r", "x-Sh");
    TimeInterval interval;
    action->DoWork(interval);
    ASSERT_EQ(action->state, ActiveAction::waiting);
    const std::string path(action->TempScriptFile().LibPath().begin());
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "#!/bin/sh\nexit 255\n");
    Drive(*action);
    EXPECT_FALSE(action->failed);
    EXPECT_TRUE(action->exitCodeValid);
    EXPECT_EQ(action->exitCode, -1);
    EXPECT_EQ(action->inlineLineCount, 3);
    EXPECT_EQ(StateLine(), 4);
    EXPECT_EQ(services.siteLog, V{"Script ended (exit code = -1) (dravin 42)"});
    action.reset();
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(InlineScriptTest, AScriptThatCannotRunIsLogged) {
    auto action = Make("not a script at all", "octet-stream");
    Drive(*action);
    EXPECT_TRUE(action->failed);
    ASSERT_EQ(services.siteLog.size(), 1u);
    EXPECT_EQ(services.siteLog[0].substr(0, 23), "Error executing script ");
    EXPECT_NE(services.siteLog[0].find(WorkerErrorMakeString(workerExecFailed, ENOEXEC)),
              std::string::npos)
        << services.siteLog[0];
}

TEST_F(InlineScriptTest, AScriptThatDoesNotTranscodeFailsTheAction) {
    context.conversionsSucceed = false;
    auto action = Make("exit 0\n", "x-Sh");
    Drive(*action);
    EXPECT_TRUE(action->failed);
    ASSERT_EQ(services.siteLog.size(), 1u);
    EXPECT_EQ(services.siteLog[0].substr(0, 26), "Error transcoding script /");
}

} // namespace
