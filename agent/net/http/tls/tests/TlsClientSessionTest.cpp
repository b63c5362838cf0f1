// The TLS set-up against the loopback relay (its chain: "ServerSigningCertificate 127.0.0.1",
// the owner and the registrar of the build's test CA): the trust rules, the result codes of a
// failed handshake, the per-request download bundle, the crypto-binding check and the callbacks.
#include "agent/net/http/tls/TlsClientSession.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/keys/Keys.h"
#include "agent/net/http/auth/ClientAuthenticationCredentials.h"
#include "agent/net/http/tls/TlsBinding.h"
#include "agent/net/http/tls/TlsFiles.h"
#include "agent/net/http/tls/TlsLibrary.h"
#include "foundation/formats/hashing/tests/CertificateBuilder.h"
#include "foundation/io/cryptoseam/AutoBIO.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "testing/LoopbackRelay.h"
#include "testing/LoopbackTlsServer.h"
#include "testing/OpenWatch.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

FileLocation TlsTestLocation(const std::string& path) {
    return FileLocation(EncodingCast<UStringRef<UTF8>>(path));
}

AutoX509 TestCACertificate(const std::string& role) {
    return ReadX509File(TlsTestLocation(Testing::TestCAFile(role, ".pem")));
}

// A connected TCP socket, closed with the object.
class LoopbackSocket {
public:
    explicit LoopbackSocket(std::uint16_t port) {
        descriptor_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval limit{10, 0};
        ::setsockopt(descriptor_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        connected_ =
            ::connect(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~LoopbackSocket() { ::close(descriptor_); }
    int Descriptor() const { return descriptor_; }
    bool Connected() const { return connected_; }

private:
    int descriptor_ = -1;
    bool connected_ = false;
};

class TlsClientSessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The relay's certificate is checked against the revocation store, which wants the crypto
        // library marked initialised, as the agent's start-up does before its first connection.
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        relay = std::make_unique<Testing::LoopbackRelay>();
    }
    static void TearDownTestSuite() { relay.reset(); }
    void SetUp() override { ResetHttpsTrustSettings(); }
    void TearDown() override { ResetHttpsTrustSettings(); }

    // Runs the set-up and the handshake with the relay; the session stays for inspection.
    int Handshake(TlsExchange exchange, std::uint16_t port = 0) {
        // The previous session goes first: it ends its stream on its socket, whose descriptor
        // the new socket may get once the old one is closed.
        session_.reset();
        socket_ = std::make_unique<LoopbackSocket>(port ? port : relay->Port());
        EXPECT_TRUE(socket_->Connected());
        if (exchange.hostName.empty()) exchange.hostName = "127.0.0.1";
        session_ = std::make_unique<TlsClientSession>(std::move(exchange));
        const int prepared = session_->Prepare();
        if (prepared != TlsSucceeded) return prepared;
        return session_->Connect(socket_->Descriptor());
    }

    // A GET of "/" over the session; the status line.
    std::string StatusLine() {
        const std::string request = "GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        EXPECT_EQ(session_->Write(request.data(), static_cast<int>(request.size())),
                  static_cast<int>(request.size()));
        char buffer[256] = {};
        const int count = session_->Read(buffer, sizeof buffer - 1);
        if (count <= 0) return {};
        const std::string text(buffer, static_cast<std::size_t>(count));
        return text.substr(0, text.find("\r\n"));
    }

    static ClientAuthenticationCredentials
    DeploymentCredentials(std::initializer_list<const char*> roles) {
        ClientAuthenticationCredentials credentials;
        credentials.trustedStore = NewX509_STORE();
        for (const char* role : roles)
            AddToX509_STORE(credentials.trustedStore.Get(), TestCACertificate(role).Get());
        credentials.checkServer = true;
        return credentials;
    }

    static std::unique_ptr<Testing::LoopbackRelay> relay;
    std::unique_ptr<LoopbackSocket> socket_;
    std::unique_ptr<TlsClientSession> session_;
};

std::unique_ptr<Testing::LoopbackRelay> TlsClientSessionTest::relay;

