// What the running agent's reports wait for and carry: a full report waits until the background
// evaluation has finished its pass over the sites, so the first one holds the state of every
// message; and before a report is built the action manager walks the relevant actions, so the
// report that first names an action relevant already carries what became of it.
#include "agent/client/tests/ProgramFixture.h"
#include "agent/client/tests/ReportedActions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A named namespace: the unity build puts this file beside the other client tests.
namespace ReportCycleTesting {

using namespace ProgramTesting;

constexpr int cFirstMessage = 1000;
constexpr int cMessages = 3000;

// The first report the relay took that carries a section of the action site.
const Testing::RelayReport* FirstActionSiteReport(const std::vector<Testing::RelayReport>& reports) {
    for (const Testing::RelayReport& report : reports)
        for (const Testing::RelayReportSection& section : report.sections)
            if (section.Field("SiteName") == "actionsite") return &report;
    return nullptr;
}

// Whether `report` names message `id` relevant in the action site.
bool NamesRelevant(const Testing::RelayReport& report, int id) {
    return Testing::ReportedRelevant({report}, 0, static_cast<std::uint64_t>(id));
}

// A content file of `cMessages` relevant messages: evaluating it takes the background evaluation
// more than one turn of the service loop.
class ZELClientFullReportTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        std::string messages;
        for (int id = cFirstMessage; id < cFirstMessage + cMessages; ++id)
            messages += std::string(messages.empty() ? "" : ",") + R"({"id": )" +
                        std::to_string(id) + R"(, "subject": "Message )" + std::to_string(id) +
                        R"(", "relevance": "true", "body": ")" + std::string(200, 'b') + R"("})";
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
    for (const int id : {cFirstMessage, cFirstMessage + cMessages / 2, cFirstMessage + cMessages - 1})
        EXPECT_TRUE(NamesRelevant(*first, id)) << id;
    EXPECT_NE(DebugLog().find("Not sending report because digest merge in progress or Full Report "
                              "needed and evaluation is not completed."),
              std::string::npos);
}

// An action that is relevant from the start and finishes at once.
class ZELClientPreparedReportTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Actions.zqv", "messages": [)"
            R"({"id": 301, "subject": "Act at once", "relevance": "true", )"
            R"("headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]], )"
            R"("action": {"script": "appendfile done"}}]}]}]}])";
        Testing::LoopbackRelayOptions options = ZELClientProgramTest::RelayOptions();
        options.makeArguments.push_back("--content");
        options.makeArguments.push_back(work.WriteFile("content.json", content));
        return options;
    }
};

TEST_P(ZELClientPreparedReportTest, TheReportThatFirstNamesAnActionCarriesItsResult) {
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("ActionLogMessage: (action:301) ending action", 300s)) << LogTail();
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<Testing::RelayReport> reports = relay->Reports();
            return Testing::ReportedRelevant(reports, 0, 301);
        },
        120s))
        << LogTail();
    ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);

    const std::vector<Testing::RelayReport> reports = relay->Reports();
    for (const Testing::RelayReport& report : reports) {
        if (!NamesRelevant(report, 301)) continue;
        bool found = false;
        const std::string result = Testing::ReportedActionResult({report}, 301, ":s=", found);
        EXPECT_TRUE(found) << "the first report naming action 301 relevant has no result for it\n"
                           << Testing::ReportedSectionsText({report});
        break;
    }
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
