// The console session's user-interface program runs as the session's user, who can make it send
// or withhold whatever they like. A stand-in that floods the agent with large documents, and one
// that asks for answers and never reads them, are each disconnected as a program whose pipe broke:
// one log line, with the error ENOBUFS and the usual restart plan; the program sees its pipes
// closed and ends; the agent's resident size stays within a bound throughout, and it stops as
// usual.
#include "agent/client/tests/ZELClientUIFixture.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>

// A named namespace: the unity build puts this file beside the other client tests.
namespace UIBoundsTesting {

using namespace ProgramTesting;
using namespace std::chrono_literals;

// The agent's resident size must stay below this many kB: about twice what the agent of the
// debug build (with its sanitizers) takes, far below what a queue that took in all the program
// sends would grow to.
constexpr long cResidentKilobytes = 400L * 1024;

long ResidentKilobytes(pid_t pid, const std::string& line = "VmRSS") {
    std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string text; std::getline(status, text);)
        if (text.rfind(line + ":", 0) == 0) return std::stol(text.substr(line.size() + 1));
    return -1;
}

class ZELClientUIBoundsTest : public ZELClientUITest {};

// In the C.UTF-8 locale the flood, in the C locale the program that never reads: no text is
// involved, and each alone needs a run of its own.
TEST_P(ZELClientUIBoundsTest, AProgramThatOverrunsTheAgentIsDisconnectedAndTheAgentStaysSmall) {
    const bool flood = std::string(GetParam()) == "C.UTF-8";
    const std::string marker = "/var/opt/ZELClient/overrun.pid";
    ApplySettings(
        {{"_ZELClient_ActionManager_UIArg",
          std::string(flood ? "flood:" : "hoard:") + marker + ":/var/opt/ZELClient/answers.txt"},
         PromptUILines()},
        HeldComputerId());
    Testing::ChildProcess agent(Command({"-noservice"}), AgentEnvironment(), output);
    const std::string line = std::string("User interface process ended (") + (flood ? "32" : "35") +
                             ".105) for user '" + CurrentUser() + "'.  Retry in 5 minutes.";
    long peak = 0;
    // Watched all the while, until the line that tells of the disconnection.
    EXPECT_TRUE(WaitUntil(
        [&] {
            peak = std::max(peak, ResidentKilobytes(agent.Pid()));
            return peak >= cResidentKilobytes || Log().find(line, runStart) != std::string::npos;
        },
        150s))
        << LogTail();
    // Ended at once: an agent that takes in all a flood sends grows by gigabytes a second.
    if (peak >= cResidentKilobytes) ::kill(agent.Pid(), SIGKILL);
    ASSERT_LT(peak, cResidentKilobytes) << "resident size in kB";
    // The program saw its pipes closed.
    const pid_t program =
        static_cast<pid_t>(std::stol("0" + ReadFile(varOpt.Child("ZELClient/overrun.pid"))));
    ASSERT_GT(program, 0);
    EXPECT_TRUE(WaitUntil([&] { return Ended(program); }, 30s));
    if (!Ended(program)) ::kill(program, SIGKILL);
    // One line for the disconnection.
    EXPECT_EQ(LogCount("User interface process ended ("), 1u) << LogTail();
    EXPECT_LT(ResidentKilobytes(agent.Pid(), "VmHWM"), cResidentKilobytes);
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientUIBoundsTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace UIBoundsTesting
