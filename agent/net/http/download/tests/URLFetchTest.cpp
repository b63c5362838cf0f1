// The URL fetch against the scripted loopback server: the file and status of a fetch, the
// directory form, and the plain stop function.
#include "agent/net/http/download/URLFetch.h"

#include "agent/net/http/auth/AuthenticationHandler.h"
#include "agent/net/http/engine/RequestEngine.h"
#include "agent/net/http/records/GetStopFunctor.h"
#include "agent/net/relayio/HeaderHandler.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/filelocation/FileLocation.h"
#include "foundation/text/versions/ManyVersion.h"
#include "testing/ScriptedHttpServer.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using Testing::ScriptedAnswer;
using Testing::ScriptedHttpServer;

std::string ReadFetched(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool NeverStop() {
    return false;
}
bool AlwaysStop() {
    return true;
}

class URLFetchTest : public ::testing::Test {
protected:
    static void TearDownTestSuite() {
        EXPECT_TRUE(WaitForRequestWorkers(std::chrono::seconds(10)));
    }
    URL Url(const std::string& path) const { return URL(StdToUTF8Ref(server_.Url(path))); }
    FileLocation Target() const { return FileLocation(StdToUTF8Ref(folder_.Child("t"))); }

    Testing::TemporaryFolder folder_;
    ScriptedHttpServer server_;
    HeaderHandler handler_{U8("URLFetchTest")};
    AuthenticationHandler auth_;
};

TEST_F(URLFetchTest, FetchAndDirectoryFormsGetTheSameFile) {
    server_.Script(ScriptedAnswer::Status(200, "OK", "site list"));
    server_.Script(ScriptedAnswer::Status(200, "OK", "site list"));
    unsigned long long bytes = 0;
    TransportStatus status =
        Transport::GetURL(Url("/sites/a"), Target(), bytes, handler_, auth_, nullptr, NeverStop);
    EXPECT_TRUE(status.GetSuccess());
    EXPECT_EQ(ReadFetched(folder_.Child("t")), "site list");
    status = Transport::GetURLDirectory(Url("/sites/a"), Target(), handler_, NeverStop, auth_);
    EXPECT_TRUE(status.GetSuccess());
    EXPECT_EQ(ReadFetched(folder_.Child("t")), "site list");
    ASSERT_EQ(server_.Requests().size(), 2u);
    EXPECT_EQ(server_.Requests()[0].head, server_.Requests()[1].head);
}

TEST_F(URLFetchTest, FailureAndStop) {
    server_.Script(ScriptedAnswer::Status(404, "Not Found"));
    unsigned long long bytes = 0;
    GetStopFunctor never;
    TransportStatus status =
        Transport::GetURL(Url("/gone"), Target(), bytes, handler_, auth_, nullptr, never);
    EXPECT_EQ(status.Code(), TransportStatus::StatusGeneralTransportFailure);
    EXPECT_EQ(status.HttpStatus(), 404u);
    status = Transport::GetURL(Url("/x"), Target(), bytes, handler_, auth_, nullptr, AlwaysStop);
    EXPECT_TRUE(status.GetUserCanceled());
}

TEST(ManyVersionDigest, TrailingZeroPartsAreDroppedBeforeHashing) {
    // SHA-1 of "", "1,2" and "10,0,16,61".
    const struct {
        ManyVersion version;
        const char* digest;
    } cases[] = {
        {ManyVersion(), "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {ManyVersion{0, 0, 0}, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {ManyVersion{1, 2}, "2219fecb861ae82ba2706e49a065c8d155e9f2a6"},
        {ManyVersion{1, 2, 0, 0}, "2219fecb861ae82ba2706e49a065c8d155e9f2a6"},
        {ManyVersion{10, 0, 16, 61}, "71c6697921f69969ff6f66662f3b0a5b31ef0d8f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UTF8ToStd(ManyVersionToSHA1(c.version).Ref()), c.digest);
}

} // namespace
