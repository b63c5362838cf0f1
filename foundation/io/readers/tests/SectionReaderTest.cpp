// Section readers: a section delivers exactly its bytes (or fewer when the source ends), reads
// past its end are refused, and Reset goes back to the section's own start.
#include "foundation/io/readers/SectionReader.h"

#include "foundation/text/streams/ConstDataReader.h"
#include "foundation/text/streams/StreamTargetNotSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<std::uint8_t> Bytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

// Everything the reader delivers, read through windows of `window` bytes.
std::vector<std::uint8_t> ReadAll(DataReader& reader, std::size_t window = 7) {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> room(window);
    while (reader.Unfinished()) {
        Buffer buffer(Data(room.data(), room.size()));
        reader >> buffer;
        out.insert(out.end(), room.data(), buffer.Cursor());
    }
    return out;
}

std::vector<std::uint8_t> Counting(std::uint8_t first, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

TEST(SectionReader, DeliversExactlyItsBytesOrWhatTheSourceHas) {
    const std::vector<std::uint8_t> hundred = Bytes(100);
    ConstDataReader source(ConstData(hundred.data(), hundred.size()));
    SectionReader section;
    EXPECT_EQ(ReadAll(section(source, 10)), Counting(0, 10));
    EXPECT_TRUE(section.Finished());
    EXPECT_EQ(source.Remaining().Size(), 90u);

    const std::vector<std::uint8_t> four = Bytes(4);
    ConstDataReader shortSource(ConstData(four.data(), four.size()));
    EXPECT_EQ(ReadAll(section(shortSource, 10)), Counting(0, 4));
    EXPECT_TRUE(section.Finished());
    EXPECT_EQ(section.Left(), 6u);
}

TEST(SectionReader, ExactReadsStopAtTheSectionsEnd) {
    const std::vector<std::uint8_t> hundred = Bytes(100);
    ConstDataReader source(ConstData(hundred.data(), hundred.size()));
    SectionReader section;
    section(source, 10);
    std::vector<std::uint8_t> room(11);
    EXPECT_THROW(section >> Data(room.data(), room.size()), NoMoreData);
    EXPECT_EQ(source.Remaining().Size(), 90u);

    section(source, 0);
    EXPECT_TRUE(section.Finished());
    EXPECT_THROW(section >> Data(room.data(), 1), NoMoreData);
    EXPECT_NO_THROW(section >> Data());
}

TEST(SectionReader, ResetReadsTheSectionItselfAgain) {
    const std::vector<std::uint8_t> hundred = Bytes(100);
    ConstDataReader source(ConstData(hundred.data(), hundred.size()));
    std::vector<std::uint8_t> skipped(20);
    source >> Data(skipped.data(), skipped.size());

    SectionReader section;
    section(source, 10, 20);
    EXPECT_EQ(ReadAll(section, 3), Counting(20, 10));
    section.Reset();
    EXPECT_EQ(ReadAll(section, 100), Counting(20, 10));
    EXPECT_EQ(source.Remaining().Size(), 70u);
}

TEST(SectionReader, ResetIsRefusedWhereTheSectionsPlaceIsUnknownOrGone) {
    const std::vector<std::uint8_t> ten = Bytes(10);
    ConstDataReader source(ConstData(ten.data(), ten.size()));
    SectionReader section;
    section(source, 5);
    EXPECT_THROW(section.Reset(), SectionCannotBeReset);

    // A section said to start behind the end of its source.
    section(source, 5, 50);
    EXPECT_THROW(section.Reset(), NoMoreData);
}

TEST(SectionReader, AnUnboundReaderSaysSo) {
    SectionReader section;
    std::uint8_t byte = 0;
    Buffer window(Data(&byte, 1));
    EXPECT_THROW(section >> window, StreamTargetNotSet);
    EXPECT_TRUE(section.Finished());
}

} // namespace
