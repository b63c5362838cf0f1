// What the running agent's reports wait for and carry: a full report waits until the background
// evaluation has finished its pass over the sites, so the first one holds the state of every
// message and the result of an action that was relevant from the start; and before a report is
// built the action manager walks the relevant actions, so a report begun once the agent knew an
// action relevant carries the action's result.
// (Action messages have no state lines: a report tells of them by their action-result lines.)
#include "agent/client/tests/ProgramFixture.h"
#include "agent/client/tests/ReportedActions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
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

// Actions that become relevant once the agent is running, each when the test makes its file, and
// whose scripts end their relevance, so that they end Executed. On a loaded machine the loop's
// own action step takes about half of them before a report is built, a try that proves nothing:
// sixteen leave a run without a try that counts about once in 65,000.
constexpr int cFirstLaterAction = 302;
constexpr int cLaterActions = 16;

std::string LaterAction(int id) {
    const std::string number = std::to_string(id);
    return R"({"id": )" + number + R"(, "subject": "Act later", )" +
           R"("relevance": "exists file \"/var/opt/ZELTest/go-)" + number +
           R"(\" and not exists file \"/var/opt/ZELTest/done-)" + number + R"(\"", )" +
           R"("headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]], )" +
           R"("action": {"script": "appendfile done\nmove __appendfile /var/opt/ZELTest/done-)" +
           number + R"("}})";
}

// An action that is relevant from the start and finishes at once, and actions that become
// relevant later; reports may follow each other at once, and the debug log names each report
// attempt.
class ZELClientPreparedReportTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        std::string messages = cImmediateAction;
        for (int id = cFirstLaterAction; id < cFirstLaterAction + cLaterActions; ++id)
            messages += "," + LaterAction(id);
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Actions.zqv", "messages": [)" +
            messages + "]}]}]}]";
        Testing::LoopbackRelayOptions options = ZELClientProgramTest::RelayOptions();
        for (const std::string& argument :
             {std::string("--content"), work.WriteFile("content.json", content),
              std::string("--setting"), std::string("_ZELClient_Report_MinimumInterval=0"),
              std::string("--setting"), std::string("_ZELClient_EMsg_Detail=1000")})
            options.makeArguments.push_back(argument);
        return options;
    }
};

// The action's relevance stays true after its script ran, so it ends failed. The first report is
// the full one, which waits for a whole evaluation pass begun after the need; the service loop's
// own action step has taken and completed the action by then, so this holds with or without the
// walk before a report (the next test guards that).
TEST_P(ZELClientPreparedReportTest,
       TheFirstFullReportCarriesTheResultOfAnActionRelevantFromTheStart) {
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

// Whether the report attempt whose line starts at `begun` in the debug log was turned away before
// its report was built (the minimum interval, a merge in progress …): its next line of the main
// thread says so. Nothing while that line is still to come.
std::optional<bool> TurnedAway(const std::string& log, std::size_t begun) {
    std::size_t at = log.find('\n', begun);
    while (at != std::string::npos) {
        const std::size_t end = log.find('\n', at + 1);
        if (end == std::string::npos) break;
        const std::string line = log.substr(at + 1, end - at - 1);
        at = end;
        // Other threads' lines, and the line that only names a full report.
        if (line.find("[ThreadTime:") != std::string::npos ||
            line.find("Full report!") != std::string::npos)
            continue;
        return line.find("Not sending report") != std::string::npos;
    }
    return std::nullopt;
}

// Where the debug log holds the first report the agent built after the first `line` from `from`
// on; nothing while there is none yet.
std::optional<std::size_t> FirstReportBuiltAfter(const std::string& log, const std::string& line,
                                                 std::size_t from) {
    const std::size_t seen = log.find(line, from);
    if (seen == std::string::npos) return std::nullopt;
    for (std::size_t begun = log.find("Entering Reporting Logic.", seen);
         begun != std::string::npos; begun = log.find("Entering Reporting Logic.", begun + 1)) {
        const std::optional<bool> away = TurnedAway(log, begun);
        if (!away) return std::nullopt;
        if (!*away) return begun;
    }
    return std::nullopt;
}

// How often `text` occurs in `log` before `end`.
std::size_t CountBefore(const std::string& log, const std::string& text, std::size_t end) {
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at < end; at = log.find(text, at + text.size()))
        ++count;
    return count;
}

