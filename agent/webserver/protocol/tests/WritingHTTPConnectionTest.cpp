// Writing connections: the bandwidth limits of a pass, pacing that keeps a connection out of the
// write set without idling it, what becomes of the socket when the response is done, dynamic
// connections that wait for acknowledgements, and connections whose response cannot be finished.
#include "agent/webserver/protocol/WritingHTTPConnection.h"

#include "agent/webserver/config/tests/RecordingLogger.h"
#include "agent/webserver/net/SSLErrors.h"
#include "agent/webserver/protocol/AsyncHTTPReaders.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileerrors/FileIOError.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <memory>
#include <string>

namespace {

// Drives one connection at a time over a non-blocking socket pair, with the test holding the far
// end and a clock that moves only when a test sets it. The fixture builds the request and the
// connection. Its pass loop then repeats the order update limits, write if wanted, check idleness,
// drain the far end, advance the clock. Readers here supply a body of known length or fail on
// purpose, so the outcome can be judged by bytes received, by the request's socket descriptor and
// by logged lines. Limits are updated before the first write in each test that writes.
constexpr std::int64_t cSecond = 1000000;

// The one clock of all tests in the process. It is returned by reference so that tests can assign
// to it, and SetUp puts it back so that no test inherits the time another one reached.
TimeMark& Now() {
    static TimeMark now;
    return now;
}

// ThrottleClock is a plain function pointer that returns a TimeMark by value, so Now() itself,
// which returns a reference, cannot be passed in its place.
TimeMark Clock() {
    return Now();
}

// Hands out `size` bytes of 'x' and then finishes; or throws on every write.
struct CountingReader : AsyncDataReader {
    explicit CountingReader(std::uint64_t size, bool throws = false) : left(size), throws(throws) {}
    bool Finished() override { return left == 0; }
    // Offers the smaller of maxBytes and what is left, and counts only what the writer took. With
    // 12288 left and a maximum of 2048 it offers 2048; if the socket takes 500 of them, 11788 stay
    // for later calls.
    std::uint32_t Write(AsyncDataWriter& writer, std::uint32_t maxBytes) override {
        // Fails before anything is offered or counted, so left keeps its value and Finished()
        // stays false for a non-empty body.
        if (throws) throw FileIOError(EIO);
        // The minimum is taken in 64 bits, so a large remainder is not truncated before the
        // comparison. The string must stay alive until the cursor is read, since the window points
        // into it.
        const std::string bytes(std::size_t(std::min<std::uint64_t>(maxBytes, left)), 'x');
        ConstBuffer window{ConstData(bytes)};
        writer.Write(window);
        // The writer advances the window's cursor past the bytes it accepted; the distance from
        // the start is therefore the size of a possibly partial write.
        const auto taken = std::uint32_t(window.Cursor() - ConstData(bytes).begin());
        left -= taken;
        return taken;
    }
    std::uint64_t left;
    bool throws;
};

class WritingHTTPConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Now() = TimeMark(1000 * cSecond);
        configuration.SetDefaults();
        configuration.useKeepAlive = true;
        // Half a second, which is shorter than the one second between bursts in the pacing test
        // and longer than the 0.1 s runs that expect a connection still waiting.
        configuration.writeTimeout = TimeInterval(cSecond / 2);
    }
    void TearDown() override {
        // Only the test's end is closed here; the other end belongs to the request's socket. The
        // test body's connections are already destroyed by then.
        if (peer >= 0) ::close(peer);
    }

    // A request on one end of a socket pair; the test keeps the other.
    std::shared_ptr<HTTPRequestParameters> Request(const char* method = "GET",
                                                   const char* connection = nullptr) {
        // A test may build several connections, but only the newest one has a live peer: the
        // earlier far end is closed here. The received text is not cleared along with it.
        if (peer >= 0) ::close(peer);
        int pair[2];
        // Non-blocking on both ends, so that Drain() and PeerSeesTheEnd() return at once when
        // there is nothing to read.
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair), 0);
        peer = pair[0];
        auto request = std::make_shared<HTTPRequestParameters>();
        request->socket = ConnectedSocket(AutoSOCKET(pair[1]), nullptr,
                                          IPAddressUnified(127, 0, 0, 1), configuration);
        request->clientAddress = IPAddressUnified(127, 0, 0, 1);
        // Any method other than these two leaves the request with its default method.
        for (const char* known : {"GET", "POST"})
            if (std::string(method) == known) request->method = HTTPMethod(ConstData(known));
        if (connection) request->headers.Add(U8("Connection"), StdToUTF8Ref(connection));
        return request;
    }
    std::unique_ptr<WritingHTTPConnection> Connection(std::unique_ptr<AsyncDataReader> reader,
                                                      const HTTPThrottleSettings& settings = {},
                                                      const char* method = "GET",
                                                      const char* connection = nullptr) {
        return std::make_unique<WritingHTTPConnection>(Request(method, connection),
                                                       std::move(reader), configuration, settings,
                                                       logger, &Clock);
    }
    // Runs the pass of the pool until the connection closes or the time is up.
    void Run(WritingHTTPConnection& writing, std::int64_t until, std::int64_t step = 1000) {
        const std::int64_t end = Now().Microseconds() + until;
        while (!writing.IsClosed() && Now().Microseconds() < end) {
            writing.UpdateBandwidthThrottling(0, 0, 0, 0, {});
            if (writing.WantsWrite(Now())) writing.Write(Now());
            // A write may have closed the connection in this very pass, so the idle check is made
            // only on one that is still open.
            if (!writing.IsClosed()) writing.CheckIdle(Now());
            // Emptying the far end in each pass keeps a full socket buffer from being what holds
            // the connection back. It also collects the bytes of the closing pass.
            Drain();
            Now() = TimeMark(Now().Microseconds() + step);
        }
    }
    // What the peer received so far.
    std::string Drain() {
        char bytes[65536];
        for (;;) {
            const ssize_t got = ::recv(peer, bytes, sizeof bytes, 0);
            if (got <= 0) break;
            received.append(bytes, std::size_t(got));
        }
        return received;
    }
    // The socket was reset: the peer sees the end of the stream.
    bool PeerSeesTheEnd() {
        char byte;
        // Zero means end of stream, while an open but empty socket gives -1. Unread bytes would
        // give 1 and hide the end, so drain first when a body has been sent.
        return ::recv(peer, &byte, 1, 0) == 0;
    }
    double MaximumOf(WritingHTTPConnection& writing) {
        // The policy works in bytes per microsecond; the factor turns that into bytes per second,
        // the unit the expectations use.
        return writing.Throttle().Policy().MaximumBandwidth().BytesPerMicrosecond() * cSecond;
    }

    HTTPServerConfiguration configuration;
    RecordingLogger logger;
    int peer = -1;
    std::string received;
};

