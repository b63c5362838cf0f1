// Reading a request over TLS on the loopback: the first reads complete the handshake, and one
// read takes a whole head that the TLS layer decrypted at once, although it is larger than the
// record's 1024-byte buffer (the poll loop would not see the bytes held in the TLS layer).
#include "agent/webserver/config/TLSServerContext.h"
#include "agent/webserver/config/tests/RecordingLogger.h"
#include "agent/webserver/net/AutoSSL_CTX.h"
#include "agent/webserver/net/tests/NetTestSupport.h"
#include "agent/webserver/protocol/ReadingHTTPConnection.h"
#include "foundation/core/textview/StdTextViews.h"

#include "agent/webserver/protocol/tests/HeaderPairs.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <memory>
#include <string>

namespace {

using Step = Testing::TlsTestClient::Step;

class TLSRequestReadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        MarkCryptoInitialised();
        configuration.SetDefaults();
    }

    std::shared_ptr<ssl_ctx_st> Context() {
        return MakeSharedSslContext(TestLocation(Testing::TestCAFile("relay-tls-chain", ".pem")),
                                    TestLocation(Testing::TestCAFile("relay-tls", ".key")), true,
                                    true);
    }

    RecordingLogger logger;
    HTTPServerConfiguration configuration;
    LoopbackListener listener{configuration};
};

TEST_F(TLSRequestReadingTest, OneReadTakesAllThatTheTLSLayerHolds) {
    Testing::TlsTestClientOptions options;
    options.minimumVersion = options.maximumVersion = 0x0303;
    Testing::TlsTestClient client(ConnectTo(listener.Port()), options);
    ReadingHTTPConnection connection(listener.Accept(Context()), configuration, logger, TimeMark(0),
                                     ConstData());
    ConnectedSocket& socket = connection.Parameters()->socket;

    // The handshake, driven by the connection's own reads.
    const TimeMark end = TimeMark(TimeMark::Now().Microseconds() + 10000000);
    Step step = Step::Waiting;
    while ((step = client.Handshake()) == Step::Waiting && TimeMark::Now() < end)
        if (SelectReadSocket(socket.Descriptor(), TimeInterval::Millisecond() * 10))
            connection.Read(TimeMark(0));
    ASSERT_EQ(step, Step::Done);
    EXPECT_FALSE(connection.IsComplete());

    const std::string value(3000, 'v');
    const std::string request =
        "GET /big HTTP/1.1\r\nHost: peer\r\nX-Large: " + value + "\r\n\r\nGET /next HTTP/1.1\r\n";
    ASSERT_TRUE(client.Write(request));
    // The whole record on the socket (it is larger than the request), then one read.
    int queued = 0;
    while (::ioctl(socket.Descriptor(), FIONREAD, &queued) == 0 &&
           std::size_t(queued) < request.size() && TimeMark::Now() < end)
        SelectReadSocket(socket.Descriptor(), TimeInterval::Millisecond() * 10);
    ASSERT_GT(std::size_t(queued), request.size());
    connection.Read(TimeMark(0));
    ASSERT_TRUE(connection.IsComplete()) << "one call read past the 1024-byte buffer";
    const HTTPRequestParameters& record = *connection.Parameters();
    EXPECT_EQ(UTF8ToStd(record.url.UText()), "/big");
    EXPECT_EQ(PairsOf(record.headers), (HeaderPairs{{"Host", "peer"}, {"X-Large", value}}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.remainder.Start()),
                          record.remainder.Size()),
              "GET /next HTTP/1.1\r\n");
}

} // namespace
