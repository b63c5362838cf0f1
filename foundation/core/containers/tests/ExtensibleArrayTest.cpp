// ExtensibleArrayBase chunk layout and shrinking, and the typed ExtensibleArray's element
// construction and destruction.
#include "foundation/core/containers/ExtensibleArray.h"
#include "foundation/core/containers/ExtensibleArrayBase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// An untyped array of 4-byte elements whose first chunk holds 4 of them.
class FourElementFirstChunk : public ::testing::Test {
protected:
    std::uint32_t* Append(std::uint32_t value) {
        auto* slot = static_cast<std::uint32_t*>(array.Allocate());
        *slot = value;
        return slot;
    }
    void Fill(std::size_t count) {
        while (array.Count() < count)
            Append(static_cast<std::uint32_t>(array.Count()));
    }
    std::uint32_t At(std::size_t i) const {
        return *static_cast<const std::uint32_t*>(array.ElementAt(i));
    }

    alignas(std::uint32_t) std::byte first[16];
    ExtensibleArrayBase array{sizeof(std::uint32_t), std::span<std::byte>(first)};
};

TEST_F(FourElementFirstChunk, ElementsFillTheChunksInTurn) {
    Fill(29);
    struct Case {
        std::size_t firstElement, lastElement, chunk;
    };
    for (const Case& c : {Case{0, 3, 0}, Case{4, 11, 1}, Case{12, 27, 2}, Case{28, 28, 3}}) {
        for (std::size_t i = c.firstElement; i <= c.lastElement; ++i) {
            EXPECT_EQ(array.ChunkOfElement(i), c.chunk) << "element " << i;
            EXPECT_EQ(At(i), i);
            // Within a chunk the elements are contiguous.
            if (i > c.firstElement) {
                EXPECT_EQ(static_cast<std::byte*>(array.ElementAt(i)) -
                              static_cast<std::byte*>(array.ElementAt(i - 1)),
                          4);
            }
        }
    }
    for (std::size_t i = 0; i < 4; ++i) {
        auto* address = static_cast<std::byte*>(array.ElementAt(i));
        EXPECT_GE(address, first);
        EXPECT_LT(address, first + sizeof first);
    }
    EXPECT_TRUE(array.HasChunk(3));
    EXPECT_FALSE(array.HasChunk(4));
}

TEST_F(FourElementFirstChunk, ReleaseKeepsOneChunkOfSpareRoom) {
    Fill(28);
    ASSERT_TRUE(array.HasChunk(2));
    array.Release(std::size_t{23});
    EXPECT_EQ(array.Count(), 5u);
    EXPECT_TRUE(array.HasChunk(1)); // element 10, at twice the count, lies in chunk 1
    EXPECT_FALSE(array.HasChunk(2));
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(At(i), i);

    array.Release(std::size_t{5});
    EXPECT_EQ(array.Count(), 0u);
    EXPECT_FALSE(array.HasChunk(1));
}

TEST_F(FourElementFirstChunk, ShrinkingAndGrowingAcrossABoundaryKeepsTheChunk) {
    Fill(13); // element 12 is the first of chunk 2
    void* inChunk2 = array.ElementAt(12);
    array.Release(std::size_t{2});
    EXPECT_TRUE(array.HasChunk(2));
    Fill(13);
    EXPECT_EQ(array.ElementAt(12), inChunk2);
}

TEST_F(FourElementFirstChunk, ReleaseOfAnAddressDropsOnlyTheLastElement) {
    Fill(6);
    array.Release(array.ElementAt(2));
    EXPECT_EQ(array.Count(), 6u);
    array.Release(static_cast<const void*>(nullptr));
    EXPECT_EQ(array.Count(), 6u);
    array.Release(array.ElementAt(5));
    EXPECT_EQ(array.Count(), 5u);
}

TEST_F(FourElementFirstChunk, ReleasingMoreThanHeldThrowsAndKeepsEverything) {
    Fill(6);
    EXPECT_THROW(array.Release(std::size_t{7}), ExtensibleArrayUnderflow);
    EXPECT_EQ(array.Count(), 6u);
    EXPECT_TRUE(array.HasChunk(1));
    EXPECT_EQ(At(5), 5u);
}

TEST_F(FourElementFirstChunk, ElementsNeverMoveAsTheArrayGrows) {
    std::vector<std::uint32_t*> addresses;
    for (std::uint32_t i = 0; i < 500; ++i)
        addresses.push_back(Append(i * 7));
    for (std::uint32_t i = 0; i < 500; ++i) {
        EXPECT_EQ(array.ElementAt(i), addresses[i]);
        EXPECT_EQ(*addresses[i], i * 7);
    }
}

