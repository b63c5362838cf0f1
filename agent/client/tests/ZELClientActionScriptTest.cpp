// The running agent carries out action scripts against the loopback relay, in private /var/opt,
// /etc/opt and /opt folders, and reports how each ended: parameters that a script defines and
// reads back in its later lines (a plural result joined into one, a refused redefinition, an
// exit code taken from a parameter); programs that outlive the time-out of an override block or
// of a plain "wait"; and an action whose site folder cannot be entered.
#include "testing/JsonText.h"
#include "agent/client/tests/ProgramFixture.h"
#include "agent/client/tests/ReportedActions.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace ProgramTesting;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// An action of the action site that is relevant while `relevance` holds and runs `script`; with
// a `context`, the action runs for that site.
std::string Action(int id, const std::string& relevance, const std::string& script,
                   const std::string& context = "") {
    std::string action = R"({"script": ")" + Testing::JsonEscaped(script) + R"(")";
    if (!context.empty()) action += R"(, "context": ")" + context + R"(")";
    return R"({"id": )" + std::to_string(id) + R"(, "subject": "Action )" + std::to_string(id) +
           R"(", "relevance": ")" + Testing::JsonEscaped(relevance) +
           R"(", "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)"
           R"( "action": )" +
           action + "}}";
}

// 300 defines three parameters, the second the joined result of a plural expression and the
// third computed from it, writes them and exits with the third; 301 defines a parameter twice.
// 302 waits for a program past an override block's time-out; 303 waits for one past the
// agent-wide time-out of waits.
constexpr const char* cParameters =
    "folder create /var/opt/ZELTest\n"
    "parameter \"first\" = \"one\"\n"
    "parameter \"list\" = \"{concatenation \",\" of (\"a\"; \"b\"; \"c\")}\"\n"
    "parameter \"code\" = \"{length of parameter \"list\" + 2}\"\n"
    "appendfile {parameter \"first\"} {parameter \"list\"} {parameter \"code\" of action}\n"
    "move __appendfile /var/opt/ZELTest/parameters.txt\n"
    "exit {parameter \"code\"}\n";
constexpr const char* cRedefinition = "parameter \"p\" = \"one\"\n"
                                      "parameter \"P\" = \"two\"\n"
                                      "folder create /var/opt/ZELTest/redefined\n";
constexpr const char* cOverrideTimeOut =
    "override wait\n"
    "timeout_seconds=2\n"
    "disposition=terminate\n"
    "wait /bin/sh -c \"echo $$ > /var/opt/ZELTest/override.pid; exec sleep 60\"\n"
    "folder create /var/opt/ZELTest/after-override\n";
constexpr const char* cWaitTimeOut =
    "wait /bin/sh -c \"echo $$ > /var/opt/ZELTest/wait.pid; exec sleep 60\"\n"
    "folder create /var/opt/ZELTest/after-wait\n";

class ZELClientActionScriptTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Actions.zqv", "messages": [)" +
            Messages() + "]}]}]}" + OtherSites() + "]";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--debug-log", "/var/opt/ZELClient/debug.log", "--content",
                                 work.WriteFile("content.json", content)};
        return options;
    }
    virtual std::string Messages() {
        return Action(300, "not exists file \"/var/opt/ZELTest/parameters.txt\"", cParameters) +
               "," + Action(301, "true", cRedefinition) + "," +
               Action(302, "true", cOverrideTimeOut) + "," + Action(303, "true", cWaitTimeOut);
    }
    virtual std::string OtherSites() { return ""; }

    std::string TestFolder(const std::string& name) const {
        return varOpt.Child("ZELTest/" + name);
    }
    // Ends a program an action left behind, by the process id it wrote.
    void KillWrittenPid(const std::string& name) const {
        std::ifstream in(TestFolder(name));
        pid_t pid = 0;
        in >> pid;
        if (pid > 0) ::kill(pid, SIGKILL);
    }
};

