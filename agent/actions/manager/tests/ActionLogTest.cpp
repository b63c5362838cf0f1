// The action log lines: which ids they name and in which form, the ids an advice-list entry gives
// (an action of no group, a group leader, a sub-action), the lines in the agent log, and the
// manager's scan, gather and block state.
#include "agent/actions/manager/ActionLog.h"

#include "agent/actions/manager/tests/ManagerWorld.h"
#include "agent/control/log/tests/FixedLogServices.h"

#include <gmock/gmock.h>

namespace {

using namespace ManagerTesting;

struct LogLineCase {
    std::uint64_t action;
    std::uint64_t group;
    const char* line;
};

class ActionLogLineTest : public ::testing::TestWithParam<LogLineCase> {};

TEST_P(ActionLogLineTest, NamesTheIdsThatAreNotZero) {
    const LogLineCase& c = GetParam();
    EXPECT_EQ(ActionLogLine({c.action, c.group}, "m"), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, ActionLogLineTest,
    ::testing::Values(LogLineCase{8, 7, "ActionLogMessage: (group:7,action8) m"},
                      LogLineCase{8, 0, "ActionLogMessage: (action:8) m"},
                      LogLineCase{0, 7, "ActionLogMessage: (group:7) m"}, LogLineCase{0, 0, ""},
                      LogLineCase{
                          18446744073709551615u, 4294967296u,
                          "ActionLogMessage: (group:4294967296,action18446744073709551615) m"}));

using ActionLogWorld = ManagerWorld;

TEST_F(ActionLogWorld, AnEntryGivesItsOwnIdAndItsGroupLeadersOnlyForASubAction) {
    const std::uint32_t leaf = Add(cLeaf, 5);
    const std::uint32_t leader = AddGroup(7, {8, 9});
    const std::uint32_t member = groups.subActions[leader][1];
    const ActionLogID ofLeaf = ComputeActionIdentifier(leaf);
    const ActionLogID ofLeader = ComputeActionIdentifier(leader);
    const ActionLogID ofMember = ComputeActionIdentifier(member);
    EXPECT_EQ(ofLeaf.actionId, 5u);
    EXPECT_EQ(ofLeaf.groupId, 0u);
    EXPECT_EQ(ofLeader.actionId, 7u);
    EXPECT_EQ(ofLeader.groupId, 0u);
    EXPECT_EQ(ofMember.actionId, 9u);
    EXPECT_EQ(ofMember.groupId, 7u);
}

TEST_F(ActionLogWorld, TheLinesReachTheAgentLogAndALineWithoutIdsIsNotWritten) {
    const std::uint32_t leader = AddGroup(7, {8});
    LogActionMessage(ComputeActionIdentifier(groups.subActions[leader][0]), "starting");
    LogActionMessage({0, 0}, "never written");
    LogActionMessageErrorNumber({12, 0}, 4000000000u);
    const std::string log = AgentLog();
    EXPECT_NE(log.find("   ActionLogMessage: (group:7,action8) starting\n"), std::string::npos)
        << log;
    EXPECT_NE(
        log.find("   ActionLogMessage: (action:12) user interface error number: 4000000000\n"),
        std::string::npos)
        << log;
    EXPECT_EQ(log.find("never written"), std::string::npos) << log;
}

// The agent's echo-line services with the log settings fixed.
using EchoServices = FixedBannerServices<ActionManagerLogServices>;

TEST_F(ActionLogWorld, EchoLinesNameTheActionAndItsGroupByTheirIds) {
    EchoServices services;
    Log::SetServices(&services);
    Add(cLeaf, 41);
    const std::uint32_t leaf = Add(cLeaf, 4294967301u);
    const std::uint32_t leader = AddGroup(70, {80});
    Log::LogEchoStarted("/bin/true", leaf, 14, 0);
    Log::LogEchoStarted("60", groups.subActions[leader][0], 28, 0);
    const std::string log = AgentLog();
    EXPECT_NE(log.find("Command started - wait /bin/true (action:4294967301)\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Command started - restart 60 (group:70,action:80)\n"), std::string::npos)
        << log;
}

TEST_F(ActionLogWorld, ScanGatherAndBlockStateStartAsSpecifiedAndFollowTheirSetters) {
    EXPECT_TRUE(manager.ScanningHighPriority());
    EXPECT_FALSE(manager.GatherAfterActionRequested());
    EXPECT_FALSE(manager.ActionsBlocked(Instant::Now()));

    Listed(Add(cLeaf, 3));
    Listed(Add(cLeaf, 4));
    auto& list = manager.RelevantActions();
    list.Position() = std::next(list.Begin());
    list.SavedPosition() = std::next(list.Begin());
    manager.SetScanForHighPriorityActions();
    EXPECT_EQ(list.Position()->actionId, 3u);
    EXPECT_EQ(list.SavedPosition()->actionId, 3u);
    EXPECT_TRUE(manager.ScanningHighPriority());

    manager.GatherAfterAction();
    EXPECT_TRUE(manager.GatherAfterActionRequested());
    manager.ClearGatherAfterAction();
    EXPECT_FALSE(manager.GatherAfterActionRequested());

    const Instant before = Instant::Now();
    manager.StartBlockActionTimer();
    EXPECT_TRUE(manager.ActionsBlocked(before + TimeInterval::Second() * 59));
    EXPECT_FALSE(manager.ActionsBlocked(Instant::Now() + TimeInterval::Second() * 61));
}

} // namespace
