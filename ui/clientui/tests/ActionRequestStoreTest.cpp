// The action request store: the keyed copy, the five-minute floor of forced deadlines and the
// look-ups of absent IDs.
#include "ui/clientui/ActionRequestStore.h"

#include "ui/clientui/tests/ClientUITestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace ClientUITesting;

// Goes through GetAction, so an absent ID throws here; a null result means that the action is
// stored but has no deadline.
NullOr<Instant> StoredDeadline(const ActionRequestStore& store, std::uint64_t id) {
    return store.GetAction(id).Deadline();
}

TEST(ActionRequestStoreTest, ForcedDeadlinesUnderFiveMinutesMoveToFiveMinutesFromTheCopy) {
    TestClock clock;
    // The clock still stands at cStart when the store copies the list, so this is the earliest
    // deadline a forced action can keep.
    const Instant limit = cStart + Minutes(5);
    const std::vector<ActionRequest> actions = {
        MakeAction({.id = 1, .deadline = limit, .forceRun = true}),
        MakeAction({.id = 2, .deadline = limit - Seconds(1), .forceRun = true}),
        MakeAction({.id = 3, .deadline = cStart - Minutes(60), .forceRun = true}),
        MakeAction({.id = 4, .deadline = cStart - Minutes(60)}),
        MakeAction({.id = 5, .forceRun = true}),
    };
    ActionRequestStore store(clock.Clock());
    store.UpdateActions(actions);

    // Exactly five minutes away is kept: only strictly earlier deadlines move.
    EXPECT_EQ(StoredDeadline(store, 1), NullOr<Instant>(limit));
    EXPECT_EQ(StoredDeadline(store, 2), NullOr<Instant>(limit));
    EXPECT_EQ(StoredDeadline(store, 3), NullOr<Instant>(limit));
    // A moved deadline is written anew as a time with a zone, so its zone is checked as well as
    // its instant.
    EXPECT_EQ(store.GetAction(3).deadline->zone, TimeZone());
    // Not forced: an overdue deadline stays; forced without a deadline: still none.
    EXPECT_EQ(StoredDeadline(store, 4), NullOr<Instant>(cStart - Minutes(60)));
    EXPECT_TRUE(StoredDeadline(store, 5).IsNull());
    // The program's own list is not touched, and every other field is copied.
    EXPECT_EQ(actions[2].Deadline(), NullOr<Instant>(cStart - Minutes(60)));
    EXPECT_EQ(Str(store.GetAction(3).title), "T1");
    EXPECT_TRUE(store.GetAction(3).cancellable);
}

// The clock here gives a later time at each read, so a second read within the call would leave the
// two actions with different deadlines.
TEST(ActionRequestStoreTest, OneCallReadsTheClockOnceForEveryMovedDeadline) {
    int reads = 0;
    ActionRequestStore store([&] {
        ++reads;
        return cStart + Seconds(reads);
    });
    store.UpdateActions({MakeAction({.id = 1, .deadline = cStart, .forceRun = true}),
                         MakeAction({.id = 2, .deadline = cStart, .forceRun = true})});
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(StoredDeadline(store, 1), StoredDeadline(store, 2));
    // The first read gives cStart plus 1 second, so both deadlines land 301 seconds after cStart.
    EXPECT_EQ(StoredDeadline(store, 1), NullOr<Instant>(cStart + Seconds(1) + Minutes(5)));
}

TEST(ActionRequestStoreTest, LaterCopiesReplaceEarlierOnesAndNothingIsRemovedByAnUpdate) {
    TestClock clock;
    ActionRequestStore store(clock.Clock());
    store.UpdateActions({MakeAction({.id = 7, .title = "old"}), MakeAction({.id = 8})});
    // ID 7 comes twice in one call and the later entry wins. ID 8 is not in this call, yet it must
    // stay: an update adds and replaces but is not the whole new list.
    store.UpdateActions(
        {MakeAction({.id = 7, .title = "first"}), MakeAction({.id = 7, .title = "second"})});
    EXPECT_EQ(Str(store.GetAction(7).title), "second");
    EXPECT_TRUE(store.HasAction(8));
}

TEST(ActionRequestStoreTest, AnAbsentIDThrowsAndLeavesTheStoreAsItWas) {
    TestClock clock;
    ActionRequestStore store(clock.Clock());
    EXPECT_THROW(store.GetAction(1), NoSuchActionRequestID);
    store.UpdateActions({MakeAction({.id = 1})});
    // The store is not empty here, so this shows that a failed removal leaves the other entry
    // alone.
    EXPECT_THROW(store.RemoveAction(2), NoSuchActionRequestID);
    EXPECT_TRUE(store.HasAction(1));
    store.RemoveAction(1);
    EXPECT_FALSE(store.HasAction(1));
    // Removing is not repeatable: the second removal of one ID throws just like that of an ID that
    // was never stored.
    EXPECT_THROW(store.RemoveAction(1), NoSuchActionRequestID);
}

} // namespace
