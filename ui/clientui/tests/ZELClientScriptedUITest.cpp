// The running agent with a console session starts the user-interface program's logic (without X,
// with a scripted user) as its user-interface program: the program announces itself, takes the
// agent's initialisation, lays out the support files in its base directory, and ends by itself
// when the agent stops.
#include "agent/client/tests/ZELClientUIFixture.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace ProgramTesting;

namespace {

using namespace std::chrono_literals;

class ZELClientLogicUITest : public ZELClientUITest {
protected:
    std::string UIProgram() const override { return Testing::BuildPath(CLIENTUI_SCRIPTED_PROGRAM); }
};

TEST_P(ZELClientLogicUITest, TheProgramIsInitialisedWithItsSupportFilesAndEndsWithTheAgent) {
    const fs::path support = varOpt.Child("ZELClient/__ZELData/__UISupport");
    fs::create_directories(support);
    std::ofstream(support / "_brand.xlat", std::ios::binary) << "Hello\tBonjour\n";
    ApplySettings({{"_ZELClient_ActionManager_UIArg", "/var/opt/ZELClient/ui.txt"},
                   {"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"}});
    Testing::ChildProcess agent(Command({"-noservice"}), AgentEnvironment(), output);
    ASSERT_TRUE(WaitForLog("Entering Service Loop.", 120s)) << LogTail() << ReadFile(output);
    const fs::path calls = varOpt.Child("ZELClient/ui.txt");
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(calls).find('\n') != std::string::npos; }, 120s))
        << LogTail() << "\nDEBUGLOG\n"
        << DebugLog();

    // "Initialized {pid} {base directory}", the directory as the program sees it.
    const std::string line = ReadFile(calls).substr(0, ReadFile(calls).find('\n'));
    ASSERT_EQ(line.rfind("Initialized ", 0), 0u) << line;
    const std::string rest = line.substr(std::strlen("Initialized "));
    const pid_t program = static_cast<pid_t>(std::stol(rest.substr(0, rest.find(' '))));
    const std::string base = rest.substr(rest.find(' ') + 1);
    const std::string inside = "/var/opt/";
    ASSERT_EQ(base.rfind(inside, 0), 0u) << base;
    const fs::path folder = varOpt.Child(base.substr(inside.size()));
    EXPECT_EQ(ReadFile(folder / "_brand.xlat"), "Hello\tBonjour\n") << folder;

    EXPECT_FALSE(Ended(program));
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    EXPECT_TRUE(WaitUntil([&] { return Ended(program); }, 30s));
    if (!Ended(program)) ::kill(program, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientLogicUITest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
