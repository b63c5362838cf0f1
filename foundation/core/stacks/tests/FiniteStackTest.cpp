// Fixed-capacity stacks: StackFull on overflow with the stack unchanged, release of the top
// only, and destruction of typed entries.
#include "foundation/core/stacks/FiniteStack.h"
#include "foundation/core/stacks/StackExceptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

// Each test builds its own stack, so they share no state and can run in any order. The typed tests
// push values through FiniteStack and read them back by depth, while the base tests hand
// FiniteStackBase an array of their own and compare the returned addresses with its elements.
TEST(FiniteStack, SeventhPushOfSixThrowsAndChangesNothing) {
    FiniteStack<std::int32_t, 6> stack;
    for (int i = 0; i < 6; ++i)
        stack.Push(i * 10);
    EXPECT_THROW(stack.Push(99), StackFull);
    EXPECT_EQ(stack.Count(), 6u);
    EXPECT_EQ(stack.Top(), 50);
    // Depth 5 is the first of the six entries, 0 * 10 = 0; depth 6 is one past the bottom and
    // gives null.
    EXPECT_EQ(*stack.AtDepth(5), 0);
    EXPECT_EQ(stack.AtDepth(6), nullptr);
    stack.Pop();
    stack.Push(60); // room again after a pop
    EXPECT_EQ(stack.Top(), 60);
}

TEST(FiniteStack, StackFullIsADebuggableException) {
    FiniteStack<double, 4> stack;
    for (int i = 0; i < 4; ++i)
        stack.Push(i + 0.5);
    try {
        stack.Push(5.0);
        FAIL() << "no exception";
    } catch (const DebuggableException& e) {
        EXPECT_STREQ(e.what(), "StackFull");
    }
}

TEST(FiniteStack, PopAllEmptiesAndRefills) {
    FiniteStack<double, 4> stack;
    for (int i = 0; i < 4; ++i)
        stack.Push(i);
    stack.PopAll();
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.AtDepth(0), nullptr);
    for (int i = 0; i < 4; ++i)
        stack.Push(i);
    EXPECT_EQ(stack.Count(), 4u);
}

TEST(FiniteStack, PopBeyondTheCountEmptiesWithoutLeavingTheStorage) {
    FiniteStack<int, 3> stack;
    stack.Push(1);
    stack.Push(2);
    // Five are asked of two entries. The three pushes below and the throw on the fourth show that
    // exactly the full capacity is back.
    stack.Pop(5);
    EXPECT_TRUE(stack.IsEmpty());
    for (int i = 0; i < 3; ++i)
        stack.Push(i);
    EXPECT_THROW(stack.Push(3), StackFull);
}

TEST(FiniteStack, EntriesAreDestroyed) {
    // A missed destructor is a leak that the leak checker reports.
    FiniteStack<std::unique_ptr<int>, 5> stack;
    for (int i = 0; i < 5; ++i)
        stack.Push(std::make_unique<int>(i));
    // Drops 4 and 3, so 2 is on top; the other three go with the stack.
    stack.Pop(2);
    EXPECT_EQ(**stack.AtDepth(0), 2);
}

TEST(FiniteStackBase, ReleaseTakesOnlyTheTop) {
    std::int64_t storage[3];
    FiniteStackBase stack(storage, 3, sizeof(std::int64_t));
    void* a = stack.Allocate(sizeof(std::int64_t));
    void* b = stack.Allocate(sizeof(std::int64_t));
    // Slots are handed out from the end of the array towards its start.
    EXPECT_EQ(b, &storage[1]);
    EXPECT_EQ(a, &storage[2]);
    stack.Release(a); // not the top: ignored
    EXPECT_EQ(stack.Count(), 2u);
    stack.Release(b);
    EXPECT_EQ(stack.Count(), 1u);
    EXPECT_EQ(stack.AtDepth(0), static_cast<void*>(a));
    stack.Release(a);
    stack.Release(a); // empty: ignored
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(FiniteStackBase, RequestLargerThanAnEntryIsRefused) {
    std::int32_t storage[2];
    FiniteStackBase stack(storage, 2, sizeof(std::int32_t));
    // 8 bytes do not fit a 4-byte entry, although both slots are free.
    EXPECT_THROW(stack.Allocate(8), StackFull);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(FiniteStackBase, ZeroCapacityIsAlwaysFull) {
    FiniteStackBase stack(nullptr, 0, 4);
    EXPECT_THROW(stack.Allocate(4), StackFull);
}
