// Reading a request's head from a connection: the record it fills, pipelined bytes, the methods,
// the request line's faults, the line limit over many reads, header lines and their faults, a
// head ending in lone LFs, every split of the input giving the same record, the peer's version,
// the size bound of the head, and the two time-outs, in either locale.
#include "agent/webserver/protocol/ReadingHTTPConnection.h"

#include "agent/webserver/config/tests/RecordingLogger.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/text/errors/ExceptionPL.h"
#include "testing/ScopedLocale.h"

#include "agent/webserver/protocol/tests/HeaderPairs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = HeaderPairs;

// Copies exactly Size() bytes, so the string stays valid after the record changes and bytes
// without a closing NUL are fine.
std::string Text(ConstData bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.Start()), bytes.Size());
}

// Times in these tests are plain microsecond counts from a zero of their own: 60 s is
// At(60000000). The connection sees no clock but the marks passed to it.
TimeMark At(std::int64_t microseconds) {
    return TimeMark(microseconds);
}

// Holds one end of a socket pair while the connection owns the other. A test writes through Feed,
// which runs one Read at a time of the test's choosing, and then inspects the record. Tests that
// need several connections call SetUp again, which also restores the default configuration.
class ReadingHTTPConnectionTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(locale.Use(GetParam()));
        configuration.SetDefaults();
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        peer = pair[0];
        // The descriptor passes to the connection here, so TearDown has just the peer's end to
        // close. The address given is what the record later reports as the client and what the
        // closing log line names.
        ConnectedSocket socket(AutoSOCKET(pair[1]), nullptr, IPAddressUnified(127, 0, 0, 1),
                               configuration);
        connection = std::make_unique<ReadingHTTPConnection>(std::move(socket), configuration,
                                                             logger, At(0), ConstData());
    }
    void TearDown() override { ::close(peer); }

    // Sends the bytes and lets the connection read them, one read (or none) per call.
    void Feed(const std::string& bytes, std::int64_t now = 0) {
        // The bytes are in the socket before Read is called, so the read finds data waiting.
        ASSERT_EQ(::write(peer, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        connection->Read(At(now));
    }
    // Sends the bytes in chunks of `size`, one read per chunk, until the request completes.
    void FeedInChunks(const std::string& bytes, std::size_t size) {
        // Stops at completion because a complete connection reads nothing more; whatever follows
        // the completing chunk is not sent.
        for (std::size_t at = 0; at < bytes.size() && !connection->IsComplete(); at += size)
            Feed(bytes.substr(at, size));
    }
    HTTPRequestParameters& Record() { return *connection->Parameters(); }
    bool PeerGotNothing() {
        char byte = 0;
        // A closed other end would make recv return 0, so EAGAIN shows two things: no answer was
        // sent, and the connection's descriptor is still open.
        return ::recv(peer, &byte, 1, MSG_DONTWAIT) == -1 && errno == EAGAIN;
    }
    // The status of the HTTPRequestError the input raises, 0 for none.
    int StatusOf(const std::string& input, std::size_t chunk = 1024) {
        // A result of 0 means just that no request error was raised; the head may still be
        // incomplete, so callers that care check IsComplete as well. Other exception types pass
        // through to the test.
        try {
            FeedInChunks(input, chunk);
        } catch (const HTTPRequestError& error) {
            return error.Status();
        }
        return 0;
    }

    Testing::ScopedLocale locale;
    RecordingLogger logger;
    HTTPServerConfiguration configuration;
    int peer = -1;
    std::unique_ptr<ReadingHTTPConnection> connection;
};

TEST_P(ReadingHTTPConnectionTest, ARequestInOneChunk) {
    Feed("GET /a HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(connection->IsComplete());
    EXPECT_FALSE(connection->WasClosed());
    EXPECT_EQ(Text(Record().method.Name()), "GET");
    EXPECT_EQ(UTF8ToStd(Record().url.UText()), "/a");
    EXPECT_EQ(PairsOf(Record().headers), (Pairs{{"Host", "x"}}));
    EXPECT_TRUE(Record().remainder.IsEmpty());
    EXPECT_EQ(Record().clientAddress, IPAddressUnified(127, 0, 0, 1));
    // Complete: no further read.
    ASSERT_EQ(::write(peer, "X", 1), 1);
    connection->Read(At(0));
    EXPECT_TRUE(Record().remainder.IsEmpty());
}

TEST_P(ReadingHTTPConnectionTest, PipelinedBytesStayInTheRemainder) {
    // The second request is cut inside the header name "Host", so the remainder must carry a
    // partial line over to the next connection.
    Feed("POST /b HTTP/1.1\r\nA: 1\r\n\r\nGET /next HTTP/1.1\r\nHo");
    ASSERT_TRUE(connection->IsComplete());
    EXPECT_EQ(Text(Record().method.Name()), "POST");
    EXPECT_EQ(Text(Record().remainder), "GET /next HTTP/1.1\r\nHo");

    // The remainder starts the next request on the same socket.
    const std::shared_ptr<HTTPRequestParameters> first = connection->Parameters();
    // Holding the record in first keeps the remainder's bytes alive while its socket moves on to
    // the next connection.
    ReadingHTTPConnection next(std::move(first->socket), configuration, logger, At(0),
                               first->remainder);
    ASSERT_TRUE(next.HasStartingData());
    // The starting data is parsed without touching the socket. It ends in "Ho", so the head stays
    // open until the nine bytes "st: y" and two line ends arrive.
    next.ProcessStartingData();
    EXPECT_FALSE(next.HasStartingData());
    EXPECT_FALSE(next.IsComplete());
    ASSERT_EQ(::write(peer, "st: y\r\n\r\n", 9), 9);
    next.Read(At(0));
    ASSERT_TRUE(next.IsComplete());
    EXPECT_EQ(UTF8ToStd(next.Parameters()->url.UText()), "/next");
    EXPECT_EQ(PairsOf(next.Parameters()->headers), (Pairs{{"Host", "y"}}));
}

TEST_P(ReadingHTTPConnectionTest, StartingDataThatCompletesARequestReadsNothing) {
    const std::string text = "GET / HTTP/1.1\r\nA: b\r\n\r\nrest";
    // The default-made socket has no peer behind it: the request has to come wholly from the
    // starting data, and the later Read must return without using the socket.
    ReadingHTTPConnection started(ConnectedSocket(), configuration, logger, At(0), ConstData(text));
    started.ProcessStartingData();
    ASSERT_TRUE(started.IsComplete());
    started.Read(At(0));
    EXPECT_EQ(Text(started.Parameters()->remainder), "rest");
}

TEST_P(ReadingHTTPConnectionTest, RequestLineFaults) {
    // The method is judged before the number of parts: "GETX /a" gives 501, while "GET /a", with a
    // known method but no third part, gives 400. A head without a single header line is refused
    // with 400 too.
    const struct {
        const char* input;
        int status;
    } cases[] = {
        {"get / HTTP/1.1\r\n", 501},
        {"HEAD / HTTP/1.1\r\n", 501},
        {"OPTIONS / HTTP/1.1\r\n", 501},
        {"GET\r\n", 400},
        {"GET /a\r\n", 400},
        {"GETX /a\r\n", 501},
        {"\r\n", 400},
        {"GET / HTTP/1.1\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nNo colon\r\n continued here\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\n: empty name\r\n\r\n", 400},
    };
    for (const auto& c : cases) {
        // A new connection for each case, since one that has failed or completed cannot take
        // another request.
        SetUp();
        EXPECT_EQ(StatusOf(c.input), c.status) << c.input;
        TearDown();
    }
}

TEST_P(ReadingHTTPConnectionTest, EveryMethodAndAnyTarget) {
    for (const char* method : {"GET", "POST", "PUT", "DELETE", "CONNECT"}) {
        SetUp();
        // Two spaces after the method enclose an empty target, and what follows the second space
        // is not checked, so the extra word "ignored" does no harm.
        Feed(std::string(method) + "  HTTP/1.1 ignored\r\nA: b\r\n\r\n");
        ASSERT_TRUE(connection->IsComplete());
        EXPECT_EQ(Text(Record().method.Name()), method);
        EXPECT_EQ(UTF8ToStd(Record().url.UText()), "") << "the empty target between two spaces";
        TearDown();
    }
}

TEST_P(ReadingHTTPConnectionTest, TheLineLimitOverManyReads) {
    const std::string head = "GET /";
    const std::string tail = " H\r\nA: b\r\n\r\n";
    // The head has 5 bytes and " H" has 2, so 32761 letters bring the line to 32768 without its
    // line end. That length passes, and the one "x" added below makes it 32769 and gives 414.
    const std::string exact = head + std::string(32768 - head.size() - 2, 'a') + " H";
    ASSERT_EQ(exact.size(), 32768u);
    EXPECT_EQ(StatusOf(exact + "\r\nA: b\r\n\r\n", 1024), 0);
    EXPECT_TRUE(connection->IsComplete());
    TearDown();
    SetUp();
    EXPECT_EQ(StatusOf(exact + "x\r\nA: b\r\n\r\n", 1024), 414);
    TearDown();
    SetUp();
    // A header line is held to the same limit, a folded field is not.
    EXPECT_EQ(StatusOf("GET / H\r\nA: " + std::string(32766, 'v') + "\r\n\r\n", 1024), 414);
    TearDown();
    SetUp();
    // The lines have 7, 13 and 14 bytes, each within 16, while the joined field "A: 0123456789
    // 0123456789abc" has 27. Chunks of 7 bytes also split the lines across reads.
    configuration.maxRequestLineLength = 16;
    EXPECT_EQ(StatusOf("GET / H\r\nA: 0123456789\r\n 0123456789abc\r\n\r\n", 7), 0);
    EXPECT_EQ(PairsOf(Record().headers), (Pairs{{"A", "0123456789 0123456789abc"}}));
}

TEST_P(ReadingHTTPConnectionTest, HeaderLines) {
    // Spaces and tabs around a value go, but the blank before the colon stays in "Name ". Folding
    // drops just the line end, giving "a", tab, "b c". The no-break space c2 a0 is not trimmed.
    // Pairs come out by name without regard to case, and "x-two" is listed under the first
    // spelling.
    Feed("GET / HTTP/1.1\r\nName : v \r\nX-Two: 1\r\nx-two:\t2\t\r\n"
         "Folded: a\r\n\tb\r\n c\r\nEmpty:\r\nValue: caf\xc3\xa9\xc2\xa0\r\n\r\n");
    ASSERT_TRUE(connection->IsComplete());
    EXPECT_EQ(PairsOf(Record().headers), (Pairs{{"Empty", ""},
                                                {"Folded", "a\tb c"},
                                                {"Name ", "v"},
                                                {"Value", "caf\xc3\xa9\xc2\xa0"},
                                                {"X-Two", "1"},
                                                {"X-Two", "2"}}));
}

TEST_P(ReadingHTTPConnectionTest, AHeadOfLoneLineFeedsEndsWithTheNextByte) {
    Feed("GET / HTTP/1.1\nA: b\n\n");
    // The second LF alone does not complete the head. The byte that does belongs to what follows,
    // so it must turn up in the remainder and not be swallowed.
    EXPECT_FALSE(connection->IsComplete());
    Feed("G");
    ASSERT_TRUE(connection->IsComplete());
    EXPECT_EQ(PairsOf(Record().headers), (Pairs{{"A", "b"}}));
    EXPECT_EQ(Text(Record().remainder), "G");
}

TEST_P(ReadingHTTPConnectionTest, EverySplitGivesTheSameRecord) {
    const std::string input =
        "GET /p?q HTTP/1.1\r\nHost: peer\r\nX-A: 1\r\n  2\r\nx-a: 3\r\n\r\nNEXT";
    for (std::size_t split = 1; split < input.size(); ++split) {
        SetUp();
        Feed(input.substr(0, split));
        // When the first part already completes the head, the rest is not sent, which is why the
        // expected remainder depends on the split.
        if (!connection->IsComplete()) Feed(input.substr(split));
        ASSERT_TRUE(connection->IsComplete()) << split;
        EXPECT_EQ(UTF8ToStd(Record().url.UText()), "/p?q") << split;
        EXPECT_EQ(PairsOf(Record().headers),
                  (Pairs{{"Host", "peer"}, {"X-A", "1  2"}, {"X-A", "3"}}))
            << split;
        // The head is complete with the first part once the split lies in what follows it.
        const std::size_t next = input.size() - 4;
        const std::string expected =
            split >= next ? input.substr(next, split - next) : std::string("NEXT");
        EXPECT_EQ(Text(Record().remainder), expected) << split;
        TearDown();
    }
}

TEST_P(ReadingHTTPConnectionTest, ThePeersVersion) {
    const struct {
        const char* agent; // null: no header
        const char* version;
        std::uint32_t count;
    } cases[] = {
        {"(ZELRelay 10.0.16.61)", "10.0.16.61", 4},
        {"(Tarnel 9.5)", "9.5", 2},
        {"Tarnel/9.5", "0.0.0.0", 4},
        {"(Other 10.0.16.61)", "0.0.0.0", 4},
        {"(ZELRelay 70000.1)", "0.0.0.0", 4},
        {"ZELRelay", "0.0.0.0", 4},
        {nullptr, "0.0.0.0", 4},
    };
    for (const auto& c : cases) {
        SetUp();
        Feed(std::string("GET / HTTP/1.1\r\n") +
             (c.agent ? std::string("User-Agent: ") + c.agent : std::string("A: b")) + "\r\n\r\n");
        ASSERT_TRUE(connection->IsComplete());
        const WinVersion& version = Record().RequestTarnelVersion();
        EXPECT_EQ(version.AsString(), c.version) << (c.agent ? c.agent : "none");
        EXPECT_EQ(version.Count(), c.count);
        // The second call must return the same object, so a reference taken earlier stays usable.
        EXPECT_EQ(&Record().RequestTarnelVersion(), &version) << "kept";
        TearDown();
    }
}

// A head of 100,000 lines of 100 bytes fails once 64 KiB are held instead of taking 10 MB.
TEST_P(ReadingHTTPConnectionTest, TheHeadIsBoundedBy64KiB) {
    Feed("GET / HTTP/1.1\r\n");
    std::size_t sent = 0;
    bool failed = false;
    for (int line = 0; line < 100000 && !failed; ++line) {
        std::string text = "X-Line-" + std::to_string(line) + ": ";
        text += std::string(98 - text.size(), 'v') + "\r\n";
        try {
            Feed(text);
        } catch (const ExceptionPL& error) {
            EXPECT_EQ(UTF8ToStd(error.uwhat()),
                      "The maximun allowed size for HTTP headers has been reached.");
            failed = true;
        }
        // Counts the failing line as well, hence the allowance of 100 bytes over 65536 below.
        sent += text.size();
    }
    EXPECT_TRUE(failed);
    EXPECT_LE(sent, 65536u + 100);
    EXPECT_LE(Record().headers.EstimateHeapSize(), 65536u);
    // A line folded beyond the bound fails the same way.
    SetUp();
    Feed("GET / HTTP/1.1\r\nA: b\r\n");
    // Up to 1000 continuation lines of 103 bytes would make 103000 bytes in one field. Each line
    // is far below the line limit, so the bound on the whole head has to stop them.
    EXPECT_THROW(for (int i = 0; i < 1000; ++i) Feed(" " + std::string(100, 'c') + "\r\n"),
                 ExceptionPL);
}

TEST_P(ReadingHTTPConnectionTest, IdleForLongerThanTheReadTimeOutCloses) {
    Feed("GET / HTTP/1.1\r\n", 5000000);
    // Idle time runs from the last read at 5 s and not from the creation at 0. Exactly 60 s is
    // still allowed; one microsecond more closes.
    connection->CheckIdle(At(65000000));
    EXPECT_FALSE(connection->IsComplete()) << "idle exactly 60 s";
    connection->CheckIdle(At(65000001));
    EXPECT_TRUE(connection->IsComplete());
    EXPECT_TRUE(connection->WasClosed());
    EXPECT_EQ(logger.Debugs(), (std::vector<std::string>{"Closing HTTP connection on 127.0.0.1"}));
    EXPECT_TRUE(PeerGotNothing());
    // Reading after the close must be harmless.
    connection->Read(At(65000002));
}

// A byte a second keeps the idle time short; the head must still be complete 60 s after the
// connection began reading it.
TEST_P(ReadingHTTPConnectionTest, ADripFedHeadIsClosedAtTheReadTimeOut) {
    const std::string head = "GET / HTTP/1.1\r\nX-Slow: ";
    // The last byte arrives at 60 s, so the connection is not idle at all when the next check, one
    // microsecond later, closes it. Only the time since the first read at 0 can cause that.
    for (std::int64_t second = 0; second <= 60; ++second) {
        const std::size_t at = std::size_t(second);
        Feed(at < head.size() ? head.substr(at, 1) : std::string("v"), second * 1000000);
        connection->CheckIdle(At(second * 1000000));
        ASSERT_FALSE(connection->IsComplete()) << second;
    }
    EXPECT_TRUE(logger.Debugs().empty());
    connection->CheckIdle(At(60000001));
    EXPECT_TRUE(connection->WasClosed());
    EXPECT_EQ(logger.Debugs(), (std::vector<std::string>{"Closing HTTP connection on 127.0.0.1"}));
    EXPECT_TRUE(PeerGotNothing());
}

// The reading clock starts with the first read: a kept-alive connection may wait before its
// next request and still has the whole time-out to send it.
TEST_P(ReadingHTTPConnectionTest, TheReadingClockStartsWithTheFirstRead) {
    Feed("GET / HTTP/1.1\r\n", 50000000);
    Feed("A: b\r\n", 100000000);
    // The last read was 10 s ago and the first one 60 s ago. Counted from the creation at 0, the
    // head would already be overdue here.
    connection->CheckIdle(At(110000000));
    EXPECT_FALSE(connection->IsComplete());
    connection->CheckIdle(At(110000001));
    EXPECT_TRUE(connection->WasClosed());
}

INSTANTIATE_TEST_SUITE_P(Locales, ReadingHTTPConnectionTest, ::testing::Values("C", "C.UTF-8"));

} // namespace
