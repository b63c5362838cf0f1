// Tests of the read and write windows and of BufferMaster.
#include "foundation/core/bytes/Buffer.h"

#include "foundation/core/exceptions/DebuggableException.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// Shows the whole storage, including bytes outside the window under test, so that a write past the
// window's end becomes visible.
template <std::size_t N>
std::string Text(const std::array<std::uint8_t, N>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(BufferTest, GetConsumesOneByteAtATime) {
    ConstBuffer in(ConstData("ab"));
    EXPECT_EQ(in.Get(), 'a');
    EXPECT_EQ(in.Size(), 1U);
    EXPECT_EQ(in.Get(), 'b');
    EXPECT_TRUE(in.IsEmpty());
}

TEST(BufferTest, PutFillsTheWindowThenThrowsWithoutWriting) {
    std::array<std::uint8_t, 3> storage = {'-', '-', '-'};
    // The window covers two of the three bytes; the third stays '-' unless Put writes too far.
    Buffer out(Data(storage.data(), 2));
    out.Put('a');
    out.Put('b');
    EXPECT_TRUE(out.IsFull());
    EXPECT_THROW(out.Put('c'), DataOverflow);
    // The cursor must still stand at the window's end after the failed Put.
    EXPECT_EQ(out.Cursor(), storage.data() + 2);
    EXPECT_EQ(Text(storage), "ab-");
}

TEST(BufferTest, TransferMovesWhatFitsAndAdvancesBoth) {
    std::array<std::uint8_t, 4> storage{};
    Buffer out(Data(storage.data(), storage.size()));
    ConstBuffer in(ConstData("abcdef"));
    // Four of the six bytes fit. The read window advances by the same four, so "ef" is left for
    // the next transfer.
    out << in;
    EXPECT_TRUE(out.IsFull());
    EXPECT_EQ(MakeString(in.Unread()), "ef");
    EXPECT_EQ(Text(storage), "abcd");

    // The mirrored operator carries on where the first transfer stopped: two bytes move and two of
    // the four places stay free.
    std::array<std::uint8_t, 4> second{};
    Buffer roomy(Data(second.data(), second.size()));
    in >> roomy;
    EXPECT_TRUE(in.IsEmpty());
    EXPECT_EQ(roomy.RoomSize(), 2U);
    EXPECT_EQ(MakeString(ConstData(second.data(), 2)), "ef");
}

TEST(BufferTest, AppendingBytesDropsWhatDoesNotFit) {
    std::array<std::uint8_t, 5> storage{};
    Buffer out(Data(storage.data(), storage.size()));
    // Plain ConstData has no cursor to report a remainder, so the 'f' is lost silently, where Put
    // would throw.
    out << ConstData("abc") << ConstData("def");
    EXPECT_TRUE(out.IsFull());
    EXPECT_EQ(Text(storage), "abcde");
}

// The bytes first put in, the number shifted out of the front, and what must then be left.
struct ShiftCase {
    std::string filled;
    std::uint32_t count;
    std::string kept;
};

TEST(BufferMasterTest, ShiftOutMovesTheTailToTheStart) {
    const std::string longTail(40, 'x'); // long enough for the block move
    const std::vector<ShiftCase> cases = {
        {"abcdef", 3, "def"},
        {"abcdef", 0, "abcdef"},
        {"abcdef", 6, ""},
        {"abcdef", 7, ""}, // more than the filled length empties the buffer
        {"ab" + longTail, 2, longTail},
        {"", 0, ""},
    };
    for (const ShiftCase& c : cases) {
        std::array<std::uint8_t, 64> storage{};
        BufferMaster buffer(Data(storage.data(), storage.size()));
        buffer << ConstData(c.filled);
        buffer.ShiftOut(c.count);
        EXPECT_EQ(MakeString(buffer.Filled()), c.kept) << c.filled << " - " << c.count;
        // The cursor moves back to just after the kept bytes, so the next write appends to them,
        // while the storage and its end stay fixed.
        EXPECT_EQ(buffer.Cursor(), storage.data() + c.kept.size());
        EXPECT_EQ(buffer.End(), storage.data() + storage.size());
        EXPECT_EQ(buffer.Storage(), storage.data());
    }
}

TEST(BufferMasterTest, FreedRoomCanBeFilledAgain) {
    std::array<std::uint8_t, 4> storage{};
    BufferMaster buffer(Data(storage.data(), storage.size()));
    buffer << ConstData("abcd");
    EXPECT_TRUE(buffer.IsFull());
    // Shifting out 'a' moves "bcd" to the front and frees the last place, which 'e' then takes.
    buffer.ShiftOut(1);
    buffer.Put('e');
    EXPECT_EQ(MakeString(buffer.Filled()), "bcde");
    buffer.Clear();
    EXPECT_EQ(buffer.FilledSize(), 0U);
    EXPECT_EQ(buffer.RoomSize(), 4U);
}

} // namespace
