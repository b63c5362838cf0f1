// The request engine against the scripted loopback server: plain exchanges, the retry layer's
// challenges and redirects, the caller's stall and stop handling, late workers, answers that end
// too early, and the crypto library's state of request threads when the process exits.
#include "agent/net/http/engine/RequestEngine.h"

#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/records/GetStopFunctor.h"
#include "agent/net/http/records/RequestResults.h"
#include "agent/net/relayio/HeaderHandler.h"
#include "agent/net/sockets/SocketBuilder.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/cryptoseam/CryptoBinding.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "testing/AddressSanitizer.h"
#include "testing/LoopbackRelay.h"
#include "testing/LoopbackTlsServer.h"
#include "testing/ScriptedHttpServer.h"
#include "testing/TemporaryFolder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using Testing::ScriptedAnswer;
using Testing::ScriptedHttpServer;

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

FileLocation Location(const std::string& path) {
    return FileLocation(StdToUTF8Ref(path));
}

URL MakeURL(const std::string& text) {
    return URL(StdToUTF8Ref(text));
}

TimeInterval Seconds(long long count) {
    return TimeInterval(count * 1000000LL);
}

class StopNow : public GetStopFunctor {
public:
    bool GetStop() override { return true; }
};

class RequestEngineTest : public ::testing::Test {
protected:
    void SetUp() override { SetRequestPollInterval(std::chrono::milliseconds(1)); }
    void TearDown() override {
        SetRequestPollInterval(std::chrono::milliseconds(100));
        EXPECT_TRUE(WaitForRequestWorkers(std::chrono::seconds(10)));
    }

    int Get(const std::string& url, int& status, TimeInterval timeout = Seconds(10)) {
        return GetHttpWithProgress(MakeURL(url), auth_, Location(Target()), handler_, &status,
                                   timeout, nullptr, stop_);
    }
    std::string Target() const { return folder_.Child("answer"); }

    Testing::TemporaryFolder folder_;
    ScriptedHttpServer server_;
    AuthenticationHandler auth_;
    HeaderHandler handler_{U8("EngineTest")};
    GetStopFunctor stop_;
};

TEST_F(RequestEngineTest, GetWritesTheBodyAndSendsAnHttp10Request) {
    server_.Script(ScriptedAnswer::Status(200, "OK", std::string(10000, 'b') + "end"));
    int status = 0;
    EXPECT_EQ(Get(server_.Url("/files/a.txt?x=1"), status), RequestCompleted);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(ReadAll(Target()), std::string(10000, 'b') + "end");
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].head.substr(0, requests[0].head.find("\r\n")),
              "GET /files/a.txt?x=1 HTTP/1.0");
    EXPECT_EQ(requests[0].Header("User-Agent"), "(EngineTest 10.0.16.61)");
}

TEST_F(RequestEngineTest, BadURLs) {
    int status = 0;
    EXPECT_EQ(Get("", status), RequestEmptyURL);
    EXPECT_EQ(Get("ftp://127.0.0.1/x", status), RequestBadScheme);
    EXPECT_EQ(Get("http:/x", status), RequestBadScheme);
    EXPECT_EQ(Get("https://127.0.0.1:1/x", status), RequestConnectFailed);
    EXPECT_EQ(server_.Connections(), 0);
}

TEST_F(RequestEngineTest, FiveRedirectsAreFollowedASixthIsRefused) {
    for (int i = 0; i < 5; ++i)
        server_.Script(ScriptedAnswer::Redirect(302, server_.Url("/r" + std::to_string(i))));
    server_.Script(ScriptedAnswer::Status(200, "OK", "landed"));
    int status = 0;
    EXPECT_EQ(Get(server_.Url("/start"), status), RequestCompleted);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(ReadAll(Target()), "landed");
    EXPECT_EQ(server_.Requests().back().target, "/r4");

    ScriptedHttpServer loop;
    loop.SetResponder([&](const Testing::ScriptedRequest&) {
        return ScriptedAnswer::Redirect(307, loop.Url("/again"));
    });
    EXPECT_EQ(Get(loop.Url("/again"), status), RequestTooManyRedirects);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(loop.Requests().size(), 6u);
}

