// The base header handler: its request lines and its reading of response heads.
#include "agent/net/relayio/HeaderHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Text(UStringRef<UTF8> text) {
    return EncodingCast<std::string>(text);
}
UStringRef<UTF8> View(const std::string& text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

std::vector<std::uint64_t> reported;
void Report(std::uint64_t length) {
    reported.push_back(length);
}

TEST(HeaderHandlerTest, ReadsStatusLengthAndCallsBackOnce) {
    reported.clear();
    HeaderHandler handler(U8("Tarnel ZELClient"));
    handler.contentLengthCallback = Report;
    handler.ProcessResponseHeader(U8("http/1.1 206 partial\rcontent-length: 5000\rdate: x\r"));
    EXPECT_EQ(handler.httpStatus, 206);
    EXPECT_EQ(handler.contentLength, 5000u);
    EXPECT_FALSE(handler.contentLengthMissing);
    EXPECT_EQ(reported, std::vector<std::uint64_t>{5000});
}

TEST(HeaderHandlerTest, ContentLengthCases) {
    struct Case {
        const char* head;
        std::uint64_t length;
        bool missing;
    };
    const Case cases[] = {
        {"http/1.0 200 ok\rcontent-length:12\r", 12, false},
        {"http/1.0 200 ok\rcontent-length: 0\r", 0, true},
        {"http/1.0 200 ok\rcontent-length: 5 \r", 0, true},
        {"http/1.0 200 ok\rcontent-length: x\r", 0, true},
        {"http/1.0 200 ok\rcontent-length: 99999999999999999999999\r", 0, true},
        {"http/1.0 200 ok\rdate: x\r", 77, false},
    };
    for (const Case& c : cases) {
        HeaderHandler handler(U8("a"));
        handler.contentLength = 77;
        handler.ProcessResponseHeader(EncodingCast<UStringRef<UTF8>>(c.head));
        EXPECT_EQ(handler.contentLength, c.length) << c.head;
        EXPECT_EQ(handler.contentLengthMissing, c.missing) << c.head;
    }
    HeaderHandler nul(U8("a"));
    nul.ProcessResponseHeader(View(std::string("content-length: 42\0junk\r", 24)));
    EXPECT_EQ(nul.contentLength, 42u);
}

TEST(HeaderHandlerTest, StatusCases) {
    struct Case {
        const char* head;
        long status;
    };
    const Case cases[] = {
        {"http/1.1 404 not found\r", 404},
        {"http/1.1\t 301\r", 301},
        {"http/1.1 abc\r", 5},
        {"no status\r", 5},
        {"http/1.1 -3\r", -3},
    };
    for (const Case& c : cases) {
        HeaderHandler handler(U8("a"));
        handler.httpStatus = 5;
        handler.ProcessResponseHeader(EncodingCast<UStringRef<UTF8>>(c.head));
        EXPECT_EQ(handler.httpStatus, c.status) << c.head;
    }
}

TEST(HeaderHandlerTest, BackChannelFlagFollowsEachHead) {
    HeaderHandler handler(U8("a"));
    handler.ProcessResponseHeader(U8("http/1.0 200 ok\rx-zel-sendbackchannel: 1\r"));
    EXPECT_TRUE(handler.sendBackChannel);
    handler.ProcessResponseHeader(U8("http/1.0 200 ok\r"));
    EXPECT_FALSE(handler.sendBackChannel);
}

// A field counts only where it starts a line; the status only on the first line. A value that
// holds another field's name, or a field name inside another header's name, changes nothing.
TEST(HeaderHandlerTest, FieldsMatchOnlyAtALineStart) {
    struct Case {
        const char* head;
        long status;
        std::uint64_t length;
        bool missing;
        bool backChannel;
    };
    const Case cases[] = {
        {"http/1.1 200 ok\rx-note: content-length: 9\r", 200, 77, false, false},
        {"http/1.1 200 ok\rx-content-length: 9\r", 200, 77, false, false},
        {"http/1.1 200 ok\rx-note: x-zel-sendbackchannel: 1\r", 200, 77, false, false},
        {"http/1.1 200 ok\rx-note: a\rcontent-length: 9\r", 200, 9, false, false},
        {"http/1.1 200 ok\nx-zel-sendbackchannel: 1\n", 200, 77, false, true},
        {"x-note: http/1.1 404\rcontent-length: 9\r", 5, 9, false, false},
        {"http/1.1 200 ok\rlocation: http/1.0 301\r", 200, 77, false, false},
        {"status http/1.1 404\r", 5, 77, false, false},
    };
    for (const Case& c : cases) {
        HeaderHandler handler(U8("a"));
        handler.httpStatus = 5;
        handler.contentLength = 77;
        handler.ProcessResponseHeader(EncodingCast<UStringRef<UTF8>>(c.head));
        EXPECT_EQ(handler.httpStatus, c.status) << c.head;
        EXPECT_EQ(handler.contentLength, c.length) << c.head;
        EXPECT_EQ(handler.contentLengthMissing, c.missing) << c.head;
        EXPECT_EQ(handler.sendBackChannel, c.backChannel) << c.head;
    }
}

TEST(HeaderHandlerTest, RequestLines) {
    struct Case {
        unsigned long rate;
        const char* group;
        bool dynamic;
        const char* lines;
    };
    const Case cases[] = {
        {0, "", false, "User-Agent: (Tarnel ZELClient 10.0.16.61)\r\n"},
        {0, "g", false, "User-Agent: (Tarnel ZELClient 10.0.16.61)\r\n"},
        {20000, "g", false,
         "x-zel-download-bytespersecond:20000\r\nx-zel-download-throttlegroup:g\r\n"
         "User-Agent: (Tarnel ZELClient 10.0.16.61)\r\n"},
        {0, "", true,
         "x-zel-dynamic-enabled: 1\r\nx-zel-dynamic-maxbytespersecond:300\r\n"
         "x-zel-dynamic-minbytespersecond:100\r\nx-zel-dynamic-percentage:50\r\n"
         "User-Agent: (Tarnel ZELClient 10.0.16.61)\r\n"},
    };
    for (const Case& c : cases) {
        HeaderHandler handler(U8("Tarnel ZELClient"));
        handler.downloadRate = c.rate;
        handler.throttleGroup = EncodingCast<UStringRef<UTF8>>(c.group);
        handler.dynamicThrottling = c.dynamic;
        handler.dynamicMaximum = 300;
        handler.dynamicMinimum = 100;
        handler.dynamicPercentage = 50;
        CopiedUString<UTF8> headers(U8("GET / HTTP/1.0\r\n"));
        handler.ProcessRequestHeader(headers);
        handler.AddSocketAddress(headers, 3);
        EXPECT_EQ(Text(headers.Ref()), std::string("GET / HTTP/1.0\r\n") + c.lines);
    }
}

} // namespace
