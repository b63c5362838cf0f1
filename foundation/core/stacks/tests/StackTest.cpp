// Growing stacks: piece growth and the spare piece, depth lookup across pieces, bulk pops, and
// the typed face constructing and destroying its entries.
#include "foundation/core/stacks/Stack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Pushes the values 0 .. n-1.
template <class S>
void PushCounting(S& stack, int n) {
    for (int i = 0; i < n; ++i)
        stack.Push(i);
}

// The entries from the top down, as AtDepth sees them.
template <class S>
std::vector<int> TopDown(const S& stack) {
    std::vector<int> values;
    for (std::uint32_t depth = 0; depth < stack.Count(); ++depth)
        values.push_back(*stack.AtDepth(depth));
    return values;
}

std::vector<int> Descending(int n) {
    std::vector<int> values;
    for (int i = n - 1; i >= 0; --i)
        values.push_back(i);
    return values;
}

} // namespace

TEST(Stack, HeapPiecesDoubleAndOneSpareStays) {
    Stack<int, 2> stack;
    PushCounting(stack, 2);
    EXPECT_EQ(stack.CurrentPieceCapacity(), 2u);

    stack.Push(2); // third entry: a piece for 4
    EXPECT_EQ(stack.CurrentPieceCapacity(), 4u);
    PushCounting(stack, 3);
    EXPECT_EQ(stack.CurrentPieceCapacity(), 4u);
    stack.Push(6); // seventh entry: a piece for 8
    EXPECT_EQ(stack.CurrentPieceCapacity(), 8u);
    EXPECT_EQ(stack.SpareCapacity(), 0u);

    stack.Pop(5); // back to 2 entries, the first block full
    EXPECT_EQ(stack.Count(), 2u);
    EXPECT_EQ(stack.CurrentPieceCapacity(), 2u);
    EXPECT_EQ(stack.SpareCapacity(), 4u);
    EXPECT_EQ(TopDown(stack), Descending(2));

    stack.PopAll();
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.CurrentPieceCapacity(), 2u);
    EXPECT_EQ(stack.SpareCapacity(), 0u);
}

TEST(Stack, SpareIsReusedAtAPieceBoundary) {
    Stack<int, 2> stack;
    PushCounting(stack, 3);
    const int* firstHeapEntry = stack.AtDepth(0);
    stack.Pop();
    EXPECT_EQ(stack.SpareCapacity(), 4u);
    stack.Push(9);
    EXPECT_EQ(stack.AtDepth(0), firstHeapEntry);
    EXPECT_EQ(stack.SpareCapacity(), 0u);
}

TEST(Stack, SinglePopsAcrossPiecesKeepOrderAndFreeTheSpare) {
    Stack<int, 2> stack;
    PushCounting(stack, 15); // pieces of 2, 4, 8 and 16 entries
    EXPECT_EQ(TopDown(stack), Descending(15));
    for (int expected = 14; expected >= 0; --expected) {
        ASSERT_EQ(stack.Top(), expected);
        stack.Pop();
    }
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.SpareCapacity(), 0u); // emptying the first block frees the spare
    stack.Pop();                          // popping an empty stack changes nothing
    EXPECT_EQ(stack.Count(), 0u);
}

TEST(Stack, AtDepthReachesTheBottomAndStopsThere) {
    Stack<int, 2> stack;
    EXPECT_EQ(stack.AtDepth(0), nullptr);
    PushCounting(stack, 11);
    EXPECT_EQ(*stack.AtDepth(stack.Count() - 1), 0);
    EXPECT_EQ(stack.AtDepth(stack.Count()), nullptr);
    EXPECT_EQ(stack.AtDepth(0xFFFFFFFFu), nullptr);
    // The bottom entries live in the first block, inside the stack object.
    const auto* bottom = reinterpret_cast<const unsigned char*>(stack.AtDepth(10));
    const auto* object = reinterpret_cast<const unsigned char*>(&stack);
    EXPECT_TRUE(bottom >= object && bottom < object + sizeof stack);
}

TEST(Stack, PopManyLandsOnEveryPieceBoundary) {
    // 15 entries fill pieces of 2, 4, 8 and one entry of a 16-entry piece.
    struct Case {
        std::uint32_t n;
        std::uint32_t pieceAfter;
        std::uint32_t spareAfter;
    };
    for (const Case& c :
         {Case{1, 8, 16}, Case{2, 8, 16}, Case{8, 8, 16}, Case{9, 4, 8}, Case{10, 4, 8},
          Case{12, 4, 8}, Case{13, 2, 4}, Case{14, 2, 4}, Case{15, 2, 0}, Case{40, 2, 0}}) {
        SCOPED_TRACE(c.n);
        Stack<int, 2> stack;
        PushCounting(stack, 15);
        stack.Pop(c.n);
        const std::uint32_t left = c.n >= 15 ? 0 : 15 - c.n;
        EXPECT_EQ(stack.Count(), left);
        EXPECT_EQ(stack.CurrentPieceCapacity(), c.pieceAfter);
        EXPECT_EQ(stack.SpareCapacity(), c.spareAfter);
        EXPECT_EQ(TopDown(stack), Descending(static_cast<int>(left)));
        // The stack still works after the bulk pop.
        PushCounting(stack, 20);
        EXPECT_EQ(stack.Count(), left + 20);
    }
}