TEST_F(WritingHTTPConnectionTest, TheLimitsOfAPass) {
    auto none = Connection(std::make_unique<CountingReader>(1));
    none->UpdateBandwidthThrottling(0, 0, 0, 0, {});
    // With no limit set the maximum is the largest 64-bit count, which as a double rounds to 2^64.
    EXPECT_EQ(MaximumOf(*none), 18446744073709551615.0);

    auto grouped = Connection(std::make_unique<CountingReader>(1), {30000, U8("g"), {}});
    const std::map<std::string, std::uint64_t> three{{"g", 3}, {"h", 5}};
    grouped->UpdateBandwidthThrottling(0, 0, 0, 0, three);
    // The group's 30000 is shared among its 3 connections, giving 10000 each; the 5 in the other
    // group do not matter. A pool share of 5000 is smaller and wins below.
    EXPECT_EQ(grouped->StaticLimit(), 10000u);
    EXPECT_DOUBLE_EQ(MaximumOf(*grouped), 10000);
    grouped->UpdateBandwidthThrottling(0, 0, 0, 5000, three);
    EXPECT_EQ(grouped->StaticLimit(), 5000u);
    EXPECT_DOUBLE_EQ(MaximumOf(*grouped), 5000);

    auto slow = Connection(std::make_unique<CountingReader>(1), {2, U8("g"), {}});
    slow->UpdateBandwidthThrottling(0, 0, 0, 0, three);
    // 2 divided among 3 is 0 in whole numbers. It is held at 1, because elsewhere here a 0 stands
    // for no limit.
    EXPECT_EQ(slow->StaticLimit(), 1u) << "not 0";
    EXPECT_DOUBLE_EQ(MaximumOf(*slow), 102.4) << "1 B/s, raised to the policy's least";

    auto shared = Connection(std::make_unique<CountingReader>(1));
    shared->UpdateBandwidthThrottling(0, 0, 0, 4000, three);
    EXPECT_DOUBLE_EQ(MaximumOf(*shared), 4000) << "the pool's share alone";
}

