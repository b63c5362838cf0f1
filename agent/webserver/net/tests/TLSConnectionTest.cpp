// The server's TLS on the loopback against a test client: protocol versions with and without
// tls12Only, never TLS 1.3, the server's cipher order, ECDHE for a client of the server's own
// suites, the ffdhe3072 group for a DHE-only client (where the TLS library offers DHE), a client
// without a shared suite refused, renegotiation refused, client certificates asked for but never
// required or judged here, an explicit cipher list that leaves nothing, per-context session id
// contexts, a record that arrives in halves, and how each kind of failure of a connection call
// surfaces. A test whose suites the library or the machine's policy does not offer skips.
#include "agent/crypto/keys/Keys.h"
#include "agent/net/http/tls/TlsLibrary.h"
#include "agent/net/relayio/SocketErrors.h"
#include "agent/webserver/config/TLSServerContext.h"
#include "agent/webserver/config/tests/RecordingLogger.h"
#include "agent/webserver/net/AutoSSL_CTX.h"
#include "agent/webserver/net/SSLErrors.h"
#include "agent/webserver/net/tests/NetTestSupport.h"
#include "agent/webserver/tls/TLSCipherList.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "testing/TlsOffers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

constexpr int cTLS1_0 = 0x0301;
constexpr int cTLS1_1 = 0x0302;
constexpr int cTLS1_2 = 0x0303;
constexpr int cTLS1_3 = 0x0304;
constexpr int cDiffieHellmanKey = 28; // EVP_PKEY_DH

using Step = Testing::TlsTestClient::Step;

class TLSConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        MarkCryptoInitialised();
        configuration.SetDefaults();
    }

    // The test CA's relay certificate chain and key, with the default or the given list.
    std::shared_ptr<ssl_ctx_st> Context(bool tls12Only, const char* ciphers = nullptr) {
        const FileLocation chain = TestLocation(Testing::TestCAFile("relay-tls-chain", ".pem"));
        const FileLocation key = TestLocation(Testing::TestCAFile("relay-tls", ".key"));
        if (!ciphers) return MakeSharedSslContext(chain, key, tls12Only, true);
        return MakeSharedSslContext(
            chain, key, AutoNullTerminated<Local8Bit>(EncodingCast<UStringRef<Local8Bit>>(ciphers)),
            tls12Only, true);
    }

    struct Connection {
        ConnectedSocket server;
        std::unique_ptr<Testing::TlsTestClient> client;
    };

    Connection Connect(std::shared_ptr<ssl_ctx_st> context,
                       const Testing::TlsTestClientOptions& options = {}) {
        Connection connection;
        const int descriptor = ConnectTo(listener.Port());
        connection.client = std::make_unique<Testing::TlsTestClient>(descriptor, options);
        connection.server = listener.Accept(std::move(context));
        return connection;
    }

    static Testing::TlsTestClientOptions Versions(int minimum, int maximum) {
        Testing::TlsTestClientOptions options;
        options.minimumVersion = minimum;
        options.maximumVersion = maximum;
        options.securityLevelZero = minimum < cTLS1_2;
        return options;
    }

    // A client of `clientSuites` against the relay certificate's context with `serverSuites` (the
    // default list when null): the server's accept fails for want of a shared suite, and so does
    // the client's handshake.
    void ExpectRefused(const char* clientSuites, const char* serverSuites) {
        if (const std::string why = Testing::TlsOffers::Suites(clientSuites); !why.empty())
            GTEST_SKIP() << why;
        Testing::TlsTestClientOptions options = Versions(cTLS1_2, cTLS1_2);
        options.ciphers = clientSuites;
        Connection connection = Connect(Context(true, serverSuites), options);
        try {
            DriveHandshake(connection.server, *connection.client);
            ADD_FAILURE() << clientSuites << " was accepted";
        } catch (const SSL_accept_Failed& error) {
            EXPECT_NE(std::string(error.what()).find("no shared cipher"), std::string::npos)
                << error.what();
        }
        EXPECT_EQ(connection.client->Handshake(), Step::Failed);
    }

    RecordingLogger logger;
    HTTPServerConfiguration configuration;
    LoopbackListener listener{configuration};
};

