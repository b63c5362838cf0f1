// Gathering as the running agent does it: the log of a synchronisation names the scheme the
// transfer used, a new action-site version is told to the debug log, and this computer's mailbox
// site is made once the agent holds its client certificate, gathered, evaluated and reported.
#include "agent/client/tests/ProgramFixture.h"

#include <regex>

namespace {

using namespace ProgramTesting;
using namespace std::chrono_literals;

class ZELClientGatherTest : public ZELClientProgramTest {
protected:
    // The relay's logged gathers of the action site.
    std::vector<Testing::RelayRequest> ActionSiteGathers() {
        std::vector<Testing::RelayRequest> gathers;
        for (const Testing::RelayRequest& request : relay->Requests())
            if (request.event == "request" &&
                request.path.find("/sites/actionsite") != std::string::npos)
                gathers.push_back(request);
        return gathers;
    }

    // Runs the agent with relay communication forced to HTTPS or not until it logs a successful
    // synchronisation of the action site: the line shows the site's URL with the scheme the
    // transfers used, and the relay saw every gather of the site over TLS or over plain HTTP.
    void ExpectTheSchemeInTheSynchronizationLog(bool forced) {
        ApplySettings({{"_ZELClient_Comm_ForceHttpsOnRelay", forced ? "1" : "0"}});
        Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
        const std::string url = std::string(forced ? "https:" : "http:") + "//" + relay->Address() +
                                ":" + std::to_string(relay->Port()) + "/sites/actionsite'";
        const std::regex line("Successful Synchronization with site 'actionsite' \\(version "
                              "[0-9]+\\) - '" +
                              url);
        EXPECT_TRUE(WaitUntil([&] { return std::regex_search(Log(), line); }, 240s)) << url << "\n"
                                                                                     << LogTail();
        ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0")
            << ReadFile(output);
        const std::vector<Testing::RelayRequest> gathers = ActionSiteGathers();
        ASSERT_FALSE(gathers.empty());
        for (const Testing::RelayRequest& gather : gathers)
            EXPECT_EQ(gather.tls, forced) << gather.rawHead;
    }
};

// Relay communication forced to HTTPS: the log names the site's URL with "https:".
TEST_P(ZELClientGatherTest, AForcedHttpsSynchronizationIsLoggedWithHttps) {
    ExpectTheSchemeInTheSynchronizationLog(true);
}

// Without it the transfers and the log line stay with "http:".
TEST_P(ZELClientGatherTest, APlainSynchronizationIsLoggedWithHttp) {
    ExpectTheSchemeInTheSynchronizationLog(false);
}

// A synchronisation that brings the action site's next version writes "New action site version"
// with its number to the debug log (the deployment's debug log has detail 10).
TEST_P(ZELClientGatherTest, ANewActionSiteVersionIsToldToTheDebugLog) {
    relay->SetSiteVersion("actionsite", 1);
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForLog("Successful Synchronization with site 'actionsite' (version 1)", 240s))
        << LogTail();
    relay->SetSiteVersion("actionsite", 2);
    relay->QueueCommand("x-zel-command-siteversion: " + relay->Url("/sites/actionsite") + " 2");
    ASSERT_TRUE(WaitForLog("Successful Synchronization with site 'actionsite' (version 2)", 240s))
        << LogTail();
    EXPECT_TRUE(WaitUntil(
        [&] { return DebugLog().find("New action site version 2") != std::string::npos; }, 30s))
        << DebugLog();
    EXPECT_EQ(DebugLog().find("New action site version 1"), std::string::npos) << DebugLog();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientGatherTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// The mailbox site of this computer: a relay that authenticates its clients issues the agent's
// certificate; the agent then makes its mailbox site from the action masthead, gathers it from
// the relay, finds the message in it relevant and reports it under the site.
class ZELClientMailboxTest : public ZELClientGatherTest {};

TEST_P(ZELClientMailboxTest, TheMailboxMessageIsGatheredEvaluatedAndReported) {
    ApplySettings({}, HeldComputerId());
    relay->Set("version", "8.5.595.0");
    relay->Set("authenticating", "true");
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("Created mailboxsite and marking to gather", 300s)) << LogTail();
    ASSERT_TRUE(WaitForLog("Successful Synchronization with site 'mailboxsite", 240s)) << LogTail();
    const auto mailboxReport = [&]() -> std::optional<Testing::RelayReport> {
        for (const Testing::RelayReport& report : relay->Reports())
            for (const Testing::RelayReportSection& section : report.sections) {
                const std::optional<std::string> name = section.Field("SiteName");
                if (name && name->rfind("mailboxsite", 0) == 0) return report;
            }
        return std::nullopt;
    };
    std::optional<Testing::RelayReport> report;
    EXPECT_TRUE(WaitUntil(
        [&] {
            report = mailboxReport();
            return report.has_value();
        },
        240s))
        << LogTail();
    ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    ASSERT_TRUE(report);
    for (const Testing::RelayReportSection& section : report->sections) {
        const std::optional<std::string> name = section.Field("SiteName");
        if (!name || name->rfind("mailboxsite", 0) != 0) continue;
        std::string lines;
        for (const std::string& line : section.lines)
            lines += line + "\n";
        ADD_FAILURE() << *name << "\n" << lines;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientMailboxTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
