// The console session's user-interface program runs as the session's user, who can make it send
// or withhold whatever they like. A stand-in that floods the agent with large documents, and one
// that asks for answers and never reads them, are each disconnected as a program whose pipe broke:
// one log line, with the error ENOBUFS and the usual restart plan; the program sees its pipes
// closed and ends; the agent's resident size stays within a bound throughout, is back near where
// it was once the program that never reads is gone, and the agent stops as usual. Three sessions
// in turn of a program that crowds the agent with documents of many elements are each cut off
// the same way, and leave the agent no larger than it was before the first.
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
#include <iostream>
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
// What three sessions of programs that crowd the agent with documents may leave it larger by once
// they are gone, in kB: an agent that keeps the room their documents took is 8 to 17 MB larger.
constexpr long cSessionsGrowthKilobytes = 4L * 1024;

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

class ZELClientUIBoundsTest : public ZELClientUITest {
protected:
    static constexpr const char* cUnprivilegedUser = "nobody";

    // Makes the user-interface program beside the agent reachable for cUnprivilegedUser; why it
    // cannot be played, or empty.
    std::string UnprivilegedUser() {
        if (::geteuid() != 0) return "needs root to start a program as another user";
        if (::getpwnam(cUnprivilegedUser) == nullptr) return "no user nobody";
        LetEveryUserRunTheProgram();
        return "";
    }

    // A new console session of cUnprivilegedUser, in place of the one logged on before.
    void NewSession() {
        sessions.push_back(std::make_unique<Testing::ChildProcess>(
            std::vector<std::string>{"/bin/sleep", "600"},
            std::vector<std::string>{"DISPLAY=:5", "XAUTHORITY=/tmp/xauth-session",
                                     "HOME=/nowhere"},
            work.Child("session-" + std::to_string(sessions.size()) + ".txt")));
        WriteLoginRecord(sessions.back()->Pid(), cUnprivilegedUser);
    }

    std::vector<std::unique_ptr<Testing::ChildProcess>> sessions;
};

// In the C.UTF-8 locale the flood, in the C locale the program that never reads, played by an
// unprivileged user: it reads what it is sent until told otherwise, and then sends frames of
// requests and reads none of the answers; once it is gone, the agent holds no more than before
// it. No text is involved, and each alone needs a run of its own.
TEST_P(ZELClientUIBoundsTest, AProgramThatOverrunsTheAgentIsDisconnectedAndTheAgentStaysSmall) {
    const bool flood = std::string(GetParam()) == "C.UTF-8";
    std::string user = CurrentUser();
    const std::string go = "/var/tmp/go";
    if (!flood) {
        const std::string why = UnprivilegedUser();
        if (!why.empty()) GTEST_SKIP() << why;
        user = cUnprivilegedUser;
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

// Three sessions of an unprivileged user, one after the other, whose program sends documents of
// one element fewer than a document may hold as fast as the agent takes them: each program is cut
// off as one whose pipe broke, the next session's coming removes the last one's channel, and what
// the documents made the agent take is given back with each channel: after the third the agent
// is within cSessionsGrowthKilobytes of its size before the first.
TEST_P(ZELClientUIBoundsTest, WhatCrowdedDocumentsMadeTheAgentHoldGoesWithEachSession) {
    // The console user is looked at every 30 seconds, so three sessions take a minute; no text is
    // involved, and one run does.
    if (std::string(GetParam()) != "C") GTEST_SKIP() << "run in the C locale only";
    const std::string why = UnprivilegedUser();
    if (!why.empty()) GTEST_SKIP() << why;
    const std::string user = cUnprivilegedUser;
    NewSession();
    ApplySettings({{"_ZELClient_ActionManager_UIArg", "crowd:/var/tmp/crowd"}, PromptUILines()},
                  HeldComputerId());
    Testing::ChildProcess agent(Command({"-noservice"}),
                                WithFreedMemoryReturned(AgentEnvironment()), output);
    ASSERT_TRUE(WaitForLog("Crowding user interface initialised", 150s)) << LogTail();
    const long before = ResidentKilobytes(agent.Pid());
    const std::string cut =
        "User interface process ended (32.105) for user '" + user + "'.  Retry in 5 minutes.";
    const std::string removed = "User interface session ended for user '" + user + "'";
    const auto LogAfter = [&](std::size_t offset, const std::string& line) {
        return WaitUntil([&] { return Log().find(line, offset) != std::string::npos; }, 90s);
    };
    for (int session = 1; session <= 3; ++session) {
        const std::size_t offset = Log().size();
        if (session == 1) {
            // The first program waits for the word; the later ones crowd the agent at once.
            std::ofstream(PrivateVarTmp() + "/crowd").put('\n');
        } else {
            NewSession();
            ASSERT_TRUE(LogAfter(offset, removed)) << session << LogTail();
        }
        ASSERT_TRUE(LogAfter(offset, cut)) << session << LogTail();
    }
    EXPECT_EQ(LogCount("User interface process ended ("), 3u) << LogTail();
    EXPECT_EQ(LogCount(cut), 3u) << LogTail();
    EXPECT_EQ(LogCount(removed), 2u) << LogTail();
    // Each program saw its pipes closed.
    std::istringstream pids(ReadFile(PrivateVarTmp() + "/crowd.pids"));
    std::size_t programs = 0;
    for (pid_t program = 0; pids >> program; ++programs) {
        EXPECT_TRUE(WaitUntil([&] { return Ended(program); }, 30s)) << program;
        if (!Ended(program)) ::kill(program, SIGKILL);
    }
    EXPECT_EQ(programs, 3u);
    EXPECT_LT(ResidentKilobytes(agent.Pid(), "VmHWM"), cResidentKilobytes);
    // The address sanitizer's allocator keeps what was freed in regions of its own, which neither
    // the agent's allocator settings nor its trimming reach: there the size says nothing of what
    // the agent holds.
    if (!ZEL_ADDRESS_SANITIZER) {
        const long after = ResidentBelow(agent.Pid(), before + cSessionsGrowthKilobytes, 20s);
        std::cout << "resident " << before << " kB before the first session, " << after
                  << " kB after the third" << std::endl;
        EXPECT_LT(after - before, cSessionsGrowthKilobytes) << "resident kB before " << before;
    }
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientUIBoundsTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace UIBoundsTesting