TEST_P(ZELClientActionScriptTest, ParametersAndTimeOutsEndEachActionAsItsScriptSays) {
    // Every wait of an action gets 2 seconds, and its program is then terminated.
    ApplySettings({{"_ZELClient_ActionManager_OverrideTimeoutSeconds", "2"},
                   {"_ZELClient_ActionManager_OverrideDisposition", "terminate"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;

    // 300 read back what it defined, in substitutions and as its exit code.
    const std::string parameters = ActionResult(300, ":s=Executed", 300s);
    EXPECT_NE(parameters.find(":s=Executed"), std::string::npos) << parameters << LogTail();
    EXPECT_NE(parameters.find(":ec=7:"), std::string::npos) << parameters;
    // 301 was refused its second definition and ran no further.
    const std::string redefined = ActionResult(301, ":s=Failed", 120s);
    EXPECT_NE(redefined.find(":s=Failed"), std::string::npos) << redefined << ReportedLines();
    // 302's block timed out: an ordinary failure, with no reason of a clean-up.
    const std::string override = ActionResult(302, ":s=Failed", 120s);
    EXPECT_NE(override.find(":s=Failed"), std::string::npos) << override << ReportedLines();
    EXPECT_EQ(override.find(":sysconstraint="), std::string::npos) << override;
    EXPECT_EQ(override.find(":ec="), std::string::npos) << override;
    // 303's plain wait timed out: the clean-up's reason 238 (killed after the time-out), which
    // holds the action as waiting.
    const std::string wait = ActionResult(303, ":sysconstraint=38:", 120s);
    EXPECT_NE(wait.find(":sysconstraint=38:"), std::string::npos) << wait << ReportedLines();
    EXPECT_NE(wait.find(":s=Waiting"), std::string::npos) << wait;
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    KillWrittenPid("override.pid");
    KillWrittenPid("wait.pid");

    EXPECT_EQ(ReadFile(TestFolder("parameters.txt")), "one a,b,c 7\n");
    EXPECT_FALSE(fs::exists(TestFolder("redefined")));
    EXPECT_FALSE(fs::exists(TestFolder("after-override")));
    EXPECT_FALSE(fs::exists(TestFolder("after-wait")));
    const std::string log = Log();
    EXPECT_EQ(log.find("parameter add syntax"), std::string::npos) << LogTail();
    EXPECT_NE(log.find("Command succeeded parameter \"list\" = \"a,b,c\" (action:300)"),
              std::string::npos)
        << LogTail();
    EXPECT_NE(log.find("Command failed (parameter add exists) parameter \"P\" = \"two\""),
              std::string::npos)
        << LogTail();
    EXPECT_NE(log.find("Command failed (process killed after timeout)"), std::string::npos)
        << LogTail();
    EXPECT_EQ(LogCount("ActionLogMessage: (action:301) starting action"), 1u) << LogTail();
}

// Action 310 of the action site runs for the custom site "CustomSite_Run", whose folder the test
// replaces by a file once the site was gathered; a file there tells the action it may run.
class ZELClientUnenterableSiteTest : public ZELClientActionScriptTest {
protected:
    std::string Messages() override {
        return Action(310, "exists file \"/var/opt/ZELTest/go\"",
                      "folder create /var/opt/ZELTest/ran\n", "CustomSite_Run");
    }
    std::string OtherSites() override {
        return R"(, {"tag": "CustomSite_Run", "versions": [{"files": [{"name": "Run.txt",)"
               R"( "text": "run\r\n"}]}]})";
    }
};

TEST_P(ZELClientUnenterableSiteTest, AnActionWhoseSiteFolderCannotBeEnteredIsReportedFailed) {
    ApplySettings({}, HeldComputerId());
    AddSectionSetting("CustomSites", "CustomSite_Run");
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForLog("Successful Synchronization with site 'CustomSite_Run'", 180s))
        << LogTail();

    // The site's folder is a file now: the running action cannot make it its working folder.
    // The two trade places in one step, so that the agent's look for vanished site folders never
    // finds the name empty (it would erase the site and make the folder again over the file).
    const std::string folder = SiteFolder("CustomSite_Run");
    ASSERT_TRUE(fs::is_directory(folder));
    const std::string aside = folder + ".aside";
    std::ofstream(aside) << "not a folder\n";
    if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) != 0) {
        const int error = errno;
        agent.Stop(60s);
        if (error == EINVAL || error == ENOSYS)
            GTEST_SKIP() << "this file system cannot exchange two names in one step";
        FAIL() << "exchanging the site folder with a file: " << std::strerror(error);
    }
    fs::create_directories(TestFolder(""));
    std::ofstream(TestFolder("go")) << "go\n";

    const std::string seen = "/var/opt/ZELClient/__ZELData/CustomSite_Run";
    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:310) File error \"FileIOError\" on \"" +
                               seen + "\" : \"Not a directory (20)\"",
                           240s))
        << LogTail();
    const std::string result = ActionResult(310, ":s=Failed", 300s);
    EXPECT_NE(result.find(":s=Failed"), std::string::npos) << result << ReportedLines();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);

    EXPECT_FALSE(fs::exists(TestFolder("ran")));
    const std::string log = Log();
    EXPECT_EQ(log.find("Unspecified action exception"), std::string::npos) << LogTail();
    EXPECT_NE(log.find("ActionLogMessage: (action:310) ending action"), std::string::npos)
        << LogTail();
    // The failure is the action's end: it is not taken again.
    EXPECT_EQ(LogCount("ActionLogMessage: (action:310) starting action"), 1u) << LogTail();
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientActionScriptTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientUnenterableSiteTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
