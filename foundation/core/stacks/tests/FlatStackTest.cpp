// The flat stack: entries in order across the move from its own room to the heap and back,
// bulk pops, and emptying.
#include "foundation/core/stacks/FlatStack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Pops every entry, top first.
template <class S>
std::vector<int> Drain(S& stack) {
    // Draining leaves the stack empty, so a test checks the count and capacity before it calls
    // this.
    std::vector<int> values;
    while (!stack.IsEmpty()) {
        values.push_back(stack.Top());
        stack.Pop();
    }
    return values;
}

TEST(FlatStackTest, EntriesComeBackInReverseOrderAcrossEveryGrowth) {
    FlatStack<int, 3> stack;
    std::vector<int> expected;
    for (int i = 0; i < 100; ++i) {
        stack.Push(i);
        // Inserting at the front builds 99 down to 0, the order in which Drain pops.
        expected.insert(expected.begin(), i);
        ASSERT_EQ(stack.Top(), i);
    }
    EXPECT_EQ(stack.Count(), 100u);
    EXPECT_GE(stack.Capacity(), 100u);
    EXPECT_EQ(Drain(stack), expected);
}

TEST(FlatStackTest, PopManyDropsThatManyOrEverything) {
    FlatStack<int, 4> stack;
    for (int i = 0; i < 10; ++i)
        stack.Push(i);
    // Of 0 to 9 this drops 9, 8 and 7, leaving 6 on top.
    stack.Pop(3);
    EXPECT_EQ(stack.Top(), 6);
    // Top() gives a reference, so the write changes the entry itself and Pop(0) must leave it.
    stack.Top() = 60;
    stack.Pop(0);
    EXPECT_EQ(stack.Top(), 60);
    stack.Pop(100);
    EXPECT_TRUE(stack.IsEmpty());
    stack.Push(1);
    EXPECT_EQ(Drain(stack), std::vector<int>{1});
}

TEST(FlatStackTest, PopAllGoesBackToTheInlineRoom) {
    FlatStack<std::uint32_t, 2> stack;
    for (std::uint32_t i = 0; i < 9; ++i)
        stack.Push(i);
    stack.PopAll();
    EXPECT_TRUE(stack.IsEmpty());
    // Nine entries had outgrown the two inline places; the third push below outgrows them again.
    EXPECT_EQ(stack.Capacity(), 2u);
    stack.Push(7);
    stack.Push(8);
    stack.Push(9);
    EXPECT_EQ(Drain(stack), (std::vector<int>{9, 8, 7}));
}

} // namespace
