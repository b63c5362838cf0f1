// The GET engine with a recording handler against a small scripted server on 127.0.0.1 (one
// scripted answer per connection) and against the loopback relay over TLS: schemes, bodies and
// their lengths, challenges, redirects and the credentials they carry, a head too long and a
// server that stalls.
#include "agent/net/http/get/HttpGet.h"

#include "agent/crypto/certificates/Certificates.h"
#include "agent/crypto/stores/CertificateStores.h"
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/handlers/HttpHandlerBase.h"
#include "agent/net/http/tls/HttpsTrustSettings.h"
#include "foundation/io/errorfamily/HttpErrors.h"
#include "foundation/io/errorfamily/Http_err_SSL.h"
#include "foundation/text/messages/MessageFields.h"
#include "testing/LoopbackRelay.h"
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

// Answers the n-th connection with the n-th script entry and closes it; an entry "<stall>" holds
// the connection without answering until the server is destroyed. Every request head is kept.
class ScriptedServer {
public:
    ScriptedServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        socklen_t size = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    explicit ScriptedServer(std::vector<std::string> answers) : ScriptedServer() {
        Play(std::move(answers));
    }
    ~ScriptedServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }

    // Starts answering connections with `answers`, once.
    void Play(std::vector<std::string> answers) {
        answers_ = std::move(answers);
        thread_ = std::thread([this] { Serve(); });
    }

    std::uint16_t Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }

private:
    // Waits for the descriptor to be readable, at most until the server stops.
    bool WaitReadable(int descriptor) {
        for (int waited = 0; !stop_ && waited < 100; ++waited) {
            pollfd entry{descriptor, POLLIN, 0};
            if (::poll(&entry, 1, 100) > 0) return true;
        }
        return false;
    }

    void Serve() {
        for (const std::string& answer : answers_) {
            if (!WaitReadable(listener_)) return;
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) return;
            std::string head;
            char block[4096];
            while (head.find("\r\n\r\n") == std::string::npos && WaitReadable(connection)) {
                const ssize_t count = ::recv(connection, block, sizeof block, 0);
                if (count <= 0) break;
                head.append(block, static_cast<std::size_t>(count));
            }
            {
                std::lock_guard<std::mutex> hold(lock_);
                requests_.push_back(head);
            }
            if (answer == "<stall>") {
                while (!stop_)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            } else {
                for (std::size_t sent = 0; sent < answer.size();) {
                    const ssize_t count = ::send(connection, answer.data() + sent,
                                                 answer.size() - sent, MSG_NOSIGNAL);
                    if (count <= 0) break;
                    sent += static_cast<std::size_t>(count);
                }
            }
            ::shutdown(connection, SHUT_WR);
            ::close(connection);
        }
    }

    std::vector<std::string> answers_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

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
    void GetStop() override {}

    std::string head, body;
    unsigned long status = 0;
    unsigned long long length = 0;
    int headersProcessed = 0, receiveStarts = 0, receives = 0, receiveEnds = 0;
    std::vector<std::string> stages;

private:
    std::string url_;
};

std::string Answer(const std::string& statusLine, const std::string& fields,
                   const std::string& body) {
    return "HTTP/1.0 " + statusLine + "\r\n" + fields + "\r\n" + body;
}

AuthenticationHandler WithServerCredentials() {
    return AuthenticationHandler(U8(""), U8(""), U8(""), U8("user"), U8("secret"), U8(""), 0, false,
                                 false, ResolveHostAddressesOrderingMode::IPV4ThenIPV6);
}

constexpr TimeInterval testTimeout(5 * 1000000);

TEST(HttpGetTest, OnlyHttpAndHttpsAreFetched) {
    for (const char* url : {"ftp://127.0.0.1/file", "127.0.0.1/file", "gopher:x"}) {
        RecordingHandler handler(url);
        AuthenticationHandler auth;
        EXPECT_THROW(HttpGet(handler, auth, testTimeout, false), Http_err_PROTOCOL) << url;
    }
}

