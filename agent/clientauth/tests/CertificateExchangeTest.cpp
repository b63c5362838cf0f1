// The exchanges with the loopback relay that issue and refresh the client certificate: a first
// enrolment and what it leaves in the key storage folder, one table of the relay's answers (one
// certificate, another computer, a conflict, a missing endpoint, another status, a hung
// socket), an update with its legacy copies, the manual forms with the operator's password, the
// refresh notice to a local relay, and the credentials installed all or nothing.
#include "agent/clientauth/tests/ClientAuthFixture.h"

#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/keys/SecurePrivateKeyFiles.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "foundation/threads/tests/ThreadsGone.h"
#include "testing/LoopbackRelay.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using ClientAuthTesting::ClientAuthFixture;
using ClientAuthTesting::FileExists;
using ClientAuthTesting::KeyPEM;
using ClientAuthTesting::Location;
using ClientAuthTesting::Mode;
using ClientAuthTesting::ReadAll;

constexpr std::uint64_t relayId = 12345;
const char* const password = "sesame";

Testing::LoopbackRelayOptions RelayOptions(std::vector<std::string> make = {}) {
    Testing::LoopbackRelayOptions options;
    options.makeArguments = std::move(make);
    options.serveArguments = {"--set", std::string("manual-password=") + password};
    return options;
}

class CertificateExchangeTest : public ClientAuthFixture {
protected:
    explicit CertificateExchangeTest(std::vector<std::string> make = {})
        : relay(RelayOptions(std::move(make))) {
        services.masthead = relay.MastheadPath();
        services.hostName = "h";
    }
    ~CertificateExchangeTest() override { EXPECT_TRUE(relay.Errors().empty()); }

    std::string BaseUrl() const { return relay.Url("/"); }

    bool Enrol(std::uint64_t& id, bool renew = false) {
        message.clear();
        return authentication.GetAuthenticationCertificate(id, Masthead(), KeyStorage(), handler,
                                                           true, renew, false, BaseUrl(), message);
    }
    bool Update(std::uint64_t& id, bool manual = false) {
        message.clear();
        return authentication.UpdateAuthenticationCertificate(id, Masthead(), KeyStorage(), handler,
                                                              manual, false, BaseUrl(), message);
    }

    std::vector<Testing::RelayRequest> At(const std::string& path) {
        std::vector<Testing::RelayRequest> found;
        for (const Testing::RelayRequest& request : relay.Requests())
            if (request.path == path) found.push_back(request);
        return found;
    }

    std::string CertificateText() const {
        return ReadAll(Stored(cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE));
    }

    bool LoadsFreshly(std::uint64_t id) {
        ClientCertificateAuthentication fresh;
        try {
            fresh.SetupForClientAuthentication(id, Masthead(), KeyStorage());
            return fresh.HaveAuthenticationCertificate();
        } catch (...) {
            return false;
        }
    }

    // The request engine's threads end after their requests; each test waits for them, so that
    // none is still tearing down a TLS session when the next test or the program's exit begins.
    const Testing::ThreadsGone threadsGone;
    Testing::LoopbackRelay relay;
    ClientCertificateAuthentication authentication;
    AuthenticationHandler handler;
    std::string message;
};

