// The agent program's client credentials and report envelopes end to end, against the loopback
// relay: reports encrypted for the masthead's encryption certificate (and none sent when it is
// required and missing), the key exchange with a relay that requires client authentication, the
// credentials kept and presented (with the registration's client information enveloped for the
// client authority and its signed adapter list), signed reports, the certificate update for a
// masthead of another validity, and the manual key exchange and update of "-register" and
// "-update-certificate".
#include "agent/client/tests/ProgramFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ProgramTesting;

// The permission bits of a file; -1 when it cannot be read.
int PermissionsOf(const std::string& path) {
    std::error_code error;
    const fs::perms perms = fs::status(path, error).permissions();
    return error ? -1 : static_cast<int>(perms & fs::perms::mask);
}

// Runs the crypto library's command line with `arguments`, its output to `outputPath`; whether
// it succeeded.
bool RunOpenssl(const std::vector<std::string>& arguments, const std::string& outputPath) {
    std::vector<std::string> command = {ZEL_OPENSSL};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const int status = Testing::RunProgram(command, Testing::ServiceEnvironment("C.UTF-8"),
                                           outputPath, std::chrono::seconds(60));
    return Testing::DescribeWaitStatus(status) == "exit status 0";
}

// The reports the relay was posted, in order.
std::vector<Testing::RelayRequest> PostedReports(Testing::LoopbackRelay& relay) {
    std::vector<Testing::RelayRequest> reports;
    for (const Testing::RelayRequest& request : relay.Requests())
        if (request.event == "request" && request.path.find("PostResults.exe") != std::string::npos)
            reports.push_back(request);
    return reports;
}

// Reports encrypted for the deployment's encryption certificate, which the masthead carries.
class ZELClientEncryptionTest : public ZELClientProgramTest {
protected:
    Testing::LoopbackRelayOptions RelayOptions() override {
        Testing::LoopbackRelayOptions options;
        options.makeArguments = {"--encryption-certificate"};
        return options;
    }
};

// The agent's plain copies of the reports it builds go to /var/opt/ZELClient/copies.
void KeepPlainReportCopies(const Testing::TemporaryFolder& varOpt) {
    const std::optional<std::string> value = EncodeValueForFile("/var/opt/ZELClient/copies");
    ASSERT_TRUE(value);
    std::ofstream(varOpt.Child("ZELClient/zelclient.config"), std::ios::app)
        << "[" + SectionNameOfPath(U8("Software\\Tarnel\\Morvane\\GlobalOptions")) +
               "]\nCarbonCopyPath = " + *value + "\n";
}

TEST_P(ZELClientEncryptionTest, RequiredEncryptionPostsEveryReportEncryptedForTheMastheads) {
    ApplySettings({{"_ZELClient_Report_Encryption", "required"}});
    KeepPlainReportCopies(varOpt);
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("Encrypted Full Report posted successfully", 300s)) << LogTail();
    ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
    EXPECT_EQ(LogCount("Encryption: reports encrypted"), 1u) << LogTail();

    std::set<std::string> copies;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(varOpt.Child("ZELClient/copies"), error))
        copies.insert(ReadFile(entry.path()));
    ASSERT_FALSE(copies.empty()) << error.message();
    const std::vector<Testing::RelayRequest> reports = PostedReports(*relay);
    ASSERT_FALSE(reports.empty());
    for (const Testing::RelayRequest& report : reports) {
        SCOPED_TRACE(report.number);
        EXPECT_EQ(report.Body().compare(0, 8, std::string("##SE001\0", 8)), 0);
        EXPECT_TRUE(report.encrypted);
        EXPECT_EQ(report.reportError, "");
        // The relay's decryption is one of the plain copies, byte for byte.
        EXPECT_EQ(copies.count(report.Plain()), 1u) << report.Plain().substr(0, 300);
    }
}

// Without a certificate in the masthead a required encryption holds every report back, interval
// after interval.
TEST_P(ZELClientProgramTest, RequiredEncryptionWithoutACertificateSendsNoReport) {
    ApplySettings(
        {{"_ZELClient_Report_Encryption", "required"}, {"_ZELClient_Report_MinimumInterval", "5"}});
    Testing::ChildProcess agent(Command({"-noservice"}), Environment(), output);
    const std::string line = "Encryption: encryption required and no certificate; report not sent";
    ASSERT_TRUE(WaitForLog(line, 300s)) << LogTail();
    EXPECT_TRUE(WaitUntil([&] { return LogCount(line) >= 3; }, 120s)) << LogTail();
    EXPECT_EQ(PostedReports(*relay).size(), 0u) << LogTail();
    EXPECT_EQ(LogCount("Report posted successfully"), 0u) << LogTail();
    ASSERT_EQ(Testing::DescribeWaitStatus(agent.Stop(60s)), "exit status 0") << ReadFile(output);
}