TEST_F(TLSConnectionTest, Tls12OnlyRefusesTls11AndSpeaksTls12) {
    Connection old = Connect(Context(true), Versions(cTLS1_1, cTLS1_1));
    EXPECT_THROW(DriveHandshake(old.server, *old.client), SSL_accept_Failed);

    Connection current = Connect(Context(true), Versions(cTLS1_2, cTLS1_2));
    ASSERT_EQ(DriveHandshake(current.server, *current.client), Step::Done);
    EXPECT_EQ(current.client->Version(), cTLS1_2);
    EXPECT_TRUE(current.server.HasTLS());
}

// TLS 1.0 has only suites with a SHA-1 MAC, which the default list leaves out: the broad list.
TEST_F(TLSConnectionTest, WithoutTls12OnlyTls10IsSpoken) {
    const std::shared_ptr<ssl_ctx_st> broad = Context(false, TlsLibrary::cBroaderCiphers);
    Connection connection = Connect(broad, Versions(cTLS1_0, cTLS1_0));
    ASSERT_EQ(DriveHandshake(connection.server, *connection.client), Step::Done);
    EXPECT_EQ(connection.client->Version(), cTLS1_0);
}

// The client's lower bound is its own, not the machine policy's, which may ask for TLS 1.3 alone.
TEST_F(TLSConnectionTest, NeverTls13) {
    for (const bool tls12Only : {true, false}) {
        Connection connection = Connect(Context(tls12Only), Versions(cTLS1_2, cTLS1_3));
        ASSERT_EQ(DriveHandshake(connection.server, *connection.client), Step::Done);
        EXPECT_EQ(connection.client->Version(), cTLS1_2) << tls12Only;
    }
    Connection only13 = Connect(Context(true), Versions(cTLS1_3, cTLS1_3));
    EXPECT_THROW(DriveHandshake(only13.server, *only13.client), SSL_accept_Failed);
}

TEST_F(TLSConnectionTest, TheServersCipherOrderWins) {
    // With either suite missing, the order would be no choice.
    const std::string both = "ECDHE-RSA-AES128-GCM-SHA256:ECDHE-RSA-AES256-GCM-SHA384";
    if (const std::string why = Testing::TlsOffers::Suites(both); !why.empty()) GTEST_SKIP() << why;
    Testing::TlsTestClientOptions options = Versions(cTLS1_2, cTLS1_2);
    options.ciphers = both;
    Connection connection =
        Connect(Context(true, "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-RSA-AES128-GCM-SHA256"), options);
    ASSERT_EQ(DriveHandshake(connection.server, *connection.client), Step::Done);
    EXPECT_EQ(connection.client->CipherName(), "ECDHE-RSA-AES256-GCM-SHA384");
}

// The server's own list prefers ECDHE, so a client of the same suites never needs DHE, which a
// TLS library or a machine's policy may lack.
TEST_F(TLSConnectionTest, AClientOfTheServersOwnSuitesGetsECDHE) {
    Testing::TlsTestClientOptions options = Versions(cTLS1_2, cTLS1_2);
    options.ciphers = TLSCipherList::cDefaultCiphersCString;
    Connection connection = Connect(Context(true), options);
    ASSERT_EQ(DriveHandshake(connection.server, *connection.client), Step::Done);
    EXPECT_EQ(connection.client->CipherName().rfind("ECDHE-RSA-", 0), 0u)
        << connection.client->CipherName();
    AutoEVP_PKEY key(connection.client->ServerTemporaryKey());
    ASSERT_NE(key.Get(), nullptr);
    EXPECT_NE(Crypto().EVP_PKEY_id(key.Get()), cDiffieHellmanKey) << "an elliptic-curve key";
}

