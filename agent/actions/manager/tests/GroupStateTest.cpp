// How a multi-action group moves on as its sub-actions end and start, and the small operations
// on its sub-actions: their number, their ids with the first restart command and issue date, and
// constraining them from one on; and the restart or login an evaluation waits for first.
#include "agent/actions/manager/ActionStateEvaluation.h"
#include "agent/actions/manager/MultiActionGroups.h"

#include "agent/actions/fields/ActionData.h"
#include "agent/actions/groups/TestConstraintCache.h"
#include "agent/actions/manager/tests/ManagerWorld.h"
#include "agent/actions/relevant/PendingList.h"
#include "agent/actions/relevant/RelevantActionList.h"
#include "agent/actions/script/ActionParameterTable.h"
#include "foundation/text/charset/ProcessEncodings.h"

#include <gmock/gmock.h>

namespace {

using namespace ManagerTesting;

using GroupStateTest = ManagerWorld;

struct RetryCase {
    int retryLimit; // -1: the group's item has no headers; -2: the group has no item
    // Whether the group is expected to end unconstrained, free to run again, instead of being
    // constrained as aborted.
    bool retriable;
};

class MemberFailureTest : public ManagerWorld, public ::testing::WithParamInterface<RetryCase> {};

// The member fails without advancing, so the group ends. Its retry limit, found through the
// leader's entry in the relevant list, decides between the two ways of ending.
TEST_P(MemberFailureTest, AMemberFailingItsThirdRunEndsTheGroupByItsRetryLimit) {
    const RetryCase& c = GetParam();
    const std::uint32_t leader = AddGroup(7, {8, 9});
    // Listed makes a header set just for limits of 0 and up. With -1 the leader is listed without
    // headers, and with -2 it is not listed at all.
    if (c.retryLimit != -2) Listed(leader, c.retryLimit).SetCompletionStrings("Group", "Ended");
    const std::uint32_t member = groups.subActions[leader][0];
    StateOf(leader).SetGroupActive();
    // The active line number counts from one: 1 stands for subActions[leader][0], the member with
    // id 8.
    StateOf(leader).m_activeLineNumber = 1;
    StateOf(member).m_activeCount = 3;

    // The second argument says that the member failed and the third that the group advances even
    // so. The fourth asks for the failed flag to follow the outcome, and the last says that the
    // member is leaving the group, as the tests below show.
    manager.UpdateActionState(member, true, false, false, false, false);

    const ActionState& group = StateOf(leader);
    // A failure that does not advance leaves the group at the member it failed.
    EXPECT_EQ(group.m_activeLineNumber, 1u);
    const std::string log = AgentLog();
    // Reading empties the queue, so the items are taken once and kept for both branches.
    const auto sent = SentToUI();
    if (c.retriable) {
        EXPECT_EQ(group.m_actionFlags & ActionState::constrained, 0u);
        EXPECT_EQ(group.m_statusCode, 0u);
        EXPECT_NE(log.find("ActionLogMessage: (action:7) ending group action (retriable)"),
                  std::string::npos)
            << log;
        EXPECT_TRUE(sent.empty());
    } else {
        EXPECT_NE(group.m_actionFlags & ActionState::constrained, 0u);
        EXPECT_EQ(group.m_statusCode, 228u);
        EXPECT_NE(log.find("ActionLogMessage: (action:7) ending group action (aborted)"),
                  std::string::npos)
            << log;
        // The group's completion message goes out with its end.
        ASSERT_EQ(sent.size(), 1u);
        // A listed leader, with headers or without, sends its completion message under the title
        // set above. An unlisted one has no strings to show, so the message with the group's id is
        // removed instead.
        if (c.retryLimit != -2) {
            const auto* shown = dynamic_cast<const UIMessageData*>(sent[0].get());
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->messageId, 7u);
            EXPECT_EQ(shown->title, "Group");
        } else {
            const auto* removed = dynamic_cast<const UIRemoveMessageData*>(sent[0].get());
            ASSERT_NE(removed, nullptr);
            EXPECT_EQ(removed->id, 7u);
        }
    }
    // Back to 0 in both outcomes; a group that is still running holds 0xFFFF here.
    EXPECT_EQ(group.m_lastActiveLineNumber, 0u);
}

// The member has run three times. A limit of 2 is used up, while 3 and 4 still leave the group
// retriable, so a count equal to the limit is allowed. Without headers or without an item there is
// no limit to go by, and the group is aborted.
INSTANTIATE_TEST_SUITE_P(Limits, MemberFailureTest,
                         ::testing::Values(RetryCase{2, false}, RetryCase{3, true},
                                           RetryCase{4, true}, RetryCase{-1, false},
                                           RetryCase{-2, false}));

