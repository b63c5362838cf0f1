// The directory request's header handler: the request lines it adds, the response fields it
// reads (line starts only, first match, leading digits) and the merge of announced URLs with the
// request's host; once through the real transport against the scripted server.
#include "agent/sites/gather/DirectoryHeaderHandler.h"

#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/download/URLFetch.h"
#include "agent/net/http/engine/RequestEngine.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "testing/ScriptedHttpServer.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// Starts from an empty string on each call, so the result is only what the handler adds, and a
// test may call it again on the same handler. Set the handler's fields first.
std::string RequestLines(DirectoryHeaderHandler& handler) {
    CopiedUString<UTF8> headers;
    handler.ProcessRequestHeader(headers);
    return UTF8ToStd(headers.Ref());
}

// Cuts off the base handler's lines, so that the tests compare the directory fields as one exact
// string, order included. Without the marker line the result is empty and the comparison fails,
// where substr(npos) would throw.
std::string GatherLines(DirectoryHeaderHandler& handler) {
    const std::string all = RequestLines(handler);
    const std::size_t at = all.find("x_tarnel_directory:");
    return at == std::string::npos ? std::string() : all.substr(at);
}

TEST(DirectoryHeaderHandlerRequest, SiteSynchronisationFields) {
    struct Case {
        std::uint32_t version;
        const char* manyVersion;
        bool valid;
        const char* expected;
    };
    // Version 0 is a real value and is sent; 4294967295, the largest 32-bit value, is what leaves
    // the version line out. An empty many-version and a false valid flag add no line either, so
    // neither is ever sent as an empty value or "false".
    const Case cases[] = {
        {0, "", false,
         "x_tarnel_directory: signed\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n"
         "x_tarnel_client_site_version: 0\r\n"},
        {4294967295u, "", false,
         "x_tarnel_directory: signed\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n"},
        {17, "17,3", true,
         "x_tarnel_directory: signed\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n"
         "x_tarnel_client_site_version: 17\r\nx_tarnel_client_site_many_version: 17,3\r\n"
         "x_tarnel_client_valid: true\r\n"},
    };
    // A new handler for each case keeps the fields of one case out of the next.
    for (const Case& c : cases) {
        DirectoryHeaderHandler handler(U8("Tarnel ZELClient"));
        handler.clientSiteVersion = c.version;
        handler.clientManyVersion = StdToUTF8Ref(c.manyVersion);
        handler.clientValid = c.valid;
        // Searching with rfind from position 0 can match only at the very start, which makes the
        // check below a prefix test.
        const std::string all = RequestLines(handler);
        // The base handler's lines come first.
        EXPECT_EQ(all.rfind("User-Agent: (Tarnel ZELClient ", 0), 0u) << all;
        EXPECT_EQ(GatherLines(handler), c.expected) << c.version;
    }
}

// The values all differ, so two swapped fields would show, and the single string comparison also
// fixes the order of the lines.
TEST(DirectoryHeaderHandlerRequest, EveryCallerFieldInOrder) {
    DirectoryHeaderHandler handler(U8("app"));
    handler.clientSiteVersion = 5;
    handler.clientManyVersion = U8("5,1");
    handler.childSiteVersion = 9;
    handler.lastServerDate = U8("Fri, 18 Dec 2026 07:00:00 GMT");
    handler.clientValid = true;
    handler.deploymentSerialNumber = 12;
    // The four counts go out with this flag set; the test above leaves it alone and expects no
    // count lines.
    handler.countsPresent = true;
    handler.clientDeviceCount = 1;
    handler.mobileCount = 2;
    handler.serverCount = 3;
    handler.otherCount = 4;
    handler.serverDatabase = U8("db");
    handler.serverOs = U8("os");
    EXPECT_EQ(GatherLines(handler),
              "x_tarnel_directory: signed\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n"
              "x_tarnel_client_site_version: 5\r\n"
              "x_tarnel_client_site_many_version: 5,1\r\n"
              "x_tarnel_child_site_version: 9\r\n"
              "x_tarnel_last_server_date: Fri, 18 Dec 2026 07:00:00 GMT\r\n"
              "x_tarnel_client_valid: true\r\n"
              "x_tarnel_deployment_serial_number: 12\r\n"
              "x_tarnel_clientdevice_count: 1\r\nx_tarnel_mobile_count: 2\r\n"
              "x_tarnel_server_count: 3\r\nx_tarnel_other_count: 4\r\n"
              "x_tarnel_server_database: db\r\nx_tarnel_server_os: os\r\n");
}

