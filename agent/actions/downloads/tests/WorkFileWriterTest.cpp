// The writer of a transfer's work file when the disk takes nothing: a body within one gathered
// block (written by the flush) and one of several blocks (written by the writer's thread) both
// end in the disk-full error, no record goes ahead of the bytes it covers, and nothing more is
// taken afterwards.
#include "agent/actions/downloads/WorkFileWriter.h"

#include "agent/actions/downloads/tests/DownloadTestSupport.h"
#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/UnixFileWritingPath.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace DownloadTests;

TEST(WorkFileWriter, AFailedWriteIsRaisedAtTheFlushAndByEveryLaterAppend) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to write to";
    Testing::TemporaryFolder folder;
    for (const std::size_t size : {std::size_t{25000}, std::size_t{3 * (1 << 20) + 5000}}) {
        SCOPED_TRACE(size);
        const std::string body = Content(size);
        FileTest::DeviceWritingPath content("/dev/full");
        ASSERT_TRUE(content.IsOpen());
        UnixPlatform::FileWritingPath records;
        records.OpenNewOrAsNew(Location(folder.Child("records")));
        WorkFileWriter writer(content, records, 0);
        EXPECT_THROW(
            {
                writer.Append(ConstData(std::string_view(body)));
                writer.Flush();
            },
            FileDiskFullError);
        EXPECT_THROW(writer.Append(ConstData(std::string_view(body).substr(0, 10))),
                     FileDiskFullError);
        EXPECT_EQ(ReadFile(folder.Child("records")), "");
    }
}

// The records fail while the bytes go on: the failure comes from the other thread of the writer
// all the same, and a gathered block that came after it is not written.
TEST(WorkFileWriter, AFailedRecordWriteIsRaisedAndStopsTheBytes) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to write to";
    Testing::TemporaryFolder folder;
    const std::string body = Content(5 * (1 << 20) + 5000);
    FileTest::DeviceWritingPath records("/dev/full");
    ASSERT_TRUE(records.IsOpen());
    UnixPlatform::FileWritingPath content;
    content.OpenNewOrAsNew(Location(folder.Child("content")));
    WorkFileWriter writer(content, records, 0);
    EXPECT_THROW(
        {
            writer.Append(ConstData(std::string_view(body)));
            writer.Flush();
        },
        FileDiskFullError);
    EXPECT_THROW(writer.Append(ConstData(std::string_view(body).substr(0, 10))), FileDiskFullError);
    EXPECT_LT(ReadFile(folder.Child("content"))->size(), body.size());
}

} // namespace
