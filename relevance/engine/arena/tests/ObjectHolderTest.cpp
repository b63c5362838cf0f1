// Holders of values and iteration states: binding, destroying exactly once, and cleanup that
// never throws.
#include "relevance/engine/arena/ObjectHolder.h"
#include "relevance/engine/arena/EvaluationArena.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

int destroyed = 0;

struct Counted {
    int value = 0;
};

void DestroyCounted(const void* object) {
    static_cast<const Counted*>(object)->~Counted();
    ++destroyed;
}

void DestroyThrowing(const void*) {
    ++destroyed;
    throw std::runtime_error("destroy");
}

class ObjectHolderTest : public testing::Test {
protected:
    void SetUp() override { destroyed = 0; }
    EvaluationArena arena;
};

} // namespace

TEST_F(ObjectHolderTest, StartsEmptyAndUnbound) {
    ObjectHolder holder;
    EXPECT_FALSE(holder.IsBound());
    EXPECT_FALSE(holder.HasObject());
    EXPECT_EQ(holder.Object(), nullptr);
    EXPECT_EQ(holder.Destructor(), nullptr);
}

TEST_F(ObjectHolderTest, BindTakesStorageOfTheSizeFromTheArena) {
    ConstObjectHolder holder;
    const void* top = arena.Top();
    holder.Bind(&DestroyCounted, arena, sizeof(Counted));
    EXPECT_TRUE(holder.IsBound());
    EXPECT_EQ(holder.Storage(), top);
    EXPECT_FALSE(holder.HasObject());
}

TEST_F(ObjectHolderTest, DestroyRunsTheDestroyFunctionOnceAndEmptiesTheHolder) {
    ConstObjectHolder holder;
    holder.Bind(&DestroyCounted, arena, sizeof(Counted));
    ::new (holder.Storage()) Counted{4};
    holder.HoldStorage();
    EXPECT_EQ(static_cast<const Counted*>(holder.Object())->value, 4);
    holder.Destroy();
    holder.Destroy();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(holder.HasObject());
    EXPECT_TRUE(holder.IsBound());
}

TEST_F(ObjectHolderTest, AThrowingDestroyIsDiscardedAndTheHolderStillEmpties) {
    ObjectHolder holder;
    holder.Bind(&DestroyThrowing, arena, 8);
    holder.HoldStorage();
    EXPECT_NO_THROW(holder.Destroy());
    EXPECT_FALSE(holder.HasObject());
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ObjectHolderTest, UnbindDestroysTheObjectAndForgetsTheBinding) {
    ObjectHolder holder;
    holder.Bind(&DestroyCounted, arena, sizeof(Counted));
    ::new (holder.Storage()) Counted{};
    holder.HoldStorage();
    holder.Unbind();
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(holder.IsBound());
    EXPECT_EQ(holder.Destructor(), nullptr);
}

TEST_F(ObjectHolderTest, RebindingDestroysTheHeldObjectFirst) {
    ConstObjectHolder holder;
    holder.Bind(&DestroyCounted, arena, sizeof(Counted));
    ::new (holder.Storage()) Counted{};
    holder.HoldStorage();
    holder.Bind(&DestroyCounted, arena, sizeof(Counted));
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(holder.HasObject());
}

TEST_F(ObjectHolderTest, TheDestructorDestroysAHeldObjectOnlyWhenBound) {
    {
        ConstObjectHolder holder;
        holder.Bind(&DestroyCounted, arena, sizeof(Counted));
        ::new (holder.Storage()) Counted{};
        holder.HoldStorage();
    }
    EXPECT_EQ(destroyed, 1);
    {
        // a value passed through from elsewhere, in an unbound holder, is not the holder's
        Counted elsewhere;
        ConstObjectHolder holder;
        holder.SetObject(&elsewhere);
        EXPECT_TRUE(holder.HasObject());
    }
    EXPECT_EQ(destroyed, 1);
}