// A location that names no usable target ends the exchange; a relative one sends the next
// request to no host at all.
TEST_F(RequestEngineTest, UnusableLocations) {
    for (const std::string& location :
         {std::string("http://ex\xC3\xA4mple/x"), std::string("http://127.0.0.1:99999/x"),
          std::string("/relative/path")}) {
        SCOPED_TRACE(location);
        ScriptedHttpServer server;
        server.Script(ScriptedAnswer::Redirect(302, location));
        int status = -1;
        EXPECT_EQ(Get(server.Url("/x"), status), RequestNoAddress);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(server.Requests().size(), 1u);
    }
}

TEST_F(RequestEngineTest, StatusesThatAreNotFollowed) {
    for (const int code : {304, 305, 308, 404, 204}) {
        SCOPED_TRACE(code);
        ScriptedHttpServer server;
        server.Script(ScriptedAnswer::Redirect(code, server.Url("/elsewhere")));
        int status = 0;
        EXPECT_EQ(Get(server.Url("/x"), status), RequestCompleted);
        EXPECT_EQ(status, code);
        EXPECT_EQ(server.Requests().size(), 1u);
    }
}

TEST_F(RequestEngineTest, BasicChallengeIsAnsweredOnce) {
    auth_.Set(U8(""), U8(""), U8(""), U8("alice"), U8("secret"), U8(""), 0, false, false,
              ResolveHostAddressesOrderingMode::IPV4ThenIPV6);
    ScriptedAnswer challenge = ScriptedAnswer::Status(401, "Unauthorized");
    challenge.headers.push_back("WWW-Authenticate: Basic realm=\"relay\"");
    server_.Script(challenge);
    server_.Script(ScriptedAnswer::Status(200, "OK", "in"));
    int status = 0;
    EXPECT_EQ(Get(server_.Url("/private"), status), RequestCompleted);
    EXPECT_EQ(status, 200);
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].Header("Authorization"));
    EXPECT_EQ(requests[1].Header("Authorization"), "Basic YWxpY2U6c2VjcmV0");
}

TEST_F(RequestEngineTest, RedirectToAnotherServerDropsTheAuthorization) {
    auth_.Set(U8(""), U8(""), U8(""), U8("alice"), U8("secret"), U8(""), 0, false, false,
              ResolveHostAddressesOrderingMode::IPV4ThenIPV6);
    ScriptedHttpServer other;
    other.Script(ScriptedAnswer::Status(200, "OK", "other"));
    ScriptedAnswer challenge = ScriptedAnswer::Status(401, "Unauthorized");
    challenge.headers.push_back("WWW-Authenticate: Basic realm=\"relay\"");
    server_.Script(challenge);
    server_.Script(ScriptedAnswer::Redirect(302, server_.Url("/same")));
    server_.Script(ScriptedAnswer::Redirect(302, other.Url("/moved")));
    int status = 0;
    EXPECT_EQ(Get(server_.Url("/private"), status), RequestCompleted);
    EXPECT_EQ(status, 200);
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The same server keeps receiving it; another port does not.
    EXPECT_EQ(requests[2].Header("Authorization"), "Basic YWxpY2U6c2VjcmV0");
    ASSERT_EQ(other.Requests().size(), 1u);
    EXPECT_FALSE(other.Requests()[0].Header("Authorization"));
}

TEST_F(RequestEngineTest, ASecondProxyChallengeStops) {
    auth_.Set(U8("proxyuser"), U8("proxypass"), U8(""), U8(""), U8(""), U8("127.0.0.1"),
              server_.Port(), false, false, ResolveHostAddressesOrderingMode::IPV4ThenIPV6);
    ScriptedAnswer challenge = ScriptedAnswer::Status(407, "Proxy Authentication Required");
    challenge.headers.push_back("Proxy-Authenticate: Basic realm=\"proxy\"");
    server_.Script(challenge);
    server_.Script(challenge);
    int status = 0;
    // 127.0.0.2 is not a local name, so the request goes through the proxy.
    EXPECT_EQ(Get("http://127.0.0.2:9/through", status), RequestStopped);
    EXPECT_EQ(status, 407);
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "http://127.0.0.2:9/through");
    EXPECT_EQ(requests[1].Header("Proxy-Authorization"), "Basic cHJveHl1c2VyOnByb3h5cGFzcw==");
}

