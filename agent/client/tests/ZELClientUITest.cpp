// The running agent and a console session: a login record of the test's user on the display
// ":0", an X server's socket and a session process whose environment holds the X values, all
// under the platform root the agent is given. The agent starts the user-interface program (a
// stand-in that writes down how it was started) from its own folder, for that user, with its
// argument, only the locale and X environment, and a working folder of its own; the agent's stop
// ends it. The real program comes up on an X server of the test's own.
#include "agent/client/tests/ReportedActions.h"
#include "agent/client/tests/ZELClientUIFixture.h"
#include "testing/GeneratedLocale.h"
#include "testing/XDesktop.h"
#include "testing/XvfbServer.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

using namespace ProgramTesting;

namespace {

using namespace std::chrono_literals;

TEST_P(ZELClientUITest, TheConsoleSessionGetsItsUserInterfaceUntilTheAgentStops) {
    ApplySettings({{"_ZELClient_ActionManager_UIArg", "writeto:/var/opt/ZELClient/ui.txt"},
                   {"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"}});
    Testing::ChildProcess agent(Command({"-noservice"}), AgentEnvironment(), output);
    ASSERT_TRUE(WaitForLog("Entering Service Loop.", 120s)) << LogTail() << ReadFile(output);
    const fs::path recordPath = varOpt.Child("ZELClient/ui.txt");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(recordPath); }, 120s))
        << LogTail() << "\nDEBUGLOG\n"
        << DebugLog();
    const std::string record = ReadFile(recordPath);

    // Started from the agent's folder under its own name, with the one argument.
    EXPECT_EQ(Lines(record, "arg"),
              (std::vector<std::string>{"XZELClientUI", "writeto:/var/opt/ZELClient/ui.txt"}))
        << record;
    // Only the locale and the session's X values.
    std::vector<std::string> expected;
    for (const std::string& entry : Environment())
        if (entry.rfind("LANG", 0) == 0 || entry.rfind("LC_", 0) == 0) expected.push_back(entry);
    for (const char* entry :
         {"DISPLAY=:5", "XAUTHORITY=/tmp/xauth-session", "XAUTHLOCALHOSTNAME=localhost"})
        expected.emplace_back(entry);
    EXPECT_EQ(Lines(record, "env"), expected) << record;
    // The session's user's ids.
    const std::string uid = std::to_string(::geteuid());
    EXPECT_EQ(Lines(record, "uid"), std::vector<std::string>{uid + "," + uid}) << record;
    // Its working folder, made for that user alone.
    struct stat info {};
    const std::string folder = varOpt.Child("ZELClient/ui/ClientUI/." +
                                            std::to_string(session->Pid()) + "_" + CurrentUser());
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0) << folder;
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());

    const std::vector<std::string> pids = Lines(record, "pid");
    ASSERT_EQ(pids.size(), 1u) << record;
    const pid_t program = static_cast<pid_t>(std::stol(pids[0]));
    EXPECT_FALSE(Ended(program));
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    // The stop closed its pipes: it ends by itself.
    EXPECT_TRUE(WaitAfterStop([&] { return Ended(program); }, 30s));
    if (!Ended(program)) ::kill(program, SIGKILL);
}

