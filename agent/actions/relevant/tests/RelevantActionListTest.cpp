// The relevant-action list: its order, refreshing a listed action, lookups, the removal of advice
// indices with the saved positions, copies of entries, and stops during walks.
#include "agent/actions/relevant/RelevantActionList.h"

#include "agent/actions/relevant/PendingList.h"
#include "agent/sites/content/MessageFile.h"
#include "agent/sites/content/MessageFileOwner.h"
#include "agent/sites/content/MessageLocation.h"
#include "agent/sites/content/tests/QuietMessageFileOwner.h"
#include "foundation/core/textview/StdTextViews.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

class RelevantActionListTest : public ::testing::Test {
protected:
    void TearDown() override { PendingList::Cleanup(); }

    MessageLocation& Location(std::uint64_t id) {
        locations.push_back(std::make_unique<MessageLocation>(
            file, 0, MessageLocation::Range{0, 10}, 0, InspectionFingerprint::Opaque(), id));
        return *locations.back();
    }
    void Add(std::uint64_t id, std::uint32_t index, bool reset = false) {
        list.AddRelevantAction(Location(id), index, reset);
    }
    std::vector<std::pair<std::uint64_t, std::uint32_t>> ListOrder() const {
        std::vector<std::pair<std::uint64_t, std::uint32_t>> order;
        for (const RelevantActionItem& item : list.Entries())
            order.emplace_back(item.actionId, item.index);
        return order;
    }

    QuietMessageFileOwner owner;
    MessageFile file{owner, FileLocation(StdToUTF8Ref("/nonexistent/Content1.txt"))};
    std::vector<std::unique_ptr<MessageLocation>> locations;
    RelevantActionList list;
};

using Order = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

TEST_F(RelevantActionListTest, AscendingByIdThenIndex) {
    Add(7, 0);
    Add(3, 0);
    Add(5, 2);
    Add(5, 1);
    EXPECT_EQ(ListOrder(), (Order{{3, 0}, {5, 1}, {5, 2}, {7, 0}}));
    for (const auto& location : locations)
        EXPECT_TRUE(location->DisplayState() & MessageLocation::relevantActionMark);
}

TEST_F(RelevantActionListTest, ListedActionIsRefreshedNotAdded) {
    Add(5, 1);
    RelevantActionItem& item = list.FindRelevantActionInSet(1, 5);
    item.constraint.SetConstraint(5, 211, "", "");
    item.completionText = "kept";
    Add(5, 1);
    EXPECT_TRUE(item.constraint.isSet);
    MessageLocation& again = Location(5);
    list.AddRelevantAction(again, 1, true);
    EXPECT_EQ(list.Entries().size(), 1u);
    EXPECT_FALSE(item.constraint.isSet);
    EXPECT_EQ(item.completionText, "kept");
    EXPECT_TRUE(again.DisplayState() & MessageLocation::relevantActionMark);
}

TEST_F(RelevantActionListTest, LookupsAndPurges) {
    Add(5, 1);
    Add(6, 2);
    EXPECT_THROW(list.FindRelevantActionInSet(2, 5), RelevantActionNotFound);
    EXPECT_TRUE(list.Listed(6));
    EXPECT_FALSE(list.Listed(4));
    list.FindRelevantActionInSet(2, 6).constraint.SetConstraint(6, 237, "", "");
    list.PurgeActivationConstraintOptimization(2);
    EXPECT_FALSE(list.FindRelevantActionInSet(2, 6).constraint.isSet);

    EXPECT_FALSE(list.HasRunnableAction([](const RelevantActionItem&) { return false; }));
    list.FindRelevantActionInSet(1, 5).runnable = true;
    EXPECT_TRUE(list.HasRunnableAction([](const RelevantActionItem&) { return false; }));
    EXPECT_FALSE(list.HasRunnableAction([](const RelevantActionItem&) { return true; }));

    list.FindRelevantActionInSet(1, 5).awaitingRegistration = true;
    list.NotifyRegistrationSuccess();
    EXPECT_FALSE(list.FindRelevantActionInSet(1, 5).awaitingRegistration);
    list.ClearRelevantActionList();
    EXPECT_TRUE(list.Entries().empty());
    EXPECT_EQ(list.Position(), list.SavedPosition());
}

TEST_F(RelevantActionListTest, RemovingAdviceIndices) {
    RelevantDownloadItem download;
    download.byOrdinal = true;
    for (std::uint32_t index : {9u, 10u, 12u, 14u, 15u, 20u}) {
        Add(100 + index, index);
        PendingList::Add(100 + index, Instant(), TimeInterval(), {download},
                         DownloadManager::Downloading);
    }
    std::vector<std::uint64_t> removed;
    list.RemoveAdviceIndices(
        10, 15, [&](const RelevantActionItem& item) { removed.push_back(item.actionId); });
    EXPECT_EQ(removed, (std::vector<std::uint64_t>{110, 112, 114}));
    EXPECT_EQ(ListOrder(), (Order{{109, 9}, {115, 10}, {120, 15}}));
    for (std::uint64_t id : {110u, 112u, 114u})
        EXPECT_FALSE(PendingList::InList(id));
    EXPECT_TRUE(PendingList::InList(115));
}

TEST_F(RelevantActionListTest, SavedPositionsOnRemovedEntriesMoveToTheNext) {
    for (std::uint32_t index : {9u, 10u, 12u, 14u, 15u, 20u})
        Add(100 + index, index);
    auto& items = const_cast<RelevantActionList::Items&>(list.Entries());
    list.Position() = std::next(items.begin(), 2);      // index 12
    list.SavedPosition() = std::next(items.begin(), 5); // index 20
    list.RemoveAdviceIndices(10, 15, [](const RelevantActionItem&) {});
    EXPECT_EQ(list.Position()->actionId, 115u);
    EXPECT_EQ(list.SavedPosition()->actionId, 120u);
    list.Position() = std::next(items.begin(), 2); // the last one
    list.RemoveAdviceIndices(15, 16, [](const RelevantActionItem&) {});
    EXPECT_EQ(list.Position(), items.end());
}

TEST_F(RelevantActionListTest, CopiesStartWithoutConditionOrCompletion) {
    Add(5, 1);
    RelevantActionItem& item = list.FindRelevantActionInSet(1, 5);
    item.headers = std::make_unique<ActionGroupHeaderSet>();
    item.headers->dravinCorrelationRaw = "raw";
    item.constraint.SetConstraint(5, 211, "s", "r");
    item.SetCompletionStrings("one", "two");
    item.downloads.emplace_back();
    const RelevantActionItem copy(item);
    EXPECT_FALSE(copy.constraint.isSet);
    EXPECT_TRUE(copy.completionText.empty());
    EXPECT_TRUE(copy.completionText2.empty());
    ASSERT_NE(copy.headers, nullptr);
    EXPECT_NE(copy.headers.get(), item.headers.get());
    EXPECT_EQ(copy.headers->dravinCorrelationRaw, "raw");
    EXPECT_EQ(copy.downloads.size(), 1u);
}

TEST_F(RelevantActionListTest, StopDuringInsertionAppends) {
    Add(7, 0);
    bool stop = true;
    list.SetStopRequest([&] { return stop; });
    Add(3, 0);
    EXPECT_EQ(ListOrder(), (Order{{7, 0}, {3, 0}}));
    EXPECT_FALSE(list.Listed(7));
    EXPECT_THROW(list.FindRelevantActionInSet(0, 7), RelevantActionNotFound);
    stop = false;
    EXPECT_TRUE(list.Listed(3));
}

} // namespace
