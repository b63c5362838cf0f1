// The running agent and actions that wait for programs, against the loopback relay and in
// private /var/opt, /etc/opt and /opt folders.
//
// The end of a waited program wakes the service loop: with settings that keep the loop asleep
// far longer than it works, the loop is asleep when the program ends, and its sleep ends for the
// running action (a debug-log line) before the action looks at the finished wait ("checkpoint
// 1").
//
// An action of the older kind (no minimum agent version) whose relevance stays true after it ran
// is taken again on later walks, while one of the current kind runs once. Each take checks the
// action file against the action masthead as the masthead file reads then: a masthead changed in
// place between two takes, its size and time kept, stops the action at its next take.
#include "agent/client/tests/ProgramFixture.h"

#include <fstream>
#include <string>

namespace {

using namespace ProgramTesting;
using namespace std::chrono_literals;

constexpr const char* cWakeLine = "Sleep ended by the service loop's wake";

// An action message of the deployment's content list.
std::string Action(int id, bool currentKind, const std::string& script) {
    std::string message = R"({"id": )" + std::to_string(id) + R"(, "subject": "Action )" +
                          std::to_string(id) + R"(", "relevance": "true",)";
    if (currentKind)
        message += R"( "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)";
    return message + R"( "action": {"script": ")" + script + R"("}})";
}

// A relay whose action site holds `messages` (a JSON list's elements).
class ZELClientActionWaitTest : public ZELClientProgramTest {
protected:
    virtual std::string Messages() { return Action(300, true, "wait /bin/sleep 2"); }
    Testing::LoopbackRelayOptions RelayOptions() override {
        return ActionSiteRelayOptions(Messages());
    }
    // The debug log from the first `from` line on, up to the first `to` line after it (empty
    // when either is missing).
    std::string DebugLogBetween(const std::string& from, const std::string& to) const {
        const std::string log = DebugLog();
        const std::size_t start = log.find(from);
        if (start == std::string::npos) return {};
        const std::size_t end = log.find(to, start);
        if (end == std::string::npos) return {};
        return log.substr(start, end - start);
    }
};

TEST_P(ZELClientActionWaitTest, TheEndOfAWaitedProgramWakesTheServiceLoop) {
    // The evaluation sleeps 100 times as long as it works, in every mode.
    ApplySettings({{"_ZELClient_Resource_WorkNormal", "10"},
                   {"_ZELClient_Resource_SleepNormal", "1000"},
                   {"_ZELClient_Resource_WorkIdle", "10"},
                   {"_ZELClient_Resource_SleepIdle", "1000"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:300) ending action", 400s)) << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    EXPECT_NE(Log().find("Command succeeded (Exit Code=0) wait /bin/sleep 2"), std::string::npos)
        << LogTail();
    const std::string waited =
        DebugLogBetween("Command started - wait /bin/sleep 2 (action:300)", "checkpoint 1");
    ASSERT_FALSE(waited.empty()) << DebugLog();
    EXPECT_NE(waited.find(cWakeLine), std::string::npos) << waited;
}

class ZELClientRepeatedActionTest : public ZELClientActionWaitTest {
protected:
    std::string Messages() override {
        return Action(310, false, "wait /bin/true") + "," + Action(301, true, "wait /bin/true");
    }
};

TEST_P(ZELClientRepeatedActionTest, OnlyAnActionOfTheOlderKindIsTakenAgainWhileRelevant) {
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    EXPECT_TRUE(WaitUntil(
        [&] { return LogCount("ActionLogMessage: (action:310) ending action") >= 3; }, 300s))
        << LogTail();
    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:301) ending action", 60s)) << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    EXPECT_EQ(LogCount("ActionLogMessage: (action:301) starting action"), 1u) << LogTail();
}

TEST_P(ZELClientRepeatedActionTest, AMastheadChangedInPlaceFailsTheNextTakesSignatureCheck) {
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    EXPECT_TRUE(WaitUntil(
        [&] { return LogCount("ActionLogMessage: (action:310) ending action") >= 2; }, 300s))
        << LogTail();
    // One letter of the signed description changes case: the signature no longer matches.
    const fs::path masthead = etcOpt.Child("ZELClient/actionsite.azqm");
    std::string altered = ReadFile(masthead);
    const std::size_t at = altered.find("The action site");
    ASSERT_NE(at, std::string::npos);
    altered[at] = 't';
    const auto written = fs::last_write_time(masthead);
    const std::size_t from = Log().size();
    std::ofstream(masthead, std::ios::binary | std::ios::trunc) << altered;
    fs::last_write_time(masthead, written);
    const std::string failed =
        "ActionLogMessage: (action:310) action failed signature verification for Execution";
    EXPECT_TRUE(WaitUntil([&] { return Log().find(failed, from) != std::string::npos; }, 120s))
        << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    // Failed, the action is not taken again.
    const std::string log = Log();
    const std::size_t failure = log.find(failed, from);
    ASSERT_NE(failure, std::string::npos);
    EXPECT_EQ(log.find("ActionLogMessage: (action:310) starting action", failure),
              std::string::npos)
        << LogTail();
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientActionWaitTest, ::testing::Values("C.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>&) {
                             return std::string("CUTF8");
                         });
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientRepeatedActionTest, ::testing::Values("C.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>&) {
                             return std::string("CUTF8");
                         });

} // namespace