// The real user-interface program on an X server of the test's own, named by the console
// session: the agent starts it, it announces itself, takes the initialisation (its support file
// lands in its working folder), sets up X and makes the hidden window the launcher looks for;
// the agent's stop closes its pipes and it ends by itself.
TEST_P(ZELClientUITest, TheUserInterfaceProgramComesUpOnTheSessionsDisplay) {
    const std::string why = Testing::XDesktop::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    const std::string xFolder = work.Child("x");
    fs::create_directories(xFolder);
    Testing::XvfbServer server(xFolder);
    const Testing::XDesktop desktop(server, xFolder);
    fs::copy_file(Testing::BuildPath(XZELCLIENTUI_PROGRAM),
                  fs::path(opt.Path()) / "ZELClient/bin/XZELClientUI",
                  fs::copy_options::overwrite_existing);
    session = std::make_unique<Testing::ChildProcess>(
        std::vector<std::string>{"/bin/sleep", "600"},
        std::vector<std::string>{"DISPLAY=" + server.Display(), "XAUTHORITY=" + server.Authority(),
                                 "HOME=/nowhere"},
        work.Child("session-x.txt"));
    WriteLoginRecord(session->Pid());
    const fs::path support = varOpt.Child("ZELClient/__ZELData/__UISupport");
    fs::create_directories(support);
    std::ofstream(support / "_brand.xlat", std::ios::binary) << "Hello=Bonjour\n";
    ApplySettings({{"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"}});

    Testing::ChildProcess agent(Command({"-noservice"}), AgentEnvironment(), output);
    ASSERT_TRUE(WaitForLog("Entering Service Loop.", 120s)) << LogTail() << ReadFile(output);
    std::vector<std::string> hidden;
    EXPECT_TRUE(WaitUntil(
        [&] {
            hidden = desktop.Search({"--classname", "^ZELClientUIHiddenWindow$"});
            return !hidden.empty();
        },
        120s))
        << LogTail() << ReadFile(output);
    EXPECT_EQ(hidden.size(), 1u);
    const std::string folder = varOpt.Child("ZELClient/ui/ClientUI/." +
                                            std::to_string(session->Pid()) + "_" + CurrentUser());
    EXPECT_EQ(ReadFile(folder + "/_brand.xlat"), "Hello=Bonjour\n");
    EXPECT_EQ(desktop.Screenshot("session"), "1024x768");

    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    // Its pipes closed, the program ends and its window goes with it.
    EXPECT_TRUE(WaitAfterStop(
        [&] {
            return desktop.Search({"--classname", "^ZELClientUIHiddenWindow$"}).empty();
        },
        60s));
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientUITest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// A console user whose name goes beyond ASCII, "jos\xe9" as the login record and the password
// database hold it in ISO 8859-1, with the agent run in that locale: the session's program runs
// as that user, and the working folder made for it is that user's.
class ZELClientUIUserNameTest : public ZELClientUITest {
protected:
    void SetUp() override {
        if (!latin1.Available()) GTEST_SKIP() << "localedef made no ISO-8859-1 locale";
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to start a program as another user";
        ZELClientUITest::SetUp();
        if (IsSkipped()) return;
        passwd = work.WriteFile("passwd", ReadFile("/etc/passwd") + std::string(cUser) +
                                              ":x:4302:4302::/nowhere:/bin/sh\n");
        LetEveryUserRunTheProgram();
        WriteLoginRecord(session->Pid(), cUser);
    }

    static constexpr const char* cUser = "jos\xe9";
    // Named as the parameter is, and found through LOCPATH by the programs the test starts.
    Testing::GeneratedLocale latin1{"en_US", "ISO-8859-1"};
    std::string passwd;
};

TEST_P(ZELClientUIUserNameTest, TheSessionsProgramGetsItsFolder) {
    ApplySettings({{"_ZELClient_ActionManager_UIArg", "writeto:/var/tmp/ui.txt"},
                   {"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"},
                   PromptUILines()});
    Testing::ChildProcess agent(Command({"-noservice"}, false, {"--passwd", passwd}),
                                AgentEnvironment(), output);
    const fs::path recordPath = PrivateVarTmp() + "/ui.txt";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(recordPath); }, 150s))
        << LogTail() << ReadFile(output);
    const std::string record = ReadFile(recordPath);
    EXPECT_EQ(Lines(record, "uid"), std::vector<std::string>{"4302,4302"}) << record;

    // The folder is made before the program starts: one, the user's alone.
    const std::string base = varOpt.Child("ZELClient/ui/ClientUI");
    const std::string prefix = "." + std::to_string(session->Pid()) + "_jos";
    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(base))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            made.push_back(entry.path().string());
    ASSERT_EQ(made.size(), 1u) << LogTail();
    struct stat info {};
    ASSERT_EQ(::lstat(made[0].c_str(), &info), 0) << made[0];
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, 4302u);

    const std::vector<std::string> pids = Lines(record, "pid");
    ASSERT_EQ(pids.size(), 1u) << record;
    const pid_t program = static_cast<pid_t>(std::stol(pids[0]));
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    EXPECT_TRUE(WaitAfterStop([&] { return Ended(program); }, 30s));
    if (!Ended(program)) ::kill(program, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientUIUserNameTest, ::testing::Values("en_US.ISO-8859-1"),
                         [](const ::testing::TestParamInfo<const char*>&) {
                             return std::string("Latin1");
                         });

