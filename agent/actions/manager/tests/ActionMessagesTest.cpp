// The restart command an action includes, the completion message of its item, its issue date and
// the user-interface login lines.
#include "agent/actions/manager/ActionMessages.h"

#include "agent/actions/fields/ActionData.h"
#include "agent/actions/manager/tests/ManagerWorld.h"
#include "agent/actions/script/ActionParameterTable.h"
#include "agent/ui/channel/IOChannelStatus.h"
#include "foundation/text/strings/IANANamedTextEncoding.h"

#include <gmock/gmock.h>

namespace {

using namespace ManagerTesting;

TEST(IncludedRestartCommand, TellsTheTypeOrHandsOnTheDelay) {
    const ActionManager manager;
    ActionData action;
    action.postActionShutdown = "shutdown 45";
    bool hasDelay = false;
    std::uint32_t delay = 3;
    EXPECT_EQ(manager.IncludedRestartCommand(0, action, 9, hasDelay, delay), 29u);
    EXPECT_FALSE(hasDelay);
    EXPECT_EQ(delay, 3u);

    EXPECT_EQ(manager.IncludedRestartCommand(28, action, 9, hasDelay, delay), 0u);
    EXPECT_TRUE(hasDelay);
    EXPECT_EQ(delay, 45u);

    // Without a line of its own the given delay stands.
    action.postActionShutdown.clear();
    hasDelay = false;
    EXPECT_EQ(manager.IncludedRestartCommand(0, action, 9, hasDelay, delay), 0u);
    EXPECT_EQ(manager.IncludedRestartCommand(28, action, 9, hasDelay, delay), 0u);
    EXPECT_FALSE(hasDelay);
    EXPECT_EQ(delay, 9u);
}

TEST(ActionIssueDate, ComesFromTheIssueDateParameter) {
    const ActionManager manager;
    ActionData action;
    bool valid = false;
    EXPECT_EQ(manager.GetActionIssueDate(action, valid), Instant());
    EXPECT_FALSE(valid);

    ASSERT_EQ(action.parameters.Add(R"("other" = "1")", false), ActionParameterTable::added);
    EXPECT_EQ(manager.GetActionIssueDate(action, valid), Instant());
    EXPECT_FALSE(valid);

    ASSERT_EQ(
        action.parameters.Add(R"("action issue date" = "Sat, 19 Dec 2026 10:00:00 +0000")", false),
        ActionParameterTable::added);
    EXPECT_EQ(manager.GetActionIssueDate(action, valid),
              Instant(std::int64_t{1'797'674'400} * 1'000'000));
    EXPECT_TRUE(valid);
}

struct LoginCase {
    IOChannelStatusCode code;
    std::uint32_t error;
    std::uint32_t tries;
    bool failedBeforeLaunch;
    bool login;
    const char* line;
};

class LoginLineTest : public ::testing::TestWithParam<LoginCase> {};

TEST_P(LoginLineTest, SaysWhatHappenedToTheUsersProcess) {
    const LoginCase& c = GetParam();
    IOChannelStatus status;
    status.code = c.code;
    status.error = c.error;
    status.tries = c.tries;
    status.failedBeforeLaunch = c.failedBeforeLaunch;
    EXPECT_EQ(LoginMessageLine(status, "ann", c.login), c.line);
}

using Code = IOChannelStatusCode;
INSTANTIATE_TEST_SUITE_P(
    Statuses, LoginLineTest,
    ::testing::Values(
        LoginCase{Code::started, 0, 0, false, true,
                  "User interface process started for user 'ann'"},
        LoginCase{Code::started, 0, 0, false, false, "User interface session ended for user 'ann'"},
        LoginCase{Code::disabled, 0, 0, false, true,
                  "User interface process disabled for user 'ann'"},
        LoginCase{Code::versionMismatch, 0, 0, false, true,
                  "User interface version does not match the agent version"},
        LoginCase{Code::noUserInterface, 0, 0, false, true,
                  "User interface process for user 'ann' was not launched because this OS has no "
                  "UI."},
        LoginCase{Code::childProcessFailed, 2, 1, true, true,
                  "User interface process unable to launch (17.2) for user 'ann'.  Retrying every "
                  "30 seconds."},
        LoginCase{Code::endInLength, 0, 0, false, true,
                  "User interface process failed after launch (30.0) for user 'ann'.  Retry in 5 "
                  "minutes."},
        LoginCase{Code::endInLength, 0, 3, false, true,
                  "User interface process failed after launch (30.0) for user 'ann'.  Final "
                  "attempt failed.  Retry in 24 hours."},
        LoginCase{Code::childProcessFailed, 11, 2, true, true,
                  "User interface process unable to launch (17.11) for user 'ann'.  Final attempt "
                  "failed.  Retry in 24 hours."},
        LoginCase{Code::readLoopException, 0, 2, false, false,
                  "User interface process ended (27.0) for user 'ann'.  Final attempt failed.  "
                  "Retry in 24 hours."},
        LoginCase{Code::endInDocument, 5, 0, false, false,
                  "User interface process ended (32.5) for user 'ann'.  Retry in 5 minutes."}));

using CompletionWorld = ManagerWorld;

TEST_F(CompletionWorld, CompletionStringsArePercentDecodedFromTheirEncoding) {
    const std::uint32_t index = Add(cLeaf, 31);
    Listed(index);
    SetCompletionStrings(manager.RelevantActions(), index, 31, "Caf%E9%20done", "All%20well",
                         IANANamedTextEncoding("ISO-8859-1"));
    const RelevantActionItem* item = manager.FindRelevantActionInSet(31);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->completionText, "Caf\xC3\xA9 done");
    EXPECT_EQ(item->completionText2, "All well");
    EXPECT_THROW(SetCompletionStrings(manager.RelevantActions(), index, 32, "a", "b",
                                      IANANamedTextEncoding("UTF-8")),
                 RelevantActionNotFound);
}

TEST_F(CompletionWorld, TheCompletionMessageCarriesTheItemsStringsOrIsTakenOff) {
    Listed(Add(cLeaf, 41)).SetCompletionStrings("Title", "Text");
    Listed(Add(cLeaf, 42)).SetCompletionStrings("Title", "");
    manager.SetCompletionDialogTimeoutSeconds(15);
    manager.SendCompletionMessage(41);
    manager.SendCompletionMessage(42);
    // No item at all: nothing to show either.
    manager.SendCompletionMessage(43);
    const auto sent = SentToUI();
    ASSERT_EQ(sent.size(), 3u);
    const auto* shown = dynamic_cast<const UIMessageData*>(sent[0].get());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->messageId, 41u);
    EXPECT_EQ(shown->title, "Title");
    EXPECT_EQ(shown->message, "Text");
    EXPECT_EQ(shown->endUserGroup, "");
    EXPECT_EQ(shown->timeout, 15u);
    EXPECT_TRUE(shown->completion);
    EXPECT_TRUE(shown->remoteConsoles);
    const auto* removed = dynamic_cast<const UIRemoveMessageData*>(sent[1].get());
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->id, 42u);
    const auto* missing = dynamic_cast<const UIRemoveMessageData*>(sent[2].get());
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->id, 43u);

    manager.SetSuppressCompletionDialog(true);
    manager.SendCompletionMessage(41);
    manager.SendCompletionMessage(42);
    EXPECT_TRUE(SentToUI().empty());
}

TEST_F(CompletionWorld, OnlyALeafOrAGroupLeaderAnswersForItsId) {
    const std::uint32_t leader = AddGroup(50, {51});
    Listed(leader).SetCompletionStrings("Group", "Done");
    // The sub-action shares no id with the leader; an item of the sub-action is not the group's.
    Listed(groups.subActions[leader][0]).SetCompletionStrings("Sub", "Done");
    EXPECT_NE(manager.FindRelevantActionInSet(50), nullptr);
    EXPECT_EQ(manager.FindRelevantActionInSet(51), nullptr);
}

} // namespace
