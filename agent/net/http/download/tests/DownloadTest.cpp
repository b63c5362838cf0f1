// The download objects against the loopback relay (plain and TLS) and the scripted server: the
// statuses of every outcome, the relay's faults, the tunnel rewrite and the result texts.
#include "agent/net/http/download/Download.h"

#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/engine/RequestEngine.h"
#include "agent/net/relayio/HeaderHandler.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/LoopbackRelay.h"
#include "testing/ScriptedHttpServer.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using Testing::LoopbackRelay;
using Testing::LoopbackRelayOptions;
using Testing::ScriptedAnswer;
using Testing::ScriptedHttpServer;

const std::string theFilePath = "/sites/actionsite/1/fullsite";

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string Text(const UStringRef<UTF8>& text) {
    return UTF8ToStd(text);
}

URLPath PathOf(const std::string& text) {
    return URLPath(StdToUTF8Ref(text));
}

struct Outcome {
    TransportStatus status;
    std::string body;
};

// The relay of the whole suite: starting one takes a while.
class DownloadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { relay_ = new LoopbackRelay(); }
    static void TearDownTestSuite() {
        EXPECT_TRUE(WaitForRequestWorkers(std::chrono::seconds(10)));
        delete relay_;
        relay_ = nullptr;
    }
    void TearDown() override {
        relay_->ClearFaults();
        Download::SetPortRedirectionTunnel(0, 0);
    }

    std::string Url(bool tls, const std::string& path) const {
        return std::string(tls ? "https" : "http") +
               "://127.0.0.1:" + std::to_string(relay_->Port()) + path;
    }
    std::string Expected() const { return ReadAll(relay_->DeploymentFolder() + theFilePath); }

    Outcome Fetch(const std::string& url, GetStopFunctor& stop,
                  DownloadProgress progress = nullptr) {
        const std::string target = folder_.Child("target");
        Download download(PathOf(url));
        unsigned long long bytes = 0;
        Outcome outcome;
        outcome.status = download.DoDownload(FileLocation(StdToUTF8Ref(target)), bytes, false,
                                             handler_, auth_, progress, stop);
        outcome.body = ReadAll(target);
        return outcome;
    }
    Outcome Fetch(const std::string& url) {
        GetStopFunctor never;
        return Fetch(url, never);
    }

    static LoopbackRelay* relay_;
    Testing::TemporaryFolder folder_;
    HeaderHandler handler_{U8("DownloadTest")};
    AuthenticationHandler auth_;
};

LoopbackRelay* DownloadTest::relay_ = nullptr;

TEST_F(DownloadTest, DeploymentFileArrivesWhole) {
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        const std::string url = Url(tls, theFilePath);
        const Outcome outcome = Fetch(url);
        EXPECT_EQ(outcome.status.Code(), TransportStatus::StatusSuccess);
        EXPECT_EQ(Text(outcome.status.TransportStatusHelperText()), url);
        EXPECT_EQ(Text(outcome.status.TransformedUrl().UText()), url);
        EXPECT_EQ(outcome.body, Expected());
        EXPECT_FALSE(outcome.body.empty());
    }
}

TEST_F(DownloadTest, NotFoundIsAFailureWithTheHttpStatus) {
    const std::string url = Url(false, "/no/such/file");
    const Outcome outcome = Fetch(url);
    EXPECT_EQ(outcome.status.Code(), TransportStatus::StatusGeneralTransportFailure);
    EXPECT_EQ(outcome.status.HttpStatus(), 404u);
    EXPECT_EQ(Text(outcome.status.GetText().Ref()),
              "General transport failure.\n'" + url + "' http failure code 404");
}

