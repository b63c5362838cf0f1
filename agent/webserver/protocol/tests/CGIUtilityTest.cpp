// The CGI utilities: form decoding and query pairs as tables, the response head byte for byte,
// the status texts, the secret names and masked URLs.
#include "agent/webserver/protocol/CGIUtility.h"

#include "foundation/core/textview/StdTextViews.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace CGIUtility;

std::string Std(const UStringRef<UTF8>& text) {
    return UTF8ToStd(text);
}

struct RecordingWriter : ClientWriter {
    bool WriteClient(const UStringRef<UTF8>& text) override {
        if (refuseAt == writes.size()) return false;
        writes.push_back(Std(text));
        return true;
    }
    void ReportResult(unsigned status, const UStringRef<UTF8>& text) override {
        reportedStatus = status;
        reportedText = Std(text);
    }
    std::size_t refuseAt = ~std::size_t(0);
    std::vector<std::string> writes;
    unsigned reportedStatus = 999;
    std::string reportedText;
};

TEST(CGIUtility, URLDecodeTurnsPlusIntoSpaceAndKeepsBrokenEscapes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a+b%2Bc%41", "a b+cA"}, {"100%", "100%"}, {"%4", "%4"},
        {"%zz", "%zz"},           {"", ""},         {"%e2%82%ac", "\xe2\x82\xac"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Std(URLDecode(StdToUTF8Ref(in)).Ref()), out) << in;
}

TEST(CGIUtility, GetNameValuePairsSplitsInOrder) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    const std::vector<std::pair<std::string, Pairs>> cases = {
        {"", {}},
        {"=", {}},
        {"=v", {{"", "v"}}},
        {"n=", {{"n", ""}}},
        {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"a=1;b", {{"a", "1"}, {"b", ""}}},
        {"a&b=1", {{"b", "1"}}},
        {"a=b=c", {{"a", "b=c"}}},
        {"x=1&=&y=2", {{"x", "1"}, {"", ""}, {"y", "2"}}},
        {"a=1&b=2;", {{"a", "1"}, {"b", "2"}}},
        {"a=1&a=2", {{"a", "1"}, {"a", "2"}}},
        {"n+m=%41+b", {{"n m", "A b"}}},
    };
    for (const auto& [query, expected] : cases) {
        const std::vector<URLQueryParameter> pairs =
            GetNameValuePairs(URLEncodedData(StdToUTF8Ref(query)));
        Pairs got;
        for (const URLQueryParameter& pair : pairs)
            got.emplace_back(Std(pair.name.Ref()), Std(pair.value.Ref()));
        EXPECT_EQ(got, expected) << query;
    }
}

