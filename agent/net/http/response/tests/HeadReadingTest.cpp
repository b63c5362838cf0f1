// Answer heads in one table, each read whole and split at every byte (between a CR and its LF
// too), through the request engine's reading loop and through the GET engine's head parser: the
// outputs and the body must not depend on the cut.
#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/records/GetStopFunctor.h"
#include "agent/net/http/records/HttpRequestInfoWorker.h"
#include "agent/net/http/records/RequestResults.h"
#include "agent/net/http/response/GetEngineResponseReading.h"
#include "agent/net/http/response/ResponseReading.h"
#include "agent/net/http/response/tests/ScriptedConnection.h"
#include "agent/net/relayio/HeaderHandler.h"

#include "foundation/text/streams/DataReceiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Text(UStringRef<UTF8> text) {
    return EncodingCast<std::string>(text);
}

class BodyText : public DataReceiver {
public:
    std::string text;
    void Start() override {}
    void Receive(ConstData bytes) override { text.append(bytes.begin(), bytes.end()); }
    void ReceiveEnd() override {}
    using DataReceiver::Receive;
};

// What one reading of an answer gave.
struct Reading {
    int status = 0;
    int result = 0;
    bool keepAlive = false;
    std::string serverChallenge;
    std::string proxyChallenge;
    std::string location;
    std::string body;
    std::string handlerHead;
    std::size_t unread = 0;

    bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reading& r) {
    return out << "status " << r.status << " result " << r.result << " keep " << r.keepAlive
               << " server [" << r.serverChallenge << "] proxy [" << r.proxyChallenge
               << "] location [" << r.location << "] body [" << r.body << "] unread " << r.unread;
}

// Records the head it is given.
class HeadRecorder : public HeaderHandler {
public:
    HeadRecorder() : HeaderHandler(U8("test")) {}
    void ProcessResponseHeader(const UStringRef<UTF8>& head) override {
        HeaderHandler::ProcessResponseHeader(head);
        heads.push_back(Text(head));
    }
    std::vector<std::string> heads;
};

Reading ReadThroughLoop(const std::vector<std::string>& blocks, bool connect = false,
                        int answers = 1) {
    ScriptedConnection connection(blocks);
    SocketReaderWriter readerWriter;
    readerWriter.SetTlsConnection(&connection);
    HeadRecorder handler;
    CopiedUString<UTF8> server, proxy, location;
    HttpRequestInfoWorker worker;
    worker.useTLS = true;
    worker.connectRequest = connect;
    worker.headerHandler = &handler;
    worker.serverChallenge = &server;
    worker.proxyChallenge = &proxy;
    worker.location = &location;
    BodyText body;
    Reading r;
    for (int i = 0; i < answers; ++i)
        r.keepAlive = ReadAnswer(worker, readerWriter, -1, &body, nullptr);
    r.status = worker.status;
    r.result = worker.result;
    r.serverChallenge = Text(server.Ref());
    r.proxyChallenge = Text(proxy.Ref());
    r.location = Text(location.Ref());
    r.body = body.text;
    r.handlerHead = handler.heads.empty() ? "" : handler.heads.back();
    r.unread = connection.Unread();
    return r;
}

struct HeadCase {
    const char* what;
    std::string answer;
    // Bytes the connection still holds after the answer; a reading that ends early leaves them.
    std::string after;
    bool connect;
    Reading expected;
};