// The relay's faults, over plain HTTP and over TLS.
TEST_F(DownloadTest, RelayFaults) {
    struct Case {
        const char* kind;
        std::vector<std::pair<std::string, std::string>> parameters;
        TransportStatus::TransportStatusCode plain, tls;
        unsigned httpStatus;
        const char* helperStart;
    };
    const auto failure = TransportStatus::StatusGeneralTransportFailure;
    const Case cases[] = {
        {"status", {{"status", "500"}}, failure, failure, 500, "'http"},
        {"reset-accept", {}, failure, TransportStatus::StatusSSLProtocolNotSupported, 0, nullptr},
        {"reset-head", {}, failure, failure, 0, "SOCKET RECEIVE (socket error -10)"},
        {"reset-body", {}, failure, failure, 0, "SOCKET RECEIVE (socket error -10)"},
        {"truncate", {}, failure, failure, 0, "SOCKET RECEIVE (socket error -10)"},
        {"chunked",
         {},
         TransportStatus::StatusOtherError,
         TransportStatus::StatusOtherError,
         0,
         "CHUNKED TRANSFER USED (socket error -29)"},
    };
    for (const bool tls : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.kind) + (tls ? " TLS" : " plain"));
            const std::string match = c.kind == std::string("reset-accept") ? "*" : theFilePath;
            relay_->ArmFault(match, c.kind, "1", c.parameters);
            const Outcome outcome = Fetch(Url(tls, theFilePath));
            relay_->ClearFaults();
            EXPECT_EQ(outcome.status.Code(), tls ? c.tls : c.plain);
            if (c.httpStatus) {
                EXPECT_EQ(outcome.status.HttpStatus(), c.httpStatus);
            }
            if (c.helperStart && (!tls || c.tls == c.plain)) {
                EXPECT_EQ(Text(outcome.status.TransportStatusHelperText())
                              .substr(0, std::string(c.helperStart).size()),
                          c.helperStart);
            }
        }
    }
    relay_->ArmFault(theFilePath, "chunked");
    EXPECT_EQ(Text(Fetch(Url(false, theFilePath)).status.GetText().Ref()),
              "Unknown Error Condition\nCHUNKED TRANSFER USED (socket error -29)");
}

// "Content-Length:1234" is read as 1234 (the blank after the colon is optional); the relay's body
// is shorter, so the answer ends before its announced length: a failure, as a truncated body is.
TEST_F(DownloadTest, AnnouncedLengthLongerThanTheBodyIsAFailure) {
    ASSERT_LT(Expected().size(), 1234u);
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        relay_->ArmFault(theFilePath, "bad-length");
        const Outcome outcome = Fetch(Url(tls, theFilePath));
        EXPECT_EQ(outcome.status.Code(), TransportStatus::StatusGeneralTransportFailure);
        EXPECT_EQ(Text(outcome.status.TransportStatusHelperText()),
                  "SOCKET RECEIVE (socket error -10)");
    }
}

std::atomic<bool> theBodyStarted{false};
bool NoteBody(const UStringRef<UTF8>& stage) {
    if (Text(stage) == "Receiving data") theBodyStarted = true;
    return true;
}
class StopOnceBodyStarted : public GetStopFunctor {
public:
    bool GetStop() override { return theBodyStarted.load(); }
};

TEST_F(DownloadTest, StopMidBodyCancelsAtOnce) {
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        theBodyStarted = false;
        relay_->ArmFault(theFilePath, "trickle", "1", {{"bytes", "100"}, {"ms", "200"}});
        StopOnceBodyStarted stop;
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = Fetch(Url(tls, theFilePath), stop, NoteBody);
        EXPECT_EQ(outcome.status.Code(), TransportStatus::StatusUserInterrupted);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        relay_->ClearFaults();
    }
}

TEST_F(DownloadTest, ForcedHttpsGoesOverTlsOnTheUrlsPort) {
    auth_.ClientCredentials().forceHttps = true;
    const std::string url = Url(false, theFilePath);
    const Outcome outcome = Fetch(url);
    EXPECT_EQ(outcome.status.Code(), TransportStatus::StatusSuccess);
    EXPECT_EQ(outcome.body, Expected());
    const auto requests = relay_->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_TRUE(requests.back().tls);
}

