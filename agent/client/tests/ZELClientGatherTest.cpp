// Gathering as the running agent does it: the log of a synchronisation names the scheme the
// transfer used, a new action-site version is told to the debug log, and this computer's mailbox
// site is made once the agent holds its client certificate, gathered, evaluated and reported.
#include "agent/client/tests/ProgramFixture.h"

#include <algorithm>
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

// A synchronisation that brings the action site a new version writes "New action site version"
// with its number to the debug log (the deployment's debug log has detail 10): the first one for
// version 1, and the one a site-version command asks for for version 2.
TEST_P(ZELClientGatherTest, ANewActionSiteVersionIsToldToTheDebugLog) {
    relay->SetSiteVersion("actionsite", 1);
    ApplySettings({{"_ZELClient_Comm_CommandPollIntervalSeconds", "60"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForLog("Successful Synchronization with site 'actionsite' (version 1)", 240s))
        << LogTail();
    ASSERT_TRUE(WaitForLog("Full Report posted successfully", 120s)) << LogTail();
    relay->SetSiteVersion("actionsite", 2);
    relay->QueueCommand("x-zel-command-siteversion: " + relay->Url("/sites/actionsite") + " 2");
    ASSERT_TRUE(WaitForLog("Successful Synchronization with site 'actionsite' (version 2)", 240s))
        << LogTail();
    // The first synchronisation brought version 1 to the empty site, the command version 2.
    EXPECT_TRUE(WaitUntil(
        [&] { return DebugLog().find("New action site version 2") != std::string::npos; }, 30s))
        << DebugLog();
    const std::string debug = DebugLog();
    const std::size_t first = debug.find("New action site version 1");
    ASSERT_NE(first, std::string::npos) << debug;
    EXPECT_LT(first, debug.find("New action site version 2")) << debug;
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientGatherTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

// The mailbox site of this computer: a relay that authenticates its clients issues the agent's
// certificate; the agent then makes its mailbox site from the action masthead, gathers it from
// the relay over TLS, finds the message in it relevant and reports it, as the messages of every
// action-type site, under the action site's heading.
class ZELClientMailboxTest : public ZELClientGatherTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Site.zqv", "messages": [)"
            R"({"id": 1, "subject": "Site message", "relevance": "true"}]}]}]},)"
            R"( {"tag": "mailboxsite", "versions": [{"files": [{"name": "Mailbox.zqv",)"
            R"( "messages": [{"id": 77, "subject": "Mailbox message", "relevance": "true"}]}]}]}])";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--debug-log", "/var/opt/ZELClient/debug.log", "--content",
                                 work.WriteFile("content.json", content)};
        return options;
    }
};

TEST_P(ZELClientMailboxTest, TheMailboxMessageIsGatheredEvaluatedAndReported) {
    ApplySettings({}, HeldComputerId());
    // The first server version with mailbox sites.
    relay->Set("version", "8.5.862.0");
    relay->Set("authenticating", "true");
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("Created mailboxsite and marking to gather", 300s)) << LogTail();
    EXPECT_TRUE(WaitForLog("Successful Synchronization with site 'mailboxsite' (version 1) - "
                           "'https://" +
                               relay->Address() + ":" + std::to_string(relay->Port()) +
                               "/sites/mailboxsite12345'",
                           240s))
        << LogTail();
    EXPECT_TRUE(WaitForLog("Relevant - Mailbox message (dravin:77)", 240s)) << LogTail();
    const auto reported = [&] {
        for (const Testing::RelayReport& report : relay->Reports())
            for (const Testing::RelayReportSection& section : report.sections)
                if (section.Field("SiteName") == "actionsite" &&
                    section.Field("SiteType") == "Dravin" &&
                    std::find(section.lines.begin(), section.lines.end(), "+77") !=
                        section.lines.end())
                    return true;
        return false;
    };
    EXPECT_TRUE(WaitUntil(reported, 240s)) << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientMailboxTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
