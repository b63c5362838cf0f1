// Finding fields in heads, the capturing request handler and the download-action redirect rule.
#include "agent/net/http/handlers/DownloadActionRedirect.h"
#include "agent/net/http/handlers/HttpHandlerBase.h"
#include "agent/net/http/handlers/ReplaceRequestHeaderHandler.h"

#include "foundation/formats/url/URLInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(UStringRef<UTF8> text) {
    return EncodingCast<std::string>(text);
}
UStringRef<UTF8> View(const char* text) {
    return EncodingCast<UStringRef<UTF8>>(text);
}

TEST(ExtractHeaderTest, LinesAndValues) {
    struct Case {
        const char* head;
        const char* name;
        const char* line;
        const char* value;
    };
    const Case cases[] = {
        {"x-host: a\r\nhost: b\r\n", "host", "host: b", " b"},
        {"x-host: a\r\nhost: b\r\n", "host:", "host: b", " b"},
        {"x-host: a\r\nhost: b\r\n", "  host \t", "host: b", " b"},
        {"x-host: a\rhost: b", "host", "host: b", " b"},
        {"host: example", "host", "host: example", " example"},
        {"host: b\r\n", "Host", "", ""},
        {"a: 1\r\nfold: x\r\n\ty\r\nb: 2\r\n", "fold", "fold: x\r\n\ty", " x\r\n\ty"},
        {"fold: x\n y\n z", "fold", "fold: x\n y\n z", " x\n y\n z"},
        {"host:\r\n", "host", "host:", ""},
        {"", "host", "", ""},
        {"x-foo-bar: 1\r\n", "x-foo", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(HttpHandlerBase::ExtractHeaderLine(View(c.head), View(c.name))), c.line)
            << c.head << " / " << c.name;
        EXPECT_EQ(Text(HttpHandlerBase::ExtractHeaderValue(View(c.head), View(c.name))), c.value)
            << c.head << " / " << c.name;
    }
}

TEST(ReplaceRequestHeaderHandlerTest, RequestLines) {
    ReplaceRequestHeaderHandler plain(U8("x-foo:"), U8(""));
    CopiedUString<UTF8> headers;
    plain.ProcessRequestHeader(headers);
    EXPECT_EQ(Text(headers.Ref()), "User-Agent: Tarnel GetPostHTTP\r\n");

    ReplaceRequestHeaderHandler given(U8("x-foo:"), U8("A: 1\r\nB: 2\r\n"));
    CopiedUString<UTF8> other;
    given.ProcessRequestHeader(other);
    EXPECT_EQ(Text(other.Ref()), "A: 1\r\nB: 2\r\n");
}

TEST(ReplaceRequestHeaderHandlerTest, Captures) {
    struct Case {
        const char* name;
        const char* head;
        const char* captured;
        const char* date;
    };
    const Case cases[] = {
        {"x-foo:", "http/1.0 200 ok\rx-foo-bar: 1\r", "old", "old date"},
        {"x-foo:", "http/1.0 200 ok\rx-foo-bar: 1\rx-foo: \t v w \rdate: d\r", "v w ", "d"},
        {"x-foo", "http/1.0 200 ok\rx-foo-bar: 1\r", "-bar: 1", "old date"},
        {"x-foo:", "http/1.0 200 ok\ra-x-foo: 2\r", "old", "old date"},
        {"x-foo:", "x-foo:\r", "", "old date"},
    };
    for (const Case& c : cases) {
        ReplaceRequestHeaderHandler handler(View(c.name), U8(""));
        handler.capturedValue = U8("old");
        handler.dateValue = U8("old date");
        handler.ProcessResponseHeader(View(c.head));
        EXPECT_EQ(Text(handler.capturedValue.Ref()), c.captured) << c.head;
        EXPECT_EQ(Text(handler.dateValue.Ref()), c.date) << c.head;
    }
}

TEST(ReplaceRequestHeaderHandlerTest, BaseReadingStillRuns) {
    ReplaceRequestHeaderHandler handler(U8("x:"), U8(""));
    handler.ProcessResponseHeader(
        U8("http/1.1 206 p\rcontent-length: 5000\rx-zel-sendbackchannel: 1\r"));
    EXPECT_EQ(handler.httpStatus, 206);
    EXPECT_EQ(handler.contentLength, 5000u);
    EXPECT_TRUE(handler.sendBackChannel);
}

TEST(IsUrlFromDownloadActionTest, Table) {
    struct Case {
        bool mark;
        bool connect;
        const char* location;
        bool expected;
    };
    const Case cases[] = {
        {true, false, "https://h:8443/x", true}, {true, true, "https://h/x", false},
        {false, false, "https://h/x", false},    {true, false, "/relative/x", false},
        {true, false, "//h/x", false},
    };
    for (const Case& c : cases) {
        HeaderHandler handler(U8("a"));
        handler.downloadAction = c.mark;
        const URLInfo location(View(c.location));
        EXPECT_EQ(IsUrlFromDownloadAction(c.connect, handler, location), c.expected) << c.location;
    }
}

} // namespace