// A relay that requires client authentication: the agent's key exchange at registration, the
// credentials it keeps, the TLS client certificate of its later requests and its signed reports.
class ZELClientAuthenticationTest : public ZELClientProgramTest {
protected:
    void AuthenticatingRelay() {
        relay->Set("version", "8.5.595.0");
        relay->Set("authenticating", "true");
    }
    // The folder of the agent's client key and certificates.
    std::string KeyStorage() const {
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(varOpt.Path(), error))
            if (entry.path().filename() == "__ClientKey.pvk")
                return entry.path().parent_path().string();
        return {};
    }
    // The public key of a PEM certificate or private key, as PEM.
    std::string PublicKeyOf(const std::string& file, bool certificate) {
        const std::string out = work.Child(certificate ? "certificate-key.pem" : "key.pem");
        fs::remove(out);
        const bool read = certificate ? RunOpenssl({"x509", "-in", file, "-noout", "-pubkey"}, out)
                                      : RunOpenssl({"pkey", "-in", file, "-pubout"}, out);
        return read ? ReadFile(out) : "";
    }
};

TEST_P(ZELClientAuthenticationTest, TheRelayIssuesACertificateThatLaterRequestsAndReportsCarry) {
    ApplySettings();
    AuthenticatingRelay();
    auto agent =
        std::make_unique<Testing::ChildProcess>(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("Completed automatic client authentication key exchange.", 300s))
        << LogTail();
    const auto signedReport = [](const Testing::RelayRequest& request) {
        return request.path.find("PostResults.exe") != std::string::npos && request.isSigned;
    };
    ASSERT_TRUE(relay->WaitForRequest(signedReport, 300s)) << LogTail();
    ASSERT_EQ(Testing::DescribeWaitStatus(agent->Stop(60s)), "exit status 0") << ReadFile(output);

    // The credentials: an owner-only folder, an owner-only key of the issued certificate.
    const std::string storage = KeyStorage();
    ASSERT_FALSE(storage.empty());
    const std::string key = storage + "/__ClientKey.pvk";
    const std::string certificate = storage + "/__ClientCertificate.crt";
    EXPECT_EQ(PermissionsOf(storage), 0700);
    EXPECT_EQ(PermissionsOf(key), 0600);
    const std::string issuedKey = PublicKeyOf(certificate, true);
    ASSERT_NE(issuedKey, "");
    EXPECT_EQ(PublicKeyOf(key, false), issuedKey);
    EXPECT_TRUE(fs::exists(storage + "/__ClientCACertificate.crt"));

    // The requests after the exchange present the certificate; the reports come signed with it.
    const std::vector<Testing::RelayRequest> requests = relay->Requests();
    const auto exchange =
        std::find_if(requests.begin(), requests.end(), [](const Testing::RelayRequest& request) {
            return request.path.find("key-exchange") != std::string::npos;
        });
    ASSERT_NE(exchange, requests.end());
    EXPECT_TRUE(exchange->tls);
    bool presented = false;
    for (auto request = exchange + 1; request != requests.end(); ++request)
        presented = presented || request->tlsClientSubject.find("ComputerID:") != std::string::npos;
    EXPECT_TRUE(presented);
    std::size_t verified = 0;
    for (const Testing::RelayRequest& report : PostedReports(*relay)) {
        if (report.number < exchange->number || !report.isSigned) continue;
        EXPECT_EQ(report.signature, "verified") << report.reportError;
        const std::string content = work.Child("content.txt");
        fs::remove(content);
        EXPECT_TRUE(RunOpenssl({"smime", "-verify", "-in", report.bodyFile, "-CAfile",
                                relay->DeploymentFolder() + "/relay/client-ca.pem",
                                "-partial_chain", "-out", content},
                               work.Child("verify.txt")))
            << ReadFile(work.Child("verify.txt"));
        EXPECT_EQ(ReadFile(content), report.Plain());
        ++verified;
    }
    EXPECT_GT(verified, 0u);

    // No other file of the agent or the relay, logs included, holds a line of the key.
    std::vector<std::string> lines;
    {
        std::istringstream pem(ReadFile(key));
        for (std::string line; std::getline(pem, line);) {
            while (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.size() >= 16 && line.find("-----") == std::string::npos) lines.push_back(line);
        }
    }
    ASSERT_GT(lines.size(), 10u);
    for (const std::string& folder : {varOpt.Path(), etcOpt.Path(), relay->WorkFolder()}) {
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
            if (!entry.is_regular_file() || entry.path() == fs::path(key)) continue;
            const std::string text = ReadFile(entry.path());
            for (const std::string& line : lines)
                EXPECT_EQ(text.find(line), std::string::npos) << entry.path();
        }
    }

    // A restart loads the credentials without another exchange.
    const std::size_t exchanges = RequestsFor("key-exchange");
    // The running agent stops first: its last lines would land after the new run's start.
    agent.reset();
    agent = StartAgain();
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Log().find("Client has an AuthenticationCertificate", runStart) !=
                   std::string::npos;
        },
        300s))
        << LogTail();
    EXPECT_EQ(Log().find("Completed automatic client authentication key exchange.", runStart),
              std::string::npos)
        << Log().substr(runStart);
    EXPECT_EQ(RequestsFor("key-exchange"), exchanges);
    ASSERT_EQ(Testing::DescribeWaitStatus(agent->Stop(60s)), "exit status 0") << ReadFile(output);

    // Its registration carries the client information enveloped for the client authority, and
    // the adapter list signed with the client key. The command polls share the registration's
    // path; a registration's request type is "RegisterMe" (or "RegisterMe60",
    // "InvalidateAndReRegisterMe").
    std::optional<Testing::RelayRequest> registration;
    for (const Testing::RelayRequest& request : relay->Requests())
        if (request.path.find("clientregister.exe") != std::string::npos &&
            request.requestType.find("RegisterMe") != std::string::npos)
            registration = request;
    ASSERT_TRUE(registration);
    const std::optional<std::string> information =
        registration->Header("x-tarnel-ridezevi-register-hardware-info");
    ASSERT_TRUE(information) << registration->rawHead;
    const std::string authority = relay->DeploymentFolder() + "/relay/client-ca";
    // Base64 of the DER envelope, percent-encoded.
    std::string base64;
    for (std::size_t at = 0; at < information->size(); ++at) {
        if ((*information)[at] == '%' && at + 2 < information->size()) {
            base64 += static_cast<char>(std::stoi(information->substr(at + 1, 2), nullptr, 16));
            at += 2;
        } else {
            base64 += (*information)[at];
        }
    }
    std::ofstream(work.Child("information.b64"), std::ios::binary) << base64 << "\n";
    ASSERT_TRUE(RunOpenssl({"base64", "-d", "-A", "-in", work.Child("information.b64"), "-out",
                            work.Child("information.der")},
                           work.Child("base64.txt")));
    EXPECT_TRUE(RunOpenssl({"smime", "-decrypt", "-inform", "DER", "-in",
                            work.Child("information.der"), "-recip", authority + ".pem", "-inkey",
                            authority + ".key", "-out", work.Child("information.txt")},
                           work.Child("decrypt.txt")))
        << ReadFile(work.Child("decrypt.txt"));
    EXPECT_NE(ReadFile(work.Child("information.txt")), "");
    const std::optional<std::string> signature =
        registration->Header("x-tarnel-ridezevi-register-signature");
    ASSERT_TRUE(signature) << registration->rawHead;
    std::string signatureBytes;
    for (std::size_t at = 0; at + 1 < signature->size(); at += 2)
        signatureBytes.push_back(
            static_cast<char>(std::stoi(signature->substr(at, 2), nullptr, 16)));
    std::ofstream(work.Child("signature.bin"), std::ios::binary) << signatureBytes;
    std::ofstream(work.Child("macs.txt"), std::ios::binary)
        << registration->Header("x-tarnel-ridezevi-register-mac-list").value_or("");
    std::ofstream(work.Child("public.pem")) << PublicKeyOf(certificate, true);
    EXPECT_TRUE(RunOpenssl({"dgst", "-sha256", "-verify", work.Child("public.pem"), "-signature",
                            work.Child("signature.bin"), work.Child("macs.txt")},
                           work.Child("dgst.txt")))
        << ReadFile(work.Child("dgst.txt"));
}

