// The running agent takes the actions of its action site and runs them, against the loopback
// relay and in private /var/opt, /etc/opt and /opt folders: an action script that makes a
// folder, writes, copies, runs and moves files, runs programs that list their signal state and
// descriptors (nothing ignored, blocked or inherited), sets a client setting and subscribes the
// agent to a custom site, reading its end user from the action history; an action whose program
// is missing; one that deletes files and folders, downloads an archive while it runs and
// extracts it, pauses until a program it started is done, runs a program as the user nobody and
// ends with an exit code of its own; and an action file changed after signing, which nothing
// runs. The results of each reach the relay in the next report. An action whose site's download
// folder cannot be emptied is tried again after ever longer waits, its signature checked once.
#include "testing/JsonText.h"
#include "agent/client/tests/ProgramFixture.h"
#include "agent/client/tests/ReportedActions.h"
#include "agent/eval/history/ActionHistoryIO.h"
#include "agent/reports/archive/ArchiveWriter.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/streams/StringReceiver.h"

#include <pwd.h>
#include <sys/stat.h>

#include <map>

namespace {

using namespace ProgramTesting;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Action 100 works in /var/opt/ZELTest until "done.txt" is there; action 101 runs a program that
// is not there. Both are content of the current kind, which runs once while it stays relevant.
constexpr const char* cActionScript =
    "folder create /var/opt/ZELTest\n"
    "wait /bin/sh -c \"exec grep -E '^Sig(Blk|Ign):' /proc/self/status > "
    "/var/opt/ZELTest/signals.txt\"\n"
    "wait /bin/sh -c \"exec ls /proc/self/fd > /var/opt/ZELTest/fds.txt\"\n"
    "createfile until END_OF_SCRIPT\n"
    "echo ran > /var/opt/ZELTest/ran.txt\n"
    "exit 3\n"
    "END_OF_SCRIPT\n"
    "copy __createfile /var/opt/ZELTest/run.sh\n"
    "override wait\n"
    "completion=job\n"
    "wait /bin/sh /var/opt/ZELTest/run.sh\n"
    "appendfile first line\n"
    "appendfile second line\n"
    "appendfile end user {parameter \"action end user name\" of action}\n"
    "move __appendfile /var/opt/ZELTest/done.txt\n"
    "setting \"ZELTestSetting\"=\"on\" on \"Sat, 19 Dec 2026 10:00:00 +0000\" for client\n"
    "custom site subscribe zeltest as CustomSite_ZELTest on \"Sat, 19 Dec 2026 10:00:00 +0000\"\n"
    "notify client ForceRefresh\n";

// Action 102 works in /var/opt/ZELTest/more until the user nobody's file is there: it deletes a
// file it made and one that is not there, and a folder with a file in it; fetches an archive from
// the relay while it runs (the URL's port is the selected relay's) and extracts it; starts a
// program without waiting for it and pauses until that program's file is there; runs a program as
// the user nobody; and ends with exit 7, only a comment after it.
constexpr const char* cMoreScript =
    "folder create /var/opt/ZELTest/more/gone/inner\n"
    "appendfile doomed\n"
    "move __appendfile /var/opt/ZELTest/more/doomed.txt\n"
    "copy /var/opt/ZELTest/more/doomed.txt /var/opt/ZELTest/more/gone/inner/held.txt\n"
    "delete /var/opt/ZELTest/more/doomed.txt\n"
    "delete /var/opt/ZELTest/more/never-there.txt\n"
    "folder delete /var/opt/ZELTest/more/gone\n"
    "download now as bundle.zar "
    "http://127.0.0.1:{port number of selected server}/tnmirror/downloads/102/1\n"
    "copy __Download/bundle.zar /var/opt/ZELTest/more/bundle-copy.zar\n"
    "extract bundle.zar /var/opt/ZELTest/more/extracted\n"
    "run /bin/sh -c \"sleep 3; echo resumed > /var/opt/ZELTest/more/resume.txt\"\n"
    "pause while {not exists file \"/var/opt/ZELTest/more/resume.txt\"}\n"
    "copy /var/opt/ZELTest/more/resume.txt /var/opt/ZELTest/more/after-pause.txt\n"
    "folder create /var/opt/ZELTest/more/nobody\n"
    "wait /bin/chmod 0711 /var/opt/ZELTest /var/opt/ZELTest/more\n"
    "wait /bin/chmod 0777 /var/opt/ZELTest/more/nobody\n"
    "override wait\n"
    "runas=localuser\n"
    "user=nobody\n"
    "wait /bin/sh -c \"id -un > /var/opt/ZELTest/more/nobody/whoami.txt\"\n"
    "exit 7\n"
    "// nothing runs after the exit\n";

// The archive action 102 downloads: Content1.txt, the folder docs and docs/Content2.txt.
std::string MoreBundle() {
    std::string bytes;
    StringReceiver receiver(bytes);
    ArchiveWriter writer(receiver, ArchiveWriter::FormatPlain, ArchiveWriter::MaxFileSize32,
                         ArchiveWriter::FilenameUTF8);
    const auto file = [&](const std::string& name, const std::string& data) {
        writer.StartFile(StdToUTF8Ref(name), Instant(0), data.size())
            .Receive(ConstData(std::string_view(data)));
    };
    file("Content1.txt", "first of the archive\n");
    writer.StartDirectory(U8("docs"), Instant(0));
    file("docs/Content2.txt", "second of the archive\n");
    writer.End();
    return bytes;
}

class ZELClientActionTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Actions.zqv", "messages": [)"
            R"({"id": 1, "subject": "Origin", "relevance": "true"},)"
            R"({"id": 100, "subject": "Work", "origin": 1,)"
            R"( "relevance": "not exists file \"/var/opt/ZELTest/done.txt\"",)"
            R"( "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)"
            R"( "action": {"script": ")" +
            Testing::JsonEscaped(cActionScript) +
            R"("}},)"
            R"({"id": 101, "subject": "Missing", "relevance": "true",)"
            R"( "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)"
            R"( "action": {"script": "run /var/opt/ZELTest/no-such-program"}},)"
            R"({"id": 102, "subject": "More",)"
            R"( "relevance": "not exists file \"/var/opt/ZELTest/more/nobody/whoami.txt\"",)"
            R"( "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)"
            R"( "action": {"script": ")" +
            Testing::JsonEscaped(cMoreScript) +
            R"("}}]}]}]},)"
            R"({"tag": "CustomSite_ZELTest", "versions": [{"files": [{"name": "Custom.txt",)"
            R"( "text": "custom\r\n"}]}]}])";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {
            "--debug-log", "/var/opt/ZELClient/debug.log",
            "--content",   work.WriteFile("content.json", content),
            "--download",  "102:1:" + work.WriteFile("bundle.zar", MoreBundle())};
        for (const std::string& argument : ExtraArguments())
            options.makeArguments.push_back(argument);
        return options;
    }
    virtual std::vector<std::string> ExtraArguments() { return {}; }

    std::string TestFolder(const std::string& name) const {
        return varOpt.Child("ZELTest/" + name);
    }

    // What action 102 left behind and logged.
    void ExpectWhatTheMoreActionDid(uid_t nobodyId) const {
        const std::string log = Log();
        const auto logged = [&](const std::string& line) {
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << LogTail();
        };
        // The file it made and deleted is gone; the one that never was is no failure.
        EXPECT_FALSE(fs::exists(TestFolder("more/doomed.txt")));
        logged("Command succeeded delete /var/opt/ZELTest/more/doomed.txt");
        logged("Command succeeded (No '/var/opt/ZELTest/more/never-there.txt' exists to delete, no "
               "failure reported) delete /var/opt/ZELTest/more/never-there.txt");
        // The folder went with everything in it.
        EXPECT_FALSE(fs::exists(TestFolder("more/gone")));
        EXPECT_TRUE(fs::is_directory(TestFolder("more")));
        // The archive came from the relay while the action ran, byte for byte, and was unpacked.
        EXPECT_EQ(RequestsFor("/tnmirror/downloads/102/1"), 1u);
        EXPECT_EQ(ReadFile(TestFolder("more/bundle-copy.zar")), MoreBundle());
        EXPECT_EQ(ReadFile(TestFolder("more/extracted/Content1.txt")), "first of the archive\n");
        EXPECT_EQ(ReadFile(TestFolder("more/extracted/docs/Content2.txt")),
                  "second of the archive\n");
        logged("Command succeeded extract bundle.zar /var/opt/ZELTest/more/extracted");
        // The pause held the action until the program it started had written its file.
        EXPECT_EQ(ReadFile(TestFolder("more/after-pause.txt")), "resumed\n");
        logged("Paused pause while True (action:102)");
        logged("Not paused pause while False (action:102)");
        // The program of the override ran as the user nobody.
        EXPECT_EQ(ReadFile(TestFolder("more/nobody/whoami.txt")), "nobody\n");
        struct stat info {};
        EXPECT_EQ(::stat(TestFolder("more/nobody/whoami.txt").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, nobodyId);
        logged("Command succeeded (7) exit 7");
        logged("ActionLogMessage: (action:102) ending action");
    }
};

