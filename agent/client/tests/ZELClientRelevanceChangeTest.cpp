// What the computer's changes do to the running agent's reports: content whose relevance turns
// true after the first report is reported relevant in a later one, and no longer relevant once it
// turns false again; an analysis property whose answer changes is reported with its new answer.
#include "agent/client/tests/AnalysisMessages.h"
#include "agent/client/tests/ProgramFixture.h"
#include "agent/client/tests/ReportedActions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace RelevanceChangeTesting {

using namespace ProgramTesting;

constexpr std::uint64_t cPropertyMessage = 10;

class ZELClientRelevanceChangeTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Probe.zqv", "messages": [)"
            R"({"id": 1, "subject": "Always", "relevance": "true"}, )"
            R"({"id": 4, "subject": "Marker", "relevance": "exists file \"/var/opt/ZELTest/marker\""}, )"
            R"({"id": 5, "subject": "Folder", "relevance": "exists folder \"/var/opt/ZELTest\""}]}, )"
            R"({"name": "questionProbe.zqv", "messages": [)" +
            Testing::PropertyMessages({"exists file \"/var/opt/ZELTest/marker\""},
                                      cPropertyMessage) +
            "]}]}]}]";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--debug-log", "/var/opt/ZELClient/debug.log", "--content",
                                 work.WriteFile("content.json", content)};
        return options;
    }
    bool Reported(std::uint64_t after, const std::string& line) {
        return Testing::ReportedActionSiteLine(relay->Reports(), after, line);
    }
    // The answers of the analysis property in the last report after request `after` that has one.
    std::vector<Testing::Answer> PropertyAnswer(std::uint64_t after) {
        std::vector<Testing::Answer> answer;
        for (const Testing::RelayRequest& request : relay->Requests()) {
            if (request.number <= after ||
                request.path.find("PostResults.exe") == std::string::npos)
                continue;
            const auto answers = Testing::ReportedAnswers(request.Body());
            const auto found = answers.find(cPropertyMessage);
            if (found != answers.end()) answer = found->second;
        }
        return answer;
    }
    // A report after `after` names message `id` relevant: as its state ("=ID") or as a change.
    bool ReportedRelevant(std::uint64_t after, std::uint64_t id) {
        return Reported(after, "=" + std::to_string(id)) ||
               Reported(after, "+" + std::to_string(id));
    }
    std::string Reports() { return Testing::ReportedSectionsText(relay->Reports()); }
};

TEST_P(ZELClientRelevanceChangeTest, ChangesAfterTheFirstReportAreReported) {
    ApplySettings({{"_ZELClient_Report_MinimumInterval", "20"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitUntil([&] { return ReportedRelevant(0, 1); }, 180s)) << Reports() << LogTail();
    ASSERT_TRUE(WaitUntil([&] { return !PropertyAnswer(0).empty(); }, 180s)) << LogTail();
    EXPECT_EQ(PropertyAnswer(0), (std::vector<Testing::Answer>{{"A", "False"}}));
    EXPECT_FALSE(ReportedRelevant(0, 4)) << Reports();
    EXPECT_FALSE(ReportedRelevant(0, 5)) << Reports();

    // The computer changes while the next report is not yet due: both messages turn relevant,
    // the property's answer turns true, and the next report says so.
    std::uint64_t after = Testing::LastRelayRequest(*relay);
    std::this_thread::sleep_for(10s);
    fs::create_directories(varOpt.Child("ZELTest"));
    std::ofstream(varOpt.Child("ZELTest/marker")) << "here";
    EXPECT_TRUE(
        WaitUntil([&] { return ReportedRelevant(after, 4) && ReportedRelevant(after, 5); }, 180s))
        << Reports() << LogTail();
    EXPECT_TRUE(WaitUntil(
        [&] {
            return PropertyAnswer(after) == std::vector<Testing::Answer>{{"A", "True"}};
        },
        240s))
        << Reports() << LogTail();

    // And back: the marker goes, message 4 is no longer relevant, 5 stays so.
    after = Testing::LastRelayRequest(*relay);
    fs::remove(varOpt.Child("ZELTest/marker"));
    EXPECT_TRUE(WaitUntil([&] { return Reported(after, "-4"); }, 180s)) << Reports() << LogTail();
    EXPECT_FALSE(Reported(after, "-5")) << Reports();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientRelevanceChangeTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace RelevanceChangeTesting
