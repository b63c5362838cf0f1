// The GET engine with a recording handler against the scripted loopback server and the loopback
// relay over TLS: schemes, bodies and their lengths, challenges of the server and a proxy,
// redirects and the credentials they carry, a CONNECT tunnel, a head too long and a server that
// stalls.
#include "agent/net/http/get/HttpGet.h"

#include "agent/crypto/CryptoInitialisationState.h"
#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/stores/CertificateStores.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/handlers/HttpHandlerBase.h"
#include "agent/net/http/tls/HttpsTrustSettings.h"
#include "agent/net/http/tls/TlsClientSession.h"
#include "agent/net/peers/WatchdogThread.h"
#include "foundation/io/errorfamily/HttpErrors.h"
#include "foundation/io/errorfamily/Http_err_SSL.h"
#include "foundation/text/messages/MessageFields.h"
#include "foundation/threads/tests/ThreadsGone.h"
#include "testing/LoopbackRelay.h"
#include "testing/LoopbackTlsServer.h"
#include "testing/ScriptedHttpServer.h"
#include "testing/TemporaryFolder.h"
#include "testing/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string GetTestText(UStringRef<UTF8> text) {
    return std::string(reinterpret_cast<const char*>(text.begin()),
                       reinterpret_cast<const char*>(text.end()));
}

UStringRef<UTF8> GetTestView(const std::string& text) {
    const auto* begin = reinterpret_cast<const UTF8::Unit*>(text.data());
    return UStringRef<UTF8>(begin, begin + text.size());
}

using Testing::ScriptedAnswer;
using Testing::ScriptedHttpServer;

// Every watchdog thread has really ended before the process exits.
class WatchdogThreadsEnd : public ::testing::Environment {
public:
    void SetUp() override { threads_ = Testing::ThreadCount(); }
    void TearDown() override {
        WatchdogThread::EndReadyThreads();
        EXPECT_TRUE(Testing::AwaitThreadCount(threads_));
    }

private:
    int threads_ = 0;
};
[[maybe_unused]] ::testing::Environment* const watchdogThreadsEnd =
    ::testing::AddGlobalTestEnvironment(new WatchdogThreadsEnd);

class RecordingHandler : public HttpHandlerBase {
public:
    explicit RecordingHandler(std::string url) : url_(std::move(url)) {}

    URL GetURL() const override { return URL(GetTestView(url_)); }
    void ProcessRequestHeader(MessageReceiver& receiver) override {
        PutEntireField(receiver, "X-Test", ConstData("yes"));
    }
    void ProcessResponseHeader(const UStringRef<UTF8>& text) override { head = GetTestText(text); }
    void SetHttpStatus(unsigned long value) override { status = value; }
    void SetContentLength(unsigned long long value) override { length = value; }
    void SetHeadersProcessed() override { ++headersProcessed; }
    void ReceiveStart() override { ++receiveStarts; }
    void Receive(ConstData bytes) override {
        ++receives;
        body.append(reinterpret_cast<const char*>(bytes.Start()), bytes.Size());
    }
    void ReceiveEnd() override { ++receiveEnds; }
    void ProgressSetMessage(const UStringRef<UTF8>& stage) override {
        stages.push_back(GetTestText(stage));
    }
    void GetStop() override {
        if (stopOnHead && headersProcessed) throw Stopped();
    }

    struct Stopped {};
    bool stopOnHead = false;

    std::string head, body;
    unsigned long status = 0;
    unsigned long long length = 0;
    int headersProcessed = 0, receiveStarts = 0, receives = 0, receiveEnds = 0;
    std::vector<std::string> stages;

private:
    std::string url_;
};

ScriptedAnswer WithHeaders(ScriptedAnswer answer, std::vector<std::string> headers) {
    answer.headers = std::move(headers);
    return answer;
}

ScriptedAnswer BasicChallenge() {
    return WithHeaders(ScriptedAnswer::Status(401, "Unauthorized"),
                       {"WWW-Authenticate: Basic realm=\"r\""});
}