TEST_F(TlsClientSessionTest, WithoutTrustRulesAnyRelayIsAccepted) {
    EXPECT_EQ(Handshake(TlsExchange{}), TlsSucceeded);
    EXPECT_EQ(StatusLine().substr(0, 9), "HTTP/1.0 ");
}

TEST_F(TlsClientSessionTest, ClientAuthenticationRecognisesTheDeploymentsRelay) {
    ClientAuthenticationCredentials credentials =
        DeploymentCredentials({"root", "registrar", "owner"});
    TlsExchange exchange;
    exchange.credentials = &credentials;
    for (HttpsEngine engine : {HttpsEngine::RequestEngine, HttpsEngine::GetEngine}) {
        SCOPED_TRACE(engine == HttpsEngine::GetEngine ? "GET engine" : "request engine");
        credentials.serverRecognised = false;
        exchange.engine = engine;
        ASSERT_EQ(Handshake(exchange), TlsSucceeded);
        EXPECT_TRUE(credentials.serverRecognised);
        EXPECT_FALSE(session_->VerificationError());
        // The relay's own certificate joined the store.
        EXPECT_TRUE(X509_STOREContains(credentials.trustedStore.Get(),
                                       TestCACertificate("relay-tls").Get()));
    }
}

// With authentication required the deployment's relay is still accepted: the authorities of its
// chain verify against the store and its own certificate names a relay. A certificate that
// chains to the deployment but names no relay is refused.
TEST_F(TlsClientSessionTest, RequiredAuthenticationAcceptsOnlyARelayOfTheDeployment) {
    ClientAuthenticationCredentials credentials =
        DeploymentCredentials({"root", "registrar", "owner"});
    credentials.authenticationRequired = true;
    TlsExchange exchange;
    exchange.credentials = &credentials;
    Testing::LoopbackRelayOptions other;
    other.makeArguments = {"--tls-certificate", "unrecognised-relay-tls"};
    Testing::LoopbackRelay unrecognised(other);
    for (HttpsEngine engine : {HttpsEngine::RequestEngine, HttpsEngine::GetEngine}) {
        SCOPED_TRACE(engine == HttpsEngine::GetEngine ? "GET engine" : "request engine");
        exchange.engine = engine;
        credentials.serverRecognised = false;
        ASSERT_EQ(Handshake(exchange), TlsSucceeded);
        EXPECT_TRUE(credentials.serverRecognised);
        EXPECT_EQ(StatusLine().substr(0, 9), "HTTP/1.0 ");
        credentials.serverRecognised = false;
        EXPECT_EQ(Handshake(exchange, unrecognised.Port()), TlsHandshakeFailed);
        EXPECT_FALSE(credentials.serverRecognised);
    }
    // Not required, the same certificate is accepted, and not recognised.
    credentials.authenticationRequired = false;
    exchange.engine = HttpsEngine::RequestEngine;
    EXPECT_EQ(Handshake(exchange, unrecognised.Port()), TlsSucceeded);
    EXPECT_FALSE(credentials.serverRecognised);
}

// A peer agent serving its cache presents its client certificate under the deployment's "Client
// Certificate Authority": with authentication required, the chain is recognised by that authority
// and the peer's own certificate, which the store vouches for, is accepted. A peer under another
// deployment's authority is refused.
TEST_F(TlsClientSessionTest, RequiredAuthenticationAcceptsAPeerAgentOfTheDeployment) {
    ClientAuthenticationCredentials credentials =
        DeploymentCredentials({"root", "registrar", "owner"});
    credentials.authenticationRequired = true;
    credentials.caCertificate = TestCACertificate("client-ca");
    TlsExchange exchange;
    exchange.credentials = &credentials;
    exchange.engine = HttpsEngine::GetEngine;
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
    Testing::LoopbackTlsServer peer(answer, Testing::LoopbackTlsServer::Ending::CloseNotify,
                                    "peer");
    ASSERT_EQ(Handshake(exchange, peer.Port()), TlsSucceeded);
    EXPECT_TRUE(credentials.serverRecognised);
    EXPECT_EQ(StatusLine(), "HTTP/1.1 200 OK");
    Testing::LoopbackTlsServer foreign(answer, Testing::LoopbackTlsServer::Ending::CloseNotify,
                                       "peer-foreign");
    credentials.serverRecognised = false;
    EXPECT_EQ(Handshake(exchange, foreign.Port()), TlsHandshakeFailed);
}