TEST_F(RequestEngineTest, EndlessChunkedProxyChallengeEndsAtTheStallLimit) {
    auth_.Set(U8("proxyuser"), U8("proxypass"), U8(""), U8(""), U8(""), U8("127.0.0.1"),
              server_.Port(), false, false, ResolveHostAddressesOrderingMode::IPV4ThenIPV6);
    ScriptedAnswer challenge = ScriptedAnswer::Status(407, "Proxy Authentication Required");
    challenge.headers.push_back("Proxy-Authenticate: Basic realm=\"proxy\"");
    challenge.endlessChunks = true;
    server_.Script(challenge);
    int status = 0;
    EXPECT_NE(Get("http://127.0.0.2:9/through", status, Seconds(1)), RequestCompleted);
}

// The scripted server speaks no TLS: the handshake fails, but the connection it was tried on
// shows the port.
TEST_F(RequestEngineTest, Moved301ToHttpsKeepsThePortAndAsksForTheServerCheck) {
    server_.Script(ScriptedAnswer::Redirect(301, "https://127.0.0.1/secure"));
    int status = 0;
    EXPECT_NE(Get(server_.Url("/plain"), status, Seconds(1)), RequestCompleted);
    EXPECT_EQ(server_.Connections(), 2);
    EXPECT_EQ(server_.Requests().size(), 1u);
    EXPECT_TRUE(auth_.ClientCredentials().forceHttps);
    EXPECT_TRUE(auth_.ClientCredentials().authenticationRequired);
    EXPECT_TRUE(auth_.ClientCredentials().checkServer);
}