TEST_F(CertificateExchangeTest, AFirstEnrolmentInstallsTheKeyAndBothCertificates) {
    std::uint64_t id = relayId;
    ASSERT_TRUE(Enrol(id)) << message;
    EXPECT_EQ(id, relayId);
    EXPECT_TRUE(authentication.HaveAuthenticationCertificate());
    EXPECT_EQ(Mode(services.keyStorage), 0700u);
    EXPECT_EQ(Mode(Stored(cRESERVED_CLIENT_KEYSTORAGE_KEY)), 0600u);
    const AutoEVP_PKEY key =
        ReadSecurePrivateKey(Location(Stored(cRESERVED_CLIENT_KEYSTORAGE_KEY)), true);
    const AutoX509 certificate =
        ReadX509File(Location(Stored(cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE)));
    EXPECT_TRUE(CertificateMatchesPrivateKey(certificate.Get(), key.Get()));
    EXPECT_EQ(ReadAll(Stored(cRESERVED_CLIENT_KEYSTORAGE_CLIENTCA_CERTIFICATE)) + "\n",
              Testing::ReadTestCAFile("client-ca.pem"));
    for (const char* gone :
         {"__ClientKey.pvk.tmp", "__ClientCertificate.crt.tmp", "__ClientCACertificate.crt.tmp"})
        EXPECT_FALSE(FileExists(services.keyStorage + "/" + gone)) << gone;

    const std::string request = ReadAll(Stored(cRESERVED_CLIENT_KEYSTORAGE_CERT_REQUEST));
    EXPECT_TRUE(request.starts_with("-----BEGIN CERTIFICATE REQUEST-----\n"));
    EXPECT_TRUE(request.ends_with("-----END CERTIFICATE REQUEST-----\n-----BEGIN IDENTIFIER-----"
                                  "\r\nComputerID: 12345\r\nHostname: h\r\n"
                                  "-----END IDENTIFIER-----"));
    const std::vector<Testing::RelayRequest> posts = At("/key-exchange");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_TRUE(posts[0].tls);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].target, "/key-exchange?CertificateRefreshCapable=1");
    EXPECT_EQ(posts[0].Header("content-type"), "x-tarnel-certificate-request");
    EXPECT_EQ(posts[0].Header("x-tarnel-ridezevi"), "1");
    EXPECT_EQ(posts[0].Body(), request);
    // No key ever leaves the agent.
    EXPECT_EQ(posts[0].Body().find("PRIVATE KEY"), std::string::npos);
}

