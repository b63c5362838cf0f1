// The running-instance table: identities (texts ignoring ASCII case, and the start time), the
// counts that start and end events move, and the owner's storage routine.
#include "foundation/io/resources/ProcessCounts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

const Instant kMorning(1700000000LL * 1000000);
const Instant kEvening(1700040000LL * 1000000);

constexpr auto Start = LogMeasureEventType::ProgramStart;
constexpr auto End = LogMeasureEventType::ProgramEnd;

std::size_t EntryCount(const ProcessCounts& counts) {
    std::size_t n = 0;
    for (const ProcessIdentity* entry = counts.First(); entry != nullptr; entry = entry->next)
        ++n;
    return n;
}

TEST(ProcessCountsTest, TwoStartsThenEndsCountDownToZeroAndStop) {
    ProcessCounts counts;
    const ProcessIdentity* first =
        counts.UpdateCounts(Start, U8("editor"), U8("/bin/ed"), kMorning);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->count, 1u);
    EXPECT_EQ(counts.UpdateCounts(Start, U8("editor"), U8("/bin/ed"), kMorning), first);
    EXPECT_EQ(first->count, 2u);
    EXPECT_EQ(counts.UpdateCounts(End, U8("editor"), U8("/bin/ed"), kMorning), first);
    EXPECT_EQ(first->count, 1u);
    EXPECT_EQ(counts.UpdateCounts(End, U8("editor"), U8("/bin/ed"), kMorning), first);
    EXPECT_EQ(first->count, 0u);
    EXPECT_EQ(counts.UpdateCounts(End, U8("editor"), U8("/bin/ed"), kMorning), nullptr);
    EXPECT_EQ(first->count, 0u);
    EXPECT_EQ(EntryCount(counts), 1u);
}

TEST(ProcessCountsTest, EndOfAnUnknownIdentityAddsNothing) {
    ProcessCounts counts;
    EXPECT_EQ(counts.UpdateCounts(End, U8("editor"), U8("/bin/ed"), kMorning), nullptr);
    EXPECT_EQ(counts.First(), nullptr);
}

TEST(ProcessCountsTest, OtherEventKindsCountLikeEndsForKnownAndStartsForUnknown) {
    ProcessCounts counts;
    const auto other = static_cast<LogMeasureEventType>(7);
    const ProcessIdentity* added = counts.UpdateCounts(other, U8("a"), U8("b"), kMorning);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->count, 1u);
    EXPECT_EQ(counts.UpdateCounts(other, U8("a"), U8("b"), kMorning), added);
    EXPECT_EQ(added->count, 0u);
}

TEST(ProcessCountsTest, IdentityIgnoresAsciiCaseButNotStartTime) {
    ProcessCounts counts;
    counts.AddIdentify(U8("Editor"), U8("/BIN/ED"), kMorning, 3);
    counts.AddIdentify(U8("editor"), U8("/bin/ed"), kMorning, 9);
    ASSERT_EQ(EntryCount(counts), 1u);
    EXPECT_EQ(counts.First()->count, 3u);

    counts.AddIdentify(U8("editor"), U8("/bin/ed"), kEvening, 2);
    ASSERT_EQ(EntryCount(counts), 2u);
    // Newest first.
    EXPECT_EQ(counts.First()->start, kEvening);
    EXPECT_EQ(counts.First()->count, 2u);

    // Only ASCII letters fold: "É" and "é" are different texts.
    counts.AddIdentify(U8("\xC3\x89"), U8("x"), kMorning, 1);
    counts.AddIdentify(U8("\xC3\xA9"), U8("x"), kMorning, 1);
    EXPECT_EQ(EntryCount(counts), 4u);
    // The two texts are not interchangeable.
    counts.AddIdentify(U8("x"), U8("\xC3\xA9"), kMorning, 1);
    EXPECT_EQ(EntryCount(counts), 5u);
}

TEST(ProcessCountsTest, StartsOfAnIdentityAddedByTheScanCountOnFromItsCount) {
    ProcessCounts counts;
    counts.AddIdentify(U8("editor"), U8("/bin/ed"), kMorning, 4);
    ProcessIdentity* entry = counts.UpdateCounts(Start, U8("EDITOR"), U8("/bin/ed"), kMorning);
    ASSERT_EQ(entry, counts.First());
    EXPECT_EQ(entry->count, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry->firstIdentity.begin()),
                          entry->firstIdentity.SizeInUnits()),
              "editor");
}

// A storage routine that counts what it hands out and takes back, and can be told to fail.
struct CountingStorage {
    static inline int live = 0;
    static inline int calls = 0;
    static inline bool fail = false;
    static void* Allocate(void* storage, std::size_t size) {
        ++calls;
        if (size == 0) {
            --live;
            std::free(storage);
            return nullptr;
        }
        if (fail) return nullptr;
        ++live;
        return std::malloc(size);
    }
};

TEST(ProcessCountsTest, EntriesLiveInTheOwnersStorageAndAreReturned) {
    CountingStorage::live = 0;
    {
        ProcessCounts counts(CountingStorage::Allocate);
        counts.AddIdentify(U8("a"), U8("b"), kMorning, 1);
        counts.UpdateCounts(Start, U8("c"), U8("d"), kMorning);
        EXPECT_EQ(CountingStorage::live, 2);
        counts.Reset();
        EXPECT_EQ(CountingStorage::live, 0);
        EXPECT_EQ(counts.First(), nullptr);
        // A texts longer than the inline size lives on the heap; the table frees it too.
        counts.AddIdentify(U8("a long identity text that does not fit in sixty-four bytes at all"),
                           U8("b"), kMorning, 1);
        EXPECT_EQ(CountingStorage::live, 1);
    }
    EXPECT_EQ(CountingStorage::live, 0);
}

TEST(ProcessCountsTest, NoStorageThrowsAndLeavesTheListAlone) {
    ProcessCounts counts(CountingStorage::Allocate);
    counts.AddIdentify(U8("a"), U8("b"), kMorning, 1);
    CountingStorage::fail = true;
    EXPECT_THROW(counts.AddIdentify(U8("c"), U8("d"), kMorning, 1), std::bad_alloc);
    EXPECT_THROW(counts.UpdateCounts(Start, U8("c"), U8("d"), kMorning), std::bad_alloc);
    CountingStorage::fail = false;
    EXPECT_EQ(EntryCount(counts), 1u);
    // Known identities need no storage.
    EXPECT_NE(counts.UpdateCounts(Start, U8("A"), U8("B"), kMorning), nullptr);
}

TEST(EqualIgnoringCaseTest, FoldsAsciiLettersOnly) {
    EXPECT_TRUE(EqualIgnoringCase<UTF8>(CopiedUString<UTF8>(U8("ZELClient")), U8("zelclient")));
    EXPECT_TRUE(EqualIgnoringCase<UTF8>(CopiedUString<UTF8>(), U8("")));
    EXPECT_FALSE(EqualIgnoringCase<UTF8>(CopiedUString<UTF8>(U8("abc")), U8("abcd")));
    EXPECT_FALSE(EqualIgnoringCase<UTF8>(CopiedUString<UTF8>(U8("\xC3\x89")), U8("\xC3\xA9")));
}

} // namespace