TEST_P(ZELClientActionTest, TheAgentTakesAndRunsTheActionsOfItsActionSite) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody to run a program as";
    const uid_t nobodyId = nobody->pw_uid;
    // The user nobody may pass through the private /var/opt to the action's folder.
    fs::permissions(varOpt.Path(), fs::perms(0755));
    ApplySettings();
    // A console user answered for the first instance of action 100 before the agent started: the
    // action reads the name as its end user.
    {
        struct QuietLogger : ActionHistoryLogger {
            void Log(std::string_view) override {}
        } logger;
        fs::create_directories(GlobalData(""));
        ActionHistoryIO history(FileLocation(StdToUTF8Ref(GlobalData("ActionHistory.db"))), logger);
        history.UpdatePerActionInstantiationUserResponse(100, 1, ActionUserResponse::Accepted,
                                                         "ann");
    }
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;

    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:100) starting action", 240s)) << LogTail();
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(TestFolder("done.txt")); }, 240s)) << LogTail();
    // The action subscribed the agent to a custom site and asked for a refresh: the new site is
    // gathered.
    EXPECT_TRUE(WaitForLog("Successful Synchronization with site 'CustomSite_ZELTest'", 240s))
        << LogTail();
    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:101) starting action", 240s)) << LogTail();
    // The next report carries both results under the action site's action results.
    const std::string executed = ActionResult(100, ":s=Executed", 300s);
    EXPECT_NE(executed.find(":s=Executed"), std::string::npos) << executed << ReportedLines();
    EXPECT_NE(executed.find(":ec=3:"), std::string::npos) << executed;
    const std::string failed = ActionResult(101, ":s=Failed", 60s);
    EXPECT_NE(failed.find(":s=Failed"), std::string::npos) << failed << ReportedLines();
    // Action 102 ended at its exit command, as executed and with the code it gave.
    const std::string more = ActionResult(102, ":s=Executed", 300s);
    EXPECT_NE(more.find(":s=Executed"), std::string::npos) << more << ReportedLines() << LogTail();
    EXPECT_NE(more.find(":ec=7:"), std::string::npos) << more;
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);

    EXPECT_EQ(ReadFile(TestFolder("done.txt")), "first line\nsecond line\nend user ann\n");
    EXPECT_EQ(ReadFile(TestFolder("ran.txt")), "ran\n");
    EXPECT_EQ(ReadFile(TestFolder("run.sh")), "echo ran > /var/opt/ZELTest/ran.txt\nexit 3\n");
    // The programs it started inherited no signal state and no descriptor of the agent's: the
    // listing shows the standard three and its own folder.
    EXPECT_EQ(ReadFile(TestFolder("signals.txt")),
              "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
    EXPECT_EQ(ReadFile(TestFolder("fds.txt")), "0\n1\n2\n3\n");
    const std::string log = Log();
    EXPECT_NE(log.find("ActionLogMessage: (action:100) Action signature verified for Execution"),
              std::string::npos)
        << LogTail();
    EXPECT_NE(log.find("Command succeeded (Exit Code=3)"), std::string::npos) << LogTail();
    EXPECT_NE(log.find("ActionLogMessage: (action:100) ending action"), std::string::npos)
        << LogTail();
    // The program that could not run is named in the failure of its command.
    EXPECT_NE(log.find("Command failed (child exec() failed (errno is 2: No such file or "
                       "directory) run /var/opt/ZELTest/no-such-program"),
              std::string::npos)
        << LogTail();
    // The setting is stored with its value and the effective date the action gave.
    const std::map<std::string, std::string> setting =
        SectionValues(ReadFile(varOpt.Child("ZELClient/zelclient.config")),
                      "Software\\Tarnel\\Morvane\\Settings\\Client\\ZELTestSetting");
    EXPECT_EQ(setting, (std::map<std::string, std::string>{
                           {"effective date", "Sat, 19 Dec 2026 10:00:00 +0000"}, {"value", "on"}}))
        << ReadFile(varOpt.Child("ZELClient/zelclient.config"));
    EXPECT_NE(log.find("Command succeeded custom site subscribe zeltest as CustomSite_ZELTest"),
              std::string::npos)
        << LogTail();
    EXPECT_NE(log.find("Command succeeded notify client ForceRefresh"), std::string::npos)
        << LogTail();
    EXPECT_NE(log.find("Adding custom site (CustomSite_ZELTest)"), std::string::npos) << LogTail();
    // Once "done.txt" is there, action 100 is not relevant: it ran once.
    EXPECT_EQ(LogCount("ActionLogMessage: (action:100) starting action"), 1u) << LogTail();
    // Action 101 stays relevant, but its one try is used up.
    EXPECT_EQ(LogCount("ActionLogMessage: (action:101) starting action"), 1u) << LogTail();
    ExpectWhatTheMoreActionDid(nobodyId);
}