TEST_F(GroupStateTest, AMemberThatSucceedsOrFailsWithAdvanceMovesTheGroupOn) {
    const std::uint32_t leader = AddGroup(7, {8, 9, 10});
    // Even with the lowest limit, 0, the second member's failure below does not end the group,
    // because it advances.
    Listed(leader, 0);
    const std::uint32_t first = groups.subActions[leader][0];
    const std::uint32_t second = groups.subActions[leader][1];
    StateOf(leader).SetGroupActive();
    StateOf(leader).m_activeLineNumber = 1;

    // Success moves the group from 1 to 2 although the advance argument is false.
    manager.UpdateActionState(first, false, false, false, false, false);
    EXPECT_EQ(StateOf(leader).m_activeLineNumber, 2u);
    // This member fails, but with advance set the group goes on to 3 and keeps status code 0.
    manager.UpdateActionState(second, true, true, false, false, false);
    EXPECT_EQ(StateOf(leader).m_activeLineNumber, 3u);
    EXPECT_EQ(StateOf(leader).m_statusCode, 0u);
    EXPECT_EQ(StateOf(leader).m_lastActiveLineNumber, 0xFFFFu);
    // Leaving the group, the member's end changes nothing of it.
    manager.UpdateActionState(second, true, false, false, false, true);
    EXPECT_EQ(StateOf(leader).m_activeLineNumber, 3u);
    EXPECT_EQ(StateOf(leader).m_statusCode, 0u);
    // The log is searched after all three updates, so none of them may have ended the group.
    EXPECT_EQ(AgentLog().find("ending group action"), std::string::npos);
    EXPECT_TRUE(SentToUI().empty());
}

TEST_F(GroupStateTest, TheFailedFlagFollowsTheOutcomeOnlyWhenAsked) {
    const std::uint32_t leaf = Add(cLeaf, 5);
    // The action fails, but the fourth argument is false, so the flag stays as it was.
    manager.UpdateActionState(leaf, true, false, false, false, false);
    EXPECT_FALSE(List()[leaf].HasFlag(MessageFlag::failed));
    manager.UpdateActionState(leaf, true, false, true, false, false);
    EXPECT_TRUE(List()[leaf].HasFlag(MessageFlag::failed));
    {
        // The flag is held both in the advice list entry and in the notation, and the two have to
        // agree.
        NotationReference notation(List()[leaf]);
        EXPECT_NE(notation->Flags() & MessageFlag::failed, 0u);
    }
    // Asked again after a success, the update clears the flag set by the failure before.
    manager.UpdateActionState(leaf, false, false, true, false, false);
    EXPECT_FALSE(List()[leaf].HasFlag(MessageFlag::failed));
    // An ordinary action is no group's member: nothing is logged for a group.
    EXPECT_EQ(AgentLog().find("ending group action"), std::string::npos);
}

TEST_F(GroupStateTest, AGroupThatStartsCountsAsFailedAndStandsAtItsSubAction) {
    const std::uint32_t leader = AddGroup(7, {8, 9});
    {
        NotationReference state(List()[leader]);
        // The last argument is the sub-action's position counted from zero, so 1 gives active line
        // number 2, the member with id 9.
        UpdateGroupActive(true, state, List()[leader], 1);
    }
    const ActionState& started = StateOf(leader);
    EXPECT_EQ(started.m_activeLineNumber, 2u);
    EXPECT_EQ(started.m_lastActiveLineNumber, 0xFFFFu);
    EXPECT_EQ(started.m_activeCount, 1u);
    EXPECT_EQ(started.m_actionFlags & ActionState::constrained, 0u);
    // The flag is set from the start of the run, before any member has reported an outcome.
    EXPECT_TRUE(List()[leader].HasFlag(MessageFlag::failed));

    {
        NotationReference state(List()[leader]);
        // Stopping sets the line number back to 0 but leaves the active count at 1: it counts
        // starts and does not go down when a run ends.
        UpdateGroupActive(false, state, List()[leader], 0xFFFF);
    }
    EXPECT_EQ(StateOf(leader).m_activeLineNumber, 0u);
    EXPECT_EQ(StateOf(leader).m_activeCount, 1u);
}

// A manager whose members' headers are given by the test.
class HeaderManager : public ActionManager {
public:
    // The index is noted before the lookup, so an attempt that fails counts as a read too. An
    // index missing from `headers` stands for a member whose headers cannot be read.
    bool ReadActionHeaders(std::uint32_t index, ActionData& data) const override {
        reads.push_back(index);
        const auto found = headers.find(index);
        if (found == headers.end()) return false;
        data = found->second;
        return true;
    }
    std::map<std::uint32_t, ActionData> headers;
    // Mutable because the overridden method is const.
    mutable std::vector<std::uint32_t> reads;
};

