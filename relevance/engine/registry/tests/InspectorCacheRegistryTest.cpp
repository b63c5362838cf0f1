// The inspector cache registry: order of callbacks, the instant they get, registration blocks,
// thread-local caches and the refresh of the local time zone.
#include "relevance/engine/registry/InspectorCacheRegistry.h"
#include "foundation/core/time/TimeZone.h"
#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <thread>
#include <vector>

namespace {

// Each callback records its context's number and the instant it was given.
struct Call {
    int cache;
    std::int64_t until;
    // Lets EXPECT_EQ compare whole vectors of calls.
    bool operator==(const Call&) const = default;
};
// Global because RecordCall is a plain function whose context holds only the number. It keeps its
// content between tests, so they clear it before looking.
std::vector<Call> calls;

// The context must point to an int that outlives the registration. The tests declare their numbers
// before their blocks, so the blocks are destroyed first.
void RecordCall(Instant& until, void* context) {
    calls.push_back({*static_cast<int*>(context), until.Microseconds()});
}

// Lists only the caches that registered RecordCall, in the order of their calls; other callbacks
// leave no trace here.
std::vector<int> CachesCleared(bool everything) {
    calls.clear();
    ClearInspectorCaches(everything);
    std::vector<int> caches;
    for (const Call& call : calls)
        caches.push_back(call.cache);
    return caches;
}

// The instant passed when everything is to be cleared: no entry can be later than this.
constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

TEST(InspectorCacheRegistry, CallbacksRunInRegistrationOrder) {
    int one = 1, two = 2, three = 3;
    CacheRegistrationBlock first(&RecordCall, &one);
    CacheRegistrationBlock second(&RecordCall, &two);
    // A block made without arguments is not in the list yet. Registering it by the function shows
    // that both ways share one order.
    CacheRegistrationBlock third;
    Register_Cache(&third, sizeof third, &RecordCall, &three);

    calls.clear();
    ClearInspectorCaches(true);
    EXPECT_EQ(calls, (std::vector<Call>{{1, kLargest}, {2, kLargest}, {3, kLargest}}));
}

TEST(InspectorCacheRegistry, ClearingStaleEntriesPassesTheCurrentSecond) {
    int one = 1;
    CacheRegistrationBlock block(&RecordCall, &one);
    // A second may begin during the call, so the clock is read on both sides and the instant must
    // lie between the readings, ends included. The remainder of 0 shows that it is a whole second.
    std::int64_t before = std::time(nullptr);
    calls.clear();
    ClearInspectorCaches(false);
    std::int64_t after = std::time(nullptr);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].until % 1000000, 0);
    EXPECT_GE(calls[0].until, before * 1000000);
    EXPECT_LE(calls[0].until, after * 1000000);
}

TEST(InspectorCacheRegistry, UnregisteredCachesAreNoLongerCalled) {
    int one = 1, two = 2, three = 3;
    CacheRegistrationBlock first(&RecordCall, &one);
    CacheRegistrationBlock second(&RecordCall, &two);
    {
        CacheRegistrationBlock third(&RecordCall, &three);
        Unregister_Cache(&second);
        Unregister_Cache(&second); // a second time changes nothing
        EXPECT_EQ(CachesCleared(true), (std::vector<int>{1, 3}));
    }
    EXPECT_EQ(CachesCleared(true), (std::vector<int>{1})); // the destroyed block left the list
    Register_Cache(&second, CacheRegistrationBlock::kSize, &RecordCall, &two);
    // The first block comes back with the number 3 as its context, so registering replaces the
    // context as well as the place.
    Register_Cache(&first, CacheRegistrationBlock::kSize, &RecordCall, &three);
    EXPECT_EQ(CachesCleared(true), (std::vector<int>{2, 3})); // re-registered: moved to the end
}