TEST_F(CertificateExchangeTest, TheRelaysAnswersThatFail) {
    std::uint64_t id = relayId;
    ASSERT_TRUE(Enrol(id)) << message;
    const std::string held = CertificateText();
    struct Case {
        const char* what;
        std::function<void()> arm;
        bool update;
        std::string message;
        std::uint64_t idAfter;
    };
    const Case cases[] = {
        {"one certificate", [&] { relay.Set("certificate-answer", "one"); }, false,
         "CertVerifyError", relayId},
        {"another computer", [&] { relay.Set("certificate-answer", "other-id"); }, false,
         "CertVerifyError", relayId},
        {"an update with another computer", [&] { relay.Set("certificate-answer", "other-id"); },
         true, "CertVerifyError", relayId},
        {"a conflict",
         [&] {
             relay.ArmFault("/key-exchange", "status", "1", {{"status", "409"}});
         },
         false, "fault: status 409\r\n", 0},
        {"a conflict on the update",
         [&] {
             relay.ArmFault("/update-client-certificate", "status", "1", {{"status", "409"}});
         },
         true, "fault: status 409\r\n", relayId},
        {"status 2", [&] { relay.Set("certificate-status", "2"); }, false,
         "Error: the certificate is refused\r\n", relayId},
        {"no status", [&] { relay.Set("certificate-status", ""); }, true,
         "Error: the certificate is refused\r\n", relayId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arm();
        std::uint64_t caseId = relayId;
        EXPECT_FALSE(c.update ? Update(caseId) : Enrol(caseId, true));
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(caseId, c.idAfter);
        // A renewal and an update keep the certificate that stood there.
        EXPECT_EQ(CertificateText(), held);
        relay.Set("certificate-answer", "both");
        relay.Set("certificate-status", "1");
        relay.ClearFaults();
    }
}

TEST_F(CertificateExchangeTest, AFirstEnrolmentThatFailsLeavesNoCertificate) {
    relay.Set("certificate-answer", "one");
    std::uint64_t id = relayId;
    EXPECT_FALSE(Enrol(id));
    EXPECT_EQ(message, "CertVerifyError");
    EXPECT_FALSE(FileExists(Stored(cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE)));
    EXPECT_FALSE(authentication.HaveAuthenticationCertificate());
}

TEST_F(CertificateExchangeTest, AHungSocketStopsTheAgent) {
    services.transfer = [](const URL&) {
        return TransportStatus(TransportStatus::StatusSocketHung);
    };
    std::uint64_t id = relayId;
    EXPECT_FALSE(Enrol(id));
    EXPECT_EQ(services.fatalStops, 1);
    EXPECT_FALSE(Update(id));
    EXPECT_EQ(services.fatalStops, 2);
}

TEST_F(CertificateExchangeTest, AnUpdateKeepsTheLegacyCopiesAndTheKey) {
    std::uint64_t id = relayId;
    ASSERT_TRUE(Enrol(id)) << message;
    const std::string certificate = CertificateText();
    const std::string key = ReadAll(Stored(cRESERVED_CLIENT_KEYSTORAGE_KEY));
    std::ofstream(services.masthead + ".bak") << "backup";
    relay.Set("client-validity-days", "100");
    ASSERT_TRUE(Update(id)) << message;
    EXPECT_EQ(ReadAll(Stored(cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE_LEGACY)), certificate);
    EXPECT_EQ(ReadAll(Stored(cRESERVED_CLIENT_KEYSTORAGE_CLIENTCA_CERTIFICATE_LEGACY)) + "\n",
              Testing::ReadTestCAFile("client-ca.pem"));
    EXPECT_NE(CertificateText(), certificate);
    EXPECT_EQ(ReadAll(Stored(cRESERVED_CLIENT_KEYSTORAGE_KEY)), key);
    EXPECT_FALSE(FileExists(services.masthead + ".bak"));
    EXPECT_EQ(authentication.ClientCertValidityPeriod().Microseconds() / 86400000000LL, 100);
    const std::vector<Testing::RelayRequest> updates = At("/update-client-certificate");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_TRUE(updates[0].tls);
    EXPECT_EQ(updates[0].target,
              "/update-client-certificate?computer-id=12345&CertificateRefreshCapable=1");
    EXPECT_NE(updates[0].tlsClientSubject.find("ComputerID:12345"), std::string::npos);
    // A later key exchange drops the legacy copies.
    ASSERT_TRUE(Enrol(id, true)) << message;
    EXPECT_FALSE(FileExists(Stored(cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE_LEGACY)));
    EXPECT_FALSE(FileExists(Stored(cRESERVED_CLIENT_KEYSTORAGE_CLIENTCA_CERTIFICATE_LEGACY)));
    EXPECT_NE(ReadAll(Stored(cRESERVED_CLIENT_KEYSTORAGE_KEY)), key);
}

// Another process that reads the credentials while updates replace them sees, at every read,
// a whole certificate and a whole key, never a file being written. The reader is a shell: the
// test process has threads by now, so its forked child may only exec (a malloc there could wait
// for ever on a lock some other thread held at the fork).
TEST_F(CertificateExchangeTest, AReaderSeesWholeCredentialsWhileUpdatesReplaceThem) {
    std::uint64_t id = relayId;
    ASSERT_TRUE(Enrol(id)) << message;
    const std::string certificate = Stored(cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE);
    const std::string authority = Stored(cRESERVED_CLIENT_KEYSTORAGE_CLIENTCA_CERTIFICATE);
    const std::string key = Stored(cRESERVED_CLIENT_KEYSTORAGE_KEY);
    const std::string stop = services.keyStorage + "/../reader-stop";
    const char* const script =
        "whole() { t=$(cat \"$1\"); case \"$t\" in \"-----BEGIN $2-----\"*\"-----END $2-----\"*) "
        "return 0;; esac; return 1; }\n"
        "torn=0; reads=0\n"
        "while [ ! -e \"$1\" ] || [ $reads -eq 0 ]; do\n"
        "  reads=$((reads + 1))\n"
        "  whole \"$2\" CERTIFICATE || torn=$((torn + 1))\n"
        "  whole \"$3\" CERTIFICATE || torn=$((torn + 1))\n"
        "  whole \"$4\" 'PRIVATE KEY' || torn=$((torn + 1))\n"
        "done\n"
        "[ $torn -eq 0 ]\n";
    const std::vector<const char*> arguments = {
        "/bin/sh",         "-c",        script, "reader", stop.c_str(), certificate.c_str(),
        authority.c_str(), key.c_str(), nullptr};
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        ::execv("/bin/sh", const_cast<char* const*>(arguments.data()));
        ::_exit(127);
    }
    for (int round = 0; round < 6; ++round) {
        relay.Set("client-validity-days", std::to_string(100 + round));
        EXPECT_TRUE(Update(id)) << message;
    }
    std::ofstream(stop) << "stop";
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a read saw a torn file";
    EXPECT_TRUE(LoadsFreshly(id));
}