TEST_F(RequestEngineTest, ForcedHttpsUsesTlsOnTheUrlsPort) {
    auth_.ClientCredentials().forceHttps = true;
    int status = 0;
    EXPECT_NE(Get(server_.Url("/plain"), status, Seconds(1)), RequestCompleted);
    EXPECT_EQ(server_.Connections(), 1);
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(RequestEngineTest, PostSendsTheWholeFile) {
    std::string content;
    for (int i = 0; i < 1000; ++i)
        content += static_cast<char>('a' + i % 26);
    const std::string upload = folder_.WriteFile("upload", content);
    server_.Script(ScriptedAnswer::Status(200, "OK", "stored"));
    int status = 0;
    EXPECT_EQ(PostHttpWithProgress(MakeURL(server_.Url("/postfile.exe")), auth_, Location(upload),
                                   Location(Target()), handler_, &status, Seconds(10), nullptr,
                                   stop_),
              RequestCompleted);
    EXPECT_EQ(status, 200);
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(server_.Requests()[0].method, "POST");
    EXPECT_EQ(server_.Requests()[0].body, content);
    EXPECT_EQ(ReadAll(Target()), "stored");
}

TEST_F(RequestEngineTest, PostWithoutItsFileFailsBeforeConnecting) {
    int status = 0;
    EXPECT_EQ(PostHttpWithProgress(MakeURL(server_.Url("/postfile.exe")), auth_,
                                   Location(folder_.Child("missing")), Location(Target()), handler_,
                                   &status, Seconds(10), nullptr, stop_),
              RequestUploadFileMissing);
    EXPECT_EQ(server_.Connections(), 0);
}

// Answers that end before they are whole are failures; other statuses keep their outcome.
TEST_F(RequestEngineTest, AnswersCutShort) {
    struct Case {
        const char* name;
        ScriptedAnswer answer;
        int result;
        int status;
    };
    ScriptedAnswer truncated = ScriptedAnswer::Status(200, "OK", std::string(5000, 'x'));
    truncated.truncateAt = 2000;
    ScriptedAnswer truncated404 = ScriptedAnswer::Status(404, "Not Found", std::string(5000, 'x'));
    truncated404.truncateAt = 2000;
    ScriptedAnswer endless;
    endless.rawHead = "HTTP/1.0 200 OK\r\nX-Big: " + std::string(1 << 20, 'h');
    ScriptedAnswer chunked = ScriptedAnswer::Status(200, "OK", "abc");
    chunked.chunked = true;
    ScriptedAnswer noLength = ScriptedAnswer::Status(200, "OK", "until closed");
    noLength.contentLength = false;
    const Case cases[] = {
        {"truncated 200", truncated, RequestReceiveFailed, 200},
        {"truncated 404", truncated404, RequestCompleted, 404},
        {"1 MiB head never ended", endless, RequestReceiveFailed, 200},
        {"chunked 200", chunked, RequestChunkedBody, 200},
        {"no length", noLength, RequestCompleted, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server;
        server.Script(c.answer);
        int status = 0;
        EXPECT_EQ(Get(server.Url("/x"), status), c.result);
        EXPECT_EQ(status, c.status);
    }
}

// A server that sends head lines without end: the transfer fails once the head passes the
// limit, and the connection closes there, long before the server would stop on its own.
TEST_F(RequestEngineTest, AnEndlessHeadFailsAtTheLimit) {
    ScriptedAnswer endless = ScriptedAnswer::Status(200, "OK");
    endless.endlessHead = true;
    server_.Script(endless);
    int status = 0;
    EXPECT_EQ(Get(server_.Url("/endless"), status), RequestReceiveFailed);
    EXPECT_EQ(status, 200);
    // What the sockets took before the server's next write failed: the 64 KiB read, and what the
    // kernel buffers held when the agent closed.
    EXPECT_LT(server_.EndlessHeadBytes(), 16u << 20);
}

// Over TLS an answer without a length ends where the server ends the stream in order; a stream
// cut without TLS's closing message may have lost the answer's end, and the transfer fails. An
// answer whose length has arrived is whole whatever follows.
TEST_F(RequestEngineTest, AnAnswerWithoutALengthCutOverTlsFails) {
    using Testing::LoopbackTlsServer;
    const std::string body(6000, 'b');
    const struct {
        const char* name;
        std::string answer;
        LoopbackTlsServer::Ending ending;
        int result;
    } cases[] = {
        {"no length, closed in order", "HTTP/1.0 200 OK\r\n\r\n" + body,
         LoopbackTlsServer::Ending::CloseNotify, RequestCompleted},
        {"no length, cut", "HTTP/1.0 200 OK\r\n\r\n" + body, LoopbackTlsServer::Ending::Cut,
         RequestReceiveFailed},
        {"whole length, cut", "HTTP/1.0 200 OK\r\nContent-Length: 6000\r\n\r\n" + body,
         LoopbackTlsServer::Ending::Cut, RequestCompleted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackTlsServer server(c.answer, c.ending);
        int status = 0;
        EXPECT_EQ(Get(server.Url("/x"), status), c.result);
        EXPECT_EQ(status, 200);
        EXPECT_EQ(server.Answered(), 1);
        if (c.result == RequestCompleted) {
            EXPECT_EQ(ReadAll(Target()), body);
        }
    }
}

TEST_F(RequestEngineTest, HeadLaterThanTheSocketTimeoutFailsWithinIt) {
    ScriptedAnswer late = ScriptedAnswer::Status(200, "OK", "late");
    late.delayHead = std::chrono::seconds(5);
    server_.Script(late);
    SetRequestPollInterval(std::chrono::milliseconds(100));
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Get(server_.Url("/x"), status, Seconds(1)), RequestReceiveFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

// The caller waits in passes of the poll interval, but the worker wakes it when its lookup is
// done and when it has finished: with passes of half a minute the exchange still ends at once.
TEST_F(RequestEngineTest, TheWorkerWakesTheCallerInsteadOfItsNextPollingPass) {
    server_.Script(ScriptedAnswer::Status(200, "OK", "prompt"));
    server_.Script(ScriptedAnswer::Status(200, "OK", "again"));
    SetRequestPollInterval(std::chrono::seconds(30));
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Get(server_.Url("/x"), status), RequestCompleted);
    EXPECT_EQ(ReadAll(Target()), "prompt");
    EXPECT_EQ(Get(server_.Url("/y"), status), RequestCompleted);
    EXPECT_EQ(ReadAll(Target()), "again");
    EXPECT_EQ(status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

TEST_F(RequestEngineTest, StopBeforeTheLookupEndsAtOnce) {
    StopNow stop;
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(GetHttpWithProgress(MakeURL(server_.Url("/x")), auth_, Location(Target()), handler_,
                                  &status, Seconds(10), nullptr, stop),
              RequestStopped);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(RequestEngineTest, ProgressCallbackCanStopTheExchange) {
    int status = 0;
    const RequestProgress refuse = [](const UStringRef<UTF8>&) { return false; };
    EXPECT_EQ(GetHttpWithProgress(MakeURL(server_.Url("/x")), auth_, Location(Target()), handler_,
                                  &status, Seconds(10), refuse, stop_),
              RequestStopped);
    EXPECT_EQ(server_.Connections(), 0);
}

bool SleepAtWaiting(const UStringRef<UTF8>& stage) {
    if (UTF8ToStd(stage) == "Waiting for response")
        std::this_thread::sleep_for(std::chrono::seconds(1));
    return true;
}

TEST_F(RequestEngineTest, WorkerWithoutProgressIsStoppedAtTheStallLimit) {
    server_.Script(ScriptedAnswer::Status(200, "OK", "late"));
    int status = 0;
    // T = 1 s: 310 passes of 1 ms without progress, then the socket is shut and the worker ends.
    EXPECT_EQ(GetHttpWithProgress(MakeURL(server_.Url("/x")), auth_, Location(Target()), handler_,
                                  &status, Seconds(1), SleepAtWaiting, stop_),
              RequestStalled);
}

// A progress callback that blocks at "Waiting for response" until released: the worker then
// makes no progress and does not end when its socket is shut.
std::mutex theGateLock;
std::condition_variable theGateOpened;
bool theGateOpen = false;
bool BlockAtWaiting(const UStringRef<UTF8>& stage) {
    if (UTF8ToStd(stage) == "Waiting for response") {
        std::unique_lock guard(theGateLock);
        theGateOpened.wait(guard, [] { return theGateOpen; });
    }
    return true;
}

TEST_F(RequestEngineTest, WorkerThatNeverEndsIsLeftBehindSafely) {
    theGateOpen = false;
    auto handler = std::make_unique<HeaderHandler>(U8("EngineTest"));
    auto stop = std::make_unique<GetStopFunctor>();
    server_.Script(ScriptedAnswer::Status(200, "OK", "late"));
    int status = -1;
    // T = 1 s: the stall limit is 310 passes, the grace limit 3,310 more (1 ms each here).
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(GetHttpWithProgress(MakeURL(server_.Url("/x")), auth_, Location(Target()), *handler,
                                  &status, Seconds(1), BlockAtWaiting, *stop),
              RequestWorkerDidNotEnd);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3310));
    EXPECT_EQ(status, -1);
    // The caller's objects go; the worker then finishes and must touch none of them.
    handler.reset();
    stop.reset();
    {
        std::lock_guard guard(theGateLock);
        theGateOpen = true;
    }
    theGateOpened.notify_all();
}

// The worker of an HTTPS request is held at its wait for the answer, past the moment its caller
// gave it up, for half a second.
std::atomic<bool> theWorkerHeld{false};
bool HoldAtWaiting(const UStringRef<UTF8>& stage) {
    if (UTF8ToStd(stage) == "Waiting for response") {
        theWorkerHeld = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return true;
}

class StopOnceHeld : public GetStopFunctor {
public:
    bool GetStop() override { return theWorkerHeld.load(); }
};

// A process that exits right after an HTTPS request (one that ended, or one given up while its
// worker still works) leaves none of the request thread's crypto-library state behind: the thread
// frees it when its work ends, and the exit waits for request threads still working before the
// library's own clean-up at exit. The leak checker sees what a thread ending after that clean-up
// left: the child process gives such a thread the time to end before the check.
TEST_F(RequestEngineTest, ARequestThreadLeavesNoCryptoStateAtTheProcessExit) {
    if (!ZEL_ADDRESS_SANITIZER) GTEST_SKIP() << "only the leak checker sees the state left";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        bool givenUp;
    };
    for (const Case& c : {Case{"an ended request", false}, Case{"a request given up", true}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                // Registered before the crypto library's own exit routine, so run after it: the
                // time a thread that outlives that routine needs to end before the leak check.
                std::atexit([] { std::this_thread::sleep_for(std::chrono::seconds(1)); });
                // The crypto library bound for the process, as the agent's set-up binds it; the
                // server's answer to a connection given up must not end the process.
                Crypto();
                ::signal(SIGPIPE, SIG_IGN);
                {
                    Testing::LoopbackTlsServer server(
                        "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok",
                        Testing::LoopbackTlsServer::Ending::CloseNotify);
                    int status = 0;
                    StopOnceHeld held;
                    const int result =
                        c.givenUp ? GetHttpWithProgress(MakeURL(server.Url("/x")), auth_,
                                                        Location(Target()), handler_, &status,
                                                        Seconds(10), HoldAtWaiting, held)
                                  : Get(server.Url("/x"), status);
                    if (result != (c.givenUp ? RequestStopped : RequestCompleted)) std::_Exit(3);
                }
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

class ThrowingHandler : public HeaderHandler {
public:
    ThrowingHandler() : HeaderHandler(U8("EngineTest")) {}
    void ProcessRequestHeader(CopiedUString<UTF8>&) override {
        throw std::runtime_error("handler failed");
    }
};

TEST_F(RequestEngineTest, ExceptionInTheWorkerEndsOnlyTheExchange) {
    ThrowingHandler handler;
    int status = 0;
    EXPECT_EQ(GetHttpWithProgress(MakeURL(server_.Url("/x")), auth_, Location(Target()), handler,
                                  &status, Seconds(10), nullptr, stop_),
              RequestThreadException);
}

TEST_F(RequestEngineTest, HeadersFormsCaptureAndReplaceTheUserAgent) {
    ScriptedAnswer answer = ScriptedAnswer::Status(200, "OK", "x");
    answer.headers.push_back("X-Token: abc123");
    server_.Script(answer);
    CopiedUString<UTF8> captured;
    int status = 0;
    EXPECT_EQ(GetHttpWithHeaders(MakeURL(server_.Url("/m")), Location(Target()), U8("x-token:"),
                                 captured, &status, U8("X-Own: 1\r\n"), Seconds(10), stop_, auth_),
              RequestCompleted);
    EXPECT_EQ(UTF8ToStd(captured.Ref()), "abc123");
    EXPECT_EQ(server_.Requests()[0].Header("X-Own"), "1");
    EXPECT_FALSE(server_.Requests()[0].Header("User-Agent"));
}

bool StopAlways() {
    return true;
}

TEST_F(RequestEngineTest, OlderFormsAskTheirStopFunction) {
    server_.Script(ScriptedAnswer::Status(200, "OK", "posted"));
    const std::string upload = folder_.WriteFile("upload", "body");
    CopiedUString<UTF8> captured;
    int status = 0;
    EXPECT_EQ(PostHttp(MakeURL(server_.Url("/p")), Location(upload), Location(Target()),
                       U8("x-none:"), captured, &status, auth_, nullptr),
              RequestCompleted);
    EXPECT_EQ(server_.Requests().at(0).body, "body");
    EXPECT_EQ(GetHttpWithHeaders(MakeURL(server_.Url("/g")), Location(Target()), U8("x-none:"),
                                 captured, &status, U8(""), auth_, StopAlways),
              RequestStopped);
    EXPECT_EQ(PostHttpWithHeaders(MakeURL(server_.Url("/g")), Location(upload), Location(Target()),
                                  U8("x-none:"), captured, &status, U8(""), auth_, StopAlways),
              RequestStopped);
    EXPECT_EQ(server_.Requests().size(), 1u);
}

// The persistent connection: a GET of "/" over TLS on the caller's socket, which stays connected
// after a 200 answer and is shut after any other.
TEST_F(RequestEngineTest, PersistentConnectionKeepsTheSocketAfterA200) {
    Testing::LoopbackRelay relay;
    for (const bool found : {false, true}) {
        SCOPED_TRACE(found);
        if (found) relay.ArmFault("/", "status", "1", {{"status", "200"}});
        SharingPtr<SocketUnified> socket(
            SocketBuilder().IPv4().Timeout(Seconds(10)).Stream().Finish().release());
        int status = 0;
        EXPECT_EQ(EstablishPersistentConnection(U8("127.0.0.1"), relay.Port(), auth_, handler_,
                                                &status, nullptr, stop_, socket),
                  RequestCompleted);
        EXPECT_EQ(status, found ? 200 : 404);
        EXPECT_EQ(socket->Descriptor() >= 0, found);
        const auto requests = relay.Requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_TRUE(requests.back().tls);
        EXPECT_EQ(requests.back().path, "/");
    }
}

} // namespace
