// A site folder that vanishes under the running agent: an action moves the action site's folder
// away. The command succeeds; the agent notices once that the site's data is gone, erases the
// site and gathers it again, and the actions of the new copy run.
#include "testing/JsonText.h"
#include "agent/client/tests/ProgramFixture.h"

namespace {

using namespace ProgramTesting;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Action 100 moves the action site's folder away; action 101 runs once the folder was moved.
constexpr const char* cMovingScript =
    "folder create /var/opt/ZELTest\n"
    "move /var/opt/ZELClient/__ZELData/actionsite /var/opt/ZELTest/moved\n";
constexpr const char* cLaterScript = "folder create /var/opt/ZELTest/later\n";

class ZELClientVanishedSiteTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Actions.zqv", "messages": [)"
            R"({"id": 100, "subject": "Mover",)"
            R"( "relevance": "not exists folder \"/var/opt/ZELTest/moved\"",)"
            R"( "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)"
            R"( "action": {"script": ")" +
            Testing::JsonEscaped(cMovingScript) +
            R"("}},)"
            R"({"id": 101, "subject": "Later",)"
            R"( "relevance": "exists folder \"/var/opt/ZELTest/moved\"",)"
            R"( "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)"
            R"( "action": {"script": ")" +
            Testing::JsonEscaped(cLaterScript) + R"("}}]}]}]}])";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--debug-log", "/var/opt/ZELClient/debug.log", "--content",
                                 work.WriteFile("content.json", content)};
        return options;
    }
};

TEST_P(ZELClientVanishedSiteTest, AMovedAwaySiteFolderIsGatheredAgainAndLaterActionsRun) {
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;

    const std::string moveLine = "Command succeeded move /var/opt/ZELClient/__ZELData/actionsite";
    ASSERT_TRUE(WaitForLog(moveLine, 240s)) << LogTail();
    // From the move line itself: the new gather may be logged before the move line is seen.
    const std::size_t moved = Log().find(moveLine);
    // The site is gathered again into a folder of its own, and the action that waits for the
    // move runs from it.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return Log().find("Successful Synchronization with site 'actionsite'", moved) !=
                   std::string::npos;
        },
        240s))
        << LogTail();
    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:101) starting action", 240s)) << LogTail();
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(varOpt.Child("ZELTest/later")); }, 240s))
        << LogTail();
    EXPECT_TRUE(fs::is_directory(SiteFolder("actionsite"))) << LogTail();
    const int status = agent.Stop(60s);
    EXPECT_EQ(Testing::DescribeWaitStatus(status), "exit status 0") << ReadFile(output);

    // The vanished folder is told once, and nothing keeps failing on its files.
    const std::string after = Log().substr(moved);
    EXPECT_EQ(LogCount("The folder of site 'actionsite' vanished: the site is erased and "
                       "gathered again"),
              1u)
        << LogTail();
    std::size_t failures = 0;
    for (std::size_t at = after.find("caught FileIOError"); at != std::string::npos;
         at = after.find("caught FileIOError", at + 1))
        ++failures;
    EXPECT_LE(failures, 5u) << LogTail();
    // The moved folder stays where the action put it.
    EXPECT_TRUE(fs::is_directory(varOpt.Child("ZELTest/moved"))) << LogTail();
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientVanishedSiteTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