// Whether `report` tells of action `id` as relevant in any way (waiting, running or with a result).
bool TellsOfAsRelevant(const Testing::RelayReport& report, int id) {
    bool notRelevant = false, found = false;
    Testing::ReportedActionResult({report}, id, ":s=Not Relevant:", notRelevant);
    Testing::ReportedActionResult({report}, id, ":s=", found);
    return found && !notRelevant;
}

// An action that becomes relevant while the agent runs asks for a report; the walk of the
// relevant actions before that report is built takes the action, so the first report built once
// the agent knew the action relevant already carries its result. Without the walk that report
// would tell of it as waiting, and only a later one that it ran.
// A report's own look at the actions may be what finds an action relevant: that report's walk came
// before the agent knew, so it tells of the action as waiting with or without the walk, and the
// action is then taken by the service loop's action step. Such a try proves nothing; the test
// makes the next action relevant, until one is found relevant outside a report and a report is
// built before the loop's action step takes it.
TEST_P(ZELClientPreparedReportTest, TheFirstReportAfterAnActionBecameRelevantCarriesItsResult) {
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("Full Report posted successfully", 300s)) << LogTail();
    std::filesystem::create_directories(varOpt.Child("ZELTest"));
    std::string tries;
    for (int id = cFirstLaterAction; id < cFirstLaterAction + cLaterActions; ++id) {
        const std::string number = std::to_string(id);
        const std::size_t debugAt = DebugLog().size();
        const std::size_t reportsBefore = relay->Reports().size();
        std::ofstream(varOpt.Child("ZELTest/go-" + number));
        // The first report built after the agent knew the action relevant, once the relay has it:
        // the reports posted before it are counted.
        const std::string relevant = "DebugMessage Relevant - Act later (dravin:" + number + ")";
        const std::string started = "(action:" + number + ") starting action";
        std::string log;
        std::size_t built = 0, index = 0;
        std::vector<Testing::RelayReport> reports;
        ASSERT_TRUE(WaitUntil(
            [&] {
                log = DebugLog();
                const std::optional<std::size_t> at = FirstReportBuiltAfter(log, relevant, debugAt);
                reports = relay->Reports();
                if (!at) return false;
                built = *at;
                index = CountBefore(log, "Report posted successfully", built);
                return index < reports.size();
            },
            240s))
            << tries << LogTail();
        const auto from = reports.begin() + static_cast<std::ptrdiff_t>(reportsBefore);
        const auto counted = reports.begin() + static_cast<std::ptrdiff_t>(index);
        const auto told =
            std::find_if(from, counted, [&](const auto& r) { return TellsOfAsRelevant(r, id); });
        // A try proves nothing when a report's own look found the action relevant, or when the
        // loop's action step took the action before any report was built (reports within the
        // minimum interval are turned away).
        std::string lost;
        if (told != counted)
            lost = "was found relevant by the report of request " + std::to_string(told->number);
        else if (CountBefore(log, started, built) > CountBefore(log, started, debugAt))
            lost = "was taken before a report was built";
        if (!lost.empty()) {
            tries += "action " + number + " " + lost + "\n";
            // The next try starts once this action has ended.
            ASSERT_TRUE(WaitForLog("(action:" + number + ") ending action", 120s)) << LogTail();
            continue;
        }
        bool found = false;
        const std::string result =
            Testing::ReportedActionResult({reports[index]}, id, ":s=", found);
        EXPECT_NE(result.find(":s=Executed:"), std::string::npos)
            << tries << "the first report built after action " << number
            << " became relevant (request " << reports[index].number << "): " << result << "\n"
            << Testing::ReportedSectionsText(reports);
        EXPECT_TRUE(std::filesystem::exists(varOpt.Child("ZELTest/done-" + number)));
        ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0")
            << ReadFile(output);
        return;
    }
    ADD_FAILURE() << "no try had a report built after the agent knew its action relevant and "
                     "before the loop took it:\n"
                  << tries;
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