std::vector<HeadCase> Cases() {
    std::vector<HeadCase> cases;
    auto add = [&](const char* what, std::string answer, std::string after, bool connect,
                   Reading expected) {
        expected.unread = after.empty() ? 0 : 1;
        cases.push_back({what, std::move(answer), std::move(after), connect, std::move(expected)});
    };
    Reading r;
    r.status = 404;
    r.body = "gone";
    r.handlerHead = "http/1.1 404 not found\r";
    add("status 404", "HTTP/1.1 404 Not Found\r\n\r\ngone", "", false, r);

    r = {};
    r.status = 0;
    r.body = "x";
    r.handlerHead = "ftp/1.0 200 ok\r";
    add("no status line", "FTP/1.0 200 OK\r\n\r\nx", "", false, r);

    r = {};
    r.status = 200;
    r.body = "body";
    r.handlerHead = "http/1.0 200 ok\rcontent-length: 4\r";
    add("content length ends the reading", "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nbody",
        "MORE", false, r);

    r = {};
    r.status = 200;
    r.body = "body";
    r.handlerHead = "http/1.0 200 ok\rcontent-length:4\r";
    add("content length without a blank", "HTTP/1.0 200 OK\r\nContent-Length:4\r\n\r\nbody", "MORE",
        false, r);

    r = {};
    r.status = 200;
    r.body = "body";
    r.handlerHead = "http/1.0 200 ok\ncontent-length: 4\n";
    add("LF line ends", "HTTP/1.0 200 OK\nContent-Length: 4\n\nbody", "MORE", false, r);

    r = {};
    r.status = 200;
    r.result = RequestChunkedBody;
    r.handlerHead = "http/1.1 200 ok\rtransfer-encoding: chunked, gzip\r";
    add("chunked, gzip is chunked",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n4\r\nbody\r\n0\r\n\r\n", "",
        false, r);

    r = {};
    r.status = 200;
    r.body = "4\r\nbody\r\n0\r\n\r\n";
    r.handlerHead = "http/1.1 200 ok\rtransfer-encoding:gzip, chunked\r";
    add("gzip, chunked is not",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding:gzip, chunked\r\n\r\n4\r\nbody\r\n0\r\n\r\n", "",
        false, r);

    r = {};
    r.status = 302;
    r.location = "http://x/   ";
    r.handlerHead = "http/1.0 302 found\rlocation:   http://x/   \r";
    add("location keeps its trailing blanks",
        "HTTP/1.0 302 Found\r\nLocation:   http://x/   \r\n\r\n", "", false, r);

    r = {};
    r.status = 401;
    r.serverChallenge = "Negotiate\rBasic realm=x\r";
    r.handlerHead =
        "http/1.0 401 no\rwww-authenticate: negotiate\rwww-authenticate: basic realm=x\r";
    add("challenges keep their line ends",
        "HTTP/1.0 401 No\r\nWWW-Authenticate: Negotiate\r\nWWW-Authenticate: Basic realm=x\r\n\r\n",
        "", false, r);

    r = {};
    r.status = 200;
    r.keepAlive = true;
    r.handlerHead = "http/1.0 200 ok\rproxy-connection: keep-alive\rconnection: close\r";
    add("proxy keep-alive",
        "HTTP/1.0 200 OK\r\nProxy-Connection: keep-alive\r\nConnection: close\r\n\r\n", "", false,
        r);

    r = {};
    r.status = 200;
    r.handlerHead = "http/1.0 200 ok\rproxy-connection: close\rconnection: keep-alive\r";
    add("proxy close",
        "HTTP/1.0 200 OK\r\nProxy-Connection: close\r\nConnection: keep-alive\r\n\r\n", "", false,
        r);

    r = {};
    r.status = 200;
    r.handlerHead = "http/1.0 200 connection established\r";
    add("CONNECT 200 ends after the head", "HTTP/1.0 200 Connection established\r\n\r\n", "TLS",
        true, r);

    r = {};
    r.status = 407;
    r.keepAlive = true;
    r.proxyChallenge = "Basic realm=\"r\"\r";
    r.handlerHead = "http/1.1 407 proxy\rproxy-authenticate: basic realm=\"r\"\r"
                    "transfer-encoding: chunked\rproxy-connection: keep-alive\r";
    add("407 chunked body drained",
        "HTTP/1.1 407 Proxy\r\nProxy-Authenticate: Basic realm=\"r\"\r\n"
        "Transfer-Encoding: chunked\r\nProxy-Connection: Keep-Alive\r\n\r\n"
        "5;ext=1\r\nhello\r\n1A \r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\nX-T: 1\r\n\r\n",
        "HTTP/1.1 200 OK\r\n", false, r);
    // A 200 body shorter than its length is a receive failure; other statuses keep their outcome.
    r = {};
    r.status = 200;
    r.result = -10;
    r.body = "short";
    r.handlerHead = "http/1.0 200 ok\rcontent-length: 10\r";
    add("200 body shorter than its length", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nshort",
        "", false, r);

    r = {};
    r.status = 404;
    r.body = "short";
    r.handlerHead = "http/1.0 404 not found\rcontent-length: 10\r";
    add("404 body shorter than its length",
        "HTTP/1.0 404 Not Found\r\nContent-Length: 10\r\n\r\nshort", "", false, r);

    return cases;
}

