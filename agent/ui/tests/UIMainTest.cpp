// The main thread's functions on the process-wide queues: reading commands past log lines, the
// peeks and flags, and the child-UI activity window.
#include "agent/ui/UIMain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct RecordingLog : UILogSink {
    std::vector<std::string> agent, debug;
    void AgentLogEntry(std::string_view text) override { agent.emplace_back(text); }
    void DebugLogEntry(std::string_view text) override { debug.emplace_back(text); }
};

struct UnknownKindData : UIData {
    std::uint32_t Type() const override { return 3; }
};

void Post(UIDataQueue& queue, std::unique_ptr<UIData> item) {
    ASSERT_TRUE(queue.WriteMessage(item));
}

TimeObject At(int hour, int minute, int second) {
    return TimeObject(DateRecord(), TimeOfDay(hour, minute, second), TimeZone());
}

TEST(UIMainTest, ReadCommandWritesTheLinesBeforeTheFirstCommand) {
    UIDataQueue queue;
    Post(queue, std::make_unique<UILogData>(At(9, 5, 7), "first line", false));
    Post(queue, std::make_unique<UnknownKindData>());
    Post(queue, std::make_unique<UILogData>(At(23, 59, 59), "second line", true));
    Post(queue, std::make_unique<UICommandData>(ClientCommandID::DownloadAvailable, 5, 1, 3,
                                                "caf\xC3\xA9"));
    Post(queue, std::make_unique<UILogData>(At(0, 0, 1), "third line", false));
    RecordingLog log;
    ControlCommand command;
    ASSERT_TRUE(ReadCommand(queue, command, log));
    EXPECT_EQ(command.type, ClientCommandID::DownloadAvailable);
    EXPECT_EQ(command.argument1, 5u);
    EXPECT_EQ(command.argument2, 1u);
    EXPECT_EQ(command.argument3, 3u);
    EXPECT_EQ(command.text, "caf\xC3\xA9");
    EXPECT_EQ(log.agent, (std::vector<std::string>{"[ThreadTime:09:05:07] first line"}));
    EXPECT_EQ(log.debug, (std::vector<std::string>{"[ThreadTime:23:59:59] second line"}));
    // The line behind the command waits for the next call.
    EXPECT_TRUE(queue.IsPendingMessage());
    ControlCommand none;
    EXPECT_FALSE(ReadCommand(queue, none, log));
    EXPECT_EQ(none.type, ClientCommandID::NoCommand);
    EXPECT_EQ(log.agent.back(), "[ThreadTime:00:00:01] third line");
}

TEST(UIMainTest, ReadCommandOnAnEmptyQueueChangesNothing) {
    UIDataQueue queue;
    RecordingLog log;
    ControlCommand command;
    command.type = ClientCommandID::Register;
    command.argument1 = 4;
    EXPECT_FALSE(ReadCommand(queue, command, log));
    EXPECT_EQ(command.type, ClientCommandID::Register);
    EXPECT_EQ(command.argument1, 4u);
    EXPECT_TRUE(log.agent.empty());
    EXPECT_TRUE(log.debug.empty());
}

TEST(UIMainTest, TheProcessQueuesAnswerThePeeksAndFlags) {
    EXPECT_FALSE(PeekPendingCtrlCommand());
    Post(GetIOManToCtrlManQueue(),
         std::make_unique<UICommandData>(ClientCommandID::ForceRefresh, 1, 2));
    EXPECT_TRUE(PeekPendingCtrlCommand());
    RecordingLog log;
    ControlCommand command;
    EXPECT_TRUE(ReadCommand(command, log));
    EXPECT_EQ(command.type, ClientCommandID::ForceRefresh);
    EXPECT_FALSE(PeekPendingCtrlCommand());

    EXPECT_FALSE(PeekPendingFastQMessage());
    Post(GetIOManToFastQManQueue(), std::make_unique<UnknownKindData>());
    EXPECT_TRUE(PeekPendingFastQMessage());
    std::unique_ptr<UIData> taken;
    EXPECT_TRUE(GetIOManToFastQManQueue().ReadMessage(taken));

    EXPECT_FALSE(PeekPendingUIMainCommand());
    Post(GetIOManToUIMainQueue(), std::make_unique<UnknownKindData>());
    EXPECT_TRUE(PeekPendingUIMainCommand());
    UIDataList answers;
    ReadFromIOMan(answers);
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_FALSE(PeekPendingUIMainCommand());

    WriteToIOMan(std::make_unique<UICommandData>(ClientCommandID::GatherAction, 1, 0));
    WriteToIOMan(std::make_unique<UICommandData>(ClientCommandID::GatherAction, 2, 0));
    UIDataList posted;
    GetUIMainToIOManQueue().ReadMessages(posted);
    EXPECT_EQ(posted.size(), 1u);

    GetIOManToCtrlManQueue().SetWakeFromDeepSleepCommand(true);
    EXPECT_TRUE(HasWakeFromDeepSleepCommand());
    ClearWakeFromDeepSleepCommand();
    EXPECT_FALSE(HasWakeFromDeepSleepCommand());
    GetIOManToCtrlManQueue().SetRestartCommand(true);
    EXPECT_TRUE(HasRestartCommand());
    ClearRestartCommand();
    EXPECT_FALSE(HasRestartCommand());
}

TEST(UIMainTest, ChildUIActivityLastsSixtySeconds) {
    const Instant start = Instant::Jan_1_1970_GMT() + TimeInterval::Day() * 20000;
    // The window is process-wide: a clock far behind ends one left by an earlier run of this test.
    HasChildUIActive(start - TimeInterval::Day());
    EXPECT_FALSE(HasChildUIActive(start));
    GetIOManToCtrlManQueue().SetChildUIActiveOneShot();
    EXPECT_TRUE(HasChildUIActive(start));
    EXPECT_TRUE(HasChildUIActive(start + TimeInterval::Second() * 59));
    EXPECT_FALSE(HasChildUIActive(start + TimeInterval::Second() * 60));
    // A clock set back by more than the window ends it at once.
    GetIOManToCtrlManQueue().SetChildUIActiveOneShot();
    EXPECT_TRUE(HasChildUIActive(start + TimeInterval::Second() * 100));
    EXPECT_FALSE(HasChildUIActive(start + TimeInterval::Second() * 30));
    EXPECT_FALSE(HasChildUIActive(start + TimeInterval::Second() * 31));
}

} // namespace
