// Peer admission on the loopback: the running server over TLS with peers presenting the test
// CA's client certificates (chained, alone, expired, not yet valid, revoked, withdrawn, foreign,
// none), the verdict kept per connection, and a masthead that cannot be read.
#include "agent/webserver/client/ClientHttpServer.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/crls/CRLFiles.h"
#include "agent/crypto/extensions/ProductExtensions.h"
#include "agent/crypto/revocations/RevocationStore.h"
#include "agent/sites/masthead/tests/SignedMastheads.h"
#include "agent/webserver/config/TLSServerContext.h"
#include "agent/webserver/config/tests/RecordingLogger.h"
#include "agent/webserver/net/tests/NetTestSupport.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Step = Testing::TlsTestClient::Step;

// The loops below call this as a wait of at most 10 milliseconds and ignore the result. True does
// not promise data, since poll also reports a hang-up or an error.
bool Readable(int fd, int milliseconds) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, milliseconds) > 0;
}

// A TLS connection to the server with the certificate file given (none when empty).
class Peer {
public:
    // A handshake that fails or takes more than ten seconds does not throw. It leaves handshaken_
    // false, and Get() then answers "no handshake", which shows up in the comparison of status
    // lines.
    Peer(std::uint16_t port, const std::string& certificateFile, const std::string& keyFile)
        : fd_(ConnectTo(port)), client_(fd_, Options(certificateFile, keyFile)) {
        const auto end = Clock::now() + std::chrono::seconds(10);
        Step step;
        while ((step = client_.Handshake()) == Step::Waiting && Clock::now() < end)
            Readable(fd_, 10);
        handshaken_ = step == Step::Done;
    }
    // The status line of the answer to a GET of `path`.
    std::string Get(const std::string& path) {
        if (!handshaken_) return "no handshake";
        if (!client_.Write("GET " + path + " HTTP/1.1\r\nHost: peer\r\n\r\n")) return "no write";
        std::string received;
        const auto end = Clock::now() + std::chrono::seconds(10);
        std::size_t head;
        // Three things end the wait: the blank line that closes the head, the deadline, and the
        // server closing the connection. In the last two cases `head` may stay npos, and the body
        // loop is then not entered.
        while ((head = received.find("\r\n\r\n")) == std::string::npos && Clock::now() < end &&
               !client_.Ended()) {
            Readable(fd_, 10);
            client_.Read(received);
        }
        // Take the body too, so that the next answer starts clean.
        const std::size_t length = received.find("Content-Length: ");
        // 16 is the length of "Content-Length: ". For the ten-byte test file the answer is
        // complete at head + 4 + 10 bytes, the 4 being the blank line. Without the header the body
        // counts as empty.
        const std::size_t body =
            length == std::string::npos ? 0 : std::stoul(received.substr(length + 16));
        while (head != std::string::npos && received.size() < head + 4 + body &&
               Clock::now() < end && !client_.Ended()) {
            Readable(fd_, 10);
            client_.Read(received);
        }
        // When no line end arrived, find gives npos and everything received is returned, so a
        // failure shows what came.
        return received.substr(0, received.find("\r\n"));
    }

private:
    static Testing::TlsTestClientOptions Options(const std::string& certificate,
                                                 const std::string& key) {
        Testing::TlsTestClientOptions options;
        // Both bounds are the number of TLS 1.2, so the peers speak exactly that version.
        options.minimumVersion = options.maximumVersion = 0x0303;
        options.certificateFile = certificate;
        options.keyFile = key;
        return options;
    }
    // Has to stay before client_, whose construction uses the descriptor.
    int fd_;
    Testing::TlsTestClient client_;
    bool handshaken_ = false;
};

// The listening socket is opened in SetUp, before there is a server, so the port is known early
// and each test can decide when to call Start() or whether to build a server at all.
class ClientHttpServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        MarkCryptoInitialised();
        // The revocation store is shared by the whole process, so it is cleared before and after
        // each test; otherwise a list offered in one test would refuse peers in the next.
        X509RevocationStore::The().Clear();
        configuration.SetDefaults();
        // Port 0 lets the system choose a free one, which is read back from the socket below.
        configuration.port = 0;
        configuration.documentRoot = FileLocation(StdToUTF8Ref(root.Path()));
        root.WriteFile("Content1.txt", "0123456789");
        using namespace SignedMastheads;
        masthead = root.WriteFile(
            "actionsite.azqm",
            SignedByCLI(Entity(Part("Content-Type: text/plain\n", "The description."))));
        sockets.push_back(
            std::make_unique<ServerSocket>(IPAddressUnified(127, 0, 0, 1), configuration));
        port = LocalPort(sockets.back()->Descriptor());
    }
    void TearDown() override {
        // The event ends Run(), so it is set before the join, and the server is destroyed only
        // when its thread has left it. A test that never called Start() has no thread to join.
        UnixPlatform::SetEvent(stop);
        if (runner.joinable()) runner.join();
        server.reset();
        X509RevocationStore::The().Clear();
    }
    // The TLS context is set before the thread starts, so no connection is accepted without it.
    void Start() {
        server = std::make_unique<ClientHttpServer>(FileLocation(StdToUTF8Ref(masthead)),
                                                    configuration, plugIns, stop, &sockets);
        server->SetSSLContext(MakeSharedSslContext(
            TestLocation(Testing::TestCAFile("relay-tls-chain", ".pem")),
            TestLocation(Testing::TestCAFile("relay-tls", ".key")), true, true));
        runner = std::thread([this] { server->Run(); });
    }
    // Each call opens a connection of its own and so gets a fresh verdict.
    std::string AskAs(const std::string& certificateFile, const std::string& role) {
        Peer peer(port, certificateFile,
                  certificateFile.empty() ? "" : Testing::TestCAFile(role, ".key"));
        return peer.Get("/Content1.txt");
    }
    // The issuers' certificates are handed over together with the list. The final assertion
    // matters: a list that was not taken up would let the cases that expect admission pass for the
    // wrong reason.
    static void Offer(const std::string& name) {
        const AutoX509_CRL crl = ReadCRLFile(TestLocation(Testing::TestCAFile(name, ".pem")));
        AutoX509Stack candidates = CreateX509Stack();
        for (const char* role : {"client-ca", "owner", "registrar", "root"})
            PushX509(candidates,
                     ReadX509File(TestLocation(Testing::TestCAFile(role, ".pem"))).Get());
        X509RevocationStore::The().Add(crl.Get(), candidates.Get());
        ASSERT_FALSE(X509RevocationStore::The().IsEmpty()) << name;
    }
    static std::string Chain(const std::string& role) {
        return Testing::TestCAFile(role + "-chain", ".pem");
    }

    RecordingLogger logger;
    HTTPServerConfiguration configuration;
    Testing::TemporaryFolder root;
    std::string masthead;
    HTTPPlugInRegistry plugIns;
    UnixPlatform::Event stop;
    ServerSockets sockets;
    std::uint16_t port = 0;
    std::unique_ptr<ClientHttpServer> server;
    std::thread runner;
};

