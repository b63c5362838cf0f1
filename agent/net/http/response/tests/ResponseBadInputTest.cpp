// Hostile answers: huge heads, NUL bytes, endless digits. Each gives a clear result.
#include "agent/net/http/records/HttpRequestInfoWorker.h"
#include "agent/net/http/response/GetEngineResponseReading.h"
#include "agent/net/http/response/ResponseReading.h"
#include "agent/net/http/response/tests/ScriptedConnection.h"
#include "agent/net/relayio/HeaderHandler.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

struct Outputs {
    int ended = 0;
    int status = 0;
    unsigned long long length = 0;
    bool hasLength = false;
    std::string location;
    std::string server;
};

Outputs RequestEngine(std::string answer) {
    HttpRequestInfoWorker worker;
    HeaderHandler handler(U8("a"));
    Outputs out;
    char* rest = nullptr;
    int restLength = 0;
    char last = 0;
    bool chunked = false, keepAlive = false;
    CopiedUString<UTF8> server, proxy, location;
    out.ended = CheckHeaders(&worker, answer.data(), static_cast<int>(answer.size()), &rest,
                             &restLength, &last, &out.status, &out.length, &out.hasLength, handler,
                             &server, &proxy, &location, chunked, keepAlive);
    out.location = EncodingCast<std::string>(location.Ref());
    out.server = EncodingCast<std::string>(server.Ref());
    return out;
}

Outputs GetEngine(std::string answer) {
    GetEngineHeadText text;
    Outputs out;
    char* rest = nullptr;
    int restLength = 0;
    char last = 0;
    int lineStart = 0, lineCount = 0;
    bool chunked = false, keepAlive = false;
    CopiedUString<UTF8> server, proxy, location;
    out.ended =
        CheckHeaders(answer.data(), static_cast<int>(answer.size()), &rest, &restLength, &last,
                     text.used, &text.text, text.capacity, lineStart, lineCount, &out.status,
                     &out.length, &out.hasLength, &server, &proxy, &location, chunked, keepAlive);
    out.location = EncodingCast<std::string>(location.Ref());
    out.server = EncodingCast<std::string>(server.Ref());
    return out;
}

TEST(ResponseBadInputTest, OneMegabyteHeads) {
    const std::string longLine =
        "HTTP/1.1 200 OK\r\nX-Big: " + std::string(1 << 20, 'a') + "\r\nContent-Length: 3\r\n\r\n";
    std::string manyLines = "HTTP/1.1 200 OK\r\n";
    while (manyLines.size() < (1u << 20))
        manyLines += "X-Line: 0123456789\r\n";
    manyLines += "Content-Length: 3\r\n\r\n";
    for (const std::string* head : {&longLine, static_cast<const std::string*>(&manyLines)}) {
        for (const Outputs& out : {RequestEngine(*head), GetEngine(*head)}) {
            EXPECT_EQ(out.ended, 1);
            EXPECT_EQ(out.status, 200);
            EXPECT_EQ(out.length, 3u);
        }
    }
    // Through the reading loop, in blocks of up to 4000 bytes.
    ScriptedConnection connection(ScriptedConnection::Cut(manyLines + "abc", {}));
    SocketReaderWriter readerWriter;
    readerWriter.SetTlsConnection(&connection);
    HeaderHandler handler(U8("a"));
    HttpRequestInfoWorker worker;
    worker.useTLS = true;
    worker.headerHandler = &handler;
    ReadAnswer(worker, readerWriter, -1, nullptr, nullptr);
    EXPECT_EQ(worker.status, 200);
    EXPECT_EQ(handler.contentLength, 3u);
    EXPECT_EQ(connection.Unread(), 0u);
}

TEST(ResponseBadInputTest, NulBytesAreOrdinaryBytes) {
    const char raw[] =
        "HTTP/1.1 200 OK\r\nX: a\0b\r\nLocation: /x\0y\r\nContent-Length: 7\0\r\n\r\n";
    const std::string head(raw, sizeof raw - 1);
    for (const Outputs& out : {RequestEngine(head), GetEngine(head)}) {
        EXPECT_EQ(out.ended, 1);
        EXPECT_EQ(out.status, 200);
        EXPECT_EQ(out.length, 7u);
        EXPECT_EQ(out.location, std::string("/x\0y", 4));
    }
}

TEST(ResponseBadInputTest, EndlessDigits) {
    const std::string digits(2000, '9');
    const std::string head = "HTTP/1.1 " + digits + " OK\r\nContent-Length: " + digits + "\r\n\r\n";
    const Outputs request = RequestEngine(head);
    EXPECT_EQ(request.status, INT_MAX);
    EXPECT_EQ(request.length, ULLONG_MAX);
    EXPECT_TRUE(request.hasLength);
    const Outputs get = GetEngine(head);
    EXPECT_EQ(get.status, static_cast<int>(ULONG_MAX));
    EXPECT_EQ(get.length, ULLONG_MAX);
}

TEST(ResponseBadInputTest, UndecodableChallengeKeepsItsBytes) {
    const std::string head =
        "HTTP/1.1 401 No\r\nWWW-Authenticate: Basic realm=\"\xe9t\xe9\"\r\n\r\n";
    EXPECT_EQ(RequestEngine(head).server, "Basic realm=\"\xe9t\xe9\"\r");
    const std::string get = GetEngine(head).server;
    // Either the locale decodes the bytes, or they are kept as Latin-1.
    EXPECT_TRUE(get == "Basic realm=\"\xe9t\xe9\"\r" ||
                get == "Basic realm=\"\xc3\xa9t\xc3\xa9\"\r")
        << get;
}

TEST(ResponseBadInputTest, HeadsWithoutAnEnd) {
    const std::string endless = "HTTP/1.1 200 OK\r\n" + std::string(100000, 'x');
    EXPECT_EQ(RequestEngine(endless).ended, 0);
    EXPECT_EQ(GetEngine(endless).ended, 0);
    EXPECT_EQ(RequestEngine("").ended, 0);
    EXPECT_EQ(GetEngine("").ended, 0);
}

} // namespace
