// Power save and the user interface's share of the control manager in the running agent, with
// the stand-in user-interface program on a console session: an idle agent with power save on
// skips its first chance, then sleeps its level-0 minute and tells the user interface; a deep
// power save waits until the user interface or a stop wakes it, and polls for commands on the
// way out; a child user interface that asks for something hurries the agent; and with the
// accelerate setting on, a page the user interface asks for ends a light power save at once.
#include "agent/client/tests/ZELClientUIFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace ProgramTesting;

namespace {

using namespace std::chrono_literals;

constexpr char cTranscript[] = "ZELClient/ui.txt";

class ZELClientPowerSaveTest : public ZELClientUITest {
protected:
    // The settings that start the stand-in program in `mode` with its transcript, and `more`.
    void ApplyWithUserInterface(const std::string& mode,
                                std::vector<std::pair<std::string, std::string>> more) {
        more.emplace_back("_ZELClient_ActionManager_UIArg", mode + ":/var/opt/" + cTranscript);
        more.emplace_back("_ZELClient_ActionManager_UISessionDirectory", "/var/opt/ZELClient/ui");
        ApplySettings(more);
    }
    std::string Transcript() const { return ReadFile(varOpt.Child(cTranscript)); }
    // Waits until the transcript holds `text` after `from`; its offset, or npos.
    std::size_t WaitForTranscript(const std::string& text, std::size_t from = 0) const {
        std::size_t at = std::string::npos;
        WaitUntil(
            [&] {
                at = Transcript().find(text, from);
                return at != std::string::npos;
            },
            120s);
        return at;
    }
    bool WaitForDebugLine(const std::string& text, std::chrono::seconds timeout) const {
        return WaitUntil([&] { return DebugLog().find(text) != std::string::npos; }, timeout);
    }
    // Waits until the agent log holds `text` after its first `from` bytes; its offset, or npos.
    std::size_t WaitForLogAfter(const std::string& text, std::size_t from,
                                std::chrono::seconds timeout) const {
        std::size_t at = std::string::npos;
        WaitUntil(
            [&] {
                at = Log().find(text, from);
                return at != std::string::npos;
            },
            timeout);
        return at;
    }
    // The size of the agent log once the user interface told of its start: a power save that
    // begins after it is announced to that user interface.
    std::size_t UserInterfaceStarted() const {
        return WaitForLog("Scripted user interface initialised", 180s) ? Log().size()
                                                                       : std::string::npos;
    }
};

// The first idle chance only notes the network state; a later one sleeps the level-0 time-out of
// one minute in light power save, announced to the user interface and ended for it.
TEST_P(ZELClientPowerSaveTest, AnIdleAgentSleepsItsMinuteAndTellsTheUserInterface) {
    ApplyWithUserInterface("answer", {{"_ZELClient_Resource_PowerSaveEnable", "1"},
                                      {"_ZELClient_Resource_PowerSaveTimeout0", "1"}});
    Testing::ChildProcess agent(Command({"-noservice"}), AgentEnvironment(), output);
    const std::size_t started = UserInterfaceStarted();
    ASSERT_NE(started, std::string::npos) << LogTail() << ReadFile(output);
    const std::size_t entered =
        WaitForLogAfter("Entering Client Power save mode (1mins)", started, 300s);
    ASSERT_NE(entered, std::string::npos) << LogTail();
    EXPECT_NE(DebugLog().find("EvaluatePowerSaveTimeout::Network connect detected skip sleep"),
              std::string::npos);
    EXPECT_NE(DebugLog().find("EvaluatePowerSaveTimeout::Level 0"), std::string::npos);
    const std::size_t announced = WaitForTranscript("<PowerSaveModeStart");
    EXPECT_NE(announced, std::string::npos) << Transcript();
    const std::size_t ended = WaitForLogAfter("Client power save mode", entered + 1, 180s);
    ASSERT_NE(ended, std::string::npos) << LogTail();
    EXPECT_EQ(Log().compare(ended - 8, 8, "Exiting "), 0) << Log().substr(entered);
    EXPECT_NE(WaitForTranscript("<PowerSaveModeEnd", announced), std::string::npos) << Transcript();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

// A deep power save: the user interface, told of it, asks for something as the child user
// interface, which sets the deep-sleep event; the wait ends there, a command poll follows and
// the power save counts as interrupted.
TEST_P(ZELClientPowerSaveTest, TheUserInterfaceWakesADeepPowerSave) {
    ApplyWithUserInterface("wake", {{"_ZELClient_Resource_PowerSaveDeepSleepEnable", "1"},
                                    {"_ZELClient_Resource_PowerSaveTimeout0", "1"}});
    Testing::ChildProcess agent(Command({"-noservice"}), AgentEnvironment(), output);
    const std::size_t started = UserInterfaceStarted();
    ASSERT_NE(started, std::string::npos) << LogTail() << ReadFile(output);
    const std::size_t entered =
        WaitForLogAfter("Entering Client Power DeepSleep mode (1mins)", started, 300s);
    ASSERT_NE(entered, std::string::npos) << LogTail();
    const std::size_t ended = WaitForLogAfter("Client power save mode", entered + 1, 120s);
    ASSERT_NE(ended, std::string::npos) << LogTail();
    const std::string sleep = Log().substr(entered, ended - entered);
    EXPECT_EQ(Log().compare(ended - 12, 12, "Interrupted "), 0) << Log().substr(entered);
    EXPECT_NE(sleep.find("PollForCommands: Requesting commands"), std::string::npos) << sleep;
    EXPECT_NE(DebugLog().find("Power save DeepSleep mode exited due to event."), std::string::npos);
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

// A stop during a deep power save of ten minutes ends its wait at once: the agent stops well
// within the ten minutes, the power save logged as interrupted.
TEST_P(ZELClientPowerSaveTest, AStopEndsADeepPowerSave) {
    ApplyWithUserInterface("answer", {{"_ZELClient_Resource_PowerSaveDeepSleepEnable", "1"},
                                      {"_ZELClient_Resource_PowerSaveTimeout0", "10"}});
    Testing::ChildProcess agent(Command({"-noservice"}), AgentEnvironment(), output);
    ASSERT_TRUE(WaitForLog("Entering Client Power DeepSleep mode (10mins)", 400s)) << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    const std::string log = Log();
    const std::string sleep = log.substr(log.find("Entering Client Power DeepSleep mode"));
    EXPECT_NE(sleep.find("Interrupted Client power save mode"), std::string::npos) << sleep;
    EXPECT_NE(DebugLog().find("Power save DeepSleep mode exited due to event."), std::string::npos);
}

// A child user interface that asks for an action's progress hurries the agent.
TEST_P(ZELClientPowerSaveTest, AChildUserInterfacesRequestStartsTheAcceleration) {
    ApplyWithUserInterface("child", {});
    Testing::ChildProcess agent(Command({"-noservice"}), AgentEnvironment(), output);
    ASSERT_NE(UserInterfaceStarted(), std::string::npos) << LogTail() << ReadFile(output);
    EXPECT_TRUE(WaitForDebugLine("Starting childUI acceleration.", 120s)) << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

// With "_ZELClient_Resource_AccelerateForPendingMessage" on, the page the user interface asks
// for when a light power save starts ends that power save's minute of sleep, and the page comes
// back.
TEST_P(ZELClientPowerSaveTest, WithTheAccelerateSettingAPageRequestEndsALightPowerSave) {
    const std::string support = varOpt.Child("ZELClient/__ZELData/__UISupport");
    fs::create_directories(support);
    std::ofstream(fs::path(support) / "Page1.html", std::ios::binary) << "<p>page</p>";
    ApplyWithUserInterface("saveload:Page1.html",
                           {{"_ZELClient_Resource_PowerSaveEnable", "1"},
                            {"_ZELClient_Resource_PowerSaveTimeout0", "1"},
                            {"_ZELClient_Resource_AccelerateForPendingMessage", "1"}});
    Testing::ChildProcess agent(Command({"-noservice"}), AgentEnvironment(), output);
    const std::size_t started = UserInterfaceStarted();
    ASSERT_NE(started, std::string::npos) << LogTail() << ReadFile(output);
    const std::size_t entered =
        WaitForLogAfter("Entering Client Power save mode (1mins)", started, 300s);
    ASSERT_NE(entered, std::string::npos) << LogTail();
    const std::size_t ended = WaitForLogAfter("Client power save mode", entered + 1, 120s);
    ASSERT_NE(ended, std::string::npos) << LogTail();
    EXPECT_EQ(Log().compare(ended - 12, 12, "Interrupted "), 0) << Log().substr(entered);
    EXPECT_NE(DebugLog().find("Power save mode exited due ClientUI activity."), std::string::npos);
    EXPECT_NE(WaitForTranscript("<PageAvailable>"), std::string::npos) << Transcript();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientPowerSaveTest, ::testing::Values("C"),
                         [](const ::testing::TestParamInfo<const char*>&) { return "C"; });

} // namespace