// The user interface's start: the program announces itself and receives, first, the
// initialisation info carrying the translation file of the UI support folder; its answer (a log
// line of its own) reaches the agent log through the channel.
TEST_P(ZELClientUITest, ANewUserInterfaceGetsItsSupportFilesAndIsHeard) {
    const fs::path support = varOpt.Child("ZELClient/__ZELData/__UISupport");
    fs::create_directories(support);
    std::ofstream(support / "_brand.xlat", std::ios::binary) << "Hello=Bonjour\n";
    ApplySettings({{"_ZELClient_ActionManager_UIArg", "answer:/var/opt/ZELClient/ui.txt"},
                   {"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"}});
    Testing::ChildProcess agent(Command({"-noservice"}), AgentEnvironment(), output);
    ASSERT_TRUE(WaitForLog("Entering Service Loop.", 120s)) << LogTail() << ReadFile(output);
    ASSERT_TRUE(WaitForLog("Scripted user interface initialised", 120s)) << LogTail();
    const std::string transcript = ReadFile(varOpt.Child("ZELClient/ui.txt"));
    const std::size_t first = transcript.find("\n----\n");
    ASSERT_NE(first, std::string::npos) << transcript;
    const std::string initialisation = transcript.substr(0, first);
    EXPECT_NE(initialisation.find("<InitializationInfo>"), std::string::npos) << initialisation;
    EXPECT_NE(initialisation.find("_brand.xlat"), std::string::npos) << initialisation;
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

// A dashboard page whose instruction is left open cannot be worked out: at every start the agent
// logs it and leaves its current page out, works out the other pages, enters its service loop,
// brings up the user interface and runs on until it is stopped.
TEST_P(ZELClientUITest, ADashboardThatCannotBeWorkedOutStopsNoStart) {
    const fs::path support = varOpt.Child("ZELClient/__ZELData/__UISupport");
    const fs::path cache = varOpt.Child("ZELClient/__ZELData/__UICache");
    fs::create_directories(support);
    std::ofstream(support / "_dashboard.html", std::ios::binary) << "<p><?relevance \"a\"";
    std::ofstream(support / "_technician.html", std::ios::binary)
        << "<p><?relevance \"t\" & \"x\"?></p>";
    ApplySettings({{"_ZELClient_ActionManager_UIArg", "answer:/var/opt/ZELClient/ui.txt"},
                   {"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"}});
    const std::string failure = "Relevance Preprocessing failed for the following Client "
                                "Dashboard: /var/opt/ZELClient/__ZELData/__UICache/_dashboard.html";
    for (std::size_t start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        // This run's stop ends the waits, not the one before.
        runStart = Log().size();
        Testing::ChildProcess agent(Command({"-noservice"}), AgentEnvironment(), output);
        EXPECT_TRUE(WaitUntil([&] { return LogCount("Entering Service Loop.") == start; }, 120s))
            << LogTail() << ReadFile(output);
        EXPECT_EQ(LogCount(failure), start) << LogTail();
        EXPECT_TRUE(WaitUntil(
            [&] { return LogCount("Scripted user interface initialised") == start; }, 120s))
            << LogTail();
        EXPECT_FALSE(fs::exists(cache / "_currentDashboard.html"));
        EXPECT_EQ(ReadFile(cache / "_currentTechnician.html"), "<p>tx</p>");
        EXPECT_EQ(Log().find("Unhandled error"), std::string::npos) << LogTail();
        EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0")
            << ReadFile(output);
    }
}

// The documents of the scripted user interface's transcript, in the order it read them.
std::vector<std::string> TranscriptDocuments(const std::string& transcript) {
    std::vector<std::string> documents;
    for (std::size_t at = 0;;) {
        const std::size_t end = transcript.find("\n----\n", at);
        if (end == std::string::npos) break;
        documents.push_back(transcript.substr(at, end - at));
        at = end + 6;
    }
    return documents;
}

// The first document from `from` on that holds the element and the id; the count when none.
std::size_t FindDocument(const std::vector<std::string>& documents, const std::string& element,
                         std::uint64_t id, std::size_t from = 0) {
    const std::string idText = "<ID>" + std::to_string(id) + "</ID>";
    for (std::size_t at = from; at < documents.size(); ++at) {
        const std::size_t start = documents[at].find("<" + element + ">");
        const std::size_t end = documents[at].find("</" + element + ">", start);
        if (start != std::string::npos && end != std::string::npos &&
            documents[at].substr(start, end - start).find(idText) != std::string::npos)
            return at;
    }
    return documents.size();
}

// With the version-3 offer mode on, the deployment's self-service offer is announced to the
// running user interface; the program accepts it, and the agent answers the acceptance on the
// wire: the offer's progress to the accepting program, then the removal of the offer from every
// user interface; its question for the offer's download gets the download manager's estimate.
class ZELClientUIOfferTest : public ZELClientUITest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--offer"};
        return options;
    }
};

