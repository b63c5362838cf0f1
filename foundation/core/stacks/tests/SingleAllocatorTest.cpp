// The single-block allocator: one user at a time, and requests the block cannot hold.
#include "foundation/core/stacks/SingleAllocatorBase.h"
#include "foundation/core/stacks/StackExceptions.h"

#include <gtest/gtest.h>

TEST(SingleAllocatorBase, LendsTheBlockToOneUserAtATime) {
    unsigned char block[32];
    SingleAllocatorBase allocator(Data(block, sizeof block));
    void* p = allocator.Allocate(32);
    EXPECT_EQ(p, block);
    EXPECT_THROW(allocator.Allocate(1), SingleAllocatorFull);
    allocator.Release(block + 1); // not the block: ignored
    EXPECT_TRUE(allocator.InUse());
    allocator.Release(p);
    EXPECT_FALSE(allocator.InUse());
    EXPECT_EQ(allocator.Allocate(0), block);
}

TEST(SingleAllocatorBase, RequestLargerThanTheBlockIsRefused) {
    unsigned char block[16];
    SingleAllocatorBase allocator(Data(block, sizeof block));
    EXPECT_THROW(allocator.Allocate(17), SingleAllocatorBlockTooSmall);
    EXPECT_FALSE(allocator.InUse());
    EXPECT_EQ(allocator.Allocate(16), block);
}
