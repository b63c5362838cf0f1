// Reading a forked child's memory: the chunk cache's least-recently-used replacement, cached and
// fresh reads, invalidation, alignment, and the walk over a string vector in the child.
#include "relevance/inspectors/solaris/readers/ProcessAddressSpaceReader.h"
#include "relevance/inspectors/solaris/readers/ProcessStringVecReader.h"

#include "relevance/inspectors/solaris/readers/tests/ProcFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Reader = ProcessAddressSpaceReader;
constexpr unsigned kChunk = 1024;
constexpr unsigned kChunks = 8;

// Memory that the child shares by address with the test: 8 chunks of 1 KiB, chunk-aligned.
alignas(kChunk) unsigned char memory[kChunk * kChunks];

std::uint64_t ChunkAddress(unsigned chunk) {
    return reinterpret_cast<std::uintptr_t>(memory) + std::uint64_t{chunk} * kChunk;
}

// The first word of a chunk as the reader sees it.
char Seen(Reader& reader, unsigned chunk, Reader::DataSource source = Reader::Cached) {
    return reader.readChar(ChunkAddress(chunk), source);
}

// Fills the memory before the child is forked.
struct FilledMemory {
    explicit FilledMemory(char c) { std::memset(memory, c, sizeof memory); }
};

class AddressSpaceReaderTest : public testing::Test {
protected:
    FilledMemory filled{'A'};
    // A child that overwrites all of its copy of the memory with the command byte.
    proctests::ForkedChild child{[](char c) { std::memset(memory, c, sizeof memory); }};
};

TEST_F(AddressSpaceReaderTest, FifthChunkEvictsTheLeastRecentlyUsed) {
    Reader reader(child.Pid(), 10, 4);
    for (unsigned chunk : {0u, 1u, 2u, 3u})
        EXPECT_EQ(Seen(reader, chunk), 'A');
    EXPECT_EQ(Seen(reader, 0), 'A'); // 0 becomes the most recent; 1 the least
    EXPECT_EQ(Seen(reader, 4), 'A'); // evicts 1
    child.Tell('B');
    // Cached chunks still show the old bytes; the evicted one is read again.
    for (unsigned chunk : {0u, 2u, 3u, 4u})
        EXPECT_EQ(Seen(reader, chunk), 'A') << chunk;
    EXPECT_EQ(Seen(reader, 1), 'B');
}

TEST_F(AddressSpaceReaderTest, FreshReadsAgainAndRefreshesTheCache) {
    Reader reader(child.Pid(), 10, 4);
    alignas(4) unsigned char bytes[8] = {};
    reader.read(ChunkAddress(2), bytes, sizeof bytes, Reader::Cached);
    EXPECT_EQ(std::string(bytes, bytes + 8), "AAAAAAAA");
    child.Tell('C');
    reader.read(ChunkAddress(2), bytes, sizeof bytes, Reader::Cached);
    EXPECT_EQ(std::string(bytes, bytes + 8), "AAAAAAAA");
    reader.read(ChunkAddress(2), bytes, sizeof bytes, Reader::Fresh);
    EXPECT_EQ(std::string(bytes, bytes + 8), "CCCCCCCC");
    // The fresh read replaced the cached chunk.
    child.Tell('D');
    EXPECT_EQ(Seen(reader, 2), 'C');
    EXPECT_EQ(Seen(reader, 2, Reader::Fresh), 'D');
}

TEST_F(AddressSpaceReaderTest, InvalidationDropsTheChunksOfAnAddressOrRange) {
    Reader reader(child.Pid(), 10, 4);
    for (unsigned chunk : {0u, 1u, 2u, 3u})
        Seen(reader, chunk);
    child.Tell('E');
    reader.invalidate(ChunkAddress(0) + 100);
    reader.invalidate(ChunkAddress(1) + kChunk - 4, 0); // length 0 drops nothing
    EXPECT_EQ(Seen(reader, 0), 'E');
    EXPECT_EQ(Seen(reader, 1), 'A');
    reader.invalidate(ChunkAddress(1) + kChunk - 4, 8); // the end of 1 and the start of 2
    EXPECT_EQ(Seen(reader, 1), 'E');
    EXPECT_EQ(Seen(reader, 2), 'E');
    EXPECT_EQ(Seen(reader, 3), 'A');
    reader.invalidate();
    EXPECT_EQ(Seen(reader, 3), 'E');
}

