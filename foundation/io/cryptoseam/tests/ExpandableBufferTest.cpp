// ExpandableBuffer: starts on inline storage, grows to a heap array of at least double the size
// with the filled bytes first, and compacts what was shifted out.
#include "foundation/io/cryptoseam/ExpandableBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

void Fill(Buffer& buffer, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i)
        buffer.Put(static_cast<std::uint8_t>(i));
}

bool HoldsCounting(const BufferMaster& buffer, std::uint32_t from, std::uint32_t count) {
    const ConstData filled = buffer.Filled();
    if (filled.Size() != count) return false;
    for (std::uint32_t i = 0; i < count; ++i)
        if (filled.begin()[i] != static_cast<std::uint8_t>(from + i)) return false;
    return true;
}

TEST(ExpandableBufferTest, GrowsToTheLargerOfTheAskAndTwiceItsSize) {
    struct Case {
        std::uint32_t capacity;
        std::uint32_t expectedSize;
        bool onHeap;
    };
    for (const Case& c : {Case{300, 512, false}, Case{512, 512, false}, Case{600, 1024, true},
                          Case{1025, 1025, true}, Case{5000, 5000, true}}) {
        SCOPED_TRACE(c.capacity);
        ExpandableBuffer<512> buffer;
        const std::uint8_t* inlineStart = buffer.CurrentStorage().begin();
        Fill(buffer, 100);
        buffer.ExpandTo(c.capacity);
        EXPECT_EQ(buffer.CurrentStorage().Size(), c.expectedSize);
        EXPECT_EQ(buffer.OnHeap(), c.onHeap);
        EXPECT_EQ(buffer.CurrentStorage().begin() == inlineStart, !c.onHeap);
        EXPECT_TRUE(HoldsCounting(buffer, 0, 100));
        EXPECT_EQ(buffer.RoomSize(), c.expectedSize - 100);
    }
}

TEST(ExpandableBufferTest, GrowingAgainKeepsTheBytesAndDropsWhatWasShiftedOut) {
    ExpandableBuffer<16> buffer;
    Fill(buffer, 16);
    buffer.ExpandTo(17);
    EXPECT_EQ(buffer.CurrentStorage().Size(), 32u);
    buffer.ShiftOut(4);
    buffer.ExpandTo(40);
    EXPECT_EQ(buffer.CurrentStorage().Size(), 64u);
    EXPECT_TRUE(HoldsCounting(buffer, 4, 12));
    EXPECT_EQ(buffer.Storage(), buffer.CurrentStorage().begin());
}

TEST(ExpandableBufferTest, AMinimumAboveTheStorageStartsOnTheHeap) {
    std::vector<std::uint8_t> storage(512);
    ExpandableBufferBase large(Data(storage.data(), storage.data() + storage.size()), 2000);
    EXPECT_TRUE(large.OnHeap());
    EXPECT_EQ(large.CurrentStorage().Size(), 2000u);
    EXPECT_EQ(large.FilledSize(), 0u);
    EXPECT_EQ(large.RoomSize(), 2000u);

    ExpandableBufferBase small(Data(storage.data(), storage.data() + storage.size()), 100);
    EXPECT_FALSE(small.OnHeap());
    EXPECT_EQ(small.CurrentStorage().begin(), storage.data());
    EXPECT_EQ(small.RoomSize(), 512u);
}

} // namespace