TEST_F(WritingHTTPConnectionTest, DynamicLimitsCombineWithThePeers) {
    configuration.dynamicThrottleEnabled = true;
    auto writing =
        Connection(std::make_unique<CountingReader>(1), {0, U8(""), {true, 8000, 3000, 50}});
    writing->UpdateBandwidthThrottling(6000, 0, 0.8, 1, {});
    // The smaller of the connection's own 8000 and the peers' 6000. The load is likewise the
    // smaller of 50 percent and 0.8, and the share of 1 passed as fourth argument does not cap a
    // dynamic connection.
    EXPECT_DOUBLE_EQ(MaximumOf(*writing), 6000);
    EXPECT_DOUBLE_EQ(writing->Throttle().Policy().TargetLoad(), 0.5);
    writing->UpdateBandwidthThrottling(0, 0, 0.25, 1, {});
    // A peer value of 0 sets no limit, so the connection's own 8000 stands, while the lower load
    // of 0.25 now replaces 0.5.
    EXPECT_DOUBLE_EQ(MaximumOf(*writing), 8000);
    EXPECT_DOUBLE_EQ(writing->Throttle().Policy().TargetLoad(), 0.25);
    EXPECT_TRUE(writing->WantsRead());
}

TEST_F(WritingHTTPConnectionTest, APacedConnectionIsNeitherWrittenNorIdled) {
    auto writing = Connection(std::make_unique<CountingReader>(6 * 2048), {2048, U8(""), {}});
    writing->UpdateBandwidthThrottling(0, 0, 0, 0, {});
    ASSERT_TRUE(writing->WantsWrite(Now()));
    writing->Write(Now());
    EXPECT_EQ(writing->BytesSent(), 2048u);
    // The next burst is a second away: out of the write set, and never idle meanwhile.
    const TimeMark first = Now();
    // Samples 0 to 980 ms in steps of 10 ms. That runs well past the write time-out of 500 ms, so
    // a connection that counted its pacing delay as idleness would be closed halfway.
    for (std::int64_t at = 0; at < cSecond - 15000; at += 10000) {
        Now() = TimeMark(first.Microseconds() + at);
        EXPECT_FALSE(writing->WantsWrite(Now())) << at;
        writing->CheckIdle(Now());
        ASSERT_FALSE(writing->IsClosed()) << at;
    }
    Now() = TimeMark(first.Microseconds() + cSecond - 15000);
    EXPECT_TRUE(writing->WantsWrite(Now())) << "within the look-ahead";
    Run(*writing, 10 * cSecond);
    EXPECT_TRUE(writing->IsClosed());
    EXPECT_EQ(received.size(), 6u * 2048);
    // Five bursts remain after the first, one second apart, so the body needs about 5 s; the bound
    // leaves 100 ms for look-ahead.
    EXPECT_GE(Now() - first, TimeInterval(5 * cSecond - 100000));
}

TEST_F(WritingHTTPConnectionTest, WhatBecomesOfTheSocket) {
    const struct {
        const char* method;
        const char* connection;
        bool keepAlive;
        bool kept;
    } cases[] = {
        {"GET", nullptr, true, true},   {"GET", "keep-alive", true, true},
        {"GET", "CLOSE", true, false},  {"GET", "close", true, false},
        {"POST", nullptr, true, false}, {"GET", nullptr, false, false},
    };
    // Keeping the socket takes the setting, a GET and no "close" in the header, whose case does
    // not matter. The logger is not cleared between cases, hence six lines at the end, the same
    // line whether the socket is kept or not.
    for (const auto& c : cases) {
        configuration.useKeepAlive = c.keepAlive;
        received.clear();
        auto writing =
            Connection(std::make_unique<CountingReader>(100), {}, c.method, c.connection);
        Run(*writing, cSecond);
        ASSERT_TRUE(writing->IsClosed());
        EXPECT_EQ(received, std::string(100, 'x'));
        EXPECT_EQ(writing->Request()->socket.Descriptor() >= 0, c.kept)
            << c.method << " " << (c.connection ? c.connection : "-") << " " << c.keepAlive;
        EXPECT_EQ(PeerSeesTheEnd(), !c.kept);
    }
    EXPECT_EQ(logger.Debugs(), std::vector<std::string>(6, "Closing HTTP connection on 127.0.0.1"));
}

