// The message cache: entries in use are kept, the free entry released longest ago makes room,
// every entry in use grows the cache past its capacity until they are released, releasing a
// file's entries spares those in use, and a location takes its entry with it.
#include "agent/sites/content/MessageCache.h"
#include "agent/sites/content/ContentLog.h"
#include "agent/sites/content/Message.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/MessageReference.h"

#include "agent/sites/content/tests/QuietMessageFileOwner.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class MessageCacheTest : public ::testing::Test {
protected:
    // `count` locations of one message each in a content file of its own.
    void MakeLocations(std::size_t count, const std::string& name = "content") {
        const std::string text = "Subject: cached\n\nbody\n";
        const std::string path = folder.WriteFile(name, text);
        files.push_back(std::make_unique<MessageFile>(
            site, FileLocation(EncodingCast<UStringRef<UTF8>>(path.c_str()))));
        for (std::size_t i = 0; i < count; ++i)
            locations.push_back(std::make_unique<MessageLocation>(
                *files.back(), static_cast<std::uint32_t>(i),
                MessageLocation::Range{0, static_cast<std::uint32_t>(text.size())}, 0,
                InspectionFingerprint{}, i));
    }
    MessageLocation& At(std::size_t i) { return *locations[i]; }
    // Takes and drops one reference to each location in turn.
    void Touch(MessageCache& cache, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            cache.DeleteCacheReference(cache.AddReference(At(i)));
    }

    Testing::TemporaryFolder folder;
    QuietMessageFileOwner site;
    std::vector<std::unique_ptr<MessageFile>> files;
    std::vector<std::unique_ptr<MessageLocation>> locations;
};

TEST_F(MessageCacheTest, AtCapacityTheEntryReleasedLongestAgoMakesRoom) {
    MakeLocations(MessageCache::defaultCapacity + 2);
    MessageCache cache;
    Touch(cache, 0, MessageCache::defaultCapacity);
    EXPECT_EQ(cache.Count(), 1250u);
    // Location 0 used again: location 1 is now the entry released longest ago.
    Touch(cache, 0, 1);
    CachedMessage* held = cache.AddReference(At(2));
    Touch(cache, 1250, 1252);
    EXPECT_EQ(cache.Count(), 1250u);
    EXPECT_NE(At(0).GetCachedMessage(), nullptr);
    EXPECT_EQ(At(1).GetCachedMessage(), nullptr);
    EXPECT_EQ(At(2).GetCachedMessage(), held); // in use, never evicted
    EXPECT_EQ(At(3).GetCachedMessage(), nullptr);
    EXPECT_NE(At(4).GetCachedMessage(), nullptr);
    EXPECT_STREQ(held->Subject(), "cached");
    cache.DeleteCacheReference(held);
    locations.clear();
    EXPECT_EQ(cache.Count(), 0u);
}

TEST_F(MessageCacheTest, EntriesAllInUseGrowTheCacheWhichShrinksBackOnRelease) {
    MakeLocations(5);
    MessageCache cache(3);
    std::vector<CachedMessage*> held;
    for (std::size_t i = 0; i < 5; ++i)
        held.push_back(cache.AddReference(At(i)));
    EXPECT_EQ(cache.Count(), 5u);
    cache.DeleteCacheReference(held[0]);
    EXPECT_EQ(At(0).GetCachedMessage(), nullptr);
    cache.DeleteCacheReference(held[1]);
    EXPECT_EQ(cache.Count(), 3u);
    cache.DeleteCacheReference(held[2]);
    EXPECT_EQ(At(2).GetCachedMessage(), held[2]); // at capacity again: kept on the free list
    EXPECT_EQ(cache.Count(), 3u);
    cache.DeleteCacheReference(held[3]);
    cache.DeleteCacheReference(held[4]);
    cache.ReleaseAll();
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_FALSE(At(4).IsCached());
}

TEST_F(MessageCacheTest, ReleasingAFileSparesEntriesInUseAndOtherFiles) {
    MakeLocations(3, "first");
    MakeLocations(2, "second");
    MessageCache cache;
    Touch(cache, 0, 5);
    CachedMessage* held = cache.AddReference(At(1));
    cache.ReleaseAll(*files[0]);
    EXPECT_EQ(At(0).GetCachedMessage(), nullptr);
    EXPECT_EQ(At(1).GetCachedMessage(), held);
    EXPECT_EQ(At(2).GetCachedMessage(), nullptr);
    EXPECT_NE(At(3).GetCachedMessage(), nullptr);
    EXPECT_EQ(cache.Count(), 3u);
    cache.DeleteCacheReference(held);
    cache.ReleaseAll();
    EXPECT_EQ(cache.Count(), 0u);
}

TEST_F(MessageCacheTest, AReadFailureCachesNothingAndALocationTakesItsEntryWithIt) {
    MakeLocations(2);
    const std::string absent = folder.Child("absent");
    files.push_back(std::make_unique<MessageFile>(
        site, FileLocation(EncodingCast<UStringRef<UTF8>>(absent.c_str()))));
    locations.push_back(std::make_unique<MessageLocation>(
        *files.back(), 0, MessageLocation::Range{0, 20}, 0, InspectionFingerprint{}, 2));
    MessageCache cache(2);
    Touch(cache, 0, 2);
    EXPECT_THROW(cache.AddReference(At(2)), MessageFileError);
    EXPECT_FALSE(At(2).IsCached());
    // The eviction made before the read stays made.
    EXPECT_EQ(cache.Count(), 1u);
    locations[1].reset();
    EXPECT_EQ(cache.Count(), 0u);
}

TEST_F(MessageCacheTest, AReferenceUsesTheProcessCache) {
    MakeLocations(1);
    MessageCache& cache = MessageCache::TheMessageCache();
    const std::uint32_t before = cache.Count();
    {
        const MessageReference reference(At(0));
        EXPECT_STREQ(reference->Subject(), "cached");
        EXPECT_EQ(cache.Count(), before + 1);
    }
    EXPECT_EQ(At(0).GetCachedMessage()->Cache(), &cache);
    locations.clear();
    EXPECT_EQ(cache.Count(), before);
}

} // namespace