AuthenticationHandler WithServerCredentials() {
    return AuthenticationHandler(U8(""), U8(""), U8(""), U8("user"), U8("secret"), U8(""), 0, false,
                                 false, ResolveHostAddressesOrderingMode::IPV4ThenIPV6);
}

constexpr TimeInterval testTimeout(5 * 1000000);

// A port beyond 65535 names no server; cut to 16 bits it would name another one.
TEST(HttpGetTest, APortOutOfRangeIsABadUrl) {
    ScriptedHttpServer server;
    server.Script(ScriptedAnswer::Status(200, "OK", "wrong server"));
    const std::string wrapped = std::to_string(65536 + server.Port());
    RecordingHandler handler("http://127.0.0.1:" + wrapped + "/file");
    AuthenticationHandler auth;
    EXPECT_THROW(HttpGet(handler, auth, testTimeout, false), Http_err_BAD_URL);
    EXPECT_TRUE(server.Requests().empty());
    // The same in a redirect's location.
    ScriptedHttpServer redirecting;
    redirecting.Script(ScriptedAnswer::Redirect(302, "http://127.0.0.1:" + wrapped + "/file"));
    RecordingHandler redirected(redirecting.Url("/start"));
    EXPECT_THROW(HttpGet(redirected, auth, testTimeout, false), Http_err_BAD_URL);
    EXPECT_TRUE(server.Requests().empty());
}

TEST(HttpGetTest, OnlyHttpAndHttpsAreFetched) {
    for (const char* url : {"ftp://127.0.0.1/file", "127.0.0.1/file", "gopher:x"}) {
        RecordingHandler handler(url);
        AuthenticationHandler auth;
        EXPECT_THROW(HttpGet(handler, auth, testTimeout, false), Http_err_PROTOCOL) << url;
    }
}

// An IPv6 literal's zone is escaped in a URL ("%25" for its '%', as in a peer's
// "https://[fe80::1%25eth0]:52311/..."): the connection is made to the address in that zone.
TEST(HttpGetTest, AnEscapedZoneOfAnIPv6LiteralIsConnectedTo) {
    ScriptedHttpServer server;
    server.Script(ScriptedAnswer::Status(200, "OK", "zoned"));
    // The IPv4-mapped form of the server's loopback address, in the loopback interface's zone.
    RecordingHandler handler("http://[::ffff:127.0.0.1%25lo]:" + std::to_string(server.Port()) +
                             "/file");
    AuthenticationHandler auth;
    HttpGet(handler, auth, testTimeout, false);
    EXPECT_EQ(handler.status, 200u);
    EXPECT_EQ(handler.body, "zoned");
    ASSERT_EQ(server.Requests().size(), 1u);
}

TEST(HttpGetTest, ABodyArrivesWholeWithItsHead) {
    ScriptedHttpServer server;
    server.Script(WithHeaders(ScriptedAnswer::Status(200, "OK", "hello"), {"X-Thing: A"}));
    RecordingHandler handler(server.Url(""));
    AuthenticationHandler auth;
    HttpGet(handler, auth, testTimeout, false);
    EXPECT_EQ(handler.status, 200u);
    EXPECT_EQ(handler.length, 5u);
    EXPECT_EQ(handler.body, "hello");
    EXPECT_NE(handler.head.find("x-thing: a"), std::string::npos) << handler.head;
    EXPECT_EQ(handler.receiveStarts, 1);
    EXPECT_EQ(handler.receiveEnds, 1);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // No path: "/" is asked for; the handler's field is sent.
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/");
    EXPECT_EQ(requests[0].Header("X-Test"), "yes");
}

