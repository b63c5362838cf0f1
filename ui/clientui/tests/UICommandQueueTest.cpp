// The command queue: order, the exchange that empties it, the width of the deadline.
#include "ui/clientui/UICommandQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<UICommandType> TypesOf(const UICommandList& commands) {
    std::vector<UICommandType> types;
    for (const auto& command : commands) {
        types.push_back(command->type);
    }
    return types;
}

TEST(UICommandQueueTest, ReadMessagesTakesEveryCommandInQueueOrderAndLeavesTheQueueUsable) {
    UICommandQueue queue;
    UICommandList none;
    queue.ReadMessages(none);
    EXPECT_TRUE(none.empty());

    queue.QueueCommand(UICommandType::TakeAction, 7);
    queue.QueueCommand(UICommandType::SnoozeActions, 0, -15, 1700000000);
    queue.QueueCommand(UICommandType::ShowActionRequest);
    UICommandList first;
    queue.ReadMessages(first);
    EXPECT_EQ(TypesOf(first),
              (std::vector<UICommandType>{UICommandType::TakeAction, UICommandType::SnoozeActions,
                                          UICommandType::ShowActionRequest}));
    EXPECT_EQ(first.front()->actionID, 7u);
    EXPECT_EQ((*std::next(first.begin()))->minutes, -15);
    EXPECT_EQ((*std::next(first.begin()))->deadlineSeconds, 1700000000u);

    UICommandList second;
    queue.ReadMessages(second);
    EXPECT_TRUE(second.empty());
    queue.QueueCommand(UICommandType::CloseQuietMode);
    queue.ReadMessages(second);
    EXPECT_EQ(TypesOf(second), std::vector<UICommandType>{UICommandType::CloseQuietMode});
}

TEST(UICommandQueueTest, ADeadlineBeyondThirtyTwoBitsKeepsItsLowBits) {
    UICommandQueue queue;
    queue.QueueCommand(UICommandType::SnoozeActions, 0, 5, 0x1'0000'0005ULL);
    queue.QueueCommand(UICommandType::SnoozeActions, 0, 5, 0xFFFF'FFFFULL);
    UICommandList commands;
    queue.ReadMessages(commands);
    EXPECT_EQ(commands.front()->deadlineSeconds, 5u);
    EXPECT_EQ(commands.back()->deadlineSeconds, 0xFFFF'FFFFu);
}

} // namespace