// Through a proxy: a CONNECT (answered once with a Basic challenge) opens a tunnel that carries
// TLS to the relay. 127.0.0.2 is not a local name, so the proxy is used.
TEST_F(DownloadTest, ConnectTunnelCarriesTlsToTheRelay) {
    ScriptedHttpServer proxy;
    ScriptedAnswer challenge = ScriptedAnswer::Status(407, "Proxy Authentication Required");
    challenge.headers.push_back("Proxy-Authenticate: Basic realm=\"proxy\"");
    challenge.headers.push_back("Proxy-Connection: Keep-Alive");
    challenge.keepOpen = true;
    proxy.Script(challenge);
    proxy.Script(ScriptedAnswer::Tunnel(relay_->Port()));
    auth_.Set(U8("pu"), U8("pp"), U8(""), U8(""), U8(""), U8("127.0.0.1"), proxy.Port(), false,
              false, ResolveHostAddressesOrderingMode::IPV4ThenIPV6);
    const std::string url = "https://127.0.0.2:" + std::to_string(relay_->Port()) + theFilePath;
    const Outcome outcome = Fetch(url);
    EXPECT_EQ(outcome.status.Code(), TransportStatus::StatusSuccess)
        << Text(outcome.status.GetText().Ref());
    EXPECT_EQ(outcome.body, Expected());
    const auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "CONNECT");
    EXPECT_EQ(requests[0].target, "127.0.0.2:" + std::to_string(relay_->Port()));
    EXPECT_EQ(requests[1].Header("Proxy-Authorization"), "Basic cHU6cHA=");
    EXPECT_EQ(proxy.Connections(), 1);
    const auto relayed = relay_->Requests();
    ASSERT_FALSE(relayed.empty());
    EXPECT_TRUE(relayed.back().tls);
    EXPECT_EQ(relayed.back().path, theFilePath);
    EXPECT_EQ(relayed.back().target, theFilePath);
    EXPECT_FALSE(relayed.back().Header("Proxy-Authorization"));
    EXPECT_FALSE(relayed.back().Header("Proxy-Connection"));
}

TEST_F(DownloadTest, TlsToARelayThatSpeaksNone) {
    LoopbackRelayOptions options;
    options.tls = "off";
    LoopbackRelay plainOnly(options);
    Download download(
        PathOf("https://127.0.0.1:" + std::to_string(plainOnly.Port()) + theFilePath));
    unsigned long long bytes = 0;
    GetStopFunctor never;
    const TransportStatus status =
        download.DoDownload(FileLocation(StdToUTF8Ref(folder_.Child("t"))), bytes, false, handler_,
                            auth_, nullptr, never);
    EXPECT_EQ(status.Code(), TransportStatus::StatusSSLProtocolNotSupported);
    EXPECT_EQ(Text(status.GetText().Ref()), "SSL protocol not supported.");
}

TEST_F(DownloadTest, UploadIsPostedWhole) {
    std::string content;
    for (int i = 0; i < 1000; ++i)
        content += static_cast<char>(i % 251);
    const std::string upload = folder_.WriteFile("upload", content);
    const std::string url =
        Url(false, "/cgi-bin/vavoravozovu/postfile.exe?Upl=a.bin&range=0,999,1000");
    Download download(PathOf(url), FileLocation(StdToUTF8Ref(upload)));
    unsigned long long bytes = 0;
    GetStopFunctor never;
    const TransportStatus status =
        download.DoDownload(FileLocation(StdToUTF8Ref(folder_.Child("reply"))), bytes, false,
                            handler_, auth_, nullptr, never);
    EXPECT_EQ(status.Code(), TransportStatus::StatusSuccess) << Text(status.GetText().Ref());
    EXPECT_EQ(ReadAll(relay_->UploadPath("Upl", "a.bin")), content);
}

