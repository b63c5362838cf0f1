// The machine's TLS policy and the running program: the start-up's debug log tells, for the
// outgoing connections and for the peer server, how many suites of the cipher list the context
// can use. The crypto set-up initialises the library without its configuration file, so even a
// policy that would leave most suites unusable (ECDSA signatures alone, TLS 1.3 alone) does not
// reach the agent's contexts: both keep every listed suite.
#include "agent/client/tests/ProgramFixture.h"

#include <regex>

namespace {

using namespace ProgramTesting;

constexpr const char* cPolicy = "openssl_conf = openssl_init\n"
                                "[openssl_init]\nssl_conf = ssl_section\n"
                                "[ssl_section]\nsystem_default = system_default_section\n"
                                "[system_default_section]\n"
                                "SignatureAlgorithms = ECDSA+SHA256:ECDSA+SHA384:ECDSA+SHA512\n"
                                "MinProtocol = TLSv1.3\n";

class ZELClientTlsPolicyTest : public ZELClientProgramTest {
protected:
    // The rest of the debug line about the cipher list of `kind`, once it is there.
    std::string NoteOf(const std::string& kind) const {
        const std::string log = DebugLog();
        const std::string head = "TLS cipher list of " + kind + ": ";
        const std::size_t at = log.find(head);
        const std::size_t end = at == std::string::npos ? at : log.find('\n', at);
        if (end == std::string::npos) return {};
        return log.substr(at + head.size(), end - at - head.size());
    }
};

TEST_P(ZELClientTlsPolicyTest, TheDebugLogTellsWhatTheCipherListsKeepUnderAPolicy) {
    ApplySettings({}, HeldComputerId());
    std::vector<std::string> environment = Environment();
    environment.push_back("OPENSSL_CONF=" + work.WriteFile("policy.cnf", cPolicy));
    Testing::ChildProcess agent(Command({"-noservice"}), environment, output);
    ASSERT_TRUE(WaitUntil([&] { return !NoteOf("the peer server").empty(); }, 120s))
        << DebugLog() << LogTail();
    const std::regex allUsable("all [1-9][0-9]* suites usable ?");
    for (const std::string kind : {"outgoing HTTPS connections", "the peer server"})
        EXPECT_TRUE(std::regex_match(NoteOf(kind), allUsable)) << kind << ": " << NoteOf(kind);
    ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientTlsPolicyTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
