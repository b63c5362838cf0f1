// The notation cache: references, the free list, recycling of the least recently released
// notation, growth when everything is referenced, and write-back before anything is dropped.
#include "agent/sites/content/NotationCache.h"
#include "agent/sites/content/CachedNotation.h"
#include "agent/sites/content/ContentLog.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/NotationFile.h"
#include "agent/sites/content/tests/NotationFileDouble.h"

#include "agent/sites/content/tests/QuietMessageFileOwner.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Drives the notation cache with locations of two content files and a store double that records
// reads and writes and can be told to fail. AddReference finds or loads a location's notation and
// takes it off the free list; the last DeleteCacheReference puts it back there, or drops it while
// the cache is over its capacity of 166. A notation changed through SetMutableNotation is dirty
// and has to reach its store before it can leave the cache. The counts, the free list and the
// recorded indexes together show which notation went, and whether it was written.
struct WriteFailure : DebuggableException {};

// Counts the reads and writes of one content file's notations.
struct CountingStore : NotationFileDouble {
    void New(Notation&, std::uint32_t) override {}
    void Read(Notation&, std::uint32_t index) override { reads.push_back(index); }
    void Write(const Notation&, std::uint32_t index) override {
        // Throws before recording, so `writes` lists only the writes that succeeded.
        if (failWrites) throw WriteFailure();
        writes.push_back(index);
    }
    std::vector<std::uint32_t> reads;
    std::vector<std::uint32_t> writes;
    bool failWrites = false;
};

struct NotationCacheTest : ::testing::Test {
    void SetUp() override {
        // The factory is process-wide and captures this fixture, so TearDown has to remove it. The
        // made store is handed over to the caller, and `stores` keeps only a plain pointer.
        NotationFile::SetFactory([this](MessageFile&) {
            auto made = std::make_unique<CountingStore>();
            stores.push_back(made.get());
            return made;
        });
        ContentLog::SetEntryWriter([this](std::string_view text) { log.emplace_back(text); });
        for (int i = 0; i < 2; ++i)
            files.push_back(std::make_unique<MessageFile>(
                site, FileLocation(EncodingCast<UStringRef<UTF8>>(
                          folder.WriteFile("content" + std::to_string(i), "x").c_str()))));
    }
    void TearDown() override {
        // Locations go first, while the files and the cache that their entries refer to still
        // exist.
        locations.clear();
        NotationFile::SetFactory({});
        ContentLog::SetEntryWriter({});
    }
    // `count` more message locations of content file `file`.
    void AddLocations(std::size_t count, std::size_t file = 0) {
        // The file index is the position in `locations`, running on across files: after three
        // locations in file 0, the first one in file 1 has index 3. A recorded index therefore
        // names the location directly.
        for (std::size_t i = 0; i < count; ++i)
            locations.push_back(std::make_unique<MessageLocation>(
                *files[file], static_cast<std::uint32_t>(locations.size()),
                MessageLocation::Range{0, 1}, 0, InspectionFingerprint{}, locations.size()));
    }
    CountingStore& StoreOf(std::size_t file) {
        // The cast holds because the fixture's factory makes nothing but CountingStore. The first
        // call creates the store; later ones return the same one.
        return static_cast<CountingStore&>(files[file]->GetNotationFile());
    }
    // References and releases locations [0, count) in order: location 0 is the least recently
    // released.
    void LoadAndRelease(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            cache.DeleteCacheReference(cache.AddReference(*locations[i]));
    }

    // Declared first and so destroyed last, after the locations and files whose notations it
    // holds.
    NotationCache cache;
    Testing::TemporaryFolder folder;
    QuietMessageFileOwner site;
    std::vector<CountingStore*> stores;
    std::vector<std::unique_ptr<MessageFile>> files;
    std::vector<std::unique_ptr<MessageLocation>> locations;
    std::vector<std::string> log;
};

TEST_F(NotationCacheTest, TheNotationAfterAFullCacheOfFreeOnesRecyclesTheLeastRecentlyReleased) {
    // One more location than the cache has room for: 0 to 165 fill it and 166 forces a recycling.
    AddLocations(167);
    LoadAndRelease(166);
    // Location 0 becomes the most recently released; location 1 is now the least.
    cache.DeleteCacheReference(cache.AddReference(*locations[0]));
    EXPECT_EQ(cache.Count(), 166u);

    CachedNotation& newest = cache.AddReference(*locations[166]);
    EXPECT_EQ(cache.Count(), 166u);
    EXPECT_EQ(locations[1]->GetCachedNotation(), nullptr);
    EXPECT_NE(locations[0]->GetCachedNotation(), nullptr);
    EXPECT_FALSE(cache.IsOnFreeList(newest));
    cache.DeleteCacheReference(newest);
    EXPECT_TRUE(cache.IsOnFreeList(newest));
    // 166 first loads and one for location 166. A second read of location 0 would make it 168.
    EXPECT_EQ(StoreOf(0).reads.size(), 167u); // location 0 was not read again
}