// The names are given in lower case, the form in which the handler looks for them. The lines end
// in CRLF, a lone LF, a lone CR or, for the last one, nothing, and one value follows a tab: each
// must still end or begin at the right place.
TEST(DirectoryHeaderHandlerResponse, ReadsEveryField) {
    DirectoryHeaderHandler handler(U8("app"));
    handler.ProcessResponseHeader(
        StdToUTF8Ref("http/1.1 200 ok\r\n"
                     "content-length: 0\r\n"
                     "x-tarnel-directory-server-date: fri, 18 dec 2026 07:00:00 gmt \r\n"
                     "x-tarnel-directory-server-site-version: 42\r\n"
                     "x-zel-http-local-addr:\thttp://relay:52311/relay/\r\n"
                     "x-zelgather-diffsite-url: /diff/1-2\n"
                     "x-zelgather-diffsite-size: 100\r"
                     "x-zelgather-fullsite-url: /full/2\r\n"
                     "x-zelgather-fullsite-size: 18446744073709551615\r\n"
                     "x-zelgather-mdirlist-url: /m\r\n"
                     "x-zelgather-alldiffs-url: /a\r\n"
                     "x-zelgather-single-fullsite-url: /s\r\n"
                     "x-zelgather-single-fullsite-size: 7"));
    EXPECT_EQ(handler.httpStatus, 200);
    // The flag is set although the head has a content-length line: its value 0 counts as missing.
    EXPECT_TRUE(handler.contentLengthMissing);
    // Trailing blanks are kept.
    EXPECT_EQ(UTF8ToStd(handler.serverDate.Ref()), "fri, 18 dec 2026 07:00:00 gmt ");
    EXPECT_EQ(handler.serverSiteVersion, 42u);
    EXPECT_EQ(UTF8ToStd(handler.localAddress.Ref()), "http://relay:52311/relay/");
    EXPECT_EQ(UTF8ToStd(handler.diffsiteUrl.Ref()), "/diff/1-2");
    EXPECT_EQ(handler.diffsiteSize, 100u);
    EXPECT_EQ(UTF8ToStd(handler.fullsiteUrl.Ref()), "/full/2");
    // This is 2^64 - 1, so the size needs all 64 unsigned bits.
    EXPECT_EQ(handler.fullsiteSize, 18446744073709551615u);
    EXPECT_EQ(UTF8ToStd(handler.mdirlistUrl.Ref()), "/m");
    EXPECT_EQ(UTF8ToStd(handler.alldiffsUrl.Ref()), "/a");
    EXPECT_EQ(UTF8ToStd(handler.singleFullsiteUrl.Ref()), "/s");
    EXPECT_EQ(handler.singleFullsiteSize, 7u);
}

TEST(DirectoryHeaderHandlerResponse, NamesCountAtLineStartsAndFirstOnly) {
    DirectoryHeaderHandler handler(U8("app"));
    // The s suffix makes a std::string that keeps the NUL in the last line; a plain literal would
    // be cut there. 4294967297 is 2^32 + 1, which leaves 1 after the wrap.
    const std::string head = "x-other: x-zelgather-fullsite-url: /inside\r\n"
                             "xx-zelgather-fullsite-size: 9\r\n"
                             "x-zelgather-fullsite-url: /first\r\n"
                             "x-zelgather-fullsite-url: /second\r\n"
                             "x-zelgather-fullsite-size:    12345ab\r\n"
                             "x-zelgather-fullsite-size: 3\r\n"
                             "x-zelgather-diffsite-size: ab12\r\n"
                             "x-tarnel-directory-server-site-version: 4294967297\r\n"
                             "x-zel-http-local-addr: a\0b\r\n"s;
    handler.ProcessResponseHeader(StdToUTF8Ref(head));
    // "/inside" follows the same name in mid-line and does not count; of the two real lines the
    // first wins.
    EXPECT_EQ(UTF8ToStd(handler.fullsiteUrl.Ref()), "/first");
    // The blanks are skipped and reading stops at the "a". The 9 belongs to a name with an extra
    // "x", and the 3 comes second.
    EXPECT_EQ(handler.fullsiteSize, 12345u);
    // The value has no leading digit, so it reads as 0; the 12 behind the letters is not looked
    // for.
    EXPECT_EQ(handler.diffsiteSize, 0u);
    // No overflow check: the value wraps at 32 bits.
    EXPECT_EQ(handler.serverSiteVersion, 1u);
    // A value stops at a NUL.
    EXPECT_EQ(UTF8ToStd(handler.localAddress.Ref()), "a");
}

