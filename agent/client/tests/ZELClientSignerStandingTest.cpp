// Certificates of the deployment's infrastructure sign nothing the agent takes: an action file of
// the action site and the list of an operator site, each signed by the relay's TLS certificate
// or by the client certificate authority, are refused by the running agent, while the agent
// registers and gathers its action site, whose list the site owner signed, as ever.
#include "testing/JsonText.h"
#include "agent/client/tests/ProgramFixture.h"

namespace {

using namespace ProgramTesting;

// Action 100 leaves a file when it runs.
constexpr const char* cMarkingScript = "folder create /var/opt/ZELTest\n"
                                       "appendfile ran\n"
                                       "move __appendfile /var/opt/ZELTest/ran.txt\n";

class SignerStandingTest : public ZELClientProgramTest {
protected:
    // The certificate of the test CA that signs the action file and the operator site's list.
    virtual const char* Signer() const = 0;

    Testing::LoopbackRelayOptions RelayOptions() override {
        const std::string signer = Signer();
        const std::string content =
            R"([{"tag": "actionsite", "action-signer": ")" + signer +
            R"(", "versions": [{"files": [{"name": "Actions.zqv", "messages": [)"
            R"({"id": 100, "subject": "Marks", "relevance": "true",)"
            R"( "headers": [["x-tarnel-minimum-required-client-version", "9.0.0.0"]],)"
            R"( "action": {"script": ")" +
            Testing::JsonEscaped(cMarkingScript) +
            R"("}}]}]}]},)"
            R"({"tag": "opsite1", "signer": ")" +
            signer +
            R"(", "versions": [{"files": [{"name": "Operator.zqv", "messages": [)"
            R"({"id": 5, "subject": "Operator message", "relevance": "true"}]}]}]}])";
        Testing::LoopbackRelayOptions options = ZELClientProgramTest::RelayOptions();
        options.makeArguments.insert(
            options.makeArguments.end(),
            {"--content", work.WriteFile("content.json", content), "--operator-role", "Operator"});
        return options;
    }

    // The agent subscribed to the operator's site, run until both documents were judged.
    void ExpectBothRefused() {
        // The computer id is held already: no client reset removes the subscription.
        ApplySettings({}, HeldComputerId());
        AddSectionSetting("Administrators", "zeloperator");
        Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
        ExpectARunningAgent();
        if (HasFatalFailure()) return;
        EXPECT_TRUE(WaitForLog("ActionLogMessage: (action:100) action failed signature "
                               "verification for Execution",
                               240s))
            << LogTail();
        EXPECT_TRUE(WaitForLog("Adding operator site (zeloperator)", 60s)) << LogTail();
        EXPECT_TRUE(WaitUntil(
            [&] {
                return DebugLog().find("SiteSynchronization: opsite1: FAILED to Synchronize") !=
                       std::string::npos;
            },
            120s))
            << LogTail();
        EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0")
            << ReadFile(output);
        const std::string log = Log();
        EXPECT_EQ(log.find("(action:100) starting action"), std::string::npos) << LogTail();
        EXPECT_FALSE(fs::exists(varOpt.Child("ZELTest/ran.txt")));
        EXPECT_EQ(log.find("Successful Synchronization with site 'opsite1'"), std::string::npos)
            << LogTail();
        EXPECT_EQ(RequestsFor("/sites/opsite1/1/fullsite"), 0u);
    }
};

class RelayCertificateSignerTest : public SignerStandingTest {
protected:
    const char* Signer() const override { return "relay-tls"; }
};

class ClientAuthoritySignerTest : public SignerStandingTest {
protected:
    const char* Signer() const override { return "client-ca"; }
};

TEST_P(RelayCertificateSignerTest, TheRelaysCertificateSignsNoActionAndNoList) {
    ExpectBothRefused();
}

TEST_P(ClientAuthoritySignerTest, TheClientAuthoritySignsNoActionAndNoList) {
    ExpectBothRefused();
}

// The documents' texts are the same in every locale: one each, C and C.UTF-8 between them.
INSTANTIATE_TEST_SUITE_P(Locales, RelayCertificateSignerTest, ::testing::Values("C"),
                         [](const ::testing::TestParamInfo<const char*>&) {
                             return std::string("C");
                         });
INSTANTIATE_TEST_SUITE_P(Locales, ClientAuthoritySignerTest, ::testing::Values("C.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>&) {
                             return std::string("CUTF8");
                         });

} // namespace
