// Reads and writes of a connection and the arrival-time back channel, over a socket pair, with
// the clock injected.
#include "agent/net/relayio/SocketReaderWriter.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::int64_t fakeMicroseconds = 5000000;

int FakeClock(clockid_t, timespec* now) {
    now->tv_sec = fakeMicroseconds / 1000000;
    now->tv_nsec = (fakeMicroseconds % 1000000) * 1000;
    return 0;
}

class SocketReaderWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        TimeMark::SetClockReader(FakeClock);
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
    }
    void TearDown() override {
        TimeMark::SetClockReader(nullptr);
        close(fds_[0]);
        close(fds_[1]);
    }

    void PeerSends(std::size_t count) {
        const std::string bytes(count, 'x');
        ASSERT_EQ(send(fds_[1], bytes.data(), bytes.size(), 0), static_cast<ssize_t>(count));
    }
    // Everything the peer has received so far.
    std::vector<std::uint8_t> PeerReceived() {
        std::vector<std::uint8_t> bytes(4096);
        const ssize_t n = recv(fds_[1], bytes.data(), bytes.size(), MSG_DONTWAIT);
        bytes.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
        return bytes;
    }
    int ReadAll(SocketReaderWriter& rw, std::size_t count, bool report) {
        std::vector<char> buffer(count);
        return rw.Read(false, fds_[0], buffer.data(), buffer.size(), report);
    }

    int fds_[2]{-1, -1};
};

std::vector<std::uint8_t> Record(std::uint32_t count, std::uint32_t time) {
    return {static_cast<std::uint8_t>(count >> 24), static_cast<std::uint8_t>(count >> 16),
            static_cast<std::uint8_t>(count >> 8),  static_cast<std::uint8_t>(count),
            static_cast<std::uint8_t>(time >> 24),  static_cast<std::uint8_t>(time >> 16),
            static_cast<std::uint8_t>(time >> 8),   static_cast<std::uint8_t>(time)};
}

TEST_F(SocketReaderWriterTest, ReportsArrivalsWithFormatByteFirst) {
    SocketReaderWriter rw;
    PeerSends(1000);
    EXPECT_TRUE(PeerReceived().empty());
    fakeMicroseconds += 1500;
    EXPECT_EQ(ReadAll(rw, 1000, true), 1000);
    std::vector<std::uint8_t> expected{0};
    const auto first = Record(1000, 1500);
    expected.insert(expected.end(), first.begin(), first.end());
    EXPECT_EQ(PeerReceived(), expected);

    PeerSends(500);
    fakeMicroseconds += 2500;
    EXPECT_EQ(ReadAll(rw, 500, true), 500);
    EXPECT_EQ(PeerReceived(), Record(500, 4000));
}

TEST_F(SocketReaderWriterTest, UnreportedReadsCountInTheNextReport) {
    SocketReaderWriter rw;
    PeerSends(300);
    EXPECT_EQ(ReadAll(rw, 300, false), 300);
    EXPECT_TRUE(PeerReceived().empty());
    PeerSends(200);
    EXPECT_EQ(ReadAll(rw, 200, true), 200);
    const auto received = PeerReceived();
    ASSERT_EQ(received.size(), 9u);
    EXPECT_EQ(std::vector<std::uint8_t>(received.begin() + 1, received.begin() + 5),
              std::vector<std::uint8_t>({0, 0, 1, 244}));
    EXPECT_EQ(rw.BytesReceived(), 500u);
}

TEST_F(SocketReaderWriterTest, EndOfStreamAndErrors) {
    SocketReaderWriter rw;
    close(fds_[1]);
    fds_[1] = -1;
    char buffer[16];
    EXPECT_EQ(rw.Read(false, fds_[0], buffer, sizeof buffer, true), 0);
    EXPECT_EQ(rw.Read(false, -1, buffer, sizeof buffer, true), -1);
    EXPECT_EQ(rw.Write(false, -1, "x", 1), -1);
    EXPECT_EQ(rw.Read(true, fds_[0], buffer, sizeof buffer, false), -1);
}

// A TLS connection that records the sizes asked for and can fail its writes.
class FakeTls : public TlsConnection {
public:
    std::vector<int> readSizes;
    std::string written;
    bool failWrites = false;

    int Read(char* buffer, int size) override {
        readSizes.push_back(size);
        std::memset(buffer, 'y', 10);
        return 10;
    }
    int Write(const char* data, int length) override {
        if (failWrites) return -1;
        written.append(data, static_cast<std::size_t>(length));
        return length;
    }
    int Pending() const override { return 0; }
};

TEST_F(SocketReaderWriterTest, TlsKeepsRoomForNulAndFailedBackChannelWaits) {
    FakeTls tls;
    SocketReaderWriter rw;
    rw.SetTlsConnection(&tls);
    char buffer[4096];
    tls.failWrites = true;
    EXPECT_EQ(rw.Read(true, -1, buffer, sizeof buffer, true), 10);
    EXPECT_EQ(tls.readSizes, std::vector<int>{4095});
    EXPECT_EQ(rw.PendingBackChannel().Size(), 9u);
    tls.failWrites = false;
    EXPECT_EQ(rw.Read(true, -1, buffer, sizeof buffer, true), 10);
    EXPECT_EQ(tls.written.size(), 17u);
    EXPECT_EQ(rw.PendingBackChannel().Size(), 0u);
}

TEST_F(SocketReaderWriterTest, FullBackChannelHoldsReportsBack) {
    FakeTls tls;
    tls.failWrites = true;
    SocketReaderWriter rw;
    rw.SetTlsConnection(&tls);
    char buffer[64];
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(rw.Read(true, -1, buffer, sizeof buffer, true), 10);
    EXPECT_LE(rw.PendingBackChannel().Size(), SocketReaderWriter::backChannelCapacity);
    tls.failWrites = false;
    EXPECT_EQ(rw.Read(true, -1, buffer, sizeof buffer, true), 10);
    // Every byte received is covered by the records sent, none twice.
    const std::string& out = tls.written;
    ASSERT_EQ((out.size() - 1) % 8, 0u);
    std::uint64_t total = 0;
    for (std::size_t at = 1; at < out.size(); at += 8) {
        std::uint64_t count = 0;
        for (int i = 0; i < 4; ++i)
            count = count << 8 | static_cast<std::uint8_t>(out[at + i]);
        total += count;
    }
    EXPECT_EQ(total, 2010u);
}

} // namespace
