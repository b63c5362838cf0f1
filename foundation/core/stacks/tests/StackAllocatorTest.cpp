// The bump allocator: size rounding and alignment, piece growth and the spare piece, release
// and release-to-mark in every order the allocator allows, and refused foreign marks.
#include "foundation/core/stacks/StackAllocator.h"
#include "foundation/core/stacks/StackExceptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

const unsigned char* Bytes(const void* p) {
    return static_cast<const unsigned char*>(p);
}

std::ptrdiff_t Distance(const void* from, const void* to) {
    return Bytes(to) - Bytes(from);
}

bool IsAligned(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p) % StackAllocatorBase::alignment == 0;
}

} // namespace

TEST(StackAllocator, SizesRoundUpToEightBytes) {
    struct Case {
        std::uint32_t request;
        std::ptrdiff_t taken;
    };
    for (const Case& c :
         {Case{0, 8}, Case{1, 8}, Case{7, 8}, Case{8, 8}, Case{9, 16}, Case{17, 24}}) {
        SCOPED_TRACE(c.request);
        StackAllocator<64> allocator;
        const void* before = allocator.Top();
        void* block = allocator.Allocate(c.request);
        EXPECT_EQ(block, before);
        EXPECT_EQ(Distance(block, allocator.Top()), c.taken);
    }
}

TEST(StackAllocator, EveryBlockIsAlignedAndWritable) {
    StackAllocator<100> allocator;
    std::vector<std::pair<unsigned char*, std::uint32_t>> blocks;
    for (std::uint32_t n = 0; n < 300; n = n * 3 + 1) {
        auto* block = static_cast<unsigned char*>(allocator.Allocate(n));
        ASSERT_TRUE(IsAligned(block)) << n;
        std::memset(block, static_cast<int>(n & 0xFF), n);
        blocks.emplace_back(block, n);
    }
    for (const auto& [block, n] : blocks)
        for (std::uint32_t i = 0; i < n; ++i)
            ASSERT_EQ(block[i], n & 0xFF);
}

TEST(StackAllocatorBase, MisalignedOwnerBlockIsAlignedFirst) {
    alignas(8) unsigned char storage[40];
    StackAllocatorBase allocator(Data(storage + 3, 37));
    void* block = allocator.Allocate(8);
    EXPECT_EQ(block, storage + 8);
    EXPECT_TRUE(IsAligned(allocator.Allocate(8)));

    StackAllocatorBase tiny(Data(storage + 1, 4)); // no 8-byte boundary inside
    EXPECT_EQ(tiny.CurrentPieceCapacity(), 0u);
    EXPECT_TRUE(IsAligned(tiny.Allocate(1)));
    EXPECT_FALSE(tiny.InFirstBlock());
}

TEST(StackAllocator, PiecesGrowAndReleaseToReturnsToTheMark) {
    StackAllocator<100> allocator;
    const void* start = allocator.Top();
    allocator.Allocate(96);
    const void* mark = allocator.Top();
    EXPECT_EQ(Distance(start, mark), 96);

    void* sixteen = allocator.Allocate(16); // 4 bytes left: a heap piece of 200
    EXPECT_FALSE(allocator.InFirstBlock());
    EXPECT_EQ(allocator.CurrentPieceCapacity(), 200u);
    // 500 bytes take 504 after rounding: a piece of 504, larger than twice 200.
    allocator.Allocate(500);
    EXPECT_EQ(allocator.CurrentPieceCapacity(), 504u);
    EXPECT_EQ(allocator.SpareCapacity(), 0u);

    allocator.ReleaseTo(mark);
    EXPECT_TRUE(allocator.InFirstBlock());
    EXPECT_EQ(allocator.Top(), mark);
    EXPECT_EQ(allocator.SpareCapacity(), 200u); // the 500 piece is freed, the 200 piece kept

    // The spare serves the next crossing: the same address comes back.
    EXPECT_EQ(allocator.Allocate(16), sixteen);
    EXPECT_EQ(allocator.SpareCapacity(), 0u);
}

TEST(StackAllocator, SpareTooSmallIsReplaced) {
    StackAllocator<16> allocator;
    allocator.Allocate(16);
    const void* mark = allocator.Top();
    allocator.Allocate(8); // a piece of 32
    allocator.ReleaseTo(mark);
    EXPECT_EQ(allocator.SpareCapacity(), 32u);
    allocator.Allocate(64); // the spare is too small: a piece of 64 replaces it
    EXPECT_EQ(allocator.CurrentPieceCapacity(), 64u);
    EXPECT_EQ(allocator.SpareCapacity(), 0u);
}