TEST_F(AddressSpaceReaderTest, ReadsAcrossChunksWithFewerChunksThanTheRangeSpans) {
    for (unsigned i = 0; i < sizeof memory; ++i)
        memory[i] = static_cast<unsigned char>(i * 7);
    proctests::ForkedChild patterned([](char) {});
    Reader reader(patterned.Pid(), 10, 2);
    std::vector<std::uint32_t> words(3 * kChunk / 4);
    reader.read(ChunkAddress(0) + 512, reinterpret_cast<unsigned char*>(words.data()), 3 * kChunk,
                Reader::Cached);
    EXPECT_EQ(std::memcmp(words.data(), memory + 512, 3 * kChunk), 0);
}

TEST_F(AddressSpaceReaderTest, MisuseAndMissingProcessesAreErrors) {
    Reader detached;
    alignas(4) unsigned char bytes[8] = {};
    EXPECT_THROW(detached.read(ChunkAddress(0), bytes, 4, Reader::Cached), Reader::UsageError);
    EXPECT_THROW(detached.readChar(ChunkAddress(0), Reader::Cached), Reader::UsageError);
    EXPECT_THROW(detached.attach(-1), Reader::NoSuchProcess);
    EXPECT_THROW(detached.attach(0x3ffffff0), Reader::NoSuchProcess);
    EXPECT_EQ(detached.attachedPid(), -1);

    Reader reader(child.Pid());
    EXPECT_THROW(reader.read(ChunkAddress(0) + 1, bytes, 4, Reader::Cached),
                 Reader::MisalignedRead);
    EXPECT_THROW(reader.read(ChunkAddress(0), bytes + 1, 4, Reader::Cached),
                 Reader::MisalignedRead);
    EXPECT_THROW(reader.read(ChunkAddress(0), bytes, 3, Reader::Cached), Reader::MisalignedRead);
    bytes[0] = 'z';
    reader.read(ChunkAddress(0), bytes, 0, Reader::Cached);
    EXPECT_EQ(bytes[0], 'z');
    // Single characters have no alignment rule; unmapped memory cannot be read.
    EXPECT_EQ(reader.readChar(ChunkAddress(0) + 3, Reader::Cached), 'A');
    EXPECT_THROW(reader.readChar(8, Reader::Cached), Reader::ReadError);
    reader.detach();
    EXPECT_THROW(reader.readChar(ChunkAddress(0), Reader::Cached), Reader::UsageError);
}

// A vector of strings laid out before the fork, so that the child holds it at the same address.
const char* vector[] = {"first", "second", "", "fourth", nullptr};

TEST_F(AddressSpaceReaderTest, StringVectorWalkWithItsLimits) {
    const auto at = reinterpret_cast<std::uintptr_t>(vector);
    std::vector<std::string> strings;
    ProcessStringVecReader reader(child.Pid());
    reader.get(at, std::back_inserter(strings));
    EXPECT_EQ(strings, (std::vector<std::string>{"first", "second", "", "fourth"}));

    strings.clear();
    reader.setCountLimit(2);
    reader.get(at, std::back_inserter(strings));
    EXPECT_EQ(strings, (std::vector<std::string>{"first", "second"}));

    // 17 characters in all are read whole; one fewer cuts the last string.
    strings.clear();
    reader.setCountLimit(ProcessStringVecReader::unlimited);
    reader.setCharacterLimit(17);
    reader.get(at, std::back_inserter(strings));
    EXPECT_EQ(strings.size(), 4u);
    strings.clear();
    reader.setCharacterLimit(16);
    EXPECT_THROW(reader.get(at, std::back_inserter(strings)), ProcessStringVecReader::Truncated);
    EXPECT_EQ(strings, (std::vector<std::string>{"first", "second", "", "fourt"}));

    ProcessStringVecReader none;
    EXPECT_THROW(none.start(at), ProcessStringVecReader::UsageError);
    ProcessStringVecReader gone(0x3ffffff0);
    EXPECT_THROW(gone.start(at), ProcessStringVecReader::NoSuchProcess);
    ProcessStringVecReader unmapped(child.Pid());
    bool truncated = false;
    unmapped.start(8);
    EXPECT_THROW(unmapped.getNext(truncated), ProcessStringVecReader::ReadError);
}

TEST(AddressSpacePermissions, AnotherUsersProcessIsNotPermitted) {
    const int outcome =
        proctests::ThrowsWithoutRoot<Reader::OperationNotPermitted>([] { Reader reader(1); });
    if (outcome < 0) GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(outcome, 0);
}

} // namespace