TEST_F(NotationCacheTest, AReReferencedNotationLeavesTheFreeListWithoutBeingReadAgain) {
    AddLocations(2);
    CachedNotation& first = cache.AddReference(*locations[0]);
    // The second reference to the same location raises the count on the same entry to 2, so two
    // releases are needed.
    cache.AddReference(*locations[0]);
    cache.DeleteCacheReference(first);
    EXPECT_FALSE(cache.IsOnFreeList(first)); // referenced twice, released once
    cache.DeleteCacheReference(first);
    EXPECT_TRUE(cache.IsOnFreeList(first));
    // The entry is found through its location and comes back at the same address, with no second
    // read.
    EXPECT_EQ(&cache.AddReference(*locations[0]), &first);
    EXPECT_FALSE(cache.IsOnFreeList(first));
    EXPECT_EQ(StoreOf(0).reads, (std::vector<std::uint32_t>{0}));
    cache.DeleteCacheReference(first);
}

TEST_F(NotationCacheTest, EveryPlaceOnTheFreeListIsKnownAndLeavingTheMiddleKeepsTheRest) {
    AddLocations(3);
    std::vector<CachedNotation*> held;
    for (std::size_t i = 0; i < 3; ++i)
        held.push_back(&cache.AddReference(*locations[i]));
    // Referenced notations are never on the free list, whatever their neighbours are.
    for (CachedNotation* notation : held)
        EXPECT_FALSE(cache.IsOnFreeList(*notation));
    for (CachedNotation* notation : held)
        cache.DeleteCacheReference(*notation);
    // Tail, middle and head.
    for (CachedNotation* notation : held)
        EXPECT_TRUE(cache.IsOnFreeList(*notation));
    NotationCache other;
    // held[1] has neighbours on both sides in the first cache's list. The answer must still be no,
    // because the question is about this cache's list.
    EXPECT_FALSE(other.IsOnFreeList(*held[1]));

    // Taking out the middle entry has to join its two neighbours to each other, or one end of the
    // list would be lost.
    EXPECT_EQ(&cache.AddReference(*locations[1]), held[1]);
    EXPECT_FALSE(cache.IsOnFreeList(*held[1]));
    EXPECT_TRUE(cache.IsOnFreeList(*held[0]));
    EXPECT_TRUE(cache.IsOnFreeList(*held[2]));
    cache.DeleteCacheReference(*held[1]);
    EXPECT_TRUE(cache.IsOnFreeList(*held[1]));
    cache.ReleaseAll();
    EXPECT_EQ(cache.Count(), 0u);
}

TEST_F(NotationCacheTest, WithEverythingReferencedTheCacheGrowsAndShrinksBack) {
    AddLocations(168);
    std::vector<CachedNotation*> held;
    // Nothing is released in this loop, so the 167th reference finds no free notation to recycle
    // and the cache goes one over its capacity.
    for (std::size_t i = 0; i < 167; ++i)
        held.push_back(&cache.AddReference(*locations[i]));
    EXPECT_EQ(cache.Count(), 167u);
    for (CachedNotation* notation : held)
        EXPECT_EQ(notation->m_referenceCount, 1u);

    // Over capacity, the released notation is dropped at once, and held[5] must not be used again.
    cache.DeleteCacheReference(*held[5]);
    EXPECT_EQ(cache.Count(), 166u);
    EXPECT_EQ(locations[5]->GetCachedNotation(), nullptr);
    // Back at capacity: the next release keeps its notation.
    cache.DeleteCacheReference(*held[6]);
    EXPECT_EQ(cache.Count(), 166u);
    EXPECT_TRUE(cache.IsOnFreeList(*held[6]));
    // The loops leave out 5 and 6, which have already given up their only reference.
    for (std::size_t i = 7; i < 167; ++i)
        cache.DeleteCacheReference(*held[i]);
    for (std::size_t i = 0; i < 5; ++i)
        cache.DeleteCacheReference(*held[i]);
}