TEST_F(TLSConnectionTest, ADHEOnlyClientGetsThe3072BitGroup) {
    const char* dhe = "DHE-RSA-AES256-GCM-SHA384";
    if (const std::string why = Testing::TlsOffers::Suites(dhe); !why.empty()) GTEST_SKIP() << why;
    Testing::TlsTestClientOptions options = Versions(cTLS1_2, cTLS1_2);
    options.ciphers = dhe;
    Connection connection = Connect(Context(true), options);
    ASSERT_EQ(DriveHandshake(connection.server, *connection.client), Step::Done);
    EXPECT_EQ(connection.client->CipherName(), dhe);
    AutoEVP_PKEY key(connection.client->ServerTemporaryKey());
    ASSERT_NE(key.Get(), nullptr);
    EXPECT_EQ(Crypto().EVP_PKEY_id(key.Get()), cDiffieHellmanKey) << "a Diffie-Hellman key";
    EXPECT_EQ(Crypto().EVP_PKEY_size(key.Get()), 384) << "3072 bits";
}

// A client that shares no suite with the server's list is refused at the hello: RSA key exchange
// against the default list.
TEST_F(TLSConnectionTest, AClientWithoutASharedSuiteIsRefused) {
    ExpectRefused("AES256-GCM-SHA384", nullptr);
}

// A server whose TLS library or policy lacks DHE meets a DHE-only client so.
TEST_F(TLSConnectionTest, ADHEOnlyClientIsRefusedByAListWithoutDHE) {
    ExpectRefused("DHE-RSA-AES256-GCM-SHA384", "ECDHE-RSA-AES256-GCM-SHA384");
}

TEST_F(TLSConnectionTest, RenegotiationIsRefused) {
    Connection connection = Connect(Context(true), Versions(cTLS1_2, cTLS1_2));
    ASSERT_EQ(DriveHandshake(connection.server, *connection.client), Step::Done);
    ASSERT_TRUE(connection.client->StartRenegotiation());
    // The server answers the new hello with its refusal, which ends the client's attempt.
    EXPECT_EQ(DriveHandshake(connection.server, *connection.client), Step::Failed);
}

TEST_F(TLSConnectionTest, ClientCertificatesAreAskedForButNeverRequiredOrJudged) {
    const struct {
        const char* certificate;
        const char* key;
        bool sent;
        // The certificates sent behind the client's own.
        int chain;
    } cases[] = {
        {nullptr, nullptr, false, 0},
        {"root", "root", true, 0},                   // self-signed
        {"expired-registrar", "registrar", true, 0}, // expired in 2001
        {"peer-chain", "peer", true, 1},             // a client certificate with its authority
    };
    for (const auto& c : cases) {
        Testing::TlsTestClientOptions options = Versions(cTLS1_2, cTLS1_2);
        if (c.certificate) {
            options.certificateFile = Testing::TestCAFile(c.certificate, ".pem");
            options.keyFile = Testing::TestCAFile(c.key, ".key");
        }
        Connection connection = Connect(Context(true), options);
        ASSERT_EQ(DriveHandshake(connection.server, *connection.client), Step::Done)
            << (c.certificate ? c.certificate : "none");
        EXPECT_EQ(connection.server.GetClientCertificate().Get() != nullptr, c.sent);
        OPENSSL_STACK* chain = connection.server.GetClientCertificateChain();
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ(Crypto().sk_num(chain), c.chain);
    }
}

TEST_F(TLSConnectionTest, WithoutTheRequestNoCertificateIsAskedFor) {
    const std::shared_ptr<ssl_ctx_st> context =
        MakeSharedSslContext(TestLocation(Testing::TestCAFile("relay-tls-chain", ".pem")),
                             TestLocation(Testing::TestCAFile("relay-tls", ".key")), true, false);
    Testing::TlsTestClientOptions options = Versions(cTLS1_2, cTLS1_2);
    options.certificateFile = Testing::TestCAFile("owner", ".pem");
    options.keyFile = Testing::TestCAFile("owner", ".key");
    Connection connection = Connect(context, options);
    ASSERT_EQ(DriveHandshake(connection.server, *connection.client), Step::Done);
    EXPECT_EQ(connection.server.GetClientCertificate().Get(), nullptr);
}