TEST(HttpGetTest, ABodyArrivesWholeWithItsHead) {
    ScriptedServer server({Answer("200 OK", "Content-Length: 5\r\nX-Thing: A\r\n", "hello")});
    RecordingHandler handler(server.Url(""));
    AuthenticationHandler auth;
    HttpGet(handler, auth, testTimeout, false);
    EXPECT_EQ(handler.status, 200u);
    EXPECT_EQ(handler.length, 5u);
    EXPECT_EQ(handler.body, "hello");
    EXPECT_NE(handler.head.find("x-thing: a"), std::string::npos) << handler.head;
    EXPECT_EQ(handler.receiveStarts, 1);
    EXPECT_EQ(handler.receiveEnds, 1);
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // No path: "/" is asked for; the handler's field is sent.
    EXPECT_EQ(requests[0].substr(0, 16), "GET / HTTP/1.0\r\n");
    EXPECT_NE(requests[0].find("X-Test: yes\r\n"), std::string::npos) << requests[0];
}

TEST(HttpGetTest, AnEmptyBodyStartsAndEndsOnce) {
    ScriptedServer server({Answer("200 OK", "Content-Length: 0\r\n", "")});
    RecordingHandler handler(server.Url("/empty"));
    AuthenticationHandler auth;
    HttpGet(handler, auth, testTimeout, false);
    EXPECT_EQ(handler.receiveStarts, 1);
    EXPECT_EQ(handler.receiveEnds, 1);
    EXPECT_EQ(handler.receives, 0);
}

TEST(HttpGetTest, BodiesThatBreakTheirTermsFail) {
    {
        ScriptedServer server(
            {Answer("200 OK", "Transfer-Encoding: chunked\r\n", "5\r\nhello\r\n0\r\n\r\n")});
        RecordingHandler handler(server.Url("/chunked"));
        AuthenticationHandler auth;
        EXPECT_THROW(HttpGet(handler, auth, testTimeout, false), Http_err_CHUNKED_TRANSFER);
    }
    {
        ScriptedServer server(
            {Answer("200 OK", "Content-Length: 1000\r\n", std::string(600, 'x'))});
        RecordingHandler handler(server.Url("/short"));
        AuthenticationHandler auth;
        EXPECT_THROW(HttpGet(handler, auth, testTimeout, false), Http_err_SHORT_RESPONSE);
        EXPECT_EQ(handler.body.size(), 600u);
    }
}

TEST(HttpGetTest, AServerChallengeIsAnsweredOnce) {
    const std::string challenge =
        Answer("401 Unauthorized", "WWW-Authenticate: Basic realm=\"r\"\r\n", "");
    {
        ScriptedServer server({challenge, Answer("200 OK", "Content-Length: 2\r\n", "ok")});
        RecordingHandler handler(server.Url("/protected"));
        AuthenticationHandler auth = WithServerCredentials();
        HttpGet(handler, auth, testTimeout, false);
        EXPECT_EQ(handler.body, "ok");
        const std::vector<std::string> requests = server.Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].find("Authorization:"), std::string::npos);
        EXPECT_NE(requests[1].find("Authorization: Basic dXNlcjpzZWNyZXQ=\r\n"), std::string::npos)
            << requests[1];
    }
    {
        ScriptedServer server({challenge, challenge});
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
    ScriptedServer first, other;
    first.Play({Answer("401 Unauthorized", "WWW-Authenticate: Basic realm=\"r\"\r\n", ""),
                Answer("302 Found", "Location: " + first.Url("/again") + "\r\n", ""),
                Answer("302 Found", "Location: " + other.Url("/file") + "\r\n", "")});
    other.Play({Answer("200 OK", "Content-Length: 5\r\n", "there")});
    RecordingHandler handler(first.Url("/start"));
    AuthenticationHandler auth = WithServerCredentials();
    HttpGet(handler, auth, testTimeout, false);
    EXPECT_EQ(handler.body, "there");
    const std::vector<std::string> asked = first.Requests();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2].substr(0, 21), "GET /again HTTP/1.0\r\n");
    EXPECT_NE(asked[2].find("Authorization: Basic"), std::string::npos) << asked[2];
    const std::vector<std::string> redirected = other.Requests();
    ASSERT_EQ(redirected.size(), 1u);
    EXPECT_EQ(redirected[0].substr(0, 20), "GET /file HTTP/1.0\r\n");
    EXPECT_EQ(redirected[0].find("Authorization:"), std::string::npos) << redirected[0];
}

