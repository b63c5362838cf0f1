// Tests of the file sink.
#include "foundation/compression/FileDataSink.h"

#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileDataSinkTest, WritesFromItsOffsetAndEachStreamStartsThereAgain) {
    Testing::TemporaryFolder folder;
    const std::string file = folder.WriteFile("sink", std::string(104, '.'));
    {
        // The inner block ends the path's lifetime before the file is read back.
        FileWritingPath path(FileTest::At(file), FileWritingPath::OpenExistingFile());
        FileDataSink sink;
        StartReceiveAndEnd(sink(path, 100), ConstData("abc"));
        EXPECT_EQ(sink.Position(), 103u);
        // The same sink without a new operator() call: Start must return to offset 100, not go on
        // at 103.
        StartReceiveAndEnd(sink, ConstData("xy"));
        EXPECT_EQ(sink.Position(), 102u);
    }
    // "abc" filled offsets 100 to 102, then "xy" replaced the first two, so 'c' stays at 102 and
    // the last original dot at 103.
    EXPECT_EQ(FileTest::Slurp(file), std::string(100, '.') + "xyc.");
}

// fsync refuses /dev/null, so the end of the stream shows whether the sink flushed.
TEST(FileDataSinkTest, OnlyFlushModeZeroFlushesAtTheEndOfTheStream) {
    FileTest::DeviceWritingPath path("/dev/null");
    // Rules out a failed open as the reason for the throw expected below.
    ASSERT_TRUE(path.IsOpen());
    FileDataSink flushing;
    flushing(path, 0).Start();
    EXPECT_ANY_THROW(flushing.ReceiveEnd());
    FileDataSink leaving(FileDataSink::FlushMode::noFlush);
    leaving(path, 0).Start();
    EXPECT_NO_THROW(leaving.ReceiveEnd());
}

TEST(FileDataSinkTest, WithoutAPathAWriteFailsAndTheEndDoesNothing) {
    FileDataSink sink(FileDataSink::FlushMode::noFlush);
    sink.Start();
    // Start skipped the missing path silently, so the error first shows at the write.
    EXPECT_ANY_THROW(sink.Receive(ConstData("a")));
    EXPECT_NO_THROW(sink.ReceiveEnd());
}

} // namespace
