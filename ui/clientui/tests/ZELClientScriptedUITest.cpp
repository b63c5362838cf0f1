// The running agent with a console session starts the user-interface program's logic (without X,
// with a scripted user) as its user-interface program: the program announces itself, takes the
// agent's initialisation, lays out the support files in its base directory, and ends by itself
// when the agent stops.
#include "agent/client/tests/ZELClientUIFixture.h"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace ProgramTesting;

namespace {

using namespace std::chrono_literals;

// For a failure's message: the program's state and every other process that holds the pipe it
// reads (a holder of the other end keeps the program from seeing the end of its input).
std::string PipeHolders(pid_t program) {
    const auto link = [](const fs::path& path) {
        std::error_code error;
        return fs::read_symlink(path, error).string();
    };
    const fs::path own = fs::path("/proc") / std::to_string(program);
    const std::string input = link(own / "fd/0");
    std::string text = "program: " + ReadFile(own / "stat") + "input: " + input + "\n";
    std::error_code error;
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        if (input.empty() || process.path() == own) continue;
        std::error_code inner;
        for (const auto& descriptor : fs::directory_iterator(process.path() / "fd", inner))
            if (link(descriptor.path()) == input)
                text += "held by " + process.path().filename().string() + ": " +
                        ReadFile(process.path() / "cmdline") + "\n";
    }
    return text;
}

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
    // The program learns of the end from its pipe and ends within a tick of its timer; the bound
    // is as generous as the waits above, for a loaded machine.
    EXPECT_TRUE(WaitUntil([&] { return Ended(program); }, 120s)) << PipeHolders(program);
    if (!Ended(program)) ::kill(program, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientLogicUITest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
