// The console session's user-interface program runs as the session's user, who can make it send
// or withhold whatever they like. A stand-in that floods the agent with large documents, and one
// that asks for answers and never reads them, are each disconnected as a program whose pipe broke:
// one log line, with the error ENOBUFS and the usual restart plan; the program sees its pipes
// closed and ends; the agent's resident size stays within a bound throughout, is back near where
// it was once the program that never reads is gone, and the agent stops as usual.
#include "agent/client/tests/ZELClientUIFixture.h"

#include <gtest/gtest.h>

#include <paths.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>
#include <utmpx.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// A named namespace: the unity build puts this file beside the other client tests.
namespace UIBoundsTesting {

using namespace ProgramTesting;
using namespace std::chrono_literals;

// The agent's resident size must stay below this many kB: about twice what the agent of the
// debug build (with its sanitizers) takes, far below what a queue that took in all the program
// sends would grow to.
constexpr long cResidentKilobytes = 400L * 1024;
// What a swamping program may leave the agent larger by once it is gone, in kB: 4 MB; the address
// sanitizer's allocator keeps more of what was freed (some 7 MB here), and a bound of 12 MB still
// finds an agent that holds what the program made it take (15 MB and more).
constexpr long cSwampGrowthKilobytes = (ZEL_ADDRESS_SANITIZER ? 12L : 4L) * 1024;

long ResidentKilobytes(pid_t pid, const std::string& line = "VmRSS") {
    std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string text; std::getline(status, text);)
        if (text.rfind(line + ":", 0) == 0) return std::stol(text.substr(line.size() + 1));
    return -1;
}

// The resident size of `pid` once it is below `bound` kB, waiting at most `timeout` for it (an
// allocator gives freed memory back a little later); the last size read otherwise.
long ResidentBelow(pid_t pid, long bound, std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    long size = ResidentKilobytes(pid);
    while (size >= bound && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(200ms);
        size = ResidentKilobytes(pid);
    }
    return size;
}

class ZELClientUIBoundsTest : public ZELClientUITest {};

// In the C.UTF-8 locale the flood, in the C locale the program that never reads, played by an
// unprivileged user: it reads what it is sent until told otherwise, and then sends frames of
// requests and reads none of the answers; once it is gone, the agent holds no more than before
// it. No text is involved, and each alone needs a run of its own.
TEST_P(ZELClientUIBoundsTest, AProgramThatOverrunsTheAgentIsDisconnectedAndTheAgentStaysSmall) {
    const bool flood = std::string(GetParam()) == "C.UTF-8";
    std::string user = CurrentUser();
    const std::string go = "/var/tmp/go";
    if (!flood) {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to start a program as another user";
        user = "nobody";
        if (::getpwnam(user.c_str()) == nullptr) GTEST_SKIP() << "no user nobody";
        LetEveryUserRunTheProgram();
        WriteLoginRecord(session->Pid(), user);
    }
    const std::string argument =
        flood ? "flood:/var/opt/ZELClient/overrun.pid:/var/opt/ZELClient/answers.txt"
              : "swamp:" + go;
    ApplySettings({{"_ZELClient_ActionManager_UIArg", argument}, PromptUILines()},
                  HeldComputerId());
    Testing::ChildProcess agent(Command({"-noservice"}),
                                WithFreedMemoryReturned(AgentEnvironment()), output);
    long before = 0;
    if (!flood) {
        ASSERT_TRUE(WaitForLog("Swamping user interface initialised", 150s)) << LogTail();
        before = ResidentKilobytes(agent.Pid());
        std::ofstream(PrivateVarTmp() + "/go").put('\n');
    }
    const std::string line = std::string("User interface process ended (") + (flood ? "32" : "35") +
                             ".105) for user '" + user + "'.  Retry in 5 minutes.";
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
        static_cast<pid_t>(std::stol("0" + ReadFile(flood ? varOpt.Child("ZELClient/overrun.pid")
                                                          : PrivateVarTmp() + "/go.pid")));
    ASSERT_GT(program, 0);
    EXPECT_TRUE(WaitUntil([&] { return Ended(program); }, 30s));
    if (!Ended(program)) ::kill(program, SIGKILL);
    // One line for the disconnection.
    EXPECT_EQ(LogCount("User interface process ended ("), 1u) << LogTail();
    EXPECT_LT(ResidentKilobytes(agent.Pid(), "VmHWM"), cResidentKilobytes);
    if (!flood) {
        const long after = ResidentBelow(agent.Pid(), before + cSwampGrowthKilobytes, 20s);
        EXPECT_LT(after - before, cSwampGrowthKilobytes) << "resident kB before " << before;
    }
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientUIBoundsTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace UIBoundsTesting
