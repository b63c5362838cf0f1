// The whole-file reader: files of the kernel's generated file systems read to their end whatever
// size they state, in small and large blocks; empty and regular files; a regular file that shrinks
// while it is read fails; a consumer's own end-of-file error is not taken for the file's end.
#include "foundation/io/fileio/ReadWholeFile.h"

#include "foundation/io/fileio/FileLayerErrors.h"
#include "foundation/io/fileio/FileReader.h"
#include "foundation/io/fileio/FileReadingPath.h"
#include "foundation/io/fileio/tests/FileTestSupport.h"
#include "foundation/text/streams/ReadReader.h"
#include "testing/KernelFiles.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace FileTest;

struct Reading {
    std::vector<std::uint32_t> chunks;
    std::string bytes;
};

// Reads the file whole through a block of `blockSize` bytes into `reading`; `after(reading)`
// runs behind each chunk.
void ReadInto(
    Reading& reading, const std::string& file, std::size_t blockSize,
    const std::function<void(const Reading&)>& after = [](const Reading&) {}) {
    const FileReadingPath path(At(file), false);
    std::vector<std::uint8_t> block(blockSize);
    ReadWholeFile(Data(block.data(), block.size()), path, [&](ConstData chunk) {
        reading.chunks.push_back(chunk.Size());
        reading.bytes += MakeString(chunk);
        after(reading);
    });
}

Reading ReadThrough(const std::string& file, std::size_t blockSize) {
    Reading reading;
    ReadInto(reading, file, blockSize);
    return reading;
}

class ReadWholeFileTest : public ::testing::Test {
protected:
    Testing::TemporaryFolder folder;
};

TEST_F(ReadWholeFileTest, KernelFilesAreReadToTheirEndWhateverSizeTheyState) {
    const std::vector<Testing::KernelFile> files = Testing::ReadableKernelFiles();
    if (files.empty()) GTEST_SKIP() << "no kernel file can be read here";
    for (const Testing::KernelFile& file : files) {
        const std::string expected = Slurp(file.path);
        ASSERT_FALSE(expected.empty()) << file.path;
        // A small block makes many chunks of one file; a large one takes it in one read.
        for (const std::size_t blockSize : {std::size_t(16), std::size_t(65536)}) {
            SCOPED_TRACE(std::string(file.path) + ", stated size " + file.stated + ", block " +
                         std::to_string(blockSize));
            try {
                EXPECT_EQ(ReadThrough(file.path, blockSize).bytes, expected);
            } catch (const std::exception& error) {
                ADD_FAILURE() << "failed with " << typeid(error).name() << ": " << error.what();
            }
        }
    }
}

TEST_F(ReadWholeFileTest, EmptyAndRegularFilesAreReadInChunksOfTheBlock) {
    struct Case {
        std::size_t size;
        std::vector<std::uint32_t> chunks;
    };
    for (const Case& c :
         {Case{0, {}}, Case{1, {1}}, Case{2048, {2048}}, Case{5000, {2048, 2048, 904}}}) {
        SCOPED_TRACE(c.size);
        const std::string file = folder.WriteFile("f", Pattern(c.size));
        const Reading reading = ReadThrough(file, 2048);
        EXPECT_EQ(reading.chunks, c.chunks);
        EXPECT_EQ(reading.bytes, Pattern(c.size));
    }
}

TEST_F(ReadWholeFileTest, ARegularFileThatShrinksWhileItIsReadFails) {
    // Cut behind the first chunk: at once below what was read, or inside the second chunk.
    struct Case {
        off_t cutTo;
        std::vector<std::uint32_t> delivered;
    };
    for (const Case& c : {Case{100, {2048}}, Case{3000, {2048, 952}}}) {
        SCOPED_TRACE(c.cutTo);
        const std::string file = folder.WriteFile("f", Pattern(5000));
        Reading reading;
        try {
            ReadInto(reading, file, 2048, [&](const Reading& sofar) {
                if (sofar.chunks.size() == 1) {
                    ASSERT_EQ(::truncate(file.c_str(), c.cutTo), 0);
                }
            });
            ADD_FAILURE() << "the shrunken file was taken as whole";
        } catch (const FileReadingLoopEndOfFileError&) {
        }
        EXPECT_EQ(reading.chunks, c.delivered);
    }
}

// A file that states 0 bytes may still hold data (a kernel file outside the generated file systems
// the layer knows, a file filled behind the status): the readers read it until a read finds
// nothing, while the path's length stays the stated 0, which writing and appending rely on.
TEST_F(ReadWholeFileTest, AFileThatStatesNoBytesIsReadUntilAReadFindsNothing) {
    const std::string file = folder.WriteFile("f", "");
    const FileReadingPath path(At(file), false);
    FileReader reader(path, 0);
    EXPECT_EQ(path.Length(), 0u);
    EXPECT_EQ(UnixPlatform::LengthToRead(path), std::numeric_limits<std::uint64_t>::max());
    // Filled after the reader took the length, before its first read.
    folder.WriteFile("f", "filled");
    EXPECT_EQ(ReadReader(reader), "filled");
    EXPECT_TRUE(reader.Finished());

    // An empty file is still read as empty, without an error, by one read.
    const std::string empty = folder.WriteFile("empty", "");
    EXPECT_EQ(ReadThrough(empty, 16).bytes, "");
    const FileReadingPath emptyPath(At(empty), false);
    FileReader emptyReader(emptyPath, 0);
    const auto reads = Testing::ReadsOf([&] { EXPECT_EQ(ReadReader(emptyReader), ""); });
    if (reads) {
        EXPECT_EQ(reads->calls, 1u);
    }
    EXPECT_TRUE(emptyReader.Finished());
    EXPECT_EQ(emptyPath.Length(), 0u);
}

TEST_F(ReadWholeFileTest, AConsumersOwnEndOfFileErrorIsNotTakenForTheEndOfTheFile) {
    const std::vector<Testing::KernelFile> files = Testing::ReadableKernelFiles();
    if (files.empty()) GTEST_SKIP() << "no kernel file can be read here";
    for (const std::string& file : {folder.WriteFile("f", "abc"), std::string(files[0].path)}) {
        SCOPED_TRACE(file);
        const FileReadingPath path(At(file), false);
        std::vector<std::uint8_t> block(16);
        EXPECT_THROW(ReadWholeFile(Data(block.data(), block.size()), path,
                                   [](ConstData) { throw FileReadingLoopEndOfFileError(); }),
                     FileReadingLoopEndOfFileError);
    }
}

} // namespace
