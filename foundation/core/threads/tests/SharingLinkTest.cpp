// Owner counts of shared links and shared pointers, alone and across threads.
#include "foundation/core/threads/SharingLink.h"
#include "foundation/core/threads/SharingPtr.h"
#include "testing/SelfAssignment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

TEST(SharingLink, AloneOnceEveryOtherCopyIsGone) {
    // Held through unique_ptr so that single links can be destroyed in the middle of the test
    // while others live on.
    auto first = std::make_unique<SharingLink>();
    EXPECT_TRUE(first->Alone());
    auto second = std::make_unique<SharingLink>(*first);
    SharingLink third(*first);
    // The link the others were copied from goes first. The group must outlive it, as second and
    // third still share.
    first.reset();
    EXPECT_FALSE(third.Alone());
    second.reset();
    EXPECT_TRUE(third.Alone());
}

TEST(SharingLink, AssignmentMovesALinkToTheOtherGroup) {
    SharingLink a, b;
    SharingLink aCopy(a);
    aCopy = b;
    EXPECT_TRUE(a.Alone());
    EXPECT_FALSE(b.Alone());
    Testing::AssignToItself(aCopy); // self-assignment keeps the group
    EXPECT_FALSE(b.Alone());
    // Before the swap aCopy shares with b and a is alone. Afterwards the roles are exchanged,
    // while b still has exactly one partner.
    aCopy.swap(a); // a joins b's group, aCopy takes a's group of one
    EXPECT_TRUE(aCopy.Alone());
    EXPECT_FALSE(a.Alone());
    EXPECT_FALSE(b.Alone());
}

TEST(SharingLink, LeaveReportsTheLastMemberAndStartsANewGroup) {
    SharingLink a;
    SharingLink b(a), c(a);
    // Leave answers whether the caller was the last member. The group of three loses b, then c,
    // and both get false; a, left alone, gets true.
    EXPECT_FALSE(b.Leave());
    EXPECT_TRUE(b.Alone()); // b is now a group of one
    EXPECT_FALSE(a.Alone());
    EXPECT_FALSE(c.Leave());
    EXPECT_TRUE(a.Alone());
    EXPECT_TRUE(a.Leave());
    EXPECT_TRUE(a.Alone());
    SharingLink d(b); // a link that left can be shared again
    EXPECT_FALSE(b.Alone());
}

TEST(SharingLink, MembersLeavingTogetherOnManyThreadsHaveOneLast) {
    constexpr int kThreads = 16, kRounds = 50;
    for (int round = 0; round < kRounds; ++round) {
        std::atomic<int> lasts = 0;
        // One place more than there are workers, because the main thread also waits here and lets
        // its own link leave at the same moment.
        std::barrier start(kThreads + 1);
        std::optional<SharingLink> original(std::in_place);
        std::vector<std::thread> threads;
        // The capture copies the link on the main thread before the worker starts, so all 17 links
        // are in the group before the barrier opens.
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([copy = *original, &start, &lasts]() mutable {
                start.arrive_and_wait();
                if (copy.Leave()) ++lasts;
                EXPECT_TRUE(copy.Alone());
            });
        start.arrive_and_wait();
        const bool originalLast = original->LeaveForGood();
        for (auto& thread : threads)
            thread.join();
        // The workers are joined first, so the tally is final. A sum of 0 would mean that nobody
        // cleans up after the group, 2 that two members would.
        ASSERT_EQ(lasts + (originalLast ? 1 : 0), 1) << "round " << round;
    }
}

TEST(SharingLink, CopiesOfOneLinkMadeTogetherOnManyThreadsJoinOneGroup) {
    constexpr int kThreads = 16, kRounds = 50;
    for (int round = 0; round < kRounds; ++round) {
        // No copy exists before the threads start, so the very first sharing of this link is
        // itself part of the race.
        const SharingLink original;
        std::barrier start(kThreads);
        // The slots exist beforehand and each thread fills only its own, so the vector needs no
        // lock.
        std::vector<std::optional<SharingLink>> copies(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                start.arrive_and_wait();
                copies[t].emplace(original);
            });
        for (auto& thread : threads)
            thread.join();
        EXPECT_FALSE(original.Alone());
        // Drops 15 of the 16 copies one by one. The last copy still shares with the original
        // throughout, so an earlier Alone would show that a copy had been lost from the count or
        // had joined a separate group.
        for (int t = 0; t + 1 < kThreads; ++t) {
            copies[t].reset();
            ASSERT_FALSE(original.Alone()) << "round " << round << ", copy " << t;
        }
        copies.back().reset();
        ASSERT_TRUE(original.Alone()) << "round " << round;
    }
}

