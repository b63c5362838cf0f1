// The portable writing path and writer: the four open modes chosen by tag, appending at the end
// of the file, writing past the end, UTF-8 text, and the data-receiver adapter.
#include "foundation/io/fileio/FileWriter.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/FileWritingPath.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace FileTest;

class FileWriterTest : public ::testing::Test {
protected:
    Testing::TemporaryFolder folder;
};

TEST_F(FileWriterTest, TheOpenModesCreateKeepOrEmptyTheFile) {
    const std::string existing = folder.WriteFile("existing", "old");
    const std::string missing = folder.Child("missing");
    // Refusing must come before any change to the file, which the unchanged content on the next
    // line confirms.
    EXPECT_THROW(FileWritingPath(At(existing), FileWritingPath::OpenNewFile()), FileExistsError);
    EXPECT_EQ(Slurp(existing), "old");
    // Without a tag the path opens only what exists, just as with the explicit tag below.
    EXPECT_THROW(FileWritingPath(At(missing)), FileNotFoundError);
    EXPECT_THROW(FileWritingPath(At(missing), FileWritingPath::OpenExistingFile()),
                 FileNotFoundError);
    {
        FileWritingPath path(At(existing), FileWritingPath::OpenExistingFileOrNewFile());
        // The writer starts at the file's current end, so the three old bytes stay and the new
        // ones follow. The enclosing block closes the path before the content is read.
        FileWriter(path, FileWriter::WritePositionEndOfFile()) << ConstData("+new");
    }
    EXPECT_EQ(Slurp(existing), "old+new");
    { FileWritingPath path(At(existing), FileWritingPath::OpenNewFileOrAsNewFile()); }
    EXPECT_EQ(Slurp(existing), "");
    { FileWritingPath path(At(missing), FileWritingPath::OpenExistingFileOrNewFile()); }
    EXPECT_EQ(Slurp(missing), "");
}

TEST_F(FileWriterTest, WritesLandBackToBackAndPastTheEndLeavesZeros) {
    const std::string file = folder.Child("f");
    FileWritingPath path(At(file), FileWritingPath::OpenNewFile());
    // The file is empty and writing starts at offset 10, so bytes 0 to 9 are never written and
    // read back as zeros.
    FileWriter writer(path, 10);
    writer << ConstData("ab");
    // Read while the path is still open, so the writer must have passed its bytes on by now.
    EXPECT_EQ(Slurp(file), std::string(10, '\0') + "ab");
    writer << ConstData("cde") << U8("f\xC3\xA9");
    // The start at 10 plus 2, 3 and 3 bytes: the accented letter takes two bytes in UTF-8, and the
    // position counts bytes, not characters.
    EXPECT_EQ(writer.Position(), 18u);
    EXPECT_EQ(Slurp(file), std::string(10, '\0') + "abcdef\xC3\xA9");
}

TEST_F(FileWriterTest, AReceiverWritesWhatItReceivesAndLeavesTheFileOpen) {
    const std::string file = folder.Child("f");
    FileWritingPath path(At(file), FileWritingPath::OpenNewFile());
    FileWriter writer(path, 0);
    FileDataReceiver receiver(writer);
    receiver.Start();
    receiver.Receive(ConstData("abc"));
    // An empty block is allowed and leaves the position at 3.
    receiver.Receive(ConstData());
    EXPECT_EQ(writer.Position(), 3u);
    // The stream operator and Receive feed the same writer, so their data lands back to back.
    receiver << ConstData("def");
    receiver.ReceiveEnd();
    // Ending the reception doesn't close the path, which stays with the caller.
    EXPECT_TRUE(path.IsOpen());
    EXPECT_EQ(Slurp(file), "abcdef");
}

} // namespace
