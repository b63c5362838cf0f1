// The evaluation speed of the running agent follows the main window of the console user's user
// interface: while the stand-in program says its window is shown, the agent evaluates at the
// user-interface speed; once it says the window is hidden, at the idle speed again. The idle
// speed is given so small a share of the processor that idle evaluation all but stands still,
// the user-interface speed the whole of it: how fast content turns relevant tells the two apart.
#include "testing/JsonText.h"
#include "agent/client/tests/ZELClientUIFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

// A named namespace: the unity build puts this file beside the other client tests.
namespace UISpeedTesting {

using namespace ProgramTesting;
using namespace std::chrono_literals;

// Messages in each family; one family turns relevant with each marker file.
constexpr int cFamilySize = 100;

// The messages of a family, relevant while the marker file /var/opt/ZELTest/`marker` exists,
// with ids from `firstId`, subjects "`subject` 1" and on. With its marker there, each message
// costs the processor some milliseconds: it counts the integers up to a bound of its own (from
// `firstBound` on), so that no message takes its answer from another's.
std::string Family(const std::string& subject, const std::string& marker, int firstId,
                   int firstBound) {
    std::string messages;
    for (int i = 0; i < cFamilySize; ++i) {
        const std::string relevance = "exists file \"/var/opt/ZELTest/" + marker +
                                      "\" and number of integers in (1, " +
                                      std::to_string(firstBound + i) + ") > 0";
        if (i != 0) messages += ", ";
        messages += R"({"id": )" + std::to_string(firstId + i) + R"(, "subject": ")" + subject +
                    " " + std::to_string(i + 1) + R"(", "relevance": ")" +
                    Testing::JsonEscaped(relevance) + R"("})";
    }
    return messages;
}

class ZELClientUISpeedTest : public ZELClientUITest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Speed.zqv", "messages": [)" +
            Family("First", "first", 1, 2000) + ", " + Family("Second", "second", 1001, 2200) +
            "]}]}]}]";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--debug-log", "/var/opt/ZELClient/debug.log", "--content",
                                 work.WriteFile("content.json", content)};
        return options;
    }
    // Shows or hides the stand-in program's window.
    void SetWindow(const std::string& state) const {
        std::ofstream(varOpt.Child("ZELClient/window.txt"), std::ios::binary) << state << "\n";
    }
    // Waits until the stand-in program has told the agent that its window is `state`.
    bool WindowTold(const std::string& state) const {
        const std::string told = varOpt.Child("ZELClient/window.txt.told");
        return WaitUntil([&] { return ReadFile(told) == state + "\n"; }, 240s);
    }
    void CreateMarker(const std::string& name) const {
        fs::create_directories(varOpt.Child("ZELTest"));
        std::ofstream(varOpt.Child("ZELTest/" + name)) << "here";
    }
    // How many messages of the family `subject` the log calls relevant after its first `from`
    // bytes.
    std::size_t RelevantAfter(const std::string& subject, std::size_t from) const {
        const std::string log = Log();
        const std::string text = "Relevant - " + subject + " ";
        std::size_t count = 0;
        for (std::size_t at = log.find(text, from); at != std::string::npos;
             at = log.find(text, at + text.size()))
            ++count;
        return count;
    }
    bool WholeFamilyRelevantAfter(const std::string& subject, std::size_t from,
                                  std::chrono::seconds timeout) const {
        return WaitUntil([&] { return RelevantAfter(subject, from) == std::size_t(cFamilySize); },
                         timeout);
    }
    // Whether the first evaluation cycle at normal speed is over: the agent then clears the
    // start-up speed setting.
    bool StartupSpeedCleared() const {
        const auto values = SectionValues(ReadFile(varOpt.Child("ZELClient/zelclient.config")),
                                          "Software\\Tarnel\\Morvane\\Settings\\Client\\"
                                          "_ZELClient_Resource_StartupNormalSpeed");
        const auto value = values.find("value");
        return value != values.end() && value->second != "1";
    }
};

// Shown: a marker makes the first family relevant as soon as the loop has come round to its speed
// check (at the idle speed that takes it up to a minute), then within seconds. Hidden: the second
// family, made relevant by its marker, stays for the most part unevaluated at the idle speed,
// until the window is shown again.
TEST_P(ZELClientUISpeedTest, TheEvaluationSpeedFollowsTheUserInterfacesMainWindow) {
    SetWindow("shown");
    ApplySettings({{"_ZELClient_ActionManager_UIArg",
                    "window:/var/opt/ZELClient/window.txt:/var/opt/ZELClient/ui.txt"},
                   {"_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui"},
                   // Normal speed for the start-up, up to the first whole evaluation cycle.
                   {"_ZELClient_Resource_StartupNormalSpeed", "1"},
                   {"_ZELClient_Resource_WorkIdle", "1"},
                   {"_ZELClient_Resource_SleepIdle", "3000"},
                   {"_ZELClient_Resource_WorkUI", "500"},
                   {"_ZELClient_Resource_SleepUI", "1"}});
    Testing::ChildProcess agent(Command({"-noservice"}), AgentEnvironment(), output);
    ASSERT_TRUE(WindowTold("shown")) << LogTail() << ReadFile(output);
    ASSERT_TRUE(WaitUntil([&] { return StartupSpeedCleared(); }, 240s))
        << LogTail() << ReadFile(varOpt.Child("ZELClient/zelclient.config"));

    // Shown: the user-interface speed.
    std::size_t from = Log().size();
    CreateMarker("first");
    EXPECT_TRUE(WholeFamilyRelevantAfter("First", from, 180s))
        << RelevantAfter("First", from) << " relevant\n"
        << LogTail();

    // Hidden: the idle speed.
    SetWindow("hidden");
    ASSERT_TRUE(WindowTold("hidden")) << LogTail();
    std::this_thread::sleep_for(5s);
    from = Log().size();
    CreateMarker("second");
    std::this_thread::sleep_for(60s);
    EXPECT_LT(RelevantAfter("Second", from), std::size_t(cFamilySize / 2)) << LogTail();

    // Shown again: the rest of the second family follows at once.
    SetWindow("shown");
    ASSERT_TRUE(WindowTold("shown")) << LogTail();
    EXPECT_TRUE(WholeFamilyRelevantAfter("Second", from, 180s))
        << RelevantAfter("Second", from) << " relevant\n"
        << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientUISpeedTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace UISpeedTesting