TEST_P(ZELClientUIOfferTest, TheUserInterfaceIsOfferedTheActionAndItsAcceptanceIsAnswered) {
    constexpr std::uint64_t offer = 90001;
    ApplySettings({{"_ZELClient_ActionManager_UIArg", "answer:/var/opt/ZELClient/ui.txt"},
                   {"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"},
                   {"_ZELClient_ActionManager_VUPv3Enable", "1"}});
    Testing::ChildProcess agent(Command({"-noservice"}), AgentEnvironment(), output);
    const std::string path = varOpt.Child("ZELClient/ui.txt");
    std::vector<std::string> documents;
    std::size_t announced = 0;
    const bool answered = WaitUntil(
        [&] {
            documents = TranscriptDocuments(ReadFile(path));
            announced = FindDocument(documents, "OfferAvailable", offer);
            return FindDocument(documents, "RemoveRequest", offer, announced + 1) <
                       documents.size() &&
                   FindDocument(documents, "DownloadProgress", offer, announced + 1) <
                       documents.size();
        },
        240s);
    EXPECT_TRUE(answered) << LogTail() << ReadFile(path);
    ASSERT_LT(announced, documents.size()) << ReadFile(path);
    const std::size_t progress = FindDocument(documents, "ActionProgress", offer, announced + 1);
    const std::size_t removed = FindDocument(documents, "RemoveRequest", offer, announced + 1);
    EXPECT_LT(progress, documents.size()) << ReadFile(path);
    EXPECT_LE(progress, removed) << ReadFile(path);
    EXPECT_NE(documents[announced].find("<Title>"), std::string::npos) << documents[announced];
    // Its question for the download is answered from the download manager, which has none.
    const std::size_t downloads = FindDocument(documents, "DownloadProgress", offer, announced + 1);
    ASSERT_LT(downloads, documents.size()) << ReadFile(path);
    EXPECT_NE(documents[downloads].find("<TotalIsValid>false</TotalIsValid>"), std::string::npos)
        << documents[downloads];
    EXPECT_NE(documents[downloads].find("<CollectedBytes>0</CollectedBytes>"), std::string::npos)
        << documents[downloads];
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

// The accepted offer runs: the agent takes it once the program has accepted it, its script
// leaves its mark (which ends its relevance), and a report tells the offer executed.
TEST_P(ZELClientUIOfferTest, AnAcceptedOfferRunsAndIsReportedExecuted) {
    constexpr std::uint64_t offer = 90001;
    ApplySettings({{"_ZELClient_ActionManager_UIArg", "answer:/var/opt/ZELClient/ui.txt"},
                   {"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"},
                   {"_ZELClient_ActionManager_VUPv3Enable", "1"}});
    Testing::ChildProcess agent(Command({"-noservice"}), AgentEnvironment(), output);
    std::string result;
    bool executed = false;
    EXPECT_TRUE(WaitUntil(
        [&] {
            result =
                Testing::ReportedActionResult(relay->Reports(), offer, ":s=Executed", executed);
            return executed;
        },
        300s))
        << result << LogTail() << ReadFile(varOpt.Child("ZELClient/ui.txt"));
    EXPECT_NE(Log().find("ActionLogMessage: (action:90001) starting action"), std::string::npos)
        << LogTail();
    EXPECT_EQ(ReadFile(varOpt.Child("ZELOffer/taken.txt")), "taken\n");
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientUIOfferTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