TEST_F(FourElementFirstChunk, ReleaseAllFreesEveryHeapChunk) {
    Fill(40);
    array.ReleaseAll();
    EXPECT_EQ(array.Count(), 0u);
    EXPECT_FALSE(array.HasChunk(1));
    Fill(3);
    EXPECT_EQ(At(2), 2u);
}

TEST(ExtensibleArrayBase, RejectsFirstChunksThatDoNotHoldWholeElements) {
    alignas(8) std::byte block[6];
    struct Case {
        std::size_t elementSize, chunkSize;
    };
    for (const Case& c : {Case{0, 6}, Case{4, 0}, Case{4, 6}, Case{8, 6}}) {
        EXPECT_THROW(ExtensibleArrayBase(c.elementSize, std::span<std::byte>(block, c.chunkSize)),
                     InvalidExtensibleArrayLayout)
            << c.elementSize << " in " << c.chunkSize;
    }
}

TEST(ExtensibleArrayBase, AppendingPastTheLastChunkThrowsAndKeepsTheCount) {
    // One-byte elements in a one-byte first chunk: 24 chunks hold 2^24 - 1 elements.
    std::byte block[1];
    ExtensibleArrayBase array(1, std::span<std::byte>(block));
    constexpr std::size_t capacity = (std::size_t{1} << 24) - 1;
    for (std::size_t i = 0; i < capacity; ++i)
        array.Allocate();
    EXPECT_THROW(array.Allocate(), ExtensibleArrayFull);
    EXPECT_EQ(array.Count(), capacity);
    array.Release(std::size_t{1}); // the keep-one-chunk rule must not reach past slot 23
    EXPECT_TRUE(array.HasChunk(23));
}

// Records construction and destruction, by value, in a shared log.
struct Logged {
    Logged(int value, std::vector<int>& log) : value(value), log(&log) {}
    ~Logged() { log->push_back(value); }
    Logged(const Logged&) = delete;
    int value;
    std::vector<int>* log;
};

TEST(ExtensibleArray, ReleaseRunsDestructorsOfTheDroppedElementsLastFirst) {
    std::vector<int> destroyed;
    {
        ExtensibleArray<Logged, 2> array;
        for (int i = 0; i < 7; ++i)
            array.Emplace(i, destroyed);
        array.Release(std::size_t{3});
        EXPECT_EQ(destroyed, (std::vector<int>{6, 5, 4}));
        EXPECT_EQ(array.Count(), 4u);

        array.Release(&array[1]); // not the last: nothing happens
        EXPECT_EQ(array.Count(), 4u);
        array.Release(&array[3]);
        EXPECT_EQ(destroyed, (std::vector<int>{6, 5, 4, 3}));

        EXPECT_THROW(array.Release(std::size_t{4}), ExtensibleArrayUnderflow);
        EXPECT_EQ(destroyed.size(), 4u);
    }
    // The array's own destruction destroys the rest.
    EXPECT_EQ(destroyed, (std::vector<int>{6, 5, 4, 3, 2, 1, 0}));
}

TEST(ExtensibleArray, ReleaseAllDestroysEveryElement) {
    std::vector<int> destroyed;
    ExtensibleArray<Logged, 3> array;
    for (int i = 0; i < 5; ++i)
        array.Emplace(i, destroyed);
    array.ReleaseAll();
    EXPECT_EQ(destroyed, (std::vector<int>{4, 3, 2, 1, 0}));
    EXPECT_EQ(array.Count(), 0u);
    EXPECT_FALSE(array.HasChunk(1));
}

struct ThrowsWhenNegative {
    explicit ThrowsWhenNegative(int value) : value(value) {
        if (value < 0) throw std::invalid_argument("negative");
    }
    int value;
};

TEST(ExtensibleArray, AFailedConstructionLeavesTheArrayUnchanged) {
    ExtensibleArray<ThrowsWhenNegative, 1> array;
    array.Emplace(1);
    EXPECT_THROW(array.Emplace(-1), std::invalid_argument);
    EXPECT_EQ(array.Count(), 1u);
    EXPECT_EQ(array.Emplace(2).value, 2);
    EXPECT_EQ(array[1].value, 2);
}

TEST(ExtensibleArray, HoldsOwningElementsAcrossChunks) {
    ExtensibleArray<std::string, 2> array;
    for (int i = 0; i < 40; ++i)
        array.Emplace(std::string(100, static_cast<char>('a' + i % 26)));
    const auto& view = array;
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(view[i], std::string(100, static_cast<char>('a' + i % 26)));
    array.Release(std::size_t{30});
    EXPECT_EQ(array.Count(), 10u);
}

} // namespace