// A relay whose chain leads to a foreign root is refused with the certificate error, and the
// refusal is a failed handshake (-13), not a peer without TLS (-14), which callers would retry
// in clear text.
TEST_F(TlsClientSessionTest, AForeignRootFailsAsAFailedHandshakeNotAsMissingTls) {
    ClientAuthenticationCredentials credentials = DeploymentCredentials({"foreign-root"});
    TlsExchange exchange;
    exchange.credentials = &credentials;
    for (HttpsEngine engine : {HttpsEngine::RequestEngine, HttpsEngine::GetEngine}) {
        exchange.engine = engine;
        EXPECT_EQ(Handshake(exchange), TlsHandshakeFailed);
        EXPECT_EQ(session_->FailedStep(), TlsFailedStep::Handshake);
        EXPECT_FALSE(credentials.serverRecognised);
        ASSERT_TRUE(session_->VerificationError());
        EXPECT_THROW(std::rethrow_exception(session_->VerificationError()), X509VerifyGenericError);
    }
}

TEST_F(TlsClientSessionTest, ATunnelCertificateIsTheOnlyTrust) {
    const struct {
        const char* role;
        int expected;
    } cases[] = {{"root", TlsSucceeded}, {"foreign-root", TlsHandshakeFailed}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.role);
        OverrideHttps(TlsTestLocation(Testing::TestCAFile(entry.role, ".pem")));
        // Client-authentication credentials are not consulted while a tunnel file is set.
        ClientAuthenticationCredentials credentials = DeploymentCredentials({"foreign-root"});
        TlsExchange exchange;
        exchange.credentials = &credentials;
        EXPECT_EQ(Handshake(exchange), entry.expected);
        EXPECT_FALSE(session_->VerificationError());
    }
}

// A trust or chain file with a block that cannot be read fails whole, as the library's own file
// calls fail: no certificate of it is trusted (the relay's root comes before the block), a chain
// is refused, and the reasons stay queued; the same file without that block is trusted and
// chained whole, with no reason left queued.
TEST_F(TlsClientSessionTest, AFileWithABlockThatCannotBeReadFailsWhole) {
    const Testing::TemporaryFolder folder;
    const std::string first = Testing::ReadTestCAFile("root.pem");
    const std::string second = Testing::ReadTestCAFile("foreign-root.pem");
    std::ofstream(folder.Child("whole.pem")) << first << second;
    std::ofstream(folder.Child("broken.pem"))
        << first
        << "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n-----END CERTIFICATE-----\n"
        << second;
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole" : "broken");
        const FileLocation file = TlsTestLocation(folder.Child(whole ? "whole.pem" : "broken.pem"));
        TlsExchange exchange;
        exchange.downloadAction = true;
        ResetHttpsTrustSettings();
        SetCaCertPath(file);
        EXPECT_EQ(Handshake(exchange), whole ? TlsSucceeded : TlsHandshakeFailed);
        ssl_ctx_st* context = TlsLibrary::NewClientContext();
        ASSERT_NE(context, nullptr);
        Crypto().ERR_clear_error();
        EXPECT_EQ(TlsFiles::LoadTrustFile(context, file), whole);
        EXPECT_EQ(Crypto().ERR_peek_error() == 0, whole);
        Crypto().ERR_clear_error();
        EXPECT_EQ(TlsFiles::UseCertificateChainFile(context, file), whole);
        EXPECT_EQ(Crypto().ERR_peek_error() == 0, whole);
        Crypto().ERR_clear_error();
        TlsLibrary::FreeContext(context);
    }
}