TEST(SharingLink, LinksOfNoGroupStayOutOfGroupsWhenCopied) {
    // Copying a link of no group does not create one: both stay alone, and leaving counts as being
    // last.
    SharingLink none{SharingLink::NoGroup{}};
    SharingLink copy(none);
    EXPECT_TRUE(none.Alone());
    EXPECT_TRUE(copy.Alone());
    EXPECT_TRUE(copy.LeaveForGood());
    // A moved-from link belongs to no group; leaving makes it a group of one that can be shared.
    SharingLink moved(std::move(copy));
    EXPECT_TRUE(copy.Leave());
    SharingLink shared(copy);
    EXPECT_FALSE(copy.Alone());
    // By now copy and shared form a group of two, so the first to leave is not the last and copy
    // remains alone.
    EXPECT_FALSE(shared.Leave());
    EXPECT_TRUE(copy.Alone());
}

// Counts deletions.
struct Tracked {
    explicit Tracked(std::atomic<int>& deleted) : deleted(deleted) {}
    // Virtual because a SharingPtr to the base may delete a derived object. The counter is atomic
    // since the last owner can be on any thread.
    virtual ~Tracked() { ++deleted; }
    std::atomic<int>& deleted;
};
struct DerivedTracked : Tracked {
    using Tracked::Tracked;
};

TEST(SharingPtr, TheLastOwnerDeletesTheObject) {
    std::atomic<int> deleted = 0;
    std::optional<SharingPtr<Tracked>> first(SharingPtr<Tracked>(new Tracked(deleted)));
    SharingPtr<Tracked> second = *first;
    EXPECT_EQ(second.Get(), first->Get());
    EXPECT_FALSE(second.Alone());
    first.reset();
    EXPECT_EQ(deleted, 0);
    EXPECT_TRUE(second.Alone());
    EXPECT_EQ(&second->deleted, &deleted);
    // The pointer is the sole owner, so replacing its object deletes the old one at once. The
    // empty Reset then deletes the replacement, which makes 2.
    second.Reset(new Tracked(deleted));
    EXPECT_EQ(deleted, 1);
    second.Reset();
    EXPECT_EQ(deleted, 2);
    EXPECT_FALSE(second);
}

TEST(SharingPtr, AssignmentDropsTheOldObjectAndSharesTheNew) {
    std::atomic<int> deleted = 0;
    SharingPtr<Tracked> a(new Tracked(deleted));
    SharingPtr<Tracked> b(new Tracked(deleted));
    Tracked* bObject = b.Get();
    a = b;
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(a.Get(), bObject);
    // At this point a and b share one object. Assigning a to itself must neither delete that
    // object nor take a out of the group.
    Testing::AssignToItself(a);
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(a.Alone());
}

TEST(SharingPtr, ABasePointerSharesTheDerivedObject) {
    std::atomic<int> deleted = 0;
    {
        SharingPtr<DerivedTracked> derived(new DerivedTracked(deleted));
        SharingPtr<Tracked> base = derived;
        EXPECT_EQ(base.Get(), derived.Get());
        // Gives up the derived owner only. The object now hangs on the base pointer alone and is
        // deleted at the end of the scope.
        derived = SharingPtr<DerivedTracked>();
        EXPECT_EQ(deleted, 0);
    }
    EXPECT_EQ(deleted, 1);
}

TEST(SharingPtr, OwnersLeavingTogetherOnManyThreadsDeleteTheObjectOnce) {
    constexpr int kThreads = 16, kRounds = 50;
    for (int round = 0; round < kRounds; ++round) {
        // Declared before the owners so that it outlives them: the deletion writes to it through a
        // reference.
        std::atomic<int> deleted = 0;
        std::vector<std::thread> threads;
        std::barrier start(kThreads + 1);
        std::optional<SharingPtr<Tracked>> original(SharingPtr<Tracked>(new Tracked(deleted)));
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([copy = *original, &start]() mutable {
                start.arrive_and_wait();
                copy.Reset(); // every owner lets go at the same moment
            });
        start.arrive_and_wait();
        original.reset();
        for (auto& thread : threads)
            thread.join();
        // With 17 owners letting go together, 0 would mean a leaked object and 2 a double
        // deletion.
        ASSERT_EQ(deleted, 1) << "round " << round;
    }
}

} // namespace
