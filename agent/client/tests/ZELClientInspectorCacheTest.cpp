// The inspector caches in the running agent: background evaluation clears what has gone stale at
// the end of each pass, so an action whose relevance reads a cached source follows a change of
// it. The local accounts are read from the password file under the platform root the agent is
// given, and kept until a clearing finds the file changed.
#include "testing/JsonText.h"
#include "agent/client/tests/ProgramFixture.h"
#include "platform/root/UnixPlatformRoot.h"
#include "testing/LoopbackRelay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace ProgramTesting;

// A named namespace: the unity build puts this file beside the other client tests.
namespace InspectorCacheTesting {

using namespace std::chrono_literals;

constexpr const char* cFirstAccount = "root:x:0:0:Super-User:/root:/bin/sh\n";
constexpr const char* cLaterAccount = "site-a:x:1201:1201:Site A:/home/site-a:/bin/sh\n";

class ZELClientInspectorCacheTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        // Action 301 runs once the account exists, and leaves a file behind.
        const std::string script = "folder create /var/opt/ZELTest\n"
                                   "appendfile seen\n"
                                   "move __appendfile /var/opt/ZELTest/account.txt\n";
        const std::string content =
            R"([{"tag": "actionsite", "versions": [{"files": [{"name": "Accounts.zqv", )"
            R"("messages": [{"id": 301, "subject": "Account", )"
            R"("relevance": "exists local user \"site-a\" and not exists file )"
            R"(\"/var/opt/ZELTest/account.txt\"", )"
            R"("headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]], )"
            R"("action": {"script": ")" +
            Testing::JsonEscaped(script) + R"("}}]}]}]}])";
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--content", work.WriteFile("content.json", content)};
        return options;
    }
    void SetUp() override {
        ZELClientProgramTest::SetUp();
        if (IsSkipped()) return;
        platform = work.Child("platform");
        fs::create_directories(fs::path(platform) / "etc");
        std::ofstream(Passwd(), std::ios::binary) << cFirstAccount;
    }
    std::string Passwd() const { return platform + "/etc/passwd"; }
    std::vector<std::string> AgentEnvironment() const {
        std::vector<std::string> environment = Environment();
        environment.push_back(std::string(UnixPlatform::platformRootVariable) + "=" + platform);
        return environment;
    }
    // Replaces the password file as an administrator's tool does; its time stamp moves on.
    void AddTheLaterAccount() {
        const std::string next = Passwd() + ".next";
        std::ofstream(next, std::ios::binary) << cFirstAccount << cLaterAccount;
        fs::last_write_time(next, fs::last_write_time(Passwd()) + 10s);
        fs::rename(next, Passwd());
    }

    std::string platform;
};

TEST_P(ZELClientInspectorCacheTest, AChangedPasswordFileReachesTheRelevanceOfAnAction) {
    ApplySettings();
    Testing::ChildProcess agent(Command({"-noservice"}), AgentEnvironment(), output);
    ExpectARunningAgent();
    if (HasFatalFailure()) return;
    // The accounts have been read: the first report went out after a whole evaluation pass.
    ASSERT_TRUE(WaitForLog("Full Report posted successfully", 180s)) << LogTail();
    EXPECT_EQ(Log().find("(action:301) starting action"), std::string::npos) << LogTail();

    AddTheLaterAccount();
    EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:301) ending action", 240s)) << LogTail();
    EXPECT_TRUE(fs::exists(varOpt.Child("ZELTest/account.txt"))) << LogTail();
    EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientInspectorCacheTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace InspectorCacheTesting