TEST(HeadReadingTest, RequestEngineLoopWholeAndSplitAtEveryByte) {
    for (const HeadCase& c : Cases()) {
        std::vector<std::string> blocks = ScriptedConnection::Cut(c.answer, {});
        if (!c.after.empty()) blocks.push_back(c.after);
        const Reading whole = ReadThroughLoop(blocks, c.connect);
        EXPECT_EQ(whole, c.expected) << c.what;
        for (std::size_t at = 1; at < c.answer.size(); ++at) {
            blocks = ScriptedConnection::Cut(c.answer, {at});
            if (!c.after.empty()) blocks.push_back(c.after);
            Reading split = ReadThroughLoop(blocks, c.connect);
            // A refused chunked body ends the reading at once, wherever the block ends.
            if (c.expected.result == RequestChunkedBody) split.unread = c.expected.unread;
            ASSERT_EQ(split, c.expected) << c.what << ", cut at " << at;
        }
        // One byte per block.
        std::vector<std::size_t> every;
        for (std::size_t at = 1; at < c.answer.size(); ++at)
            every.push_back(at);
        blocks = ScriptedConnection::Cut(c.answer, every);
        if (!c.after.empty()) blocks.push_back(c.after);
        Reading bytewise = ReadThroughLoop(blocks, c.connect);
        if (c.expected.result == RequestChunkedBody) bytewise.unread = c.expected.unread;
        EXPECT_EQ(bytewise, c.expected) << c.what << ", bytewise";
    }
}

bool refuseProgress = false;
std::vector<std::string> stages;
bool RecordStage(const UStringRef<UTF8>& stage) {
    stages.push_back(Text(stage));
    return !refuseProgress;
}

class StopNow : public GetStopFunctor {
public:
    bool GetStop() override { return true; }
};

// A connection whose reads fail after the given blocks.
class FailingConnection : public ScriptedConnection {
public:
    using ScriptedConnection::ScriptedConnection;
    int Read(char* buffer, int size) override {
        return Unread() ? ScriptedConnection::Read(buffer, size) : -1;
    }
};

TEST(HeadReadingTest, LoopResultsForProgressAndReadFailures) {
    struct Case {
        const char* what;
        bool refuse;
        bool failRead;
        bool stop;
        int result;
        int progress;
    };
    const Case cases[] = {
        {"body read to the end", false, false, false, 0, 3},
        {"progress refused", true, false, false, RequestStopped, 1},
        {"read failed", false, true, false, RequestReceiveFailed, 2},
        {"read failed while stopping", false, true, true, RequestStopped, 2},
    };
    for (const Case& c : cases) {
        refuseProgress = c.refuse;
        stages.clear();
        const std::vector<std::string> blocks{"HTTP/1.0 200 OK\r\n\r\nab", "cd"};
        ScriptedConnection plain(blocks);
        FailingConnection failing(blocks);
        SocketReaderWriter readerWriter;
        readerWriter.SetTlsConnection(c.failRead ? static_cast<TlsConnection*>(&failing) : &plain);
        HeaderHandler handler(U8("a"));
        StopNow stop;
        GetStopFunctor never;
        HttpRequestInfoWorker worker;
        worker.useTLS = true;
        worker.headerHandler = &handler;
        worker.progress = RecordStage;
        worker.stopCheck = c.stop ? static_cast<GetStopFunctor*>(&stop) : &never;
        BodyText body;
        std::atomic<int> progress{0};
        ReadAnswer(worker, readerWriter, -1, &body, &progress);
        EXPECT_EQ(worker.result, c.result) << c.what;
        EXPECT_EQ(progress.load(), c.progress) << c.what;
        EXPECT_EQ(stages.front(), "Receiving data") << c.what;
        EXPECT_EQ(body.text, c.refuse ? "ab" : "abcd") << c.what;
    }
    refuseProgress = false;
}

