// The log lines a console user's user-interface program sends to the running agent: each one is
// one entry line of the agent log, whatever it holds, and only so many a minute are written; the
// rest are dropped, with one line saying so.
#include "agent/client/tests/ZELClientUIFixture.h"
#include "agent/ui/manager/UILogLineBudget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

using namespace ProgramTesting;

namespace {

using namespace std::chrono_literals;

constexpr int cLines = 200;

// One frame of the user-interface pipe holding a "UILogMessage" with `text`.
std::string LogFrame(const std::string& text) {
    const std::string document =
        "<UIToClient><UILogMessage><Message>" + text + "</Message></UILogMessage></UIToClient>";
    const auto length = static_cast<std::uint32_t>(document.size());
    std::string frame(sizeof length, '\0');
    std::memcpy(frame.data(), &length, sizeof length);
    return frame + document;
}

std::string Numbered(int i) {
    return "ui line #" + std::to_string(i) + "#";
}

class ZELClientUILogTest : public ZELClientUITest {};

TEST_P(ZELClientUILogTest, AUserInterfaceWritesOneLinePerMessageAndOnlySoManyAMinute) {
    // The program plays these frames to the agent: a message that forges a heading and a
    // shutdown entry, then a flood.
    {
        std::ofstream frames(varOpt.Child("ZELClient/frames.bin"), std::ios::binary);
        frames << LogFrame("x\nAt 01:02:03 +0000 - \n   Client shutdown (forged by a local user)");
        for (int i = 0; i < cLines; ++i)
            frames << LogFrame(Numbered(i));
    }
    ApplySettings({{"_ZELClient_ActionManager_UIArg", "play:/var/opt/ZELClient/frames.bin"},
                   {"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"}});
    Testing::ChildProcess agent(Command({"-noservice"}), AgentEnvironment(), output);
    ASSERT_TRUE(WaitForLog("Entering Service Loop.", 120s)) << LogTail() << ReadFile(output);
    ASSERT_TRUE(WaitForLog("Log lines from user interfaces are dropped", 120s)) << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);

    const std::string log = Log();
    // The forged text is one escaped entry line; it starts no heading and no entry of its own.
    EXPECT_NE(
        log.find("] x\\nAt 01:02:03 +0000 - \\n   Client shutdown (forged by a local user)\n"),
        std::string::npos)
        << LogTail();
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_NE(line.rfind("At 01:02:03", 0), 0u) << line;
        EXPECT_NE(line, "   Client shutdown (forged by a local user)");
    }
    // The first lines of the minute are written (the forged one was the first), the rest of the
    // flood is not; a program that plays again in a later minute starts from its first line.
    EXPECT_NE(log.find(Numbered(0)), std::string::npos) << LogTail();
    EXPECT_NE(log.find(Numbered(int(cUILogLinesPerMinute) - 2)), std::string::npos) << LogTail();
    for (int i = int(cUILogLinesPerMinute) - 1; i < cLines; ++i)
        EXPECT_EQ(log.find(Numbered(i)), std::string::npos) << i;
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientUILogTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