TEST_F(TLSConnectionTest, AListThatLeavesNoCipherIsRefused) {
    EXPECT_THROW(
        CreateSSLContext(AutoNullTerminated<Local8Bit>(EncodingCast<UStringRef<Local8Bit>>("NOPE")),
                         true),
        SetSSLCipherListFailure);
    EXPECT_TRUE(CreateSSLContext(true));
    EXPECT_TRUE(CreateBroadSSLContext(false));
}

TEST_F(TLSConnectionTest, EachContextHasItsOwnSessionIdContext) {
    std::vector<std::string> contexts;
    for (int i = 0; i < 2; ++i) {
        Connection connection = Connect(Context(true), Versions(cTLS1_2, cTLS1_2));
        ASSERT_EQ(DriveHandshake(connection.server, *connection.client), Step::Done);
        unsigned length = 0;
        const unsigned char* bytes =
            TlsLibrary::SessionIdContext(connection.server.TLSObject(), &length);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(length, 16u);
        contexts.emplace_back(reinterpret_cast<const char*>(bytes), length);
    }
    EXPECT_NE(contexts[0], contexts[1]);
}

TEST_F(TLSConnectionTest, HalfARecordReadsNothingUntilTheRestArrives) {
    Connection connection = Connect(Context(true), Versions(cTLS1_2, cTLS1_2));
    ASSERT_EQ(DriveHandshake(connection.server, *connection.client), Step::Done);
    const std::string record = connection.client->SealRecord("hello");
    ASSERT_GT(record.size(), 10u);
    ASSERT_TRUE(connection.client->SendRaw(record.substr(0, record.size() / 2)));
    ASSERT_TRUE(SelectReadSocket(connection.server.Descriptor(), TimeInterval::Second() * 10));
    std::uint8_t bytes[64] = {};
    Buffer window(Data(bytes, sizeof bytes));
    EXPECT_EQ(connection.server.Read(window), 0u);
    EXPECT_EQ(window.Cursor(), bytes) << "the window is untouched";
    ASSERT_TRUE(connection.client->SendRaw(record.substr(record.size() / 2)));
    EXPECT_EQ(ServerReads(connection.server, [](const std::string& r) { return r.size() >= 5; }),
              "hello");
}

// The result check, one connection per outcome.
TEST_F(TLSConnectionTest, EachKindOfFailureSurfacesAsItsOwnClass) {
    // The peer's closing message.
    Connection closing = Connect(Context(true), Versions(cTLS1_2, cTLS1_2));
    ASSERT_EQ(DriveHandshake(closing.server, *closing.client), Step::Done);
    closing.client->CloseNotify();
    EXPECT_THROW(ServerReads(closing.server, [](const std::string&) { return false; }),
                 SocketClosedError);

    // A reset: a failed system call with nothing queued is the socket error of errno.
    Connection reset = Connect(Context(true), Versions(cTLS1_2, cTLS1_2));
    ASSERT_EQ(DriveHandshake(reset.server, *reset.client), Step::Done);
    const linger abort{1, 0};
    ::setsockopt(reset.client->Descriptor(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    reset.client.reset();
    try {
        ServerReads(reset.server, [](const std::string&) { return false; });
        ADD_FAILURE() << "the reset went unnoticed";
    } catch (const SocketError& error) {
        EXPECT_EQ(error.ErrorNumber(), ECONNRESET);
    }

    // Bytes that are no TLS at all: the call's own class.
    Connection garbage = Connect(Context(true));
    ASSERT_TRUE(garbage.client->SendRaw("get / HTTP/1.1\r\n\r\n"));
    EXPECT_THROW(ServerReads(garbage.server, [](const std::string&) { return false; }),
                 SSL_accept_Failed);
}

} // namespace