// Reading a response does not reset the fields first, so a handler used for a second response
// still holds what the first announced.
TEST(DirectoryHeaderHandlerResponse, MissingHeadersLeaveFieldsAsTheyWere) {
    DirectoryHeaderHandler handler(U8("app"));
    handler.fullsiteUrl = U8("/kept");
    handler.fullsiteSize = 77;
    handler.ProcessResponseHeader(StdToUTF8Ref("http/1.1 200 ok\r\n"));
    EXPECT_EQ(UTF8ToStd(handler.fullsiteUrl.Ref()), "/kept");
    EXPECT_EQ(handler.fullsiteSize, 77u);
}

// Scheme, host and port come from the request, the path from the announcement. Both queries are
// dropped, as is the request's own path.
TEST(DirectoryHeaderHandlerMerge, TakesOnlyThePathOfTheAnnouncement) {
    const URL request(
        U8("http://127.0.0.1:52311/cgi-bin/vavoravozovu/ZELGatherMirror.exe/actionsite?Time=x"));
    // An empty announcement stays empty and does not become the bare host, so a caller can still
    // tell that nothing was announced.
    const struct {
        const char* announced;
        const char* merged;
    } cases[] = {
        {"", ""},
        {"http://otherhost:8080/zelgather/actionsite/full/2",
         "http://127.0.0.1:52311/zelgather/actionsite/full/2"},
        {"/zelgather/x/diff", "http://127.0.0.1:52311/zelgather/x/diff"},
        {"https://h/a/b?q=1", "http://127.0.0.1:52311/a/b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            UTF8ToStd(DirectoryHeaderHandler::MergeHostWithPath(request, StdToUTF8Ref(c.announced))
                          .Ref()),
            c.merged)
            << c.announced;
    // A request URL without scheme cannot be merged: the announcement goes on unchanged.
    EXPECT_EQ(
        UTF8ToStd(
            DirectoryHeaderHandler::MergeHostWithPath(URL(U8("relative/x")), U8("/a/b")).Ref()),
        "/a/b");
}

// The stop check handed to the transport; being false throughout, it lets the transfer run to its
// end.
bool NeverStopped() {
    return false;
}

TEST(DirectoryHeaderHandlerTransport, MixedCaseAnnouncementArrivesLowerCasedAndMerged) {
    Testing::TemporaryFolder folder;
    Testing::ScriptedHttpServer server;
    Testing::ScriptedAnswer answer = Testing::ScriptedAnswer::Status(200, "OK", "list");
    // The whole head is lower-cased before the handler reads it, values as well as names:
    // "/ZelGather/Site/FULL" comes out as "/zelgather/site/full".
    answer.headers = {"X-ZelGather-FullSite-URL: http://Elsewhere:9/ZelGather/Site/FULL",
                      "X-ZelGather-FullSite-Size:   12345ab"};
    server.Script(answer);
    DirectoryHeaderHandler handler(U8("Tarnel ZELClient"));
    handler.clientSiteVersion = 3;
    handler.clientValid = true;
    AuthenticationHandler auth;
    const URL url(StdToUTF8Ref(server.Url("/cgi-bin/vavoravozovu/ZELGatherMirror.exe/site")));
    const TransportStatus status = Transport::GetURLDirectory(
        url, FileLocation(StdToUTF8Ref(folder.Child("list"))), handler, NeverStopped, auth);
    ASSERT_TRUE(status.GetSuccess());
    // An ASSERT, since the next line indexes the first request and must not run on an empty list.
    ASSERT_EQ(server.Requests().size(), 1u);
    const auto request = server.Requests()[0];
    EXPECT_EQ(request.Header("x_tarnel_directory"), "signed");
    EXPECT_EQ(request.Header("x_tarnel_client_valid"), "true");
    EXPECT_EQ(request.Header("x_tarnel_client_site_version"), "3");
    // The many-version was never set, so the field must be absent, not present with an empty
    // value.
    EXPECT_FALSE(request.Header("x_tarnel_client_site_many_version").has_value());
    EXPECT_EQ(handler.fullsiteSize, 12345u);
    const std::string base = server.Url("");
    // "Elsewhere:9" gives way to the scripted server's own host and port, taken from the URL of
    // the request.
    EXPECT_EQ(UTF8ToStd(handler.GetFullsiteUrlString(url).Ref()), base + "/zelgather/site/full");
    // No differential was announced, and the merge keeps that empty.
    EXPECT_TRUE(handler.GetDiffsiteUrlString(url).IsEmpty());
    // Gives the request workers up to ten seconds to finish before the server, the folder and the
    // handler go out of scope.
    EXPECT_TRUE(WaitForRequestWorkers(std::chrono::seconds(10)));
}

} // namespace
