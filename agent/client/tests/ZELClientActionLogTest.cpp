// What the running agent's log keeps of actions whose substituted texts are hostile or huge: a
// substituted line feed stays inside its echo line, and a text of 10 MB is cut, so that the
// records of the actions after it stay in the day's file instead of pushing it aside.
#include "testing/JsonText.h"
#include "agent/client/tests/ProgramFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace ProgramTesting;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int cLastAction = 206;

// An action of the action site that is relevant once and runs `script`.
std::string Action(int id, const std::string& script) {
    return R"({"id": )" + std::to_string(id) + R"(, "subject": "Action )" + std::to_string(id) +
           R"(", "relevance": "true",)"
           R"( "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)"
           R"( "action": {"script": ")" +
           Testing::JsonEscaped(script) + R"("}})";
}

class ZELClientActionLogTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        // 200 substitutes a line feed; 201 substitutes a 10 MB text twice; 202 to 206 come after.
        std::string messages =
            Action(200, "appendfile {\"x%0afolder create /var/opt/ZELForged\"}") + "," +
            Action(201, "appendfile {concatenation of lines of file \"" + cBigFile +
                            "\"}\nappendfile {concatenation of lines of file \"" + cBigFile +
                            "\"}");
        for (int id = 202; id <= cLastAction; ++id)
            messages += "," + Action(id, "appendfile after " + std::to_string(id));
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Actions.zqv", "messages": [)" +
            messages + "]}]}]}]";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--content", work.WriteFile("content.json", content)};
        return options;
    }

    // 100,000 lines of 100 bytes and a line end: their concatenation is 10 MB.
    void WriteBigFile() const {
        fs::create_directories(varOpt.Child("ZELTest"));
        std::ofstream big(varOpt.Child("ZELTest/big.txt"), std::ios::binary);
        const std::string line = std::string(100, 'b') + "\n";
        for (int i = 0; i < 100000; ++i)
            big << line;
    }

    std::string LogFolder() const { return GlobalData("Logs"); }
    // The day's files and their backups, concatenated.
    std::string EveryLogFile() const {
        std::string text;
        for (const auto& entry : fs::directory_iterator(LogFolder()))
            text += ReadFile(entry.path());
        return text;
    }

    static inline const std::string cBigFile = "/var/opt/ZELTest/big.txt";
};

TEST_P(ZELClientActionLogTest, HostileAndHugeTextsStayOnOneCutLine) {
    WriteBigFile();
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("Entering Service Loop.", 120s)) << LogTail();
    ASSERT_TRUE(WaitForLog(
        "ActionLogMessage: (action:" + std::to_string(cLastAction) + ") ending action", 400s))
        << LogTail();
    ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);

    // Nothing overflowed the day's file: it holds every action's record.
    for (const auto& entry : fs::directory_iterator(LogFolder()))
        EXPECT_NE(entry.path().extension(), ".bkg") << entry.path();
    const std::string log = Log();
    for (int id = 200; id <= cLastAction; ++id)
        EXPECT_NE(log.find("ActionLogMessage: (action:" + std::to_string(id) + ") ending action"),
                  std::string::npos)
            << id << "\n"
            << LogTail();
    // Its echo line, cut: the mark counts the whole line.
    const std::size_t mark = log.find(" ... (cut from ");
    ASSERT_NE(mark, std::string::npos) << LogTail();
    EXPECT_GT(std::stoul(log.substr(mark + 15)), 10000000u) << log.substr(mark, 40);

    // The substituted line feed is escaped inside the echo line; no line of the log starts with
    // the text after it.
    const std::string every = EveryLogFile();
    EXPECT_NE(every.find("appendfile x\\nfolder create /var/opt/ZELForged"), std::string::npos)
        << LogTail();
    std::istringstream lines(every);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_NE(line.rfind("folder create", 0), 0u) << line;
        EXPECT_NE(line.rfind("   folder create", 0), 0u) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientActionLogTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