// The content file was changed after it was signed: the agent gathers it, but no action of it
// passes the signature check, so nothing runs.
class ZELClientTamperedActionTest : public ZELClientActionTest {
protected:
    std::vector<std::string> ExtraArguments() override {
        return {"--fault", "tampered-action@actionsite/1"};
    }
};

TEST_P(ZELClientTamperedActionTest, NothingOfATamperedActionFileRuns) {
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:100) action failed signature verification "
                           "for Execution",
                           240s))
        << LogTail();
    // The failure is reported as the action's result.
    const std::string result = ActionResult(100, ":sysconstraint=22:", 300s);
    EXPECT_NE(result.find(":sysconstraint=22:"), std::string::npos) << result << ReportedLines();
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);
    EXPECT_FALSE(fs::exists(TestFolder(""))) << LogTail();
    EXPECT_EQ(Log().find("starting action"), std::string::npos) << LogTail();
}

// Action 120 runs whenever it is relevant, but its site's download folder is a mount point of its
// own, which the agent cannot remove to empty it: every take fails the same way.
class ZELClientUnemptiableDownloadFolderTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        return ActionSiteRelayOptions(
            R"({"id": 120, "subject": "Blocked", "relevance": "true",)"
            R"( "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)"
            R"( "action": {"script": "folder create /var/opt/ZELTest"}})");
    }
};