// A trust file (the tunnel certificate, the download bundle) that a setting names is read through
// the file layer: a named pipe or a device node (/dev/null's numbers) there, directly or through
// another user's link, is refused without being opened, and the connection fails as a failed
// handshake; a bundle of several certificates is trusted whole, also through a link.
TEST_F(TlsClientSessionTest, ATrustFileIsReadOnlyWhenItIsARegularFile) {
    const Testing::TemporaryFolder folder;
    const std::string pipe = folder.Child("pipe");
    const std::string node = folder.Child("node");
    if (const std::string made = Testing::MakePipeAndNode(pipe, node); !made.empty())
        GTEST_SKIP() << made;
    for (const char* target : {"pipe", "node"}) {
        const std::string link = folder.Child(std::string("users-link-to-") + target);
        ASSERT_EQ(::symlink(folder.Child(target).c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
    }
    const std::string bundle = folder.Child("bundle.pem");
    std::ofstream(bundle) << Testing::ReadTestCAFile("foreign-root.pem")
                          << Testing::ReadTestCAFile("root.pem");
    ASSERT_EQ(::symlink(bundle.c_str(), folder.Child("link-to-bundle").c_str()), 0);
    // Should the pipe be opened, a writer that goes after a moment ends its read.
    std::atomic<int> writer{::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)};
    ASSERT_NE(writer.load(), -1);
    std::atomic<bool> done{false};
    std::thread closer([&] {
        for (int wait = 0; wait < 300 && !done; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::close(writer.exchange(-1));
    });
    Testing::OpenWatch watch({pipe, node});
    const std::string unusable = watch.Unusable();
    struct Use {
        const char* what;
        void (*set)(const FileLocation& file);
        bool downloadAction;
    };
    const Use uses[] = {
        {"tunnel certificate", [](const FileLocation& file) { OverrideHttps(file); }, false},
        {"download bundle", [](const FileLocation& file) { SetCaCertPath(file); }, true},
    };
    for (const Use& use : uses) {
        SCOPED_TRACE(use.what);
        TlsExchange exchange;
        exchange.downloadAction = use.downloadAction;
        for (const char* name : {"pipe", "node", "users-link-to-pipe", "users-link-to-node"}) {
            SCOPED_TRACE(name);
            ResetHttpsTrustSettings();
            use.set(TlsTestLocation(folder.Child(name)));
            EXPECT_EQ(Handshake(exchange), TlsHandshakeFailed);
        }
        for (const char* name : {"bundle.pem", "link-to-bundle"}) {
            SCOPED_TRACE(name);
            ResetHttpsTrustSettings();
            use.set(TlsTestLocation(folder.Child(name)));
            EXPECT_EQ(Handshake(exchange), TlsSucceeded);
        }
    }
    done = true;
    closer.join();
    if (!unusable.empty()) GTEST_SKIP() << unusable;
    EXPECT_EQ(watch.Opened(), std::vector<std::string>{});
}

TEST_F(TlsClientSessionTest, APeerWithoutTlsIsReportedAsSuch) {
    Testing::LoopbackRelayOptions options;
    options.tls = "off";
    Testing::LoopbackRelay plain(options);
    EXPECT_EQ(Handshake(TlsExchange{}, plain.Port()), TlsNotSpoken);
}

TEST_F(TlsClientSessionTest, AStopDuringAFailureIsRecordedAsAStop) {
    ClientAuthenticationCredentials credentials = DeploymentCredentials({"foreign-root"});
    TlsExchange exchange;
    exchange.credentials = &credentials;
    exchange.stopRequested = [] { return true; };
    EXPECT_EQ(Handshake(exchange), TlsStopped);
}

// The download-action rule: the bundle alone, and the certificate must name the host.
TEST_F(TlsClientSessionTest, DownloadActionTransfersCheckTheBundle) {
    TlsExchange exchange;
    exchange.downloadAction = true;
    SetCaCertPath(TlsTestLocation(Testing::TestCAFile("root", ".pem")));
    EXPECT_EQ(Handshake(exchange), TlsSucceeded);
    SetCaCertPath(TlsTestLocation(Testing::TestCAFile("foreign-root", ".pem")));
    EXPECT_EQ(Handshake(exchange), TlsHandshakeFailed);
    SetAllowUntrustedSites(true);
    EXPECT_EQ(Handshake(exchange), TlsSucceeded);
    // Another engine's settings do not count.
    ResetHttpsTrustSettings();
    SetCaCertPath(TlsTestLocation(Testing::TestCAFile("root", ".pem")));
    exchange.engine = HttpsEngine::GetEngine;
    EXPECT_EQ(Handshake(exchange), TlsHandshakeFailed);
    SetClientDownloadHttpsConf(TlsTestLocation(Testing::TestCAFile("root", ".pem")), false);
    EXPECT_EQ(Handshake(exchange), TlsSucceeded);
    // The relay's certificate names 127.0.0.1 only.
    exchange.hostName = "localhost";
    EXPECT_EQ(Handshake(exchange), TlsHandshakeFailed);
    SetClientDownloadHttpsConf(FileLocation(), true);
    EXPECT_EQ(Handshake(exchange), TlsSucceeded);
}

// The download-action rule's host check must be in place before the handshake: a name the check
// cannot take (one with a NUL byte in it) or a check the library refuses to set fails the
// connection as a connection object that could not be set up, instead of leaving the check out
// or checking another name.
TEST_F(TlsClientSessionTest, AHostCheckThatCannotBeSetFailsTheConnection) {
    SetCaCertPath(TlsTestLocation(Testing::TestCAFile("root", ".pem")));
    TlsExchange exchange;
    exchange.downloadAction = true;
    for (HttpsEngine engine : {HttpsEngine::RequestEngine, HttpsEngine::GetEngine}) {
        SCOPED_TRACE(engine == HttpsEngine::GetEngine ? "GET engine" : "request engine");
        exchange.engine = engine;
        for (const std::string& host :
             {std::string("127.0.0.1\0.example", 18), std::string("localhost\0x", 11)}) {
            exchange.hostName = host;
            EXPECT_EQ(Handshake(exchange), TlsConnectionObjectFailed);
            EXPECT_EQ(session_->FailedStep(), TlsFailedStep::ConnectionObject);
        }
        // The relay's certificate names 127.0.0.1 only: with the check in place, another
        // address fails the handshake; with the check refused, the connection fails before it.
        exchange.hostName = "127.0.0.2";
        EXPECT_EQ(Handshake(exchange), TlsHandshakeFailed);
        CryptoFunctions functions = Crypto();
        functions.X509_VERIFY_PARAM_set1_ip_asc = [](X509_VERIFY_PARAM*, const char*) { return 0; };
        ScopedCryptoBinding binding(functions);
        EXPECT_EQ(Handshake(exchange), TlsConnectionObjectFailed);
        EXPECT_EQ(session_->FailedStep(), TlsFailedStep::ConnectionObject);
    }
}

// The end of a stream is the end of an answer only when the server said so inside the stream:
// a TCP connection closed without TLS's closing message is a failed read.
TEST_F(TlsClientSessionTest, AStreamCutWithoutTheClosingMessageIsAFailedRead) {
    const std::string answer = "HTTP/1.0 200 OK\r\n\r\n" + std::string(10000, 'b');
    using Ending = Testing::LoopbackTlsServer::Ending;
    for (const Ending ending : {Ending::CloseNotify, Ending::Cut}) {
        SCOPED_TRACE(ending == Ending::Cut ? "cut" : "closed in order");
        Testing::LoopbackTlsServer server(answer, ending);
        ASSERT_EQ(Handshake(TlsExchange{}, server.Port()), TlsSucceeded);
        const std::string request = "GET / HTTP/1.0\r\n\r\n";
        ASSERT_EQ(session_->Write(request.data(), static_cast<int>(request.size())),
                  static_cast<int>(request.size()));
        std::string received;
        char buffer[4096];
        int count;
        while ((count = session_->Read(buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<std::size_t>(count));
        EXPECT_EQ(received, answer);
        EXPECT_EQ(count, ending == Ending::Cut ? -1 : 0);
    }
}

// A transfer that brought its own bundle uses it, whatever another transfer wrote into the
// process-wide setting since (a file that is deleted when that other transfer ends).
TEST_F(TlsClientSessionTest, ARequestsOwnBundleOutranksTheProcessWideSetting) {
    Testing::TemporaryFolder folder;
    const std::string deleted = folder.Child("other-transfer-bundle.crt");
    SetCaCertPath(TlsTestLocation(deleted));
    TlsExchange exchange;
    exchange.downloadAction = true;
    exchange.downloadTrust =
        DownloadTrust{TlsTestLocation(Testing::TestCAFile("root", ".pem")), false};
    EXPECT_EQ(Handshake(exchange), TlsSucceeded);
    exchange.downloadTrust =
        DownloadTrust{TlsTestLocation(Testing::TestCAFile("foreign-root", ".pem")), false};
    SetCaCertPath(TlsTestLocation(Testing::TestCAFile("root", ".pem")));
    EXPECT_EQ(Handshake(exchange), TlsHandshakeFailed);
    exchange.downloadTrust = DownloadTrust{FileLocation(), true};
    SetAllowUntrustedSites(false);
    EXPECT_EQ(Handshake(exchange), TlsSucceeded);
}

// Writers on one thread, readers on another: every copy a reader takes is one that a writer set.
TEST_F(TlsClientSessionTest, SettingsAreReadWhileOtherThreadsWriteThem) {
    const FileLocation first = TlsTestLocation("/first/bundle-with-a-long-name-0123456789.crt");
    const FileLocation second = TlsTestLocation("/second/other-bundle-9876543210.crt");
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            SetCaCertPath(i % 2 ? first : second);
            SetClientDownloadHttpsConf(i % 2 ? second : first, i % 2 != 0);
        }
        done = true;
    });
    int mismatches = 0;
    while (!done) {
        const HttpsTrustSettings request = ReadHttpsTrustSettings(HttpsEngine::RequestEngine);
        const HttpsTrustSettings get = ReadHttpsTrustSettings(HttpsEngine::GetEngine);
        for (const FileLocation* seen : {&request.downloadCABundle, &get.downloadCABundle})
            if (!seen->IsEmpty() && !(*seen == first) && !(*seen == second)) ++mismatches;
    }
    writer.join();
    EXPECT_EQ(mismatches, 0);
}

// A binding that is not the crypto library the TLS library uses cannot share its objects: no
// context is made.
// The program's own binding was found matching before (as by every connection before this one);
// the other binding is still refused, and the own one is accepted again afterwards.
TEST_F(TlsClientSessionTest, AContextIsRefusedWhenTheBindingIsAnotherLibrary) {
    ASSERT_TRUE(CryptoBindingMatchesTlsLibrary());
    {
        CryptoFunctions functions = Crypto();
        functions.ERR_get_error = [] { return 0UL; };
        ScopedCryptoBinding binding(functions);
        EXPECT_FALSE(CryptoBindingMatchesTlsLibrary());
    }
    EXPECT_TRUE(CryptoBindingMatchesTlsLibrary());
    CryptoFunctions functions = Crypto();
    functions.ERR_get_error = [] { return 0UL; };
    ScopedCryptoBinding binding(functions);
    TlsExchange exchange;
    exchange.stopRequested = [] { return true; };
    EXPECT_EQ(Handshake(exchange), TlsContextFailed);
    EXPECT_EQ(session_->FailedStep(), TlsFailedStep::Context);
}

TEST(TlsCallbacksTest, TheTunnelCallbackTrustsOnlyExpiredCertificates) {
    const struct {
        int error, preverified, expected;
    } cases[] = {{10, 0, 1}, {10, 1, 1}, {9, 0, 0}, {9, 1, 1}, {20, 0, 0}, {0, 1, 1}};
    X509_STORE_CTX* context = Crypto().X509_STORE_CTX_new();
    ASSERT_NE(context, nullptr);
    for (const auto& entry : cases) {
        Crypto().X509_STORE_CTX_set_error(context, entry.error);
        EXPECT_EQ(verify_tunnel_callback(entry.preverified, context), entry.expected)
            << "error " << entry.error << ", pre-verified " << entry.preverified;
    }
    Crypto().X509_STORE_CTX_free(context);
}

TEST(TlsCallbacksTest, TheEnginesHaveTheirOwnDataIndexes) {
    const int request = GetClientAuthCredDataIndex(HttpsEngine::RequestEngine);
    const int get = GetClientAuthCredDataIndex(HttpsEngine::GetEngine);
    EXPECT_GE(request, 0);
    EXPECT_GE(get, 0);
    EXPECT_NE(request, get);
    EXPECT_EQ(GetClientAuthCredDataIndex(HttpsEngine::RequestEngine), request);
}

TEST(TlsCallbacksTest, OnlyTheClientAuthorityNameMarksAClientCACertificate) {
    const auto named = [](const std::string& name) {
        CertificateTest::Certificate description;
        description.subject = CertificateTest::SimpleName(
            {{CertificateTest::commonName, CertificateTest::Utf8String(name)},
             {CertificateTest::commonName, CertificateTest::Utf8String("second")}});
        return CertificateTest::Parsed(description.Encoded());
    };
    EXPECT_TRUE(IsClientCACert(named("Client Certificate Authority").Get()));
    for (const char* other : {"Client Certificate Authority ", "client certificate authority",
                              "Client Certificate Authorit", ""})
        EXPECT_FALSE(IsClientCACert(named(other).Get())) << "'" << other << "'";
    EXPECT_FALSE(IsClientCACert(nullptr));
    EXPECT_FALSE(IsClientCACert(TestCACertificate("relay-tls").Get()));
    EXPECT_FALSE(IsClientCACert(TestCACertificate("root").Get()));
}

// The GET engine's client-certificate callback: the certificate goes only to a recognised relay;
// a relay not recognised gets none when authentication is optional and a failed handshake when it
// is required.
TEST(TlsCallbacksTest, TheClientCertificateGoesOnlyToARecognisedRelay) {
    TlsLibrary::Initialise();
    ssl_ctx_st* context = TlsLibrary::NewClientContext();
    ASSERT_NE(context, nullptr);
    SSL* ssl = TlsLibrary::NewConnection(context);
    ASSERT_NE(ssl, nullptr);
    const int index = GetClientAuthCredDataIndex(HttpsEngine::GetEngine);
    X509* certificate = nullptr;
    EVP_PKEY* key = nullptr;
    EXPECT_EQ(client_cert_callback(ssl, &certificate, &key), -1);

    ClientAuthenticationCredentials credentials;
    credentials.certificate = TestCACertificate("operator");
    const std::string pem = Testing::ReadTestCAFile("operator.key");
    AutoBIO bio = NewBIO(ConstData(pem.data(), pem.size()));
    credentials.privateKey = ReadPrivateKey(bio.Get(), ConstData());
    TlsClientSession::CallbackState state;
    state.credentials = &credentials;
    state.engine = HttpsEngine::GetEngine;
    ASSERT_TRUE(TlsLibrary::SetData(ssl, index, &state));
    EXPECT_EQ(client_cert_callback(ssl, nullptr, &key), -1);
    EXPECT_EQ(client_cert_callback(ssl, &certificate, nullptr), -1);
    const struct {
        bool recognised, required;
        int expected;
    } cases[] = {{false, false, 0}, {false, true, -1}, {true, false, 1}, {true, true, 1}};
    for (const auto& entry : cases) {
        credentials.serverRecognised = entry.recognised;
        credentials.authenticationRequired = entry.required;
        certificate = nullptr;
        key = nullptr;
        EXPECT_EQ(client_cert_callback(ssl, &certificate, &key), entry.expected)
            << "recognised " << entry.recognised << ", required " << entry.required;
        EXPECT_EQ(certificate != nullptr, entry.expected == 1);
        if (certificate) {
            // Copies, which the library frees.
            EXPECT_NE(certificate, credentials.certificate.Get());
            EXPECT_NE(key, credentials.privateKey.Get());
            Crypto().X509_free(certificate);
            Crypto().EVP_PKEY_free(key);
        }
    }
    TlsLibrary::ShutDownAndFree(ssl);
    TlsLibrary::FreeContext(context);
}

} // namespace
