// What the running agent's reports wait for and carry: a full report waits until the background
// evaluation has finished its pass over the sites, so the first one holds the state of every
// message; and before a report is built the action manager walks the relevant actions, so the
// first report already carries what became of an action that was relevant from the start, and
// the first report that tells of an action made relevant later carries its result.
// (Action messages have no state lines: a report tells of them by their action-result lines.)
#include "agent/client/tests/ProgramFixture.h"
#include "agent/client/tests/ReportedActions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A named namespace: the unity build puts this file beside the other client tests.
namespace ReportCycleTesting {

using namespace ProgramTesting;

constexpr int cFirstMessage = 1000;
constexpr int cMessages = 3000;

// The first report the relay took that carries a section of the action site.
const Testing::RelayReport*
FirstActionSiteReport(const std::vector<Testing::RelayReport>& reports) {
    for (const Testing::RelayReport& report : reports)
        for (const Testing::RelayReportSection& section : report.sections)
            if (section.Field("SiteName") == "actionsite") return &report;
    return nullptr;
}

// Whether `report` names message `id` relevant in the action site: absolutely ("=ID") or, for a
// message not reported since it changed, as a difference ("+ID").
bool NamesRelevant(const Testing::RelayReport& report, int id) {
    const std::string number = std::to_string(id);
    return Testing::ReportedActionSiteLine({report}, 0, "=" + number) ||
           Testing::ReportedActionSiteLine({report}, 0, "+" + number);
}

// The debug log's lines of the reporting logic, for a failure message.
std::string ReportingLines(const std::string& log) {
    std::string lines;
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        if (line.find("report") != std::string::npos || line.find("Report") != std::string::npos)
            lines += line + "\n";
        start = end + 1;
    }
    return lines;
}

// An action relevant from the start that finishes at once.
constexpr const char* cImmediateAction =
    R"({"id": 301, "subject": "Act at once", "relevance": "true", )"
    R"("headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]], )"
    R"("action": {"script": "appendfile done"}})";

// A content file of the action at its front, then `cMessages` relevant messages: evaluating it
// takes the background evaluation more than one turn of the service loop, and the action, taken
// meanwhile, asks for a report while the pass is still on its way.
class ZELClientFullReportTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        std::string messages = cImmediateAction;
        for (int id = cFirstMessage; id < cFirstMessage + cMessages; ++id)
            messages += R"(,{"id": )" + std::to_string(id) + R"(, "subject": "Message )" +
                        std::to_string(id) + R"(", "relevance": "true", "body": ")" +
                        std::string(200, 'b') + R"("})";
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Many.zqv", "messages": [)" +
            messages + "]}]}]}]";
        Testing::LoopbackRelayOptions options = ZELClientProgramTest::RelayOptions();
        for (const std::string& argument :
             {std::string("--content"), work.WriteFile("content.json", content),
              std::string("--setting"), std::string("_ZELClient_EMsg_Detail=1000")})
            options.makeArguments.push_back(argument);
        return options;
    }
};

TEST_P(ZELClientFullReportTest, TheFirstFullReportWaitsForTheWholePassAndHoldsEveryMessage) {
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("Full Report posted successfully", 400s)) << LogTail();
    ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);

    const std::vector<Testing::RelayReport> reports = relay->Reports();
    const Testing::RelayReport* first = FirstActionSiteReport(reports);
    ASSERT_NE(first, nullptr) << Testing::ReportedSectionsText(reports).substr(0, 3000);
    for (const int id :
         {cFirstMessage, cFirstMessage + cMessages / 2, cFirstMessage + cMessages - 1})
        EXPECT_TRUE(NamesRelevant(*first, id)) << id;
    EXPECT_NE(DebugLog().find("Not sending report because digest merge in progress or Full Report "
                              "needed and evaluation is not completed."),
              std::string::npos)
        << ReportingLines(DebugLog());
}

// An action that becomes relevant once the agent is running, when the test makes its file, and
// whose script ends its relevance, so that it ends Executed.
constexpr const char* cLaterAction =
    R"({"id": 302, "subject": "Act later", )"
    R"("relevance": "exists file \"/var/opt/ZELTest/go\" and not exists file \"/var/opt/ZELTest/done\"", )"
    R"("headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]], )"
    R"("action": {"script": "appendfile done\nmove __appendfile /var/opt/ZELTest/done"}})";

// An action that is relevant from the start and finishes at once, and one that becomes relevant
// later; reports may follow each other at once.
class ZELClientPreparedReportTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Actions.zqv", "messages": [)" +
            std::string(cImmediateAction) + "," + cLaterAction + "]}]}]}]";
        Testing::LoopbackRelayOptions options = ZELClientProgramTest::RelayOptions();
        for (const std::string& argument :
             {std::string("--content"), work.WriteFile("content.json", content),
              std::string("--setting"), std::string("_ZELClient_Report_MinimumInterval=0")})
            options.makeArguments.push_back(argument);
        return options;
    }
};

// The action's relevance stays true after its script ran, so it ends failed; a report built
// without the walk before it finds the action still running.
TEST_P(ZELClientPreparedReportTest, TheFirstReportCarriesTheResultOfTheActionTakenBeforeIt) {
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("Full Report posted successfully", 300s)) << LogTail();
    ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);

    const std::vector<Testing::RelayReport> reports = relay->Reports();
    ASSERT_FALSE(reports.empty());
    bool found = false;
    const std::string result =
        Testing::ReportedActionResult({reports.front()}, 301, ":s=Failed:", found);
    EXPECT_TRUE(found) << "the first report's result of action 301: " << result << "\n"
                       << Testing::ReportedSectionsText(reports);
}

// An action that becomes relevant while the agent runs asks for a report; the walk of the
// relevant actions before that report is built takes the action, so the report that first tells
// of the action already carries its result. Without the walk the report would tell of it as
// waiting, and only a later one that it ran.
TEST_P(ZELClientPreparedReportTest, TheFirstReportAfterAnActionBecameRelevantCarriesItsResult) {
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("Full Report posted successfully", 300s)) << LogTail();
    const std::uint64_t before = Testing::LastRelayRequest(*relay);
    std::filesystem::create_directories(varOpt.Child("ZELTest"));
    std::ofstream(varOpt.Child("ZELTest/go"));
    // The result line of action 302 in the first report after the file was made that tells of
    // it as relevant in any way, "" while there is none.
    const auto firstRelevant = [&](std::uint64_t& number) {
        for (const Testing::RelayReport& report : relay->Reports()) {
            if (report.number <= before) continue;
            bool notRelevant = false, found = false;
            Testing::ReportedActionResult({report}, 302, ":s=Not Relevant:", notRelevant);
            const std::string result = Testing::ReportedActionResult({report}, 302, ":s=", found);
            if (!found || notRelevant) continue;
            number = report.number;
            return result;
        }
        return std::string();
    };
    std::uint64_t number = 0;
    ASSERT_TRUE(WaitUntil([&] { return !firstRelevant(number).empty(); }, 240s)) << LogTail();
    ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);

    const std::string result = firstRelevant(number);
    EXPECT_NE(result.find(":s=Executed:"), std::string::npos)
        << "the first report that tells of action 302 as relevant (request " << number
        << "): " << result << "\n"
        << Testing::ReportedSectionsText(relay->Reports());
    EXPECT_TRUE(std::filesystem::exists(varOpt.Child("ZELTest/done")));
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientFullReportTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientPreparedReportTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace ReportCycleTesting
