// Action end times pass by the server's clock, not this machine's: against a relay whose replies
// are dated two days ahead, an action that ends tomorrow has expired and never becomes relevant,
// while one that ends in ten days does.
#include "agent/client/tests/ProgramFixture.h"

#include <ctime>

namespace {

using namespace ProgramTesting;
using namespace std::chrono_literals;

constexpr int cDay = 24 * 60 * 60;

// An end time `days` from now, as an action's "action-end-time" header gives it.
std::string EndTimeInDays(int days) {
    const std::time_t at = std::time(nullptr) + days * cDay;
    std::tm parts{};
    gmtime_r(&at, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &parts);
    return text;
}

class ZELClientActionExpiryTest : public ZELClientProgramTest {
protected:
    // The expiring action comes first in the file, so that the background evaluation has tested
    // it when it finds the lasting one relevant.
    static std::string Action(int id, const std::string& subject, int days) {
        return R"({"id": )" + std::to_string(id) + R"(, "subject": ")" + subject +
               R"(", "relevance": "true", "headers": [)"
               R"(["x-tarnel-minimum-required-client-version", "9.0.0.0"],)"
               R"(["action-end-time", ")" +
               EndTimeInDays(days) +
               R"("], ["action-use-utc", "1"]],)"
               R"( "action": {"script": "appendfile ran"}})";
    }
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Actions.zqv", "messages": [)" +
            Action(200, "Ends tomorrow", 1) + "," + Action(201, "Ends in ten days", 10) + "]}]}]}]";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--debug-log", "/var/opt/ZELClient/debug.log", "--content",
                                 work.WriteFile("content.json", content)};
        return options;
    }
};

TEST_P(ZELClientActionExpiryTest, AnActionExpiresByTheServersDate) {
    relay->Set("skew", std::to_string(2 * cDay));
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    EXPECT_TRUE(WaitForLog("Relevant - Ends in ten days (dravin:201)", 300s)) << LogTail();
    EXPECT_EQ(Log().find("Relevant - Ends tomorrow (dravin:200)"), std::string::npos) << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientActionExpiryTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