TEST(CGIUtility, MIMEServerDateInBothForms) {
    EXPECT_EQ(Std(MIMEServerDate(true, 784111777).Ref()), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(Std(MIMEServerDate(false, 784111777).Ref()), "06 Nov 1994 08:49:37 +0000");
    EXPECT_EQ(Std(MIMEServerDate(true, 0).Ref()), "Thu, 01 Jan 1970 00:00:00 GMT");
}

TEST(CGIUtility, StatusTextsHaveTheirOwnTable) {
    EXPECT_EQ(Std(StatusText(HTTP_NotFound).Ref()), "404 Not Found");
    EXPECT_EQ(Std(StatusText(HTTP_InternalError).Ref()), "500 Internal Error");
    EXPECT_EQ(Std(StatusText(HTTP_STATUS_CODE(201)).Ref()), "201 Internal Error");
    EXPECT_EQ(Std(StatusText(HTTP_ObjectMoved).Ref()), "302 Object Moved");
}

// The head with its "Date" line cut out, which the clock decides.
std::string WithoutDate(const std::string& head) {
    const std::size_t date = head.find("Date: ");
    if (date == std::string::npos) return head;
    return head.substr(0, date) + head.substr(head.find("\r\n", date) + 2);
}

const std::string cTail = "Cache-Control: no-cache\r\nCache-Control: private\r\nExpires: 0\r\n"
                          "Pragma: no-cache\r\nStrict-Transport-Security: max-age=31536000; "
                          "includeSubDomains\r\n";

TEST(CGIUtility, TextResponseHeadGolden) {
    RecordingWriter writer;
    ASSERT_TRUE(TextResponse(writer, U8("hi"), HTTP_OK, false, false));
    ASSERT_EQ(writer.writes.size(), 2u);
    EXPECT_NE(writer.writes[0].find("\r\nDate: "), std::string::npos);
    EXPECT_EQ(WithoutDate(writer.writes[0]),
              "HTTP/1.1 200 OK\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; "
              "charset=utf-8\r\n" +
                  cTail + "Content-Length: 2\r\nx-tarnel-ridezevi-status: 1\r\n\r\n");
    EXPECT_EQ(writer.writes[1], "hi");
    EXPECT_EQ(writer.reportedStatus, 200u);
    EXPECT_EQ(writer.reportedText, "hi");
}

TEST(CGIUtility, AgentStatusLineOnlyForSuccessOrFailure) {
    struct Case {
        HTTP_STATUS_CODE code;
        bool failure;
        const char* ending;
    };
    const Case cases[] = {
        {HTTP_NotFound, false, "Content-Length: 2\r\n\r\n"},
        {HTTP_OK, true, "Content-Length: 2\r\nx-tarnel-ridezevi-status: 0\r\n\r\n"},
        {HTTP_NotFound, true, "Content-Length: 2\r\nx-tarnel-ridezevi-status: 0\r\n\r\n"},
    };
    for (const Case& c : cases) {
        RecordingWriter writer;
        ASSERT_TRUE(TextResponse(writer, U8("no"), c.code, false, c.failure));
        const std::string& head = writer.writes.at(0);
        EXPECT_EQ(head.substr(head.size() - std::string(c.ending).size()), c.ending);
    }
}

TEST(CGIUtility, NoStatusLineAndCallerDateAndHeaderPlace) {
    RecordingWriter writer;
    ASSERT_TRUE(HTMLResponse(writer, U8("<p/>"), HTTP_OK, true));
    EXPECT_EQ(writer.writes.at(0).rfind("MIME-Version: 1.0\r\nContent-Type: text/html; "
                                        "charset=utf-8\r\nCache-Control",
                                        0),
              0u);

    RecordingWriter dated;
    ASSERT_TRUE(
        HTMLResponseWithHeaders(dated, U8("x"), U8("Date: then\r\nX-A: 1\r\n"), HTTP_OK, false));
    EXPECT_EQ(dated.writes.at(0),
              "HTTP/1.1 200 OK\r\nMIME-Version: 1.0\r\nContent-Type: text/html; "
              "charset=utf-8\r\nDate: then\r\nX-A: 1\r\n" +
                  cTail + "Content-Length: 1\r\nx-tarnel-ridezevi-status: 1\r\n\r\n");
}

TEST(CGIUtility, EmptyBodyAndRefusedWrites) {
    RecordingWriter empty;
    ASSERT_TRUE(TextResponse(empty, UStringRef<UTF8>(), HTTP_NotFound, false, false));
    EXPECT_EQ(empty.writes.size(), 1u);
    EXPECT_EQ(empty.reportedStatus, 404u);

    RecordingWriter noHead;
    noHead.refuseAt = 0;
    EXPECT_FALSE(TextResponse(noHead, U8("body"), HTTP_OK, false, false));
    EXPECT_TRUE(noHead.writes.empty());
    EXPECT_EQ(noHead.reportedStatus, 0u);
    EXPECT_EQ(noHead.reportedText, "Unable to WriteClient header");

    RecordingWriter noBody;
    noBody.refuseAt = 1;
    EXPECT_FALSE(TextResponse(noBody, U8("body"), HTTP_OK, false, false));
    EXPECT_EQ(noBody.reportedStatus, 0u);
    EXPECT_EQ(noBody.reportedText, "Unable to WriteClient body");
}

TEST(CGIUtility, SensitiveParameterNames) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"userPassword", true},
        {"password", true},
        {"PASSWORD", true},
        {"domainpass", true},
        {"SavedReportCode", true},
        {"emailServerClientSecret", true},
        {"emailServerClientID", true},
        {"emailServerTenantID", true},
        {"DomainPass", false},
        {"pass", false},
        {"savedreportcode", false},
        {"", false},
    };
    for (const auto& [name, sensitive] : cases)
        EXPECT_EQ(IsSensitiveParameter(StdToUTF8Ref(name)), sensitive) << name;
}

TEST(CGIUtility, SanitizeURLMasksSecretsOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/files/x", "/files/x"},
        {"/a?user=a&password=s3cret", "/a?user=a&password=XXXXX"},
        {"/a?x=1;MyPassword=p&domainpass=d#f", "/a?x=1&MyPassword=XXXXX&domainpass=XXXXX#f"},
        {"/a?DomainPass=keep&b", "/a?DomainPass=keep&b="},
        {"https://h:52311/p?userPassword=%41%42", "https://h:52311/p?userPassword=XXXXX"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Std(SanitizeURL(URL(StdToUTF8Ref(in))).UText()), out) << in;
}

} // namespace
