// The running agent's own log: its banner names the computer (the id it holds, the addresses of
// its interfaces) and the transcoding set-up (ICU's version and start, the character sets and the
// setting that forces the local one to UTF-8); and the echo lines of an action's commands stand
// under the action site's heading, which stays one line whatever control characters the site's
// locator carries.
#include "agent/client/tests/ProgramFixture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

// A named namespace: the unity build puts this file beside the other client tests.
namespace AgentLogTesting {

using namespace ProgramTesting;

// The IPv4 addresses of this machine's interfaces that are up and not loopback interfaces.
std::vector<std::string> UpIPv4Addresses() {
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return addresses;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (address->sin_addr.s_addr == 0) continue;
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr)
            addresses.emplace_back(text);
    }
    ::freeifaddrs(list);
    return addresses;
}

// The lines of `text` that begin with `prefix`.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

// The heading line that stands above the first line of `text` holding `entry`; empty when there
// is none.
std::string HeadingAbove(const std::string& text, const std::string& entry) {
    const std::size_t at = text.find(entry);
    if (at == std::string::npos) return {};
    std::size_t heading = text.rfind("\nAt ", at);
    if (heading == std::string::npos) return {};
    ++heading;
    return text.substr(heading, text.find('\n', heading) - heading);
}

class ZELClientAgentLogTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        Testing::LoopbackRelayOptions options = ZELClientProgramTest::RelayOptions();
        for (const std::string& argument : MoreArguments())
            options.makeArguments.push_back(argument);
        return options;
    }
    virtual std::vector<std::string> MoreArguments() { return {"--report-charset", "ISO-8859-1"}; }
};

TEST_P(ZELClientAgentLogTest, TheBannerNamesTheComputerAndTheTranscodingSetUp) {
    ApplySettings({{"_ZELClient_ClientEncoding_OverrideToUTF8", "1"}}, HeldComputerId());
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("Entering Service Loop.", 120s)) << LogTail();
    ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    const std::string log = Log();

    EXPECT_NE(log.find("\n   Computer ID: 12345\n"), std::string::npos) << log;
    EXPECT_TRUE(
        std::regex_search(log, std::regex(R"(\n   ICU \d+(\.\d+)+ init status: SUCCESS\n)")))
        << log;
    // ICU's standard name of the masthead's report set, and the set's description.
    EXPECT_TRUE(std::regex_search(
        log,
        std::regex(R"(\n   ICU report character set: [^ ]*8859-1[^ ]* \([^)]+\) - Transcoding )")))
        << log;
    EXPECT_NE(log.find("\n   ICU zqv character set: UTF-8"), std::string::npos) << log;
    const std::vector<std::string> local = LinesStarting(log, "   ICU local character set: ");
    ASSERT_FALSE(local.empty()) << log;
    EXPECT_EQ(local.front().find("(not configured)"), std::string::npos) << local.front();
    const std::string forced = " (forced by _ZELClient_ClientEncoding_OverrideToUTF8)";
    EXPECT_TRUE(
        local.front().size() > forced.size() &&
        local.front().compare(local.front().size() - forced.size(), forced.size(), forced) == 0)
        << local.front();

    const std::vector<std::string> addresses = LinesStarting(log, "   IP Address ");
    for (const std::string& line : addresses)
        EXPECT_EQ(line.find(": 127."), std::string::npos) << "a loopback address: " << line;
    const std::vector<std::string> expected = UpIPv4Addresses();
    if (expected.empty()) GTEST_SKIP() << "this machine has no IPv4 interface but loopback";
    for (const std::string& address : expected) {
        const std::regex line(
            "   IP Address \\d+: " + std::regex_replace(address, std::regex("\\."), "\\.") + "\n");
        EXPECT_TRUE(std::regex_search(log, line)) << address << "\n" << log;
    }
}

// An action of the action site.
class ZELClientActionEchoTest : public ZELClientAgentLogTest {
protected:
    std::vector<std::string> MoreArguments() override {
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Actions.zqv", "messages": [)"
            R"({"id": 41, "subject": "An action", "relevance": "true", )"
            R"("headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]], )"
            R"("action": {"script": "appendfile served"}}]}]}]}])";
        return {"--content", work.WriteFile("content.json", content)};
    }
    // Runs the agent until the action has ended and gives its log and the heading above the
    // action's echo line.
    void RunTheAction(std::string& log, std::string& heading) {
        ApplySettings();
        Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
        ASSERT_TRUE(WaitForLog("ActionLogMessage: (action:41) ending action", 300s)) << LogTail();
        ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0")
            << ReadFile(output);
        log = Log();
        const std::string echo = "   Command succeeded appendfile served (action:41)";
        ASSERT_NE(log.find(echo), std::string::npos) << log;
        heading = HeadingAbove(log, echo);
    }
};

TEST_P(ZELClientActionEchoTest, EchoLinesStandUnderTheActionSite) {
    std::string log, heading;
    RunTheAction(log, heading);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(std::regex_match(heading, std::regex(R"(At \d\d:\d\d:\d\d [+-]\d{4} - actionsite )"
                                                     R"(\(http://[^)]*/sites/actionsite\))")))
        << heading;
}

// The same action where the action site's gather URL carries escapes of control characters
// (a line feed and an escape sequence) before its tag: the decoded URL stands in the heading
// escaped, the heading one line, however the entries that follow it read.
class ZELClientHeadingTest : public ZELClientActionEchoTest {
protected:
    std::vector<std::string> MoreArguments() override {
        std::vector<std::string> arguments = ZELClientActionEchoTest::MoreArguments();
        arguments.insert(arguments.end(),
                         {"--sites-path", "/sites%0AAt%2001:02:03%20+0000%20-%20forged%1B%5B2K"});
        return arguments;
    }
};

TEST_P(ZELClientHeadingTest, TheSitesControlCharactersStandEscapedInItsHeading) {
    std::string log, heading;
    RunTheAction(log, heading);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(std::regex_match(
        heading, std::regex(R"(At \d\d:\d\d:\d\d [+-]\d{4} - actionsite \(http://127\.0\.0\.1:\d+)"
                            R"(/sites\\nAt 01:02:03 \+0000 - forged\\x1b\[2K/actionsite\))")))
        << heading;
    // No line of the log begins with the forged time.
    EXPECT_EQ(log.find("\nAt 01:02:03 +0000"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientAgentLogTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientActionEchoTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientHeadingTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace AgentLogTesting