TEST_F(DownloadTest, UploadWithoutItsFileFailsBeforeConnecting) {
    ScriptedHttpServer server;
    Download download(PathOf(server.Url("/postfile.exe")),
                      FileLocation(StdToUTF8Ref(folder_.Child("missing"))));
    unsigned long long bytes = 0;
    GetStopFunctor never;
    const TransportStatus status =
        download.DoDownload(FileLocation(StdToUTF8Ref(folder_.Child("reply"))), bytes, false,
                            handler_, auth_, nullptr, never);
    EXPECT_EQ(status.Code(), TransportStatus::StatusGeneralTransportFailure);
    EXPECT_EQ(Text(status.TransportStatusHelperText()), "NOFILE (socket error -4)");
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(DownloadTest, TunnelRewritesOnlyHttpUrlsOnItsSourcePort) {
    Download::SetPortRedirectionTunnel(80, 443);
    struct Case {
        const char* given;
        const char* expected;
    };
    const Case cases[] = {
        {"http://relay:80/a?b", "https://relay:443/a?b"},
        {"http://relay/a", "http://relay/a"},
        {"http://relay:8080/a", "http://relay:8080/a"},
        {"https://relay:80/a", "https://relay:80/a"},
    };
    for (const Case& c : cases) {
        Download download(PathOf(c.given));
        EXPECT_EQ(Text(download.Url().UText()), c.expected);
    }
    Download::SetPortRedirectionTunnel(52311, 0);
    Download unchanged(PathOf("http://relay:52311/a"));
    EXPECT_EQ(Text(unchanged.Url().UText()), "http://relay:52311/a");
}

TEST_F(DownloadTest, TunnelledUrlIsTheOneTransferred) {
    ScriptedHttpServer server;
    server.Script(ScriptedAnswer::Status(200, "OK", "moved"));
    Download::SetPortRedirectionTunnel(1, server.Port());
    // Port 1 is rewritten to the server's port over TLS; the server speaks none.
    const Outcome outcome = Fetch("http://127.0.0.1:1/x");
    EXPECT_EQ(Text(outcome.status.TransformedUrl().UText()),
              "https://127.0.0.1:" + std::to_string(server.Port()) + "/x");
    EXPECT_EQ(server.Connections(), 1);
}

TEST(TransportStatusOfResultTest, Table) {
    const URL url(U8("http://relay/x"));
    struct Case {
        int code, http;
        TransportStatus::TransportStatusCode status;
        const char* text;
    };
    const Case cases[] = {
        {0, 200, TransportStatus::StatusSuccess, "http://relay/x"},
        {0, 204, TransportStatus::StatusGeneralTransportFailure,
         "'http://relay/x' http failure code 204"},
        {-100, 0, TransportStatus::StatusUserInterrupted, ""},
        {-28, 0, TransportStatus::StatusGeneralTransportFailure, "socket timeout error"},
        {-27, 0, TransportStatus::StatusSocketHung, ""},
        {-22, 0, TransportStatus::StatusInvalidURL, "too many redirects"},
        {-20, 0, TransportStatus::StatusInvalidURL, "missing url"},
        {-14, 0, TransportStatus::StatusSSLProtocolNotSupported, ""},
        {-2, 0, TransportStatus::StatusInvalidURL, "http://relay/x"},
        {-13, 0, TransportStatus::StatusGeneralTransportFailure, "SSL3 (socket error -13)"},
        {-17, 0, TransportStatus::StatusOtherError, "Unknown (socket error -17)"},
        {-24, 0, TransportStatus::StatusOtherError, "THREAD EXCEPTION (socket error -24)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const TransportStatus status = TransportStatusOfResult(c.code, c.http, url);
        EXPECT_EQ(status.Code(), c.status);
        EXPECT_EQ(Text(status.TransportStatusHelperText()), c.text);
    }
    EXPECT_EQ(Text(TransportStatusOfResult(-14, 0, url).GetText().Ref()),
              "SSL protocol not supported.");
}

TEST(MakeSocketErrorTest, NamesAndUnknownCodes) {
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {-9, "SOCKET SEND (socket error -9)"},     {-17, "Unknown (socket error -17)"},
        {-21, "PROXY CONNECT (socket error -21)"}, {-24, "THREAD EXCEPTION (socket error -24)"},
        {5, "Unknown (socket error 5)"},           {-100, "CANCEL (socket error -100)"},
        {-102, "Unknown (socket error -102)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(MakeSocketError(c.code).Ref()), c.text);
}

} // namespace