// A masthead whose client certificate validity differs from the certificate's: the next
// registration updates the certificate over TLS with the current one, for the same key, and
// keeps the previous certificate as the legacy copy.
TEST_P(ZELClientAuthenticationTest, AMastheadOfAnotherValidityHasTheCertificateUpdated) {
    UseRelay({"--client-certificate-max-validity", "30 days"});
    ApplySettings();
    AuthenticatingRelay();
    auto agent =
        std::make_unique<Testing::ChildProcess>(Command({"-noservice"}), Environment(), output);
    ASSERT_TRUE(WaitForLog("Client has an AuthenticationCertificate", 300s)) << LogTail();
    ASSERT_EQ(Testing::DescribeWaitStatus(agent->Stop(60s)), "exit status 0") << ReadFile(output);
    const std::string storage = KeyStorage();
    ASSERT_FALSE(storage.empty());
    const std::string certificate = storage + "/__ClientCertificate.crt";
    const std::string first = ReadFile(certificate);
    const std::string key = ReadFile(storage + "/__ClientKey.pvk");
    const std::string backup = etcOpt.Child("ZELClient/actionsite.azqm.bak1024");

    relay->Set("client-validity-days", "30");
    // The running agent stops first: its last lines would land after the new run's start.
    agent.reset();
    agent = StartAgain();
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Log().find("Completed Client certificate update.", runStart) !=
                   std::string::npos;
        },
        300s))
        << LogTail();
    ASSERT_EQ(Testing::DescribeWaitStatus(agent->Stop(60s)), "exit status 0") << ReadFile(output);
    EXPECT_NE(Log().find("does not match the value specified in the masthead", runStart),
              std::string::npos);
    EXPECT_EQ(ReadFile(storage + "/__ClientCertLegacy.crt"), first);
    EXPECT_NE(ReadFile(certificate), first);
    EXPECT_EQ(ReadFile(storage + "/__ClientKey.pvk"), key);
    EXPECT_EQ(PublicKeyOf(certificate, true), PublicKeyOf(storage + "/__ClientKey.pvk", false));
    EXPECT_FALSE(fs::exists(backup));
    const std::optional<Testing::RelayRequest> update = relay->WaitForRequest(
        [](const Testing::RelayRequest& request) {
            return request.path.find("update-client-certificate") != std::string::npos;
        },
        1s);
    ASSERT_TRUE(update);
    EXPECT_TRUE(update->tls);
    EXPECT_EQ(update->status, 200);
    EXPECT_NE(update->tlsClientSubject.find("ComputerID:"), std::string::npos)
        << update->tlsClientSubject;
}