TEST_F(NotationCacheTest, ARecycledDirtyNotationIsWrittenBackFirst) {
    AddLocations(167);
    LoadAndRelease(166);
    // Called only to mark the notation dirty. Location 0 was released longest ago, so it is the
    // next to be recycled.
    locations[0]->GetCachedNotation()->SetMutableNotation();
    cache.DeleteCacheReference(cache.AddReference(*locations[166]));
    EXPECT_EQ(StoreOf(0).writes, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(locations[0]->GetCachedNotation(), nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(NotationCacheTest, ADirtyNotationWhoseWriteFailsIsKeptRatherThanRecycled) {
    AddLocations(167);
    LoadAndRelease(166);
    CachedNotation* dirty = locations[0]->GetCachedNotation();
    // Makes a real change that would be lost if the notation were recycled despite the failed
    // write.
    dirty->SetMutableNotation()->SetReportSequence(9);
    StoreOf(0).failWrites = true;

    cache.DeleteCacheReference(cache.AddReference(*locations[166]));
    // The next free one made room; the unwritten change is still cached.
    EXPECT_EQ(locations[0]->GetCachedNotation(), dirty);
    // It stays dirty, so a later release tries the write again.
    EXPECT_TRUE(dirty->Dirty());
    EXPECT_EQ(locations[1]->GetCachedNotation(), nullptr);
    EXPECT_TRUE(log.empty()) << log.front();

    StoreOf(0).failWrites = false;
    // With writes working again, the kept change reaches the store. The file's other notations are
    // unchanged and add no writes.
    cache.ReleaseAll(*files[0]);
    EXPECT_EQ(StoreOf(0).writes, (std::vector<std::uint32_t>{0}));
}

TEST_F(NotationCacheTest, WhenNoFreeNotationCanBeWrittenTheCacheGrows) {
    AddLocations(167);
    LoadAndRelease(166);
    // Each of the 166 free notations is now dirty and cannot be written, so none can make room and
    // location 166 takes the count to 167.
    for (std::size_t i = 0; i < 166; ++i)
        locations[i]->GetCachedNotation()->SetMutableNotation();
    StoreOf(0).failWrites = true;
    CachedNotation& newest = cache.AddReference(*locations[166]);
    EXPECT_EQ(cache.Count(), 167u);
    for (std::size_t i = 0; i < 166; ++i)
        EXPECT_NE(locations[i]->GetCachedNotation(), nullptr);
    // Released, the newest (clean) one is the only one that can go.
    cache.DeleteCacheReference(newest);
    EXPECT_EQ(cache.Count(), 166u);
    EXPECT_EQ(locations[166]->GetCachedNotation(), nullptr);
    EXPECT_TRUE(log.empty());
    StoreOf(0).failWrites = false;
    cache.ReleaseAll();
    EXPECT_EQ(cache.Count(), 0u);
    // One write for each dirty notation; the newest was clean and the failed attempts were not
    // recorded.
    EXPECT_EQ(StoreOf(0).writes.size(), 166u);
}

TEST_F(NotationCacheTest, ReleasingAFileWritesItsFreeNotationsAndKeepsTheRest) {
    AddLocations(3, 0);
    AddLocations(2, 1);
    LoadAndRelease(5);
    // Location 1 is both dirty and referenced, so it shows that a release passes over entries in
    // use without writing them.
    CachedNotation& held = cache.AddReference(*locations[1]);
    held.SetMutableNotation();
    locations[2]->GetCachedNotation()->SetMutableNotation();
    locations[3]->GetCachedNotation()->SetMutableNotation();

    cache.ReleaseAll(*files[0]);
    EXPECT_EQ(locations[0]->GetCachedNotation(), nullptr);
    EXPECT_EQ(locations[1]->GetCachedNotation(), &held); // referenced: stays
    EXPECT_EQ(locations[2]->GetCachedNotation(), nullptr);
    EXPECT_NE(locations[3]->GetCachedNotation(), nullptr); // another file
    // Of file 0's three, location 0 is clean and location 1 is in use, which leaves 2 as the only
    // write.
    EXPECT_EQ(StoreOf(0).writes, (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(cache.Count(), 3u);

    // Through the file's notation store: the same.
    cache.ReleaseAll(files[1]->GetNotationFile());
    EXPECT_EQ(StoreOf(1).writes, (std::vector<std::uint32_t>{3}));
    // Locations 3 and 4 are gone as well; only the held one remains. Location 4 was clean and
    // caused no write.
    EXPECT_EQ(cache.Count(), 1u);
    cache.DeleteCacheReference(held);
}

TEST_F(NotationCacheTest, AFailedWriteOnReleaseKeepsThatNotationAndReportsAfterTheOthers) {
    AddLocations(2, 0);
    AddLocations(1, 1);
    LoadAndRelease(3);
    for (std::size_t i = 0; i < 3; ++i)
        locations[i]->GetCachedNotation()->SetMutableNotation();
    StoreOf(1).failWrites = true;
    // The failure reaches the caller, but not at the cost of the others: both notations of file 0
    // are written and dropped all the same.
    EXPECT_THROW(cache.ReleaseAll(), WriteFailure);
    EXPECT_EQ(StoreOf(0).writes.size(), 2u);
    // Stops the test here if the notation was dropped, as the next line reads through the pointer.
    ASSERT_NE(locations[2]->GetCachedNotation(), nullptr);
    EXPECT_TRUE(locations[2]->GetCachedNotation()->Dirty());
    EXPECT_EQ(cache.Count(), 1u);
    EXPECT_TRUE(log.empty());
    StoreOf(1).failWrites = false;
    // The kept notation was still dirty on the free list, so a second call is enough to write it.
    cache.ReleaseAll();
    EXPECT_EQ(StoreOf(1).writes, (std::vector<std::uint32_t>{2}));
}

TEST_F(NotationCacheTest, ADestroyedLocationTakesItsNotationOffTheBooks) {
    AddLocations(2);
    LoadAndRelease(2);
    EXPECT_EQ(cache.Count(), 2u);
    // The location's destructor removes its entry from the cache, free list included, so the
    // ReleaseAll below meets only location 1's notation.
    locations[0].reset();
    EXPECT_EQ(cache.Count(), 1u);
    LoadAndRelease(0);
    cache.ReleaseAll();
    EXPECT_EQ(cache.Count(), 0u);
}

} // namespace