TEST(HttpGetTest, AnEmptyBodyStartsAndEndsOnce) {
    ScriptedHttpServer server;
    server.Script(ScriptedAnswer::Status(200, "OK", ""));
    RecordingHandler handler(server.Url("/empty"));
    AuthenticationHandler auth;
    HttpGet(handler, auth, testTimeout, false);
    EXPECT_EQ(handler.receiveStarts, 1);
    EXPECT_EQ(handler.receiveEnds, 1);
    EXPECT_EQ(handler.receives, 0);
}

TEST(HttpGetTest, BodiesThatBreakTheirTermsFail) {
    {
        ScriptedHttpServer server;
        ScriptedAnswer chunked = ScriptedAnswer::Status(200, "OK", "hello, in chunks");
        chunked.chunked = true;
        server.Script(chunked);
        RecordingHandler handler(server.Url("/chunked"));
        AuthenticationHandler auth;
        EXPECT_THROW(HttpGet(handler, auth, testTimeout, false), Http_err_CHUNKED_TRANSFER);
    }
    {
        ScriptedHttpServer server;
        ScriptedAnswer shortBody = ScriptedAnswer::Status(200, "OK", std::string(600, 'x'));
        shortBody.contentLength = false;
        shortBody.headers = {"Content-Length: 1000"};
        server.Script(shortBody);
        RecordingHandler handler(server.Url("/short"));
        AuthenticationHandler auth;
        EXPECT_THROW(HttpGet(handler, auth, testTimeout, false), Http_err_SHORT_RESPONSE);
        EXPECT_EQ(handler.body.size(), 600u);
    }
}

TEST(HttpGetTest, AServerChallengeIsAnsweredOnce) {
    {
        ScriptedHttpServer server;
        server.Script(BasicChallenge());
        server.Script(ScriptedAnswer::Status(200, "OK", "ok"));
        RecordingHandler handler(server.Url("/protected"));
        AuthenticationHandler auth = WithServerCredentials();
        HttpGet(handler, auth, testTimeout, false);
        EXPECT_EQ(handler.body, "ok");
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_FALSE(requests[0].Header("Authorization"));
        EXPECT_EQ(requests[1].Header("Authorization"), "Basic dXNlcjpzZWNyZXQ=");
    }
    {
        ScriptedHttpServer server;
        server.Script(BasicChallenge());
        server.Script(BasicChallenge());
        RecordingHandler handler(server.Url("/protected"));
        AuthenticationHandler auth = WithServerCredentials();
        EXPECT_THROW(HttpGet(handler, auth, testTimeout, false), Http_err_AuthenticationFailed);
        // The challenges were not delivered.
        EXPECT_EQ(handler.headersProcessed, 0);
    }
}

// The credentials a server asked for go only to that server: a redirect on the same server keeps
// them, one to another port (another server) drops them.
TEST(HttpGetTest, ARedirectToAnotherServerDropsTheAuthorization) {
    ScriptedHttpServer first, other;
    first.Script(BasicChallenge());
    first.Script(ScriptedAnswer::Redirect(302, first.Url("/again")));
    first.Script(ScriptedAnswer::Redirect(302, other.Url("/file")));
    other.Script(ScriptedAnswer::Status(200, "OK", "there"));
    RecordingHandler handler(first.Url("/start"));
    AuthenticationHandler auth = WithServerCredentials();
    HttpGet(handler, auth, testTimeout, false);
    EXPECT_EQ(handler.body, "there");
    const auto asked = first.Requests();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2].target, "/again");
    EXPECT_TRUE(asked[2].Header("Authorization"));
    const auto redirected = other.Requests();
    ASSERT_EQ(redirected.size(), 1u);
    EXPECT_EQ(redirected[0].target, "/file");
    EXPECT_FALSE(redirected[0].Header("Authorization")) << redirected[0].head;
}

