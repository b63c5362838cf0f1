// The agent's prefetch hooks: conditions that must read true or false, parameters, the files
// already there placed and a wrong one reported after the rest, and prefetch plug-ins: their
// exit codes, the time-out with the ban that follows, the execute bits given for the run only,
// the agent's stop, and the file that is run being the file checked.
#include "agent/actions/prefetch/ClientMirrorDownloadActionParser.h"

#include "agent/actions/PluginBlackList.h"
#include "agent/actions/context/tests/RecordingEvaluationContext.h"
#include "agent/actions/downloads/DownloadList.h"
#include "agent/actions/downloads/tests/DownloadTestSupport.h"
#include "agent/actions/script/ActionParameterTable.h"
#include "agent/control/ControlManager.h"
#include "agent/control/log/AgentLog.h"
#include "agent/control/log/tests/FixedLogServices.h"
#include "agent/settings/configfiles/tests/ConfigFilesFixture.h"
#include "agent/settings/options/SettingValueReaders.h"
#include "files/storage/StoragePath.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace DownloadTests;
namespace fs = std::filesystem;

// The agent log's limits without the settings behind them.
using TestLogServices = FixedLogServices;

class ClientMirrorParserTest : public EmptySettingsFixture {
protected:
    // The storage paths are fixed at their first use: one storage folder serves the program.
    static Testing::TemporaryFolder& StorageFolder() {
        static Testing::TemporaryFolder storage;
        return storage;
    }
    void SetUp() override {
        ASSERT_EQ(::getcwd(previous, sizeof previous), previous);
        EmptySettingsFixture::SetUp();
        StoragePath::SetStorageLocation(Location(StorageFolder().Path()));
        StoragePath::Create();
        fs::remove_all(std::string(StoragePath::GetLogLocation().LibPath().begin()));
        StoragePath::Create();
        Log::SetServices(&logServices);
        Log::ResetForTest();
        ClearBlackListForTesting();
        parser.evaluationContext = &context;
        parser.parameterTable = &parameters;
        parser.downloadFolder = Location(work);
        parser.namedFolder = Location(work + "/named");
        fs::create_directories(work + "/named");
        ClientMirrorDownloadActionParser::SetSleep(
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
        fs::create_directories(programs);
        ASSERT_EQ(::chdir(programs.c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(::chdir(previous), 0);
        ClientMirrorDownloadActionParser::SetSleep({});
        ClearBlackListForTesting();
        Log::ResetForTest();
        Log::SetServices(nullptr);
    }
    std::string LogText() const {
        std::string text;
        if (!fs::exists(std::string(StoragePath::GetLogLocation().LibPath().begin()))) return text;
        for (const auto& entry : fs::recursive_directory_iterator(
                 std::string(StoragePath::GetLogLocation().LibPath().begin())))
            if (entry.is_regular_file()) text += ReadFile(entry.path().string()).value_or("");
        return text;
    }
    void Script(const std::string& name, const std::string& body, mode_t mode = 0700) {
        WriteFile(programs + "/" + name, "#!/bin/sh\n" + body + "\n");
        ::chmod((programs + "/" + name).c_str(), mode);
    }
    void Plugin(const std::string& line) {
        parser.commandArgument = line;
        parser.lineNumber = 4;
        parser.ProcessExecutePrefetchPlugIn(7);
    }
    template <class Error>
    void ExpectPluginError(const std::string& line) {
        try {
            Plugin(line);
            ADD_FAILURE() << line << " raised nothing";
        } catch (const Error& error) {
            EXPECT_EQ(error.LineNumber(), 4) << line;
        }
    }

    const std::string work = folder.Child("work");
    const std::string programs = folder.Child("programs");
    char previous[4096] = {};
    TestLogServices logServices;
    RecordingEvaluationContext context;
    ActionParameterTable parameters;
    ClientMirrorDownloadActionParser parser;
};

TEST_P(ClientMirrorParserTest, AConditionMustReadTrueOrFalse) {
    EXPECT_TRUE(parser.EvaluateCondition(" TRUE "));
    EXPECT_FALSE(parser.EvaluateCondition("False"));
    parser.lineNumber = 9;
    try {
        parser.EvaluateCondition("yes");
        ADD_FAILURE() << "yes is no boolean";
    } catch (const IfResultIsNotBoolean& error) {
        EXPECT_EQ(error.LineNumber(), 9);
        EXPECT_EQ(std::string(error.what()), "If result is not 'true' or 'false'.");
    }
    EXPECT_THROW(parser.EvaluateCondition("{unclosed"), SubstitutionError);
    std::string out;
    parser.EvaluateRelevanceAsString("  item  ", out);
    EXPECT_EQ(out, "item");
}

TEST_P(ClientMirrorParserTest, AParameterIsAddedOnceWithTheCommandsLine) {
    parser.lineNumber = 3;
    parser.commandArgument = "\"a\"=\"1\"";
    parser.ProcessParameterCommand();
    std::string_view value;
    bool secure = false;
    EXPECT_TRUE(parameters.Find("a", value, secure));
    EXPECT_EQ(value, "1");
    try {
        parser.ProcessParameterCommand();
        ADD_FAILURE() << "a second a";
    } catch (const ParameterExists& error) {
        EXPECT_EQ(error.LineNumber(), 3);
    }
    parser.commandArgument = "no equals";
    EXPECT_THROW(parser.ProcessParameterCommand(), ParameterCommandSyntax);
}

TEST_P(ClientMirrorParserTest, AWrongWorkFileIsDeletedAfterTheRestIsHandled) {
    DownloadList list;
    list.AddOrdinal("http://origin.invalid/Content1.txt", "3", "sha256:" + Sha256Hex("one"),
                    "Content1.txt", true, false);
    list.AddOrdinal("http://origin.invalid/Content2.txt", "3", "sha256:" + Sha256Hex("two"),
                    "Content2.txt", true, false);
    list.AddOrdinal("http://origin.invalid/Content3.txt", "5", "sha256:" + Sha256Hex("three"),
                    "Content3.txt", true, false);
    WriteFile(work + "/1", "one");
    WriteFile(work + "/2", "bad");
    WriteFile(work + "/3", "three");
    try {
        parser.NeedToDownloadFiles(list, 0);
        ADD_FAILURE() << "no mismatch";
    } catch (const DownloadHashMismatchErrorInfo& error) {
        EXPECT_EQ(std::string(error.what()), "Download Hash Mismatch was encountered.");
        EXPECT_EQ(error.badHashes, Sha256Hex("bad"));
        EXPECT_EQ(error.badIndices, "2");
    }
    EXPECT_FALSE(Exists(work + "/2"));
    EXPECT_EQ(ReadFile(work + "/named/Content1.txt"), "one");
    EXPECT_EQ(ReadFile(work + "/named/Content3.txt"), "three");
    EXPECT_TRUE(list.GetDownloadFileInfo(0).hashVerified);
    EXPECT_FALSE(list.GetDownloadFileInfo(1).hashVerified);
    EXPECT_TRUE(list.GetDownloadFileInfo(2).hashVerified);
    // Everything in place now but the second: still needed.
    EXPECT_TRUE(parser.NeedToDownloadFiles(list, 0));
    WriteFile(work + "/2", "two");
    EXPECT_FALSE(parser.NeedToDownloadFiles(list, 0));
}

// A "continue if" may take its hash from a parameter, which the script's own check reads when
// the action runs; the list cannot name a file by it. The syntax check lets it pass; the agent's
// walk refuses it before any file is looked at.
TEST_P(ClientMirrorParserTest, AHashThatIsNoDigestIsRefusedBeforeAnyFileIsNamedByIt) {
    const std::string victim = folder.Child("victim");
    WriteFile(victim, "v");
    for (const std::string value : {"parameter", "parameter/../../victim", "Parameter/../victim"}) {
        SCOPED_TRACE(value);
        const std::string script = "download as a.bin http://r/a.bin\n"
                                   "continue if {sha1 of file \"a.bin\" = " +
                                   value + "}\n";
        DownloadList list;
        WinVersion version;
        MirrorDownloadActionParser syntax;
        EXPECT_NO_THROW(syntax.BuildMirrorDownloadList(
            script, list, version, UnknownCommandBehavior::ThrowOnUnknownCommands(), false,
            "site-a"));
        bool seen = false;
        try {
            parser.BuildMirrorDownloadList(script, list, version, seen, 7, false,
                                           UnknownCommandBehavior::ThrowOnUnknownCommands(), 0,
                                           false, "site-a");
            ADD_FAILURE() << "accepted";
        } catch (const HashArgumentInvalid& error) {
            EXPECT_EQ(std::string(error.what()), "Hash argument is invalid.");
        }
        EXPECT_EQ(ReadFile(victim), "v");
    }
    // A list made elsewhere is checked the same way.
    DownloadList list;
    list.AddOrdinal("http://r/a.bin", "1", "sha256:" + Sha256Hex("one").substr(1), "a.bin", true,
                    false);
    WriteFile(work + "/1", "one");
    EXPECT_THROW(parser.NeedToDownloadFiles(list, 0), HashArgumentInvalid);
    EXPECT_EQ(ReadFile(work + "/1"), "one");
}

TEST_P(ClientMirrorParserTest, ExitCodesAreReadAsSignedBytes) {
    Script("ok.sh", "exit 0");
    Plugin("ok.sh");
    EXPECT_NE(LogText().find("Starting PrefetchPlugIn 'execute prefetch plug-in' ok.sh (action 7)"),
              std::string::npos);
    // On a busy machine the start alone can take the three seconds after which the line is a
    // warning; either way it tells how long the plug-in took.
    const std::string text = LogText();
    EXPECT_TRUE(text.find("execute prefetch plug-in command completed.  It took") !=
                    std::string::npos ||
                text.find("execute prefetch plug-in command taking more than 2 seconds to "
                          "complete.  It took") != std::string::npos)
        << text;
    Script("hard.sh", "exit 255");
    ExpectPluginError<ExecutePrefetchPlugInHardError>("hard.sh");
    EXPECT_NE(LogText().find("Hard failure exit code 'execute prefetch plug-in' hard.sh (action 7) "
                             "Exited with exit code of -1"),
              std::string::npos)
        << LogText();
    Script("killed.sh", "kill -9 $$");
    ExpectPluginError<ExecutePrefetchPlugInProcessFailed>("killed.sh");
    ExpectPluginError<ExecutePrefetchPlugInProcessFailed>("missing.sh");
    // An empty line runs nothing.
    Plugin("   ");
}

TEST_P(ClientMirrorParserTest, ExecuteBitsAddedForTheRunAreTakenBack) {
    Script("plain.sh", "exit 0", 0600);
    Plugin("plain.sh");
    EXPECT_EQ(fs::status(programs + "/plain.sh").permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
}

// The plug-in moves itself aside during its run and leaves a link to another file at its name:
// the mode is put back on the plug-in, and the other file keeps its own.
TEST_P(ClientMirrorParserTest, TheModeIsPutBackOnTheFileRunNotWhereItsNameLeadsAfterwards) {
    const std::string victim = folder.Child("victim");
    WriteFile(victim, "somebody else's\n");
    ::chmod(victim.c_str(), 0600);
    Script("swap.sh",
           "mv " + programs + "/swap.sh " + programs + "/aside.sh && ln -s " + victim + " " +
               programs + "/swap.sh",
           0640);
    Plugin("swap.sh");
    EXPECT_EQ(fs::status(victim).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(programs + "/aside.sh").permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_P(ClientMirrorParserTest, APluginThatIsNoRegularFileIsRefusedWithoutWaitingOnIt) {
    ASSERT_EQ(::mkfifo((programs + "/fifo.sh").c_str(), 0600), 0);
    ExpectPluginError<ExecutePrefetchPlugInProcessFailed>("fifo.sh");
    struct stat status {};
    ASSERT_EQ(::stat((programs + "/fifo.sh").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_P(ClientMirrorParserTest, TheFileRunIsTheFileCheckedNotOneOnTheSearchPath) {
    // A program of the same name on the search path, executable, that would leave a mark.
    const std::string path = folder.Child("path");
    fs::create_directories(path);
    WriteFile(path + "/same.sh", "#!/bin/sh\ntouch " + folder.Child("wrong-one-ran") + "\n");
    ::chmod((path + "/same.sh").c_str(), 0755);
    Script("same.sh", "touch " + folder.Child("right-one-ran"), 0600);
    const std::string saved = ::getenv("PATH") ? ::getenv("PATH") : "";
    ::setenv("PATH", (path + ":" + saved).c_str(), 1);
    Plugin("same.sh");
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_TRUE(Exists(folder.Child("right-one-ran")));
    EXPECT_FALSE(Exists(folder.Child("wrong-one-ran")));
}

TEST_P(ClientMirrorParserTest, APluginPastItsTimeOutIsBannedByNameAndByContent) {
    Script("slow.sh", "sleep 30");
    ExpectPluginError<ExecutePrefetchPlugInTakesTOOLONG>("slow.sh");
    EXPECT_NE(LogText().find("'execute prefetch plug-in' didn't complete within 60 seconds. Black "
                             "listing plug-ins matching the hash of 'sha256' name of 'slow.sh' "
                             "until agent is restarted."),
              std::string::npos)
        << LogText();
    ExpectPluginError<ExecutePrefetchPlugInBlackListed>("SLOW.SH");
    fs::copy_file(programs + "/slow.sh", programs + "/copy.sh");
    ExpectPluginError<ExecutePrefetchPlugInBlackListed>("copy.sh");
    std::list<CopiedUString<UTF8>> banned;
    GetBlackListedPlugins(banned);
    ASSERT_EQ(banned.size(), 1u);
    Script("other.sh", "exit 0");
    Plugin("other.sh");
}

TEST_P(ClientMirrorParserTest, TheAgentsStopEndsTheWait) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Script("waits.sh", "sleep 2");
    EXPECT_EXIT(
        {
            ControlManager::The().SetStopRequest(FatalCommunicationError);
            try {
                Plugin("waits.sh");
            } catch (const ExecutePrefetchPlugInProcessFailed&) {
                std::_Exit(LogText().find("execute prefetch plug-in command interrupted because "
                                          "ZELClient is stopping") != std::string::npos
                               ? 3
                               : 4);
            }
            std::_Exit(5);
        },
        testing::ExitedWithCode(3), "");
}

INSTANTIATE_TEST_SUITE_P(Locales, ClientMirrorParserTest, testing::Values("C.UTF-8", "C"));

} // namespace
