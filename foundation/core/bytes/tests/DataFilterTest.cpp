// Tests of the pass-through filter and the conveniences over byte ranges.
#include "foundation/core/bytes/DataFilter.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

TEST(DataFilterTest, CopyFilterMovesWhatFitsIntoTheWindow) {
    std::array<std::uint8_t, 4> storage{};
    Buffer out(Data(storage.data(), storage.size()));
    ConstBuffer in(ConstData("0123456789"));
    DataFilter::copy(in, out);
    EXPECT_TRUE(out.IsFull());
    // The filter advances both sides by the four bytes that fit, leaving 10 - 4 = 6 unread.
    EXPECT_EQ(in.Size(), 6U);
    EXPECT_EQ(std::string(storage.begin(), storage.end()), "0123");
    EXPECT_TRUE(DataFilter::copy.Flushed());
    // The copy filter holds nothing back between calls, so flushing writes nothing and the cursor
    // stays where it was.
    DataFilter::copy.Flush(out);
    EXPECT_EQ(out.Cursor(), storage.data() + 4);
}

TEST(DataFilterTest, ConveniencesReportWhatWasWrittenOrLeft) {
    std::array<std::uint8_t, 4> storage{};
    const Data room(storage.data(), storage.size());

    const Data written = DataFilter::copy(ConstData("ab"), room);
    // With a plain range as output, the result is the written part, starting at the front of the
    // room.
    EXPECT_EQ(written.Start(), storage.data());
    EXPECT_EQ(MakeString(written), "ab");
    EXPECT_TRUE(DataFilter::copy(ConstData(), room).IsEmpty());

    ConstBuffer in(ConstData("abcdef"));
    EXPECT_EQ(MakeString(DataFilter::copy(in, room)), "abcd");
    EXPECT_EQ(MakeString(in.Unread()), "ef");
    // No room means no progress: the two unread bytes stay in `in`.
    EXPECT_TRUE(DataFilter::copy(in, Data()).IsEmpty());
    EXPECT_EQ(in.Size(), 2U);

    Buffer out(room);
    // With a Buffer as output, the result is the unread input instead: six bytes less the four
    // that fit.
    EXPECT_EQ(MakeString(DataFilter::copy(ConstData("xyzuvw"), out)), "vw");
    EXPECT_TRUE(out.IsFull());
}

} // namespace