const std::string cOK = "HTTP/1.1 200 OK";
const std::string cForbidden = "HTTP/1.1 403 Forbidden";

TEST_F(ClientHttpServerTest, PeersAreAdmittedByTheirCertificates) {
    struct Case {
        const char* role;
        bool wholeChain;
        const char* revocationList;
        // Refers to cOK or cForbidden, which outlive the table.
        const std::string& status;
    };
    // The rows work in pairs. "peer" passes with its chain but not alone, while "peer-by-owner"
    // needs no chain because its issuer comes from the masthead. "peer-revoked" passes until its
    // list is offered, and "peer" still passes under that same list, so a list affects only the
    // certificates it names.
    const Case cases[] = {
        {"peer", true, nullptr, cOK},
        {"peer-by-owner", false, nullptr, cOK},
        {"peer", false, nullptr, cForbidden},
        {"peer-foreign", true, nullptr, cForbidden},
        {"peer-expired", true, nullptr, cOK},
        {"peer-expired-v1", true, nullptr, cForbidden},
        {"peer-future", true, nullptr, cOK},
        {"peer-revoked", true, nullptr, cOK},
        {"peer-revoked", true, "crl-peer-revoked", cForbidden},
        {"peer", true, "crl-peer-revoked", cOK},
        {"peer-withdrawn", true, "crl-peer-withdrawn", cForbidden},
        {"peer-withdrawn", true, "crl-peer-unsupported", cOK},
    };
    Start();
    // The handshake succeeds without a certificate and the answer is a 403, so the refusal comes
    // from the request check and not from TLS.
    EXPECT_EQ(AskAs("", ""), cForbidden) << "no certificate";
    for (const Case& c : cases) {
        // One server runs through all the rows, so the lists are changed under it; clearing first
        // keeps a row independent of the one before.
        X509RevocationStore::The().Clear();
        if (c.revocationList) Offer(c.revocationList);
        const std::string file = c.wholeChain ? Chain(c.role) : Testing::TestCAFile(c.role, ".pem");
        EXPECT_EQ(AskAs(file, c.role), c.status)
            << c.role << (c.wholeChain ? " with its chain" : " alone") << " "
            << (c.revocationList ? c.revocationList : "");
    }
}

TEST_F(ClientHttpServerTest, TheVerdictIsKeptForTheConnection) {
    Start();
    Peer peer(port, Chain("peer-revoked"), Testing::TestCAFile("peer-revoked", ".key"));
    EXPECT_EQ(peer.Get("/Content1.txt"), cOK);
    Offer("crl-peer-revoked");
    // The connection was already marked valid by the first request, so the list offered since then
    // is not consulted.
    EXPECT_EQ(peer.Get("/Content1.txt"), cOK);
    // The same certificate on a new connection is refused, which shows that the list does work and
    // that only the kept verdict admitted the second request.
    EXPECT_EQ(AskAs(Chain("peer-revoked"), "peer-revoked"), cForbidden);
}

TEST_F(ClientHttpServerTest, AMastheadThatCannotBeReadStopsTheConstruction) {
    const std::string missing = root.Child("missing.azqm");
    EXPECT_ANY_THROW(ClientHttpServer(FileLocation(StdToUTF8Ref(missing)), configuration, plugIns,
                                      stop, &sockets));
    using namespace SignedMastheads;
    // This file exists and is built like the fixture's masthead but is signed by another owner and
    // registrar, so the failure cannot come from a missing file as in the first case.
    const std::string foreign =
        root.WriteFile("foreign.azqm", SignedByCLI(Entity(Part("Content-Type: text/plain\n", "x")),
                                                   "foreign-owner", "foreign-registrar"));
    EXPECT_ANY_THROW(ClientHttpServer(FileLocation(StdToUTF8Ref(foreign)), configuration, plugIns,
                                      stop, &sockets));
}

} // namespace
