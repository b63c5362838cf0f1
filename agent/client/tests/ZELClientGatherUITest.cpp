// Gathering while a child user interface asks the agent to hurry: the gather step's "gather"
// throttle skips the site, and says so in the debug log, instead of synchronising it at once.
#include "agent/client/tests/ZELClientUIFixture.h"

namespace {

using namespace ProgramTesting;
using namespace std::chrono_literals;

using ZELClientGatherUITest = ZELClientUITest;

// A gather command that arrives while the child user interface accelerates the agent is held
// back by the throttle: the debug log (detail 10) tells that the gather processing is skipped.
TEST_P(ZELClientGatherUITest, AGatherDuringChildUIAccelerationIsSkipped) {
    relay->SetSiteVersion("actionsite", 1);
    // The stand-in program answers as a child user interface that shows its window.
    ApplySettings({{"_ZELClient_ActionManager_UIArg", "childui:/var/opt/ZELClient/ui.txt"},
                   {"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"}});
    Testing::ChildProcess agent(Command({"-noservice"}), AgentEnvironment(), output);
    ASSERT_TRUE(WaitForLog("Successful Synchronization with site 'actionsite' (version 1)", 240s))
        << LogTail();
    const auto debugHas = [&](const char* text) {
        return [this, text] { return DebugLog().find(text) != std::string::npos; };
    };
    ASSERT_TRUE(WaitUntil(debugHas("Starting childUI acceleration."), 120s)) << DebugLog();
    relay->SetSiteVersion("actionsite", 2);
    relay->Notify(2, 2);
    EXPECT_TRUE(WaitUntil(debugHas("Skipping gather processing for child UI acceleration."), 60s))
        << LogTail() << "\nDEBUGLOG\n"
        << DebugLog();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientGatherUITest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
