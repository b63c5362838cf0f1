// NullOr: null or one owned value; access to a null value is a clear error.
#include "foundation/core/containers/NullOr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

NullOr<int> TryHalf(int n) {
    if (n % 2 != 0) return {};
    return n / 2;
}

TEST(NullOr, NullOrHoldingAValue) {
    NullOr<int> odd = TryHalf(3);
    EXPECT_TRUE(odd.IsNull());
    EXPECT_FALSE(odd);
    EXPECT_THROW(*odd, NullValueAccessed);

    NullOr<int> even = TryHalf(8);
    ASSERT_FALSE(even.IsNull());
    EXPECT_TRUE(even);
    EXPECT_EQ(*even, 4);

    NullOr<std::string> text(std::string("abc"));
    EXPECT_EQ(text->size(), 3u);
    text.Clear();
    EXPECT_TRUE(text.IsNull());
    EXPECT_THROW(static_cast<void>(text->size()), NullValueAccessed);
    const NullOr<std::string> none = std::nullopt;
    EXPECT_THROW(static_cast<void>(*none), NullValueAccessed);
}

TEST(NullOr, EqualityComparesPresenceThenValue) {
    struct Case {
        NullOr<int> a, b;
        bool equal;
    };
    for (const Case& c : {Case{{}, {}, true}, Case{{}, 0, false}, Case{0, {}, false},
                          Case{1, 1, true}, Case{1, 2, false}}) {
        EXPECT_EQ(c.a == c.b, c.equal);
    }
}

TEST(NullOr, OwnsAMoveOnlyValue) {
    NullOr<std::unique_ptr<int>> held(std::make_unique<int>(7));
    NullOr<std::unique_ptr<int>> moved = std::move(held);
    ASSERT_TRUE(moved);
    EXPECT_EQ(**moved, 7);
    std::unique_ptr<int> taken = *std::move(moved);
    EXPECT_EQ(*taken, 7);
}

} // namespace