// "-register" runs the manual key exchange and "-update-certificate" the manual update: the user
// "agent" and the password go to the relay over TLS only, and the issued credentials are kept for
// the agent's computer id.
TEST_P(ZELClientAuthenticationTest, RegisterAndUpdateCertificateSendThePasswordOverTls) {
    ApplySettings();
    RunToTheFirstReport();
    if (HasFatalFailure()) return;
    relay->Set("manual-password", "secret-1");
    const std::string printed = work.Child("register.txt");
    const int status = Testing::RunProgram(
        Command({"-register", "secret-1", relay->Url("/")}, true), Environment(), printed, 120s);
    // The command then starts the service, which this computer does not have installed.
    EXPECT_NE(Testing::DescribeWaitStatus(status), "") << ReadFile(printed);
    EXPECT_NE(ReadFile(printed).find("Successfully collected client certificate."),
              std::string::npos)
        << ReadFile(printed) << LogTail();
    std::size_t exchanges = 0;
    for (const Testing::RelayRequest& request : relay->Requests()) {
        if (request.path.find("manual-key-exchange") == std::string::npos) continue;
        ++exchanges;
        EXPECT_TRUE(request.tls) << request.rawHead;
        // "agent:secret-1".
        if (request.status == 200) {
            EXPECT_EQ(request.Header("Authorization").value_or(""), "Basic YWdlbnQ6c2VjcmV0LTE=");
        }
    }
    EXPECT_GT(exchanges, 0u);
    const std::string storage = KeyStorage();
    ASSERT_FALSE(storage.empty());
    EXPECT_EQ(PublicKeyOf(storage + "/__ClientCertificate.crt", true),
              PublicKeyOf(storage + "/__ClientKey.pvk", false));

    // "-update-certificate" renews it for the same key, presenting the current certificate with
    // the password, over TLS.
    const std::string first = ReadFile(storage + "/__ClientCertificate.crt");
    const std::string key = ReadFile(storage + "/__ClientKey.pvk");
    relay->Set("client-validity-days", "30");
    const std::string refreshed = work.Child("update.txt");
    Testing::RunProgram(Command({"-update-certificate", "secret-1", relay->Url("/")}, true),
                        Environment(), refreshed, 120s);
    EXPECT_NE(ReadFile(refreshed).find("Successfully updated client certificate."),
              std::string::npos)
        << ReadFile(refreshed) << LogTail();
    EXPECT_EQ(ReadFile(storage + "/__ClientCertLegacy.crt"), first);
    EXPECT_NE(ReadFile(storage + "/__ClientCertificate.crt"), first);
    EXPECT_EQ(ReadFile(storage + "/__ClientKey.pvk"), key);
    bool updated = false;
    for (const Testing::RelayRequest& request : relay->Requests()) {
        if (request.path.find("manual-update-client-certificate") == std::string::npos ||
            request.status != 200)
            continue;
        updated = true;
        EXPECT_TRUE(request.tls);
        EXPECT_NE(request.tlsClientSubject.find("ComputerID:"), std::string::npos);
        EXPECT_EQ(request.Header("Authorization").value_or(""), "Basic YWdlbnQ6c2VjcmV0LTE=");
    }
    EXPECT_TRUE(updated);
}

INSTANTIATE_TEST_SUITE_P(Locales, ZELClientEncryptionTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });
INSTANTIATE_TEST_SUITE_P(Locales, ZELClientAuthenticationTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "C" ? "C" : "CUTF8";
                         });

} // namespace
