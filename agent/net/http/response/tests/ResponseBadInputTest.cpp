// Hostile answers: heads at and past the limit, endless heads, NUL bytes, endless digits. Each
// gives a clear result.
#include "agent/net/http/records/HttpRequestInfoWorker.h"
#include "agent/net/http/records/RequestResults.h"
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

// A head's text holds at most longestAnswerHead bytes: every byte but the LF of a CR LF pair,
// and without the empty line that ends it.
TEST(ResponseBadInputTest, HeadsEndWithinTheLimit) {
    const std::string start = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nX-Big: ";
    // The text holds the start without its two LFs, the filler and the CR of its line.
    const std::size_t fill = longestAnswerHead - (start.size() - 2) - 1;
    const std::string full = start + std::string(fill, 'a') + "\r\n\r\n";
    for (const Outputs& out : {RequestEngine(full), GetEngine(full)}) {
        EXPECT_EQ(out.ended, HeadEnded);
        EXPECT_EQ(out.status, 200);
        EXPECT_EQ(out.length, 3u);
    }
    const std::string over = start + std::string(fill + 1, 'a') + "\r\n\r\n";
    for (const Outputs& out : {RequestEngine(over), GetEngine(over)}) {
        EXPECT_EQ(out.ended, HeadTooLong);
        // What came before the limit was read.
        EXPECT_EQ(out.status, 200);
        EXPECT_EQ(out.length, 3u);
    }
}

// An endless head, block after block: the reader stops where the text is full, and the text
// never holds more than the limit.
TEST(ResponseBadInputTest, AnEndlessHeadStopsAtTheLimit) {
    std::string block;
    while (block.size() < 4000)
        block += "X-Line: 0123456789abcdef\r\n";
    const std::string first = "HTTP/1.1 200 OK\r\n" + block;

    HttpRequestInfoWorker worker;
    HeaderHandler handler(U8("a"));
    GetEngineHeadText text;
    int lineStart = 0, lineCount = 0;
    char requestLast = 0, getLast = 0;
    int requestStatus = 0, getStatus = 0;
    unsigned long long length = 0;
    bool hasLength = false, chunked = false, keepAlive = false;
    CopiedUString<UTF8> server, proxy, location;
    int request = HeadIncomplete, get = HeadIncomplete;
    std::size_t blocks = 0;
    for (; blocks < 256 && (request == HeadIncomplete || get == HeadIncomplete); ++blocks) {
        std::string bytes = blocks == 0 ? first : block;
        std::string copy = bytes;
        char* rest = nullptr;
        int restLength = 0;
        if (request == HeadIncomplete)
            request = CheckHeaders(&worker, bytes.data(), static_cast<int>(bytes.size()), &rest,
                                   &restLength, &requestLast, &requestStatus, &length, &hasLength,
                                   handler, &server, &proxy, &location, chunked, keepAlive);
        EXPECT_LE(worker.headerBuffer.SizeInUnits(), longestAnswerHead);
        if (get == HeadIncomplete)
            get = CheckHeaders(copy.data(), static_cast<int>(copy.size()), &rest, &restLength,
                               &getLast, text.used, &text.text, text.capacity, lineStart, lineCount,
                               &getStatus, &length, &hasLength, &server, &proxy, &location, chunked,
                               keepAlive);
        EXPECT_LE(static_cast<std::size_t>(text.used), longestAnswerHead + 1);
        EXPECT_LE(static_cast<std::size_t>(text.capacity), 2 * longestAnswerHead);
    }
    EXPECT_EQ(request, HeadTooLong);
    EXPECT_EQ(get, HeadTooLong);
    EXPECT_EQ(worker.headerBuffer.SizeInUnits(), longestAnswerHead);
    EXPECT_EQ(static_cast<std::size_t>(text.used), longestAnswerHead + 1);
    EXPECT_EQ(requestStatus, 200);
    EXPECT_EQ(getStatus, 200);
    // About 64 KiB of 4 KiB blocks, not the megabyte on offer.
    EXPECT_LE(blocks, 18u);

    // The reading loop fails the transfer there and reads no further.
    std::string endless = "HTTP/1.1 200 OK\r\n";
    while (endless.size() < (1u << 20))
        endless += "X-Line: 0123456789abcdef\r\n";
    ScriptedConnection connection(ScriptedConnection::Cut(endless, {}));
    SocketReaderWriter readerWriter;
    readerWriter.SetTlsConnection(&connection);
    HttpRequestInfoWorker reader;
    reader.useTLS = true;
    reader.headerHandler = &handler;
    EXPECT_FALSE(ReadAnswer(reader, readerWriter, -1, nullptr, nullptr));
    EXPECT_EQ(reader.result, RequestReceiveFailed);
    EXPECT_LE(reader.headerBuffer.SizeInUnits(), longestAnswerHead);
    EXPECT_LE(connection.reads, 18);
    EXPECT_GT(connection.Unread(), 200u);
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
    const std::string open = "HTTP/1.1 200 OK\r\n" + std::string(10000, 'x');
    EXPECT_EQ(RequestEngine(open).ended, HeadIncomplete);
    EXPECT_EQ(GetEngine(open).ended, HeadIncomplete);
    EXPECT_EQ(RequestEngine("").ended, HeadIncomplete);
    EXPECT_EQ(GetEngine("").ended, HeadIncomplete);
}

} // namespace
