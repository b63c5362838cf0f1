// The monitoring readers call their monitor before every read, and a monitor that throws stops
// the read before anything is consumed.
#include "foundation/io/readers/MonitoringReaders.h"

#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/text/streams/ConstDataReader.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

class CountingMonitor : public RepetitiveOperationMonitor {
public:
    void CheckOperation() const override {
        if (++checks > limit) throw std::runtime_error("stop");
    }
    mutable int checks = 0;
    int limit = 1000;
};

TEST(MonitoringDataReader, ChecksBeforeEveryReadAndForwardsTheRest) {
    ConstDataReader source(ConstData("abcdef"));
    CountingMonitor monitor;
    MonitoringDataReader reader(source, monitor);
    std::uint8_t room[4];
    Buffer window(Data(room, sizeof room));
    reader >> window;
    reader >> Data(room, 2);
    EXPECT_EQ(monitor.checks, 2);
    EXPECT_EQ(source.Remaining().Size(), 0u);
    EXPECT_TRUE(reader.Finished());
    reader.Reset();
    EXPECT_FALSE(reader.Finished());

    monitor.limit = monitor.checks;
    Buffer again(Data(room, sizeof room));
    EXPECT_THROW(reader >> again, std::runtime_error);
    EXPECT_EQ(source.Remaining().Size(), 6u);
}

TEST(MonitoringFileReader, ChecksBeforeEveryFileRead) {
    Testing::TemporaryFolder folder;
    const FileReadingPath path(
        FileLocation(EncodingCast<UStringRef<UTF8>>(folder.WriteFile("f", "0123456789"))), false);
    CountingMonitor monitor;
    MonitoringFileReader reader(path, 2, monitor);
    std::uint8_t room[3];
    reader >> Data(room, 3);
    EXPECT_EQ(std::string(room, room + 3), "234");
    Buffer window(Data(room, 3));
    reader >> window;
    EXPECT_EQ(monitor.checks, 2);

    monitor.limit = monitor.checks;
    EXPECT_THROW(reader >> Data(room, 1), std::runtime_error);
    EXPECT_EQ(reader.Position(), 8u);
}

} // namespace