TEST_F(WritingHTTPConnectionTest, ADynamicPeerThatClosesAfterTheLastByte) {
    configuration.dynamicThrottleEnabled = true;
    auto writing = Connection(std::make_unique<CountingReader>(100), {0, U8(""), {true, 0, 0, 0}});
    // A run of 0.1 s sends the whole body but stays below the write time-out, so the connection is
    // still open only because it waits.
    Run(*writing, 100000);
    EXPECT_FALSE(writing->IsClosed()) << "it waits for the acknowledgement";
    EXPECT_EQ(received.size(), 100u);
    ::shutdown(peer, SHUT_WR);
    // Shutting down the peer's sending side makes the next read find the end of the stream. The
    // error reaches the caller, and Read() itself neither closes the connection, logs nor resets
    // the socket.
    EXPECT_THROW(writing->Read(Now()), SocketClosedError);
    EXPECT_FALSE(writing->IsClosed());
    EXPECT_TRUE(logger.Debugs().empty());
    EXPECT_GE(writing->Request()->socket.Descriptor(), 0) << "not reset";
}

TEST_F(WritingHTTPConnectionTest, ADynamicConnectionEndsOnceAllIsAcknowledged) {
    configuration.dynamicThrottleEnabled = true;
    auto writing = Connection(std::make_unique<CountingReader>(100), {0, U8(""), {true, 0, 0, 0}});
    Run(*writing, 100000);
    // The length is given explicitly because the data contains zero bytes, at the first of which a
    // plain C string would end.
    const std::string reports(
        "\x00\x00\x00\x00\x3c\x00\x00\x00\x10\x00\x00\x00\x28\x00\x00\x00\x20", 17);
    ASSERT_EQ(::send(peer, reports.data(), 9, 0), 9);
    writing->Read(Now());
    EXPECT_FALSE(writing->IsClosed()) << "60 of 100";
    ASSERT_EQ(::send(peer, reports.data() + 9, 8, 0), 8);
    // The second part covers the other 40 bytes. Read() closes the connection by itself here, with
    // no further write or idle check.
    writing->Read(Now());
    EXPECT_TRUE(writing->IsClosed());
    EXPECT_GE(writing->Request()->socket.Descriptor(), 0) << "kept for the next request";
}

TEST_F(WritingHTTPConnectionTest, ADynamicPeerThatNeverAcknowledgesIsClosedAtTheTimeOut) {
    configuration.dynamicThrottleEnabled = true;
    auto writing = Connection(std::make_unique<CountingReader>(100), {0, U8(""), {true, 0, 0, 0}});
    Run(*writing, 10 * cSecond, 10000);
    EXPECT_TRUE(writing->IsClosed());
    EXPECT_EQ(logger.Debugs(), std::vector<std::string>{"Closing HTTP connection on 127.0.0.1"});
}

// A file cut short while it is sent: the connection cannot finish the response, so it ends at the
// write time-out and the socket is reset instead of going back to reading.
TEST_F(WritingHTTPConnectionTest, AFileCutShortEndsTheConnectionAtTheTimeOut) {
    Testing::TemporaryFolder folder;
    const std::string path = folder.WriteFile("Content1.txt", std::string(100000, 'c'));
    auto file = std::make_unique<FileReadingPath>(FileLocation(StdToUTF8Ref(path)), false);
    auto reader = std::make_unique<AsyncHTTPFileReader>(
        std::move(file), std::pair<std::uint64_t, std::uint64_t>{0, ~0ull}, Instant(0),
        HTTPResponse(), ConstData());
    auto writing = Connection(std::move(reader));
    writing->UpdateBandwidthThrottling(0, 0, 0, 0, {});
    writing->Write(Now());
    // The reader has opened the file and sent its first part by now, so the cut strikes in the
    // middle of a response whose length was settled at 100000.
    ASSERT_EQ(::truncate(path.c_str(), 5000), 0);
    const TimeMark cut = Now();
    Run(*writing, 10 * cSecond);
    EXPECT_TRUE(writing->IsClosed());
    EXPECT_GT(Now() - cut, configuration.writeTimeout);
    EXPECT_LT(writing->BytesSent(), 100000u);
    EXPECT_LT(writing->Request()->socket.Descriptor(), 0) << "reset, not kept for reading";
    EXPECT_TRUE(PeerSeesTheEnd());
}

TEST_F(WritingHTTPConnectionTest, AReadErrorMidBodyResetsAtOnce) {
    auto writing = Connection(std::make_unique<CountingReader>(100, true));
    writing->UpdateBandwidthThrottling(0, 0, 0, 0, {});
    // The error still reaches the caller, but the socket is already reset when it does; no idle
    // check or passage of time is involved.
    EXPECT_THROW(writing->Write(Now()), FileIOError);
    EXPECT_LT(writing->Request()->socket.Descriptor(), 0);
    EXPECT_TRUE(PeerSeesTheEnd());
}

} // namespace
