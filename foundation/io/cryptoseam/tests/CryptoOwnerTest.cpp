// The owners of crypto-library objects release each object exactly once: moves hand it over,
// assignment releases the object held before, Release gives it up, null is never released.
#include "foundation/io/cryptoseam/CryptoOwner.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<int*> disposed;

void RecordDisposal(int* object) noexcept {
    if (object) disposed.push_back(object);
}

using Owner = CryptoOwner<int, RecordDisposal>;

Owner Make(int* object) {
    return Owner(object);
}

TEST(CryptoOwnerTest, EachObjectIsReleasedExactlyOnce) {
    disposed.clear();
    int a = 0;
    int b = 0;
    {
        Owner first = Make(&a);
        Owner second(std::move(first));
        EXPECT_EQ(first.Get(), nullptr);
        EXPECT_EQ(second.Get(), &a);
        Owner third(&b);
        third = std::move(second);
        EXPECT_EQ(disposed, std::vector<int*>{&b});
        auto& self = third;
        third = std::move(self);
        EXPECT_EQ(third.Get(), &a);
        EXPECT_EQ(disposed.size(), 1u);
    }
    EXPECT_EQ(disposed, (std::vector<int*>{&b, &a}));
}

TEST(CryptoOwnerTest, ReleasedAndNullObjectsAreNotReleased) {
    disposed.clear();
    int a = 0;
    {
        Owner owner(&a);
        EXPECT_EQ(owner.Release(), &a);
        Owner empty;
    }
    EXPECT_TRUE(disposed.empty());
}

} // namespace