ActionData WithIssueDate(const char* date) {
    ActionData data;
    // Builds the parameter as header text, name and value both in quotes, such as "action issue
    // date" = "Sat, 19 Dec 2026 10:00:00 +0000". The raw string ends with the value's opening
    // quote and the last piece closes it.
    data.parameters.Add(std::string(R"("action issue date" = ")") + date + "\"", false);
    return data;
}

TEST_F(GroupStateTest, SubActionIdsAreJoinedInOrderWithTheFirstRestartAndIssueDate) {
    const std::uint32_t leader = AddGroup(10, {11, 12, 13, 14});
    const auto& members = groups.subActions[leader];
    // A second manager beside the fixture's. It finds the same group, because the advice list and
    // the installed group services are shared by the process.
    HeaderManager headers;
    // 11's headers cannot be read; 12 asks for a restart; 13 has the first issue date; 14 would
    // give another of each.
    ActionData restart;
    restart.postActionShutdown = "restart 60";
    // members[1] is 12. Nothing is stored for members[0], which makes reading 11 fail.
    headers.headers[members[1]] = restart;
    headers.headers[members[2]] = WithIssueDate("Sat, 19 Dec 2026 10:00:00 +0000");
    ActionData later = WithIssueDate("Sun, 20 Dec 2026 10:00:00 +0000");
    later.postActionShutdown = "shutdown";
    headers.headers[members[3]] = later;

    // The results start with leftover values to show that the call replaces them and does not add
    // to them.
    std::uint32_t count = 9, restartType = 9;
    std::string ids = "stale";
    Instant issued;
    headers.GetSubActionIds(leader, count, ids, restartType, &issued);
    // 11 and 14 are named as well, though the headers of one cannot be read and those of the other
    // are not asked for: the ids do not depend on the headers.
    EXPECT_EQ(ids, "11,12,13,14");
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(restartType, 28u);
    // The date of 13, in microseconds since 1970. The date of 14 is a day later and would give
    // 1'797'760'800 seconds.
    EXPECT_EQ(issued, Instant(std::int64_t{1'797'674'400} * 1'000'000));
    // Once both are found the remaining members' headers are not read.
    EXPECT_THAT(headers.reads, ::testing::ElementsAre(members[0], members[1], members[2]));

    // Without an issue date wanted, the first restart ends the reading.
    headers.reads.clear();
    headers.GetSubActionIds(leader, count, ids, restartType, nullptr);
    EXPECT_EQ(restartType, 28u);
    EXPECT_THAT(headers.reads, ::testing::ElementsAre(members[0], members[1]));
}

// One action message whose action part has the header lines `fields`.
std::string ActionMessage(const std::string& fields) {
    // `fields` is placed straight before the content-type line, so each header line in it must end
    // with \r\n. An empty string gives an action without extra headers.
    return "Subject: Member\r\nContent-Type: multipart/related; boundary=\"b1\"\r\n\r\n"
           "--b1\r\nContent-Type: application/x-tarnel-ridezevi-action\r\n\r\n" +
           fields + "content-type: application/x-sh\r\n\r\nwait /bin/true\r\n--b1--\r\n";
}

TEST_F(GroupStateTest, TheMembersHeadersGiveTheFirstRestartAndIssueDate) {
    InitializeEncoding("ISO-8859-1", false);
    // The members get the ids 21 to 24 in file order. 21 is no action, 22 has neither header, 23
    // asks for a shutdown, and 24 has the issue date and a restart.
    const std::uint32_t leader = AddGroupFile(
        20, 21,
        {"Subject: Not an action\r\nContent-Type: text/plain\r\n\r\nwords\r\n", ActionMessage(""),
         ActionMessage("post-action-shutdown: shutdown 30\r\n"),
         ActionMessage("action-parameter: \"action issue date\"=\"Sat, 19 Dec 2026 10:00:00 "
                       "+0000\"\r\npost-action-shutdown: restart\r\n")});
    std::uint32_t count = 0, restartType = 0;
    std::string ids;
    Instant issued;
    manager.GetSubActionIds(leader, count, ids, restartType, &issued);
    EXPECT_EQ(ids, "21,22,23,24");
    EXPECT_EQ(count, 4u);
    // The shutdown of 23 comes first and gives 29; a restart, as in the test above, gives 28. The
    // search then goes on to 24 for the date, so the two results can come from different members.
    EXPECT_EQ(restartType, 29u);
    EXPECT_EQ(issued, Instant(std::int64_t{1'797'674'400} * 1'000'000));
}

TEST_F(GroupStateTest, AGroupOfThreeHasThreeIdsAndALeafNone) {
    const std::uint32_t leaf = Add(cLeaf, 5);
    const std::uint32_t leader = AddGroup(10, {11, 12, 13});
    // Starts at 5 so that the 0 below shows the value being reset when no member has a restart
    // command.
    std::uint32_t count = 0, restartType = 5;
    std::string ids;
    manager.GetSubActionIds(leader, count, ids, restartType, nullptr);
    EXPECT_EQ(ids, "11,12,13");
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(restartType, 0u);
    EXPECT_EQ(GetNumSubActions(leader), 3u);
    // `ids` and `count` still hold the group's results here, so the call has to clear them for an
    // action without sub-actions.
    manager.GetSubActionIds(leaf, count, ids, restartType, nullptr);
    EXPECT_EQ(ids, "");
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(GetNumSubActions(leaf), 0u);
}

TEST_F(GroupStateTest, SubActionsFromAnIndexOnAreConstrainedWithTheCode) {
    const std::uint32_t leader = AddGroup(10, {11, 12, 13});
    const auto& members = groups.subActions[leader];
    // The world's notations are read with the constrained flag set by default. It is cleared here,
    // or the checks on the first two members would prove nothing.
    StateOf(members[0]).m_actionFlags = 0;
    StateOf(members[1]).m_actionFlags = 0;
    StateOf(members[2]).m_actionFlags = ActionState::constrained;
    StateOf(members[2]).m_statusCode = 4;

    // The starting point is given as the member's index in the advice list, not as its position in
    // the group. 11 lies before it and stays untouched, while 12 and 13 get code 1.
    ConstrainSubActions(leader, members[1], 1);
    EXPECT_EQ(StateOf(members[0]).m_actionFlags & ActionState::constrained, 0u);
    EXPECT_EQ(StateOf(members[0]).m_statusCode, 0u);
    EXPECT_NE(StateOf(members[1]).m_actionFlags & ActionState::constrained, 0u);
    EXPECT_EQ(StateOf(members[1]).m_statusCode, 1u);
    EXPECT_NE(StateOf(members[2]).m_actionFlags & ActionState::constrained, 0u);
    // 13 was already constrained with code 4; the new code overwrites the old one.
    EXPECT_EQ(StateOf(members[2]).m_statusCode, 1u);
}

// ---- An evaluation's first verdict ----

using RestartAndLoginTest = ManagerWorld;

TEST_F(RestartAndLoginTest, AWaitingRestartOrLoginHoldsTheActionAndTakesItOffThePendingList) {
    struct Case {
        std::uint16_t flags;
        std::uint8_t code; // 0: not held
    };
    // The bits 0x0002 and 0x0004 hold the action, with codes 211 and 212. With both set, as in
    // 0x0006, 211 wins. 0x0008 is a bit that does not hold it.
    for (const Case& c :
         {Case{0, 0}, Case{0x0002, 211}, Case{0x0004, 212}, Case{0x0006, 211}, Case{0x0008, 0}}) {
        // Each case begins with 61 on the pending list, with a retry interval of 60'000'000
        // microseconds, one minute.
        PendingList::Add(61, PendingList::Now(), TimeInterval(60'000'000), {RelevantDownloadItem{}},
                         DownloadManager::Downloading);
        // Without this the check after the call could pass for an entry that was never on the
        // list.
        ASSERT_TRUE(PendingList::InList(61));
        // A new item and new data for each case, so that a constraint from the case before cannot
        // carry over.
        RelevantActionItem item(0, 61);
        ActionData data;
        EXPECT_EQ(HeldForRestartOrLogin(c.flags, 61, data, &item), c.code != 0) << c.flags;
        EXPECT_EQ(data.constrained, c.code != 0) << c.flags;
        EXPECT_EQ(data.constraintCode, c.code) << c.flags;
        EXPECT_EQ(item.constraint.isSet, c.code != 0) << c.flags;
        EXPECT_EQ(item.constraint.reason, c.code) << c.flags;
        EXPECT_EQ(PendingList::InList(61), c.code == 0) << c.flags;
        // A case that is not held leaves 61 on the list, so it is removed before the next one adds
        // it again.
        PendingList::RemoveFromList(61);
    }
    // Without an item only the verdict.
    ActionData data;
    // With a null item there is no constraint to set on it, but the data still receives the code.
    EXPECT_TRUE(HeldForRestartOrLogin(0x0004, 61, data, nullptr));
    EXPECT_EQ(data.constraintCode, 212u);
}

} // namespace
