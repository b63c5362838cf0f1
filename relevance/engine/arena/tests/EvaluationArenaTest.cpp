// The expression arena as evaluation uses it: rounding, growth past the inline block, release
// to a mark, levelers and inspector memory.
#include "relevance/engine/arena/EvaluationArena.h"
#include "relevance/engine/arena/StackLeveler.h"
#include "relevance/engine/registry/InspectorAllocatorProvider.h"

#include <gtest/gtest.h>

namespace {

std::ptrdiff_t Advance(const void* from, const void* to) {
    return static_cast<const unsigned char*>(to) - static_cast<const unsigned char*>(from);
}

} // namespace

TEST(EvaluationArena, RequestsAreRoundedUpToEightBytes) {
    EvaluationArena arena;
    struct Case {
        std::uint32_t request;
        std::ptrdiff_t advance;
    };
    for (Case c : {Case{0, 8}, Case{1, 8}, Case{8, 8}, Case{9, 16}, Case{17, 24}}) {
        const void* before = arena.Top();
        arena.Allocate(c.request);
        EXPECT_EQ(Advance(before, arena.Top()), c.advance) << c.request;
    }
}

TEST(EvaluationArena, AnEvaluationPastTheInlineBlockReturnsInsideItAfterReleaseToTheMark) {
    EvaluationArena arena;
    arena.Allocate(100); // the parsed tree
    const void* mark = arena.Top();
    for (int run = 0; run < 2; ++run) {
        arena.Allocate(10000);
        arena.Allocate(10000);
        EXPECT_FALSE(arena.InFirstBlock());
        arena.ReleaseTo(mark);
        EXPECT_TRUE(arena.InFirstBlock());
        EXPECT_EQ(arena.Top(), mark);
        // the heap piece is kept for the next run
        EXPECT_GE(arena.SpareCapacity(), 10000u);
    }
}

TEST(StackLeveler, ReleasesWhatTheScopeAllocated) {
    EvaluationArena arena;
    arena.Allocate(16);
    const void* before = arena.Top();
    {
        StackLeveler level(arena);
        arena.Allocate(32);
        arena.Allocate(20000);
    }
    EXPECT_EQ(arena.Top(), before);
    EXPECT_TRUE(arena.InFirstBlock());
}

TEST(StackLeveler, ToleratesAnArenaAlreadyReleasedBelowItsMark) {
    EvaluationArena arena;
    arena.Allocate(16);
    {
        StackLeveler level(arena);
        arena.Allocate(32);
        arena.ReleaseAll();
    }
    EXPECT_TRUE(arena.InFirstBlock());
}

TEST(InspectorMemory, ComesFromTheArenaOfTheRunningEvaluation) {
    EXPECT_THROW(Allocate_Inspector_Memory(8), NoInspectorAllocator);
    EvaluationArena arena;
    {
        InspectorAllocatorProvider running(arena);
        const void* before = arena.Top();
        void* memory = Allocate_Inspector_Memory(9);
        EXPECT_EQ(memory, before);
        EXPECT_EQ(Advance(before, arena.Top()), 16);
    }
    EXPECT_THROW(Allocate_Inspector_Memory(8), NoInspectorAllocator);
}
