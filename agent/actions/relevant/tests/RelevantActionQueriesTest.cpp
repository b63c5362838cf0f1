// Whether an action is relevant: listed itself, or a relevant sub-action of an action site's group
// whose leader is listed; not for a sub-action that is not relevant, of another kind of site, or
// whose leader is not listed.
#include "agent/actions/relevant/RelevantActionQueries.h"

#include "agent/sites/advice/tests/AdviceListFixture.h"

#include <gtest/gtest.h>

namespace {

constexpr MessageFlags cGroup = MessageFlag::multiActionGroup;
constexpr MessageFlags cRelevantSubAction =
    MessageFlag::multiActionGroup | MessageFlag::relevant | MessageFlag::leaf;

class RelevantActionQueriesTest : public AdviceListFixture {
protected:
    // A file root (1), the group leader (20) and its sub-actions 21 and 22 (flags given).
    void Group(TestSite& site, MessageFlags second) {
        MessageFile& file = AddFile(site, "Content1.txt");
        const std::uint32_t root = Add(file, 0, 1);
        leader = Add(file, cGroup, 20, {0, 0}, root);
        Add(file, cRelevantSubAction, 21, {0, 0}, leader);
        Add(file, second, 22, {0, 0}, leader);
    }

    std::uint32_t leader = 0;
    RelevantActionList actions;
};

TEST_F(RelevantActionQueriesTest, ASubActionIsRelevantThroughItsListedLeader) {
    Group(AddSite("http://site-a/actions"), MessageFlag::multiActionGroup | MessageFlag::leaf);
    EXPECT_FALSE(IsRelevantAction(actions, *list, 21));
    actions.AddRelevantAction((*list)[leader], leader, false);
    EXPECT_TRUE(IsRelevantAction(actions, *list, 20));
    EXPECT_TRUE(IsRelevantAction(actions, *list, 21));
    // Not relevant itself, or not in the list at all.
    EXPECT_FALSE(IsRelevantAction(actions, *list, 22));
    EXPECT_FALSE(IsRelevantAction(actions, *list, 23));
}

TEST_F(RelevantActionQueriesTest, OnlyAnActionSitesGroupsCount) {
    Group(AddSite("http://site-a/other", false), cRelevantSubAction);
    actions.AddRelevantAction((*list)[leader], leader, false);
    EXPECT_TRUE(IsRelevantAction(actions, *list, 20));
    EXPECT_FALSE(IsRelevantAction(actions, *list, 21));
}

} // namespace