TEST_F(CertificateExchangeTest, TheManualFormsSendTheOperatorsPasswordToTheVerifiedRelay) {
    std::uint64_t id = relayId;
    EXPECT_FALSE(authentication.GetAuthenticationCertificate(id, Masthead(), KeyStorage(),
                                                             BaseUrl(), "agent", "wrong", message));
    EXPECT_FALSE(authentication.HaveAuthenticationCertificate());
    message.clear();
    ASSERT_TRUE(authentication.GetAuthenticationCertificate(id, Masthead(), KeyStorage(), BaseUrl(),
                                                            "agent", password, message))
        << message;
    const std::vector<Testing::RelayRequest> exchanges = At("/manual-key-exchange");
    ASSERT_GE(exchanges.size(), 2u);
    for (const Testing::RelayRequest& exchange : exchanges)
        EXPECT_TRUE(exchange.tls);
    EXPECT_FALSE(exchanges.front().Header("Authorization"));
    EXPECT_EQ(exchanges.back().Header("Authorization"), "Basic YWdlbnQ6c2VzYW1l");

    relay.ArmFault("/manual-update-client-certificate", "status", "1", {{"status", "404"}});
    message.clear();
    EXPECT_FALSE(authentication.UpdateAuthenticationCertificate(
        id, Masthead(), KeyStorage(), BaseUrl(), "agent", password, message));
    EXPECT_EQ(message, "Selected relay does not support manual certificate update");
    message.clear();
    ASSERT_TRUE(authentication.UpdateAuthenticationCertificate(
        id, Masthead(), KeyStorage(), BaseUrl(), "agent", password, message))
        << message;
    EXPECT_EQ(At("/manual-update-client-certificate").back().Header("Authorization"),
              "Basic YWdlbnQ6c2VzYW1l");
}

TEST_F(CertificateExchangeTest, ALocalRelayHearsOfTheRefreshAlsoWhenTheCheckFails) {
    std::uint64_t id = relayId;
    ASSERT_TRUE(Enrol(id)) << message;
    services.localRelay = true;
    relay.Set("certificate-answer", "other-id");
    EXPECT_FALSE(Update(id));
    relay.Set("certificate-answer", "both");
    EXPECT_TRUE(Update(id)) << message;
    const std::vector<Testing::RelayRequest> notices = At("/");
    ASSERT_EQ(notices.size(), 2u);
    for (const Testing::RelayRequest& notice : notices) {
        EXPECT_EQ(notice.Header("x-zel-client-certificate-refreshed-notification"), "1");
        EXPECT_TRUE(notice.tls);
    }
    EXPECT_TRUE(services.log.empty());
    relay.ArmFault("/", "status", "1", {{"status", "500"}});
    EXPECT_TRUE(Update(id)) << message;
    ASSERT_EQ(services.log.size(), 1u);
    EXPECT_TRUE(services.log[0].starts_with(
        "Error while notifying local relay of Client Certificate refresh: "))
        << services.log[0];
}