TEST(HeadReadingTest, NextAnswerAfterADrainedBodyReadsRight) {
    const std::string first = "HTTP/1.1 407 Proxy\r\nProxy-Authenticate: Basic realm=r\r\n"
                              "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
    const std::string second = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    for (std::size_t at = 1; at < first.size(); ++at) {
        std::vector<std::string> blocks = ScriptedConnection::Cut(first, {at});
        blocks.push_back(second);
        const Reading r = ReadThroughLoop(blocks, false, 2);
        ASSERT_EQ(r.status, 200) << "cut at " << at;
        ASSERT_EQ(r.body, "ok") << "cut at " << at;
        ASSERT_EQ(r.result, 0) << "cut at " << at;
    }
}

TEST(HeadReadingTest, CollectedChallengesAnswerBasicAfterNegotiate) {
    const Reading r = ReadThroughLoop(
        {"HTTP/1.0 407 No\r\nProxy-Authenticate: Negotiate\r\nProxy-Authenticate: NTLM\r\n"
         "Proxy-Authenticate: Basic realm=\"r\"\r\n\r\n"});
    AuthenticationHandler handler(U8("user"), U8("pass"), U8(""), U8(""), U8(""), U8("p"), 8080,
                                  false, false, ResolveHostAddressesOrderingMode::IPV4ThenIPV6);
    CopiedUString<UTF8> authorization, realm;
    EXPECT_TRUE(handler.GetAuthorization(U8("GET"),
                                         EncodingCast<UStringRef<UTF8>>(r.proxyChallenge), U8("/"),
                                         authorization, realm, true, 407));
    EXPECT_EQ(Text(authorization.Ref()), "Basic dXNlcjpwYXNz");
    EXPECT_EQ(Text(realm.Ref()), "\"r\"");
}

// The GET engine's parser over the same answers: the head's outputs must not depend on the cut.
struct GetReading {
    int ended = 0;
    int status = 0;
    unsigned long long length = 0;
    bool hasLength = false;
    bool chunked = false;
    bool keepAlive = false;
    std::string server, proxy, location, head, rest;
    bool operator==(const GetReading&) const = default;
};

GetReading ReadThroughGetParser(const std::string& answer, std::size_t at) {
    GetReading r;
    GetEngineHeadText text;
    CopiedUString<UTF8> server, proxy, location;
    int lineStart = 0, lineCount = 0;
    char last = 0;
    std::string copy = answer;
    const std::size_t cuts[] = {0, at, copy.size()};
    for (int i = 0; i < 2 && !r.ended; ++i) {
        char* rest = nullptr;
        int restLength = 0;
        r.ended = CheckHeaders(copy.data() + cuts[i], static_cast<int>(cuts[i + 1] - cuts[i]),
                               &rest, &restLength, &last, text.used, &text.text, text.capacity,
                               lineStart, lineCount, &r.status, &r.length, &r.hasLength, &server,
                               &proxy, &location, r.chunked, r.keepAlive);
        if (r.ended) {
            r.rest.assign(rest, static_cast<std::size_t>(restLength));
            r.rest += copy.substr(cuts[i + 1]);
            // The LF paired with a CR that ended the head.
            if (last == '\r' && !r.rest.empty() && r.rest[0] == '\n') r.rest.erase(0, 1);
        }
    }
    r.server = Text(server.Ref());
    r.proxy = Text(proxy.Ref());
    r.location = Text(location.Ref());
    r.head = text.text ? std::string(text.text) : "";
    return r;
}

