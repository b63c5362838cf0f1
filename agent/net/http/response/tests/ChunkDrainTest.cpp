// Draining chunked bodies: where the drain stops, whatever the cut, and how both engines report a
// size they cannot read.
#include "agent/net/http/response/ChunkDrain.h"
#include "agent/net/http/handlers/HttpHandlerBase.h"
#include "agent/net/http/records/HttpRequestInfoWorker.h"
#include "agent/net/http/records/RequestResults.h"
#include "agent/net/http/response/GetEngineResponseReading.h"
#include "agent/net/http/response/ResponseReading.h"
#include "agent/net/http/response/tests/ScriptedConnection.h"

#include "foundation/io/errorfamily/HttpErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Where a drain over `body`, cut into `blocks`, stopped: the bytes consumed, and how it ended.
struct DrainStop {
    ChunkDrainEnd end;
    std::size_t consumed;
    bool operator==(const DrainStop&) const = default;
};

DrainStop Drain(const std::vector<std::string>& blocks) {
    std::size_t handedOut = 0;
    std::size_t next = 1;
    const ChunkBlockReader read = [&](char* into, int, int& count) {
        if (next >= blocks.size()) return false;
        const std::string& block = blocks[next++];
        std::copy(block.begin(), block.end(), into);
        count = static_cast<int>(block.size());
        handedOut += block.size();
        return count > 0;
    };
    std::string first = blocks.empty() ? "" : blocks[0];
    handedOut = first.size();
    std::vector<char> buffer(8192);
    char* rest = first.data();
    int restLength = static_cast<int>(first.size());
    const ChunkDrainEnd end = DrainChunks(read, buffer.data(), 8192, rest, restLength);
    return {end, handedOut - static_cast<std::size_t>(restLength)};
}

TEST(ChunkDrainTest, StopsRightAfterTheBodyWhateverTheCut) {
    struct Case {
        const char* what;
        std::string body;
        ChunkDrainEnd end;
        std::size_t consumed;
    };
    const std::string trailer = "NEXT";
    const Case cases[] = {
        {"plain", "5\r\nhello\r\n0\r\n\r\n", ChunkDrainEnd::Complete, 15},
        {"extensions", "5;a=b\r\nhello\r\n0;x\r\n\r\n", ChunkDrainEnd::Complete, 21},
        {"blank after size", "5 \t\r\nhello\r\n0\r\n\r\n", ChunkDrainEnd::Complete, 17},
        {"trailers", "1\r\nx\r\n0\r\nA: 1\r\nB: 2\r\n\r\n", ChunkDrainEnd::Complete, 23},
        {"LF only", "1\nx\n0\n\n", ChunkDrainEnd::Complete, 7},
        {"big hex", "1A\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n", ChunkDrainEnd::Complete, 37},
        {"not hex", "zz\r\n", ChunkDrainEnd::BadChunkSize, 1},
        {"closed early", "5\r\nhel", ChunkDrainEnd::ReadEnded, 6},
    };
    for (const Case& c : cases) {
        const std::string all = c.body + (c.end == ChunkDrainEnd::ReadEnded ? "" : trailer);
        const DrainStop whole = Drain({all});
        EXPECT_EQ(whole, (DrainStop{c.end, c.consumed})) << c.what;
        for (std::size_t at = 0; at <= c.body.size(); ++at) {
            std::vector<std::string> blocks{c.body.substr(0, at), c.body.substr(at)};
            if (c.end != ChunkDrainEnd::ReadEnded) blocks.push_back(trailer);
            if (c.end == ChunkDrainEnd::BadChunkSize) continue;
            EXPECT_EQ(Drain(blocks), (DrainStop{c.end, c.consumed})) << c.what << " cut " << at;
        }
    }
}

TEST(ChunkDrainTest, SizeTextLimits) {
    EXPECT_EQ(Drain({std::string(1024, '0') + "1\r\nx\r\n0\r\n\r\n"}).end,
              ChunkDrainEnd::BadChunkSize);
    EXPECT_EQ(Drain({std::string(1023, '0') + "1\r\nx\r\n0\r\n\r\n"}).end, ChunkDrainEnd::Complete);
    EXPECT_EQ(Drain({"10000000000000000\r\n"}).end, ChunkDrainEnd::BadChunkSize);
    EXPECT_EQ(Drain({std::string(2000, 'f') + "\r\n"}).end, ChunkDrainEnd::BadChunkSize);
}

class NoStopHandler : public HttpHandlerBase {
public:
    URL GetURL() const override { return URL(); }
    void ProcessRequestHeader(MessageReceiver&) override {}
    void ProcessResponseHeader(const UStringRef<UTF8>&) override {}
    void SetHttpStatus(unsigned long) override {}
    void SetContentLength(unsigned long long) override {}
    void SetHeadersProcessed() override {}
    void ReceiveStart() override {}
    void Receive(ConstData) override {}
    void ReceiveEnd() override {}
    void ProgressSetMessage(const UStringRef<UTF8>&) override {}
    void GetStop() override { ++stopChecks; }
    int stopChecks = 0;
};

TEST(ChunkDrainTest, UnreadableSizeIsAReceiveFailureInBothEngines) {
    std::string start = std::string(2000, '1') + "\r\n";
    char buffer[4096];
    {
        ScriptedConnection connection({});
        SocketReaderWriter readerWriter;
        readerWriter.SetTlsConnection(&connection);
        HttpRequestInfoWorker worker;
        EXPECT_FALSE(ReadChunkedData(&worker, readerWriter, -1, buffer, sizeof buffer, start.data(),
                                     static_cast<int>(start.size()), true, false));
        EXPECT_EQ(worker.result, RequestReceiveFailed);
    }
    {
        ScriptedConnection connection({});
        SocketReaderWriter readerWriter;
        readerWriter.SetTlsConnection(&connection);
        NoStopHandler handler;
        EXPECT_THROW(ReadChunkedData(handler, readerWriter, -1, buffer, sizeof buffer, start.data(),
                                     static_cast<int>(start.size()), true, false),
                     Http_err_SOCKET_RECEIVE);
    }
}

TEST(ChunkDrainTest, ReadErrorsInBothEngines) {
    char buffer[16];
    int count = 0;
    SocketReaderWriter readerWriter;
    HttpRequestInfoWorker worker;
    EXPECT_FALSE(Read(&worker, readerWriter, -1, buffer, sizeof buffer, &count, false, false));
    EXPECT_EQ(worker.result, RequestReceiveFailed);
    NoStopHandler handler;
    EXPECT_THROW(Read(handler, readerWriter, -1, buffer, sizeof buffer, &count, false, false),
                 Http_err_SOCKET_RECEIVE);
    EXPECT_EQ(handler.stopChecks, 1);
}

} // namespace