TEST(HttpGetTest, FiveRedirectsAreFollowedNotSix) {
    for (int redirects : {5, 6}) {
        SCOPED_TRACE(redirects);
        ScriptedHttpServer server;
        for (int i = 0; i < redirects; ++i)
            server.Script(
                ScriptedAnswer::Redirect(301, server.Url("/loop?n=" + std::to_string(i))));
        server.Script(ScriptedAnswer::Status(200, "OK", "end"));
        RecordingHandler handler(server.Url("/loop"));
        AuthenticationHandler auth;
        if (redirects == 5) {
            HttpGet(handler, auth, testTimeout, false);
            EXPECT_EQ(handler.body, "end");
            // The query of the location is asked for with its path.
            EXPECT_EQ(server.Requests().back().target, "/loop?n=4");
        } else {
            EXPECT_THROW(HttpGet(handler, auth, testTimeout, false), Http_err_URL_REDIRECTION);
        }
    }
}

TEST(HttpGetTest, OnlyTrueRedirectsAreFollowed) {
    for (int code : {304, 305, 308}) {
        SCOPED_TRACE(code);
        ScriptedHttpServer server;
        server.Script(
            WithHeaders(ScriptedAnswer::Status(code, "Other", "here"), {"Location: /elsewhere"}));
        RecordingHandler handler(server.Url("/"));
        AuthenticationHandler auth;
        HttpGet(handler, auth, testTimeout, false);
        EXPECT_EQ(handler.status, static_cast<unsigned long>(code));
        EXPECT_EQ(handler.body, "here");
        EXPECT_EQ(server.Requests().size(), 1u);
    }
    // A redirect without a location fails at once.
    ScriptedHttpServer server;
    server.Script(ScriptedAnswer::Status(302, "Found"));
    RecordingHandler handler(server.Url("/"));
    AuthenticationHandler auth;
    EXPECT_THROW(HttpGet(handler, auth, testTimeout, false), Http_err_URL_REDIRECTION);
}

// A head of a megabyte is refused long before the watchdog's limit.
TEST(HttpGetTest, AHugeHeadFails) {
    std::string head = "HTTP/1.0 200 OK\r\n";
    while (head.size() < 1024 * 1024)
        head += "X-Filler: " + std::string(100, 'f') + "\r\n";
    ScriptedHttpServer server;
    ScriptedAnswer answer = ScriptedAnswer::Status(200, "OK", "body");
    answer.rawHead = head + "\r\n";
    server.Script(answer);
    RecordingHandler handler(server.Url("/"));
    AuthenticationHandler auth;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(HttpGet(handler, auth, testTimeout, false), Http_err_SOCKET_RECEIVE);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(handler.headersProcessed, 0);
}

// Head lines without end: the transfer fails at the limit, with the connection closed.
TEST(HttpGetTest, AnEndlessHeadFailsAtTheLimit) {
    ScriptedHttpServer server;
    ScriptedAnswer endless = ScriptedAnswer::Status(200, "OK");
    endless.endlessHead = true;
    server.Script(endless);
    RecordingHandler handler(server.Url("/"));
    AuthenticationHandler auth;
    EXPECT_THROW(HttpGet(handler, auth, testTimeout, false), Http_err_SOCKET_RECEIVE);
    EXPECT_EQ(handler.headersProcessed, 0);
    EXPECT_LT(server.EndlessHeadBytes(), 16u << 20);
}

// Over TLS an answer without a length ends where the server ends the stream in order; a stream
// cut without TLS's closing message fails the transfer. An answer whose length has arrived is
// whole whatever follows.
TEST(HttpGetTest, AnAnswerWithoutALengthCutOverTlsFails) {
    using Testing::LoopbackTlsServer;
    const std::string body(6000, 'b');
    const std::string open = "HTTP/1.0 200 OK\r\n\r\n" + body;
    const std::string sized = "HTTP/1.0 200 OK\r\nContent-Length: 6000\r\n\r\n" + body;
    for (const auto& [answer, ending] : {std::pair{open, LoopbackTlsServer::Ending::CloseNotify},
                                         std::pair{sized, LoopbackTlsServer::Ending::Cut}}) {
        LoopbackTlsServer server(answer, ending);
        RecordingHandler handler(server.Url("/"));
        AuthenticationHandler auth;
        HttpGet(handler, auth, testTimeout, false);
        EXPECT_EQ(handler.status, 200u);
        EXPECT_EQ(handler.body, body);
        EXPECT_EQ(handler.receiveEnds, 1);
    }
    LoopbackTlsServer cut(open, LoopbackTlsServer::Ending::Cut);
    RecordingHandler handler(cut.Url("/"));
    AuthenticationHandler auth;
    EXPECT_THROW(HttpGet(handler, auth, testTimeout, false), Http_err_SOCKET_RECEIVE);
    EXPECT_EQ(handler.receiveEnds, 0);
}