TEST(HttpGetTest, FiveRedirectsAreFollowedNotSix) {
    for (int redirects : {5, 6}) {
        SCOPED_TRACE(redirects);
        ScriptedServer server;
        std::vector<std::string> answers;
        for (int i = 0; i < redirects; ++i)
            answers.push_back(Answer("301 Moved", "Location: " + server.Url("/loop") + "\r\n", ""));
        answers.push_back(Answer("200 OK", "Content-Length: 3\r\n", "end"));
        server.Play(answers);
        RecordingHandler handler(server.Url("/loop"));
        AuthenticationHandler auth;
        if (redirects == 5) {
            HttpGet(handler, auth, testTimeout, false);
            EXPECT_EQ(handler.body, "end");
        } else {
            EXPECT_THROW(HttpGet(handler, auth, testTimeout, false), Http_err_URL_REDIRECTION);
        }
    }
}

TEST(HttpGetTest, OnlyTrueRedirectsAreFollowed) {
    for (const char* status : {"304 Not Modified", "305 Use Proxy", "308 Permanent Redirect"}) {
        SCOPED_TRACE(status);
        ScriptedServer server(
            {Answer(status, "Location: /elsewhere\r\nContent-Length: 4\r\n", "here")});
        RecordingHandler handler(server.Url("/"));
        AuthenticationHandler auth;
        HttpGet(handler, auth, testTimeout, false);
        EXPECT_EQ(handler.status, static_cast<unsigned long>(std::stoul(status)));
        EXPECT_EQ(handler.body, "here");
    }
    // A redirect without a location fails at once.
    ScriptedServer server({Answer("302 Found", "", "")});
    RecordingHandler handler(server.Url("/"));
    AuthenticationHandler auth;
    EXPECT_THROW(HttpGet(handler, auth, testTimeout, false), Http_err_URL_REDIRECTION);
}

// A head of a megabyte that never ends is refused long before the watchdog's limit.
TEST(HttpGetTest, AnEndlessHeadFails) {
    std::string head = "HTTP/1.0 200 OK\r\n";
    while (head.size() < 1024 * 1024)
        head += "X-Filler: " + std::string(100, 'f') + "\r\n";
    ScriptedServer server({head + "\r\nbody"});
    RecordingHandler handler(server.Url("/"));
    AuthenticationHandler auth;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(HttpGet(handler, auth, testTimeout, false), Http_err_SOCKET_RECEIVE);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(handler.headersProcessed, 0);
}

// A server that accepts and says nothing: the socket's time-out ends the read.
TEST(HttpGetTest, AStalledServerEndsTheTransfer) {
    ScriptedServer server({"<stall>"});
    RecordingHandler handler(server.Url("/"));
    AuthenticationHandler auth;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(HttpGet(handler, auth, TimeInterval(1000000), false), Http_err_SOCKET_RECEIVE);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(HttpGetTest, ANameOrAPortWithoutServerFails) {
    std::string url;
    {
        ScriptedServer gone;
        url = gone.Url("/");
    }
    RecordingHandler refused(url);
    AuthenticationHandler auth;
    EXPECT_THROW(HttpGet(refused, auth, testTimeout, false), Http_err_SOCKET_CONNECT);
    RecordingHandler noHost("http:///path");
    EXPECT_THROW(HttpGet(noHost, auth, testTimeout, false), Http_err_BAD_SERVERNAME);
}

class HttpGetRelayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { relay = std::make_unique<Testing::LoopbackRelay>(); }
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
    RecordingHandler handler(HttpsUrl("/no-such-file"));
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

} // namespace