TEST(HeadReadingTest, GetEngineParserWholeAndSplitAtEveryByte) {
    for (const HeadCase& c : Cases()) {
        const GetReading whole = ReadThroughGetParser(c.answer, c.answer.size());
        EXPECT_EQ(whole.ended, 1) << c.what;
        EXPECT_EQ(whole.status, c.expected.status) << c.what;
        EXPECT_EQ(whole.location, c.expected.location) << c.what;
        EXPECT_EQ(whole.server, c.expected.serverChallenge) << c.what;
        EXPECT_EQ(whole.proxy, c.expected.proxyChallenge) << c.what;
        EXPECT_EQ(whole.keepAlive, c.expected.keepAlive) << c.what;
        EXPECT_EQ(whole.head, c.expected.handlerHead) << c.what;
        for (std::size_t at = 0; at <= c.answer.size(); ++at)
            ASSERT_EQ(ReadThroughGetParser(c.answer, at), whole) << c.what << ", cut at " << at;
    }
}

TEST(HeadReadingTest, ConnectionClosedInTheHeadIsAReceiveFailure) {
    const Reading r = ReadThroughLoop({"HTTP/1.0 200 OK\r\nX-Long: ", "yyyy"});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.result, -10);
    EXPECT_EQ(r.handlerHead, "");
}

TEST(HeadReadingTest, ValueRules) {
    struct Case {
        const char* head;
        int status;
        unsigned long long length;
        bool chunked;
    };
    const Case cases[] = {
        {"HTTP/1.1 206 Partial\r\nContent-Length: 1234\r\n\r\n", 206, 1234, false},
        {"HTTP/1.1 206 Partial\r\nContent-Length:1234\r\n\r\n", 206, 1234, false},
        {"HTTP/1.1 206 Partial\r\nContent-Length: \t1234x\r\n\r\n", 206, 1234, false},
        {"HTTP/1.1 206 Partial\r\nContent-Length: x\r\n\r\n", 206, 0, false},
        {"HTTP/1.1\t\t307\r\nTransfer-Encoding:chunked\r\n\r\n", 307, 0, true},
        {"HTTP/1.1 200\r\nTransfer-Encoding: CHUNKED\r\n\r\n", 200, 0, true},
        {"HTTP/1.1 200\r\nTransfer-Encoding: chunke\r\n\r\n", 200, 0, false},
        {"HTTP/1.1 200\r\nhttp/1.1 500\r\n\r\n", 200, 0, false},
    };
    for (const Case& c : cases) {
        HttpRequestInfoWorker worker;
        HeaderHandler handler(U8("a"));
        std::string head = c.head;
        char* rest = nullptr;
        int restLength = 0;
        char last = 0;
        int status = 0;
        unsigned long long length = 0;
        bool hasLength = false, chunked = false, keepAlive = false;
        CopiedUString<UTF8> server, proxy, location;
        EXPECT_EQ(CheckHeaders(&worker, head.data(), static_cast<int>(head.size()), &rest,
                               &restLength, &last, &status, &length, &hasLength, handler, &server,
                               &proxy, &location, chunked, keepAlive),
                  1);
        EXPECT_EQ(status, c.status) << c.head;
        EXPECT_EQ(length, c.length) << c.head;
        EXPECT_EQ(chunked, c.chunked) << c.head;
        // The LF of the CR LF that ended the head is left for the caller.
        ASSERT_EQ(restLength, 1);
        EXPECT_EQ(*rest, '\n');
    }
}

TEST(HeadReadingTest, GetEngineStatusTakesASign) {
    const GetReading r = ReadThroughGetParser("HTTP/1.0 +301 Moved\r\n\r\n", 0);
    EXPECT_EQ(r.status, 301);
}

TEST(HeadReadingTest, GetEngineHeadTextGrowsBy256) {
    GetEngineHeadText text;
    for (int i = 0; i < 255; ++i)
        AddToHeaderLine('a', text.used, &text.text, text.capacity);
    EXPECT_EQ(text.capacity, 256);
    EXPECT_EQ(text.used, 256);
    AddToHeaderLine('b', text.used, &text.text, text.capacity);
    EXPECT_EQ(text.capacity, 512);
    EXPECT_EQ(text.used, 257);
    EXPECT_EQ(std::string(text.text), std::string(255, 'a') + "b");
}

} // namespace