// A server that accepts and says nothing: the socket's time-out ends the read.
TEST(HttpGetTest, AStalledServerEndsTheTransfer) {
    ScriptedHttpServer server;
    ScriptedAnswer late = ScriptedAnswer::Status(200, "OK", "late");
    late.delayHead = std::chrono::milliseconds(20000);
    server.Script(late);
    RecordingHandler handler(server.Url("/"));
    AuthenticationHandler auth;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(HttpGet(handler, auth, TimeInterval(1000000), false), Http_err_SOCKET_RECEIVE);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(HttpGetTest, ANameOrAPortWithoutServerFails) {
    std::string url;
    {
        ScriptedHttpServer gone;
        url = gone.Url("/");
    }
    RecordingHandler refused(url);
    AuthenticationHandler auth;
    EXPECT_THROW(HttpGet(refused, auth, testTimeout, false), Http_err_SOCKET_CONNECT);
    RecordingHandler noHost("http:///path");
    EXPECT_THROW(HttpGet(noHost, auth, testTimeout, false), Http_err_BAD_SERVERNAME);
}

// The handler's stop check raises its own exception, which ends the transfer as it is.
TEST(HttpGetTest, TheHandlersStopEndsTheTransfer) {
    ScriptedHttpServer server;
    server.Script(ScriptedAnswer::Status(200, "OK", std::string(100000, 'b')));
    RecordingHandler handler(server.Url("/big"));
    handler.stopOnHead = true;
    AuthenticationHandler auth;
    EXPECT_THROW(HttpGet(handler, auth, testTimeout, false), RecordingHandler::Stopped);
    EXPECT_EQ(handler.receiveEnds, 0);
    EXPECT_LT(handler.body.size(), 100000u);
}

AuthenticationHandler ThroughProxy(std::uint16_t port) {
    return AuthenticationHandler(U8("proxyuser"), U8("proxysecret"), U8(""), U8(""), U8(""),
                                 U8("127.0.0.1"), port, false, false,
                                 ResolveHostAddressesOrderingMode::IPV4ThenIPV6);
}

// A proxy that asks for its credentials on a connection it keeps open: its chunked answer is
// drained and the repeat goes over the same connection.
TEST(HttpGetTest, AProxyChallengeIsAnsweredOnTheKeptConnection) {
    ScriptedHttpServer proxy;
    ScriptedAnswer challenge = WithHeaders(
        ScriptedAnswer::Status(407, "Proxy Authentication Required", std::string(3000, 'd')),
        {"Proxy-Authenticate: Basic realm=\"p\"", "Proxy-Connection: Keep-Alive"});
    challenge.chunked = true;
    challenge.keepOpen = true;
    proxy.Script(challenge);
    proxy.Script(ScriptedAnswer::Status(200, "OK", "through"));
    RecordingHandler handler("http://downloads.example/file");
    AuthenticationHandler auth = ThroughProxy(proxy.Port());
    HttpGet(handler, auth, testTimeout, false);
    EXPECT_EQ(handler.body, "through");
    const auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "http://downloads.example/file");
    EXPECT_FALSE(requests[0].Header("Proxy-Authorization"));
    EXPECT_EQ(requests[1].Header("Proxy-Authorization"), "Basic cHJveHl1c2VyOnByb3h5c2VjcmV0");
    EXPECT_EQ(proxy.Connections(), 1);
}