TEST_F(CertificateExchangeTest, ACertificateThatCannotBeInstalledLeavesTheOldCredentials) {
    std::uint64_t id = relayId;
    ASSERT_TRUE(Enrol(id)) << message;
    const std::string key = ReadAll(Stored(cRESERVED_CLIENT_KEYSTORAGE_KEY));
    const std::string certificate = CertificateText();
    const std::string certificatePath = Stored(cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE);
    services.move = [&](const FileLocation&, const FileLocation& to) {
        if (UTF8ToStd(to.PathRef()) == certificatePath) throw FileIOError(EIO);
    };
    EXPECT_FALSE(Enrol(id, true));
    services.move = nullptr;
    EXPECT_EQ(ReadAll(Stored(cRESERVED_CLIENT_KEYSTORAGE_KEY)), key);
    EXPECT_EQ(CertificateText(), certificate);
    EXPECT_TRUE(LoadsFreshly(id));
    EXPECT_TRUE(authentication.HaveAuthenticationCertificate());
    // The update's moves are put back the same way.
    services.move = [&](const FileLocation&, const FileLocation& to) {
        if (UTF8ToStd(to.PathRef()) == certificatePath) throw FileIOError(EIO);
    };
    EXPECT_FALSE(Update(id));
    services.move = nullptr;
    EXPECT_EQ(CertificateText(), certificate);
    EXPECT_FALSE(FileExists(Stored(cRESERVED_CLIENT_KEYSTORAGE_CLIENT_CERTIFICATE_LEGACY)));
    EXPECT_TRUE(LoadsFreshly(id));
}

// A relay whose TLS certificate chains to the deployment but names no relay, and one under a
// foreign owner.
class UnauthenticatedRelayTest : public CertificateExchangeTest {
protected:
    explicit UnauthenticatedRelayTest(const char* certificate = "unrecognised-relay-tls")
        : CertificateExchangeTest({"--tls-certificate", certificate}) {}
};

class ForeignRelayTest : public UnauthenticatedRelayTest {
protected:
    ForeignRelayTest() : UnauthenticatedRelayTest("foreign-relay-tls") {}
};

TEST_F(UnauthenticatedRelayTest, TheManualUpdateSendsNoPasswordToARelayThatIsNotVerified) {
    std::uint64_t id = relayId;
    ASSERT_TRUE(Enrol(id)) << message;
    EXPECT_FALSE(authentication.UpdateAuthenticationCertificate(
        id, Masthead(), KeyStorage(), BaseUrl(), "agent", password, message));
    EXPECT_FALSE(authentication.GetAuthenticationCertificate(
        id, Masthead(), KeyStorage(), BaseUrl(), "agent", password, message));
    for (const Testing::RelayRequest& request : relay.Requests())
        EXPECT_FALSE(request.Header("Authorization")) << request.path;
}

// A relay of another deployment gets the operator's password neither at a first manual
// enrolment, where the agent holds no certificate yet and only the relay's proof of itself stands
// between the password and the relay, nor at a manual update, whose relay chain must verify.
TEST_F(ForeignRelayTest, TheManualExchangesSendNoPasswordToAForeignRelay) {
    std::uint64_t id = relayId;
    EXPECT_FALSE(authentication.GetAuthenticationCertificate(
        id, Masthead(), KeyStorage(), BaseUrl(), "agent", password, message));
    EXPECT_FALSE(authentication.HaveAuthenticationCertificate());
    ASSERT_TRUE(Enrol(id)) << message;
    EXPECT_FALSE(authentication.UpdateAuthenticationCertificate(
        id, Masthead(), KeyStorage(), BaseUrl(), "agent", password, message));
    std::size_t manual = 0;
    for (const Testing::RelayRequest& request : relay.Requests()) {
        EXPECT_FALSE(request.Header("Authorization")) << request.path;
        if (request.path.find("manual-") != std::string::npos) ++manual;
    }
    // Neither manual exchange reached the relay's answer.
    EXPECT_EQ(manual, 0u);
}

} // namespace