TEST(StackAllocator, ReleaseOfTheOnlyBlockInAPieceStepsBack) {
    StackAllocator<32> allocator;
    const void* start = allocator.Top();
    allocator.Allocate(24);
    void* heap = allocator.Allocate(16); // 8 bytes left: a heap piece
    EXPECT_FALSE(allocator.InFirstBlock());
    allocator.Release(heap);
    EXPECT_TRUE(allocator.InFirstBlock());
    // The piece below counts as full: its top is its end, so its free tail stays unused.
    EXPECT_EQ(Distance(start, allocator.Top()), 32);
    EXPECT_EQ(allocator.SpareCapacity(), 64u);
    EXPECT_EQ(allocator.Allocate(8), heap);
}

TEST(StackAllocator, ReleasesInReverseOrderRestoreEachBlock) {
    StackAllocator<40> allocator;
    const void* start = allocator.Top();
    const std::vector<std::uint32_t> sizes{8, 24, 16, 40, 8, 100, 8, 300, 1};
    std::vector<void*> blocks;
    for (std::uint32_t n : sizes)
        blocks.push_back(allocator.Allocate(n));
    for (std::size_t i = blocks.size(); i-- > 0;) {
        SCOPED_TRACE(i);
        allocator.Release(blocks[i]);
        // Whether the block began a heap piece or not, the same request gets it back.
        ASSERT_EQ(allocator.Allocate(sizes[i]), blocks[i]);
        allocator.Release(blocks[i]);
    }
    EXPECT_TRUE(allocator.InFirstBlock());
    EXPECT_EQ(allocator.Top(), start);
    EXPECT_EQ(allocator.SpareCapacity(), 0u);
}

TEST(StackAllocator, ReleaseAllFreesEveryPiece) {
    StackAllocator<16> allocator;
    const void* start = allocator.Top();
    for (int i = 0; i < 20; ++i)
        allocator.Allocate(24);
    allocator.ReleaseAll();
    EXPECT_TRUE(allocator.InFirstBlock());
    EXPECT_EQ(allocator.Top(), start);
    EXPECT_EQ(allocator.SpareCapacity(), 0u);
    EXPECT_EQ(allocator.Allocate(16), start);
}

TEST(StackAllocator, MarkAtTheEndOfAFullPieceIsInsideIt) {
    StackAllocator<16> allocator;
    allocator.Allocate(16);
    const void* full = allocator.Top(); // the end of the first block
    allocator.Allocate(8);
    allocator.Allocate(8);
    allocator.ReleaseTo(full);
    EXPECT_TRUE(allocator.InFirstBlock());
    EXPECT_EQ(allocator.Top(), full);
}

TEST(StackAllocator, NestedMarksUnwind) {
    StackAllocator<64> allocator;
    std::vector<const void*> marks;
    for (int depth = 0; depth < 6; ++depth) {
        marks.push_back(allocator.Top());
        for (int i = 0; i < 5; ++i)
            allocator.Allocate(40);
    }
    for (std::size_t i = marks.size(); i-- > 0;) {
        allocator.ReleaseTo(marks[i]);
        EXPECT_EQ(allocator.Top(), marks[i]);
    }
    EXPECT_TRUE(allocator.InFirstBlock());
    EXPECT_EQ(allocator.SpareCapacity(), 0u);
}

TEST(StackAllocator, ForeignOrStaleMarksAreRefusedWithoutChange) {
    StackAllocator<32> allocator;
    allocator.Allocate(16);
    void* heap = allocator.Allocate(24);
    const void* top = allocator.Top();
    unsigned char elsewhere[8];

    EXPECT_THROW(allocator.ReleaseTo(elsewhere), InvalidAllocatorMark);
    EXPECT_THROW(allocator.Release(elsewhere), InvalidAllocatorMark);
    EXPECT_THROW(allocator.ReleaseTo(Bytes(top) + 8), InvalidAllocatorMark); // above the top
    EXPECT_THROW(allocator.Release(top), InvalidAllocatorMark);              // not allocated
    EXPECT_EQ(allocator.Top(), top);
    EXPECT_FALSE(allocator.InFirstBlock());

    allocator.Release(heap);
    EXPECT_THROW(allocator.Release(heap), InvalidAllocatorMark); // already released
    EXPECT_TRUE(allocator.InFirstBlock());
}