TEST(InspectorCacheRegistry, TooSmallOrMissingBlocksAreRefused) {
    int one = 1;
    CacheRegistrationBlock block;
    // The size is what the caller claims: the block itself is large enough, and the claim alone
    // gets it refused. A null block is refused even with a sufficient size. Neither attempt leaves
    // anything in the list, and the same block is accepted afterwards.
    EXPECT_THROW(Register_Cache(&block, 2 * sizeof(void*), &RecordCall, &one),
                 CacheRegistrationBlockTooSmall);
    EXPECT_THROW(Register_Cache(nullptr, CacheRegistrationBlock::kSize, &RecordCall, &one),
                 CacheRegistrationBlockTooSmall);
    EXPECT_EQ(CachesCleared(true), std::vector<int>{});
    Register_Cache(&block, CacheRegistrationBlock::kSize, &RecordCall, &one);
    EXPECT_EQ(CachesCleared(true), std::vector<int>{1});
}

// Tells the callback which block to remove, as its context is null in the test; it has to be set
// before the caches are cleared.
CacheRegistrationBlock* selfRemoving = nullptr;
void UnregisterSelf(Instant&, void*) {
    Unregister_Cache(selfRemoving);
}

TEST(InspectorCacheRegistry, ACallbackMayUnregisterItsOwnBlock) {
    int one = 1, three = 3;
    CacheRegistrationBlock first(&RecordCall, &one);
    // This callback records nothing, so it shows in neither result. What counts is that the third
    // block is still reached after the list changed during the walk.
    CacheRegistrationBlock second(&UnregisterSelf, nullptr);
    CacheRegistrationBlock third(&RecordCall, &three);
    selfRemoving = &second;
    EXPECT_EQ(CachesCleared(true), (std::vector<int>{1, 3}));
    EXPECT_EQ(CachesCleared(true), (std::vector<int>{1, 3}));
}

struct Counted {
    // Atomic because two threads create and delete objects.
    static inline std::atomic<int> alive = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};

TEST(ThreadLocalInspectorCache, ClearingDropsTheCallingThreadsValue) {
    ThreadLocalInspectorCache<Counted> cache;
    const int before = Counted::alive;
    cache.Set(new Counted);
    cache.Set(new Counted); // replaces and deletes the first
    EXPECT_EQ(Counted::alive, before + 1);
    // The thread sets and clears a value of its own, and even clearing only stale entries drops
    // it. Joining first makes the count checked afterwards final.
    std::thread([&] {
        cache.Set(new Counted);
        ClearInspectorCaches(false);
        EXPECT_EQ(cache.Get(), nullptr);
    }).join();
    EXPECT_EQ(Counted::alive, before + 1) << "the main thread's value is its own";
    ASSERT_NE(cache.Get(), nullptr);
    ClearInspectorCaches(true);
    EXPECT_EQ(cache.Get(), nullptr);
    EXPECT_EQ(Counted::alive, before);
}

// glibc's localtime_r keeps the zone it last read; clearing the caches, stale or all, makes a
// TZ changed behind the library's back take effect (restored by the ScopedEnvironment).
TEST(InspectorCacheRegistry, ClearingRefreshesTheLocalTimeZone) {
    for (const bool everything : {false, true}) {
        Testing::ScopedEnvironment tz("TZ", "UTC");
        // Makes UTC the zone the library holds, whatever was read before.
        RefreshTimeZoneInfo();
        ASSERT_EQ(TimeZone::Local().Seconds(), 0) << everything;
        // In a POSIX TZ value the offset is what is added to local time to get UTC, so -5:30 lies
        // east of Greenwich: 5 * 3600 + 30 * 60 = 19800 seconds.
        setenv("TZ", "<+0530>-5:30", 1);
        // Checks the premise: if the change were already visible here, the last check would prove
        // nothing about the clearing.
        EXPECT_EQ(TimeZone::Local().Seconds(), 0) << "the platform re-read TZ by itself";
        ClearInspectorCaches(everything);
        EXPECT_EQ(TimeZone::Local().Seconds(), 19800) << everything;
    }
}

} // namespace