TEST(Stack, PopOfTheWholeCountIsPopAll) {
    Stack<int, 2> stack;
    PushCounting(stack, 7);
    stack.Pop(7);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.CurrentPieceCapacity(), 2u);
    EXPECT_EQ(stack.SpareCapacity(), 0u);
}

// Emptied while all its entries are in its own block, by every way of emptying, a stack starts
// again at the bottom of the block, and after it has grown it frees what it grew into.
TEST(Stack, EmptyingAStackInItsOwnBlockStartsItAgainAtTheBottom) {
    Stack<int, 4> stack;
    stack.Push(10);
    const int* bottom = stack.AtDepth(0);
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        PushCounting(stack, 3);
        if (way == 0) stack.PopAll();
        if (way == 1) stack.Pop(static_cast<std::uint32_t>(stack.Count()));
        if (way == 2) stack.Pop(100);
        EXPECT_TRUE(stack.IsEmpty());
        EXPECT_EQ(stack.AtDepth(0), nullptr);
        stack.Push(20 + way);
        EXPECT_EQ(stack.AtDepth(0), bottom);
        EXPECT_EQ(TopDown(stack), std::vector<int>{20 + way});
    }
    PushCounting(stack, 9);
    ASSERT_GT(stack.CurrentPieceCapacity(), 4u);
    stack.PopAll();
    EXPECT_EQ(stack.CurrentPieceCapacity(), 4u);
    EXPECT_EQ(stack.SpareCapacity(), 0u);
    stack.Push(30);
    EXPECT_EQ(stack.AtDepth(0), bottom);
}

TEST(Stack, EntriesNeverMove) {
    Stack<int, 3> stack;
    std::vector<const int*> addresses;
    for (int i = 0; i < 100; ++i)
        addresses.push_back(&stack.Push(i));
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(*addresses[i], i);
        EXPECT_EQ(stack.AtDepth(99 - i), addresses[i]);
    }
}

namespace {

// Counts live instances so that tests can see constructions and destructions.
struct Tracked {
    static inline int alive = 0;
    explicit Tracked(int value) : value(value) {
        if (value < 0) throw std::invalid_argument("negative");
        ++alive;
    }
    ~Tracked() { --alive; }
    Tracked(const Tracked&) = delete;
    int value;
};

} // namespace

TEST(StackOf, PopsDestroyEntries) {
    Tracked::alive = 0;
    {
        Stack<Tracked, 2> stack;
        for (int i = 0; i < 9; ++i)
            stack.Push(i);
        EXPECT_EQ(Tracked::alive, 9);
        stack.Pop();
        EXPECT_EQ(Tracked::alive, 8);
        stack.Pop(3);
        EXPECT_EQ(Tracked::alive, 5);
        EXPECT_EQ(stack.Top().value, 4);
        stack.Pop(50);
        EXPECT_EQ(Tracked::alive, 0);
        for (int i = 0; i < 6; ++i)
            stack.Push(i);
    }
    EXPECT_EQ(Tracked::alive, 0); // the destructor destroys what is left
}

TEST(StackOf, ThrowingConstructorLeavesTheStackUnchanged) {
    Tracked::alive = 0;
    Stack<Tracked, 2> stack;
    stack.Push(1);
    stack.Push(2);
    EXPECT_THROW(stack.Push(-1), std::invalid_argument); // would have opened a heap piece
    EXPECT_EQ(stack.Count(), 2u);
    EXPECT_EQ(stack.Top().value, 2);
    EXPECT_EQ(Tracked::alive, 2);
}

TEST(StackOf, OwningEntriesAreReleased) {
    // Under the leak checker a missed destructor shows up as a leak.
    Stack<std::unique_ptr<std::string>, 2> stack;
    for (int i = 0; i < 20; ++i)
        stack.Push(std::make_unique<std::string>(100, 'x'));
    stack.Pop(7);
    EXPECT_EQ(stack.Count(), 13u);
}

TEST(StackBase, OwnerBlockIsUsedInWholeEntries) {
    alignas(8) unsigned char block[20];
    StackBase stack(Data(block, sizeof block), 8); // two entries, 4 bytes unused
    EXPECT_EQ(stack.CurrentPieceCapacity(), 2u);
    auto* first = static_cast<unsigned char*>(stack.Allocate());
    auto* second = static_cast<unsigned char*>(stack.Allocate());
    EXPECT_EQ(first, block + 8);
    EXPECT_EQ(second, block);
    auto* third = static_cast<unsigned char*>(stack.Allocate());
    EXPECT_FALSE(third >= block && third < block + sizeof block);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(third) % 8, 0u);
}

TEST(StackBase, BlockTooSmallForOneEntryGrowsOnTheHeap) {
    unsigned char block[3];
    StackBase stack(Data(block, sizeof block), 8);
    EXPECT_EQ(stack.CurrentPieceCapacity(), 0u);
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(stack.Allocate(), nullptr);
    EXPECT_EQ(stack.Count(), 5u);
    EXPECT_NE(stack.AtDepth(4), nullptr);
    EXPECT_EQ(stack.AtDepth(5), nullptr);
    stack.Pop(2);
    stack.PopAll();
    EXPECT_EQ(stack.SpareCapacity(), 0u);
    ASSERT_NE(stack.Allocate(), nullptr);
}
