// The digest of the running agent's signed reports comes from the signature hash algorithms its
// masthead allows: the weakest of them for a relay that is not SHA-next compatible, the strongest
// for one that is.
#include "agent/client/tests/ProgramFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A named namespace: the unity build puts this file beside the other client tests.
namespace ReportSignatureTesting {

using namespace ProgramTesting;

// The reports the relay was posted, in order.
std::vector<Testing::RelayRequest> PostedReports(Testing::LoopbackRelay& relay) {
    std::vector<Testing::RelayRequest> reports;
    for (const Testing::RelayRequest& request : relay.Requests())
        if (request.event == "request" && request.path.find("PostResults.exe") != std::string::npos)
            reports.push_back(request);
    return reports;
}

// The "micalg" of a signed report's content type; empty for an unsigned one.
std::string DigestOf(const Testing::RelayRequest& report) {
    const std::string body = report.Body();
    const std::string head = body.substr(0, body.find("\r\n\r\n"));
    const std::size_t at = head.find("; micalg=");
    if (at == std::string::npos) return {};
    const std::size_t start = at + 9;
    return head.substr(start, head.find(';', start) - start);
}

class ZELClientReportSignatureTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        Testing::LoopbackRelayOptions options = ZELClientProgramTest::RelayOptions();
        options.makeArguments.push_back("--signature-hash-algorithms");
        options.makeArguments.push_back("sha512;sha256");
        return options;
    }
    // A relay of `version` that issues client certificates, with which the agent signs reports.
    void AuthenticatingRelay(const std::string& version) {
        relay->Set("version", version);
        relay->Set("authenticating", "true");
    }
    // Runs the agent until the relay took a signed report; the digests of the signed ones.
    std::vector<std::string> SignedReportDigests() {
        ApplySettings();
        Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
        const auto signedReport = [](const Testing::RelayRequest& request) {
            return request.path.find("PostResults.exe") != std::string::npos && request.isSigned;
        };
        EXPECT_TRUE(relay->WaitForRequest(signedReport, 300s)) << LogTail();
        EXPECT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0")
            << ReadFile(output);
        std::vector<std::string> digests;
        for (const Testing::RelayRequest& report : PostedReports(*relay))
            if (report.isSigned) digests.push_back(DigestOf(report));
        return digests;
    }
};

TEST_P(ZELClientReportSignatureTest, ARelayThatIsNotShaNextCompatibleGetsTheWeakestDigest) {
    AuthenticatingRelay("8.5.595.0");
    const std::vector<std::string> digests = SignedReportDigests();
    ASSERT_FALSE(digests.empty());
    for (const std::string& digest : digests)
        EXPECT_EQ(digest, "sha256");
}

TEST_P(ZELClientReportSignatureTest, AShaNextCompatibleRelayGetsTheStrongestDigest) {
    AuthenticatingRelay("10.0.16.61");
    const std::vector<std::string> digests = SignedReportDigests();
    ASSERT_FALSE(digests.empty());
    for (const std::string& digest : digests)
        EXPECT_EQ(digest, "sha512");
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientReportSignatureTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace ReportSignatureTesting