TEST(HttpGetTest, ASecondProxyChallengeFails) {
    ScriptedHttpServer proxy;
    const ScriptedAnswer challenge =
        WithHeaders(ScriptedAnswer::Status(407, "Proxy Authentication Required"),
                    {"Proxy-Authenticate: Basic realm=\"p\""});
    proxy.Script(challenge);
    proxy.Script(challenge);
    RecordingHandler handler("http://downloads.example/file");
    AuthenticationHandler auth = ThroughProxy(proxy.Port());
    EXPECT_THROW(HttpGet(handler, auth, testTimeout, false), Http_err_AuthenticationFailed);
    EXPECT_TRUE(auth.CachedProxyAuthorization().IsEmpty());
}

class HttpGetRelayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The relay's certificate is checked against the revocation store, which wants the crypto
        // library marked initialised, as the agent's start-up does before its first connection.
        CryptoInitialisationState::The().MarkInitialized("libZELcrypto");
        relay = std::make_unique<Testing::LoopbackRelay>();
    }
    static void TearDownTestSuite() { relay.reset(); }
    void SetUp() override { ResetHttpsTrustSettings(); }

    static std::string HttpsUrl(const std::string& path) {
        return "https://127.0.0.1:" + std::to_string(relay->Port()) + path;
    }
    static AuthenticationHandler
    DeploymentAuthentication(std::initializer_list<const char*> roles) {
        AuthenticationHandler auth;
        ClientAuthenticationCredentials& credentials = auth.ClientCredentials();
        credentials.trustedStore = NewX509_STORE();
        for (const char* role : roles)
            AddToX509_STORE(credentials.trustedStore.Get(),
                            ReadX509File(FileLocation(EncodingCast<UStringRef<UTF8>>(
                                             Testing::TestCAFile(role, ".pem").c_str())))
                                .Get());
        credentials.checkServer = true;
        return auth;
    }

    static std::unique_ptr<Testing::LoopbackRelay> relay;
};

std::unique_ptr<Testing::LoopbackRelay> HttpGetRelayTest::relay;

TEST_F(HttpGetRelayTest, TheDeploymentsRelayIsRecognisedOverTls) {
    // The scheme's letter case does not matter.
    RecordingHandler handler("HTTPS://127.0.0.1:" + std::to_string(relay->Port()) +
                             "/no-such-file");
    AuthenticationHandler auth = DeploymentAuthentication({"root", "registrar", "owner"});
    HttpGet(handler, auth, testTimeout, false);
    EXPECT_EQ(handler.status, 404u);
    EXPECT_EQ(handler.body, "Not found\r\n");
    EXPECT_TRUE(auth.ClientCredentials().serverRecognised);
    const auto logged = relay->WaitForRequest(
        [](const Testing::RelayRequest& r) { return r.path == "/no-such-file"; },
        std::chrono::seconds(10));
    ASSERT_TRUE(logged);
    EXPECT_TRUE(logged->tls);
}

TEST_F(HttpGetRelayTest, AForeignRootEndsTheHandshakeWithTheCertificateError) {
    RecordingHandler handler(HttpsUrl("/x"));
    AuthenticationHandler auth = DeploymentAuthentication({"foreign-root"});
    EXPECT_THROW(HttpGet(handler, auth, testTimeout, false), X509VerifyGenericError);
    EXPECT_FALSE(auth.ClientCredentials().serverRecognised);
}