// The take fails at once and then only after waits of 4, 8 and 16 seconds: over the 20 seconds
// after the first failure three tries at most, where a try at every pass made hundreds. The
// action file's signature is checked for the first try alone, and nothing of the action runs.
TEST_P(ZELClientUnemptiableDownloadFolderTest,
       ATakeThatCannotEmptyTheFolderIsTriedAfterLongerWaits) {
    ApplySettings();
    const std::string folder = "/var/opt/ZELClient/__ZELData/actionsite/__Download";
    fs::create_directories(varOpt.Child("ZELClient/__ZELData/actionsite/__Download"));
    Testing::ChildProcess agent(Command({"-noservice"}, false, {"--mount-point", folder}),
                                Environment(), output);
    const std::string failed = "ActionLogMessage: (action:120) Cannot empty _Download directory";
    ASSERT_TRUE(WaitForLog(failed, 300s)) << LogTail();
    const auto first = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(20s);
    const std::size_t tries = LogCount(failed);
    const auto window = std::chrono::steady_clock::now() - first;
    EXPECT_GE(tries, 2u) << LogTail();
    // Some slack for the time the log took to show the first failure.
    EXPECT_LE(tries, window < 28s ? 4u : 5u) << LogTail();
    EXPECT_EQ(LogCount("ActionLogMessage: (action:120) Action signature verified for Execution"),
              1u)
        << LogTail();
    EXPECT_EQ(Log().find("(action:120) starting action"), std::string::npos) << LogTail();
    EXPECT_FALSE(fs::exists(varOpt.Child("ZELTest")));
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientUnemptiableDownloadFolderTest,
                         ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientActionTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientTamperedActionTest, ::testing::Values("C.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>&) {
                             return std::string("CUTF8");
                         });

} // namespace