TEST_F(HttpGetRelayTest, ForcedHttpsUsesTlsOnTheUrlsPortExceptForDownloadActions) {
    for (bool downloadAction : {false, true}) {
        SCOPED_TRACE(downloadAction);
        const std::string path = downloadAction ? "/forced-plain" : "/forced-tls";
        RecordingHandler handler(relay->Url(path));
        AuthenticationHandler auth;
        auth.ClientCredentials().forceHttps = true;
        HttpGet(handler, auth, testTimeout, downloadAction);
        EXPECT_EQ(handler.status, 404u);
        const auto logged =
            relay->WaitForRequest([&](const Testing::RelayRequest& r) { return r.path == path; },
                                  std::chrono::seconds(10));
        ASSERT_TRUE(logged);
        EXPECT_EQ(logged->tls, !downloadAction);
    }
}

// HTTPS through a proxy: a CONNECT tunnel to the relay carries the TLS exchange.
TEST_F(HttpGetRelayTest, AProxyTunnelCarriesTlsToTheRelay) {
    ScriptedHttpServer proxy;
    proxy.Script(ScriptedAnswer::Tunnel(relay->Port()));
    const std::string port = std::to_string(relay->Port());
    RecordingHandler handler("https://relay.example:" + port + "/tunnelled");
    AuthenticationHandler auth = DeploymentAuthentication({"root", "registrar", "owner"});
    auth.Set(U8(""), U8(""), U8(""), U8(""), U8(""), U8("127.0.0.1"), proxy.Port(), false, false,
             ResolveHostAddressesOrderingMode::IPV4ThenIPV6);
    HttpGet(handler, auth, testTimeout, false);
    // Inside the tunnel the request line keeps the proxy's absolute form, which the relay
    // refuses: its answer came back over TLS all the same.
    EXPECT_EQ(handler.status, 400u);
    EXPECT_TRUE(auth.ClientCredentials().serverRecognised);
    const auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "CONNECT");
    EXPECT_EQ(requests[0].target, "relay.example:" + port);
    const auto logged = relay->WaitForRequest(
        [](const Testing::RelayRequest& r) {
            return r.event == "bad-request" &&
                   r.error.find("'https://relay.example:") != std::string::npos;
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(logged);
    EXPECT_TRUE(logged->tls);
}

// Two download jobs at once, each with its own bundle: a request verifies against the trust it
// carries, whatever the engine's process-wide setting names meanwhile (another job's bundle, or
// one that job's end has deleted).
TEST_F(HttpGetRelayTest, ADownloadCarriesItsOwnTrustPastTheProcessWideSetting) {
    const auto Location = [](const std::string& path) {
        return FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()));
    };
    Testing::TemporaryFolder folder;
    const DownloadTrust good{Location(Testing::TestCAFile("root", ".pem")), false};
    const DownloadTrust foreign{Location(Testing::TestCAFile("foreign-root", ".pem")), false};
    SetClientDownloadHttpsConf(Location(folder.Child("deleted-bundle.crt")), false);
    {
        RecordingHandler handler(HttpsUrl("/own-trust"));
        AuthenticationHandler auth;
        HttpGet(handler, auth, testTimeout, true, &good);
        EXPECT_EQ(handler.status, 404u);
    }
    SetClientDownloadHttpsConf(good.bundle, false);
    RecordingHandler handler(HttpsUrl("/foreign-trust"));
    AuthenticationHandler auth;
    EXPECT_ANY_THROW(HttpGet(handler, auth, testTimeout, true, &foreign));
    EXPECT_EQ(handler.status, 0u);
}

TEST_F(HttpGetRelayTest, ARelayWithoutTlsFailsTheHandshake) {
    Testing::LoopbackRelayOptions options;
    options.tls = "off";
    Testing::LoopbackRelay plain(options);
    RecordingHandler handler("https://127.0.0.1:" + std::to_string(plain.Port()) + "/x");
    AuthenticationHandler auth;
    try {
        HttpGet(handler, auth, testTimeout, false);
        ADD_FAILURE() << "no failure";
    } catch (const Http_err_SSL& error) {
        EXPECT_EQ(std::string(error.what()).rfind("SSL failed to complete the handshake: ", 0), 0u)
            << error.what();
    }
}

} // namespace
