// The main thread's functions on the process-wide queues: reading commands past log lines, the
// peeks and flags, the child-UI activity window, the deep-sleep event, the one manager with the
// answers that need it and its end, and the item kinds.
#include "agent/ui/UIMain.h"

#include "agent/control/ThreadKiller.h"
#include "agent/settings/encodings/IOManLog.h"
#include "agent/ui/UIListenConfig.h"
#include "agent/ui/UISettingData.h"
#include "agent/ui/manager/IOMan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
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

// A log that queues a new line behind each line it writes, as the server's threads do while a
// connect flood lasts, up to `left` lines (so that a reader that never stops still ends).
struct RefillingLog : RecordingLog {
    RefillingLog(UIDataQueue& queue, std::size_t left) : queue(queue), left(left) {}
    void AgentLogEntry(std::string_view text) override {
        RecordingLog::AgentLogEntry(text);
        if (left == 0) return;
        --left;
        Post(queue, std::make_unique<UILogData>(At(1, 2, 3), "later line", false));
    }
    UIDataQueue& queue;
    std::size_t left;
};

// What comes while a call writes the lines waits for the next call: a queue that others keep
// filling as fast as the main thread writes must not hold it in one call, and a command behind
// the lines that the last call left is taken by the next one after them.
TEST(UIMainTest, ReadCommandWritesOnlyWhatWaitedWhenItBegan) {
    UIDataQueue queue;
    for (int line = 0; line < 3; ++line)
        Post(queue, std::make_unique<UILogData>(At(9, 0, 0), "waiting line", false));
    RefillingLog log(queue, 10000);
    ControlCommand command;
    EXPECT_FALSE(ReadCommand(queue, command, log));
    EXPECT_EQ(log.agent.size(), 3u);
    EXPECT_EQ(queue.Size(), 3u);

    Post(queue, std::make_unique<UICommandData>(ClientCommandID::ForceRefresh, 0, 0));
    log.left = 0;
    ASSERT_TRUE(ReadCommand(queue, command, log));
    EXPECT_EQ(command.type, ClientCommandID::ForceRefresh);
    EXPECT_EQ(log.agent.size(), 6u);
    EXPECT_FALSE(queue.IsPendingMessage());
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

namespace {

IOManEnvironment WithoutThread() {
    IOManEnvironment environment;
    environment.startThread = false;
    return environment;
}

TEST(UIMainManagerTest, WithoutAManagerEverythingAnswersNoAndTerminateReturnsAtOnce) {
    TerminateUI();
    EXPECT_EQ(GetIOMan(), nullptr);
    EXPECT_FALSE(ExistsUILocalLogin());
    EXPECT_FALSE(ExistsUIRemoteLogin());
    EXPECT_FALSE(ExistsMDVisible());
    const auto start = std::chrono::steady_clock::now();
    TerminateUI();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(UIMainManagerTest, ASecondInitializeKeepsTheFirstAndTerminateWaitsForAHungThread) {
    ClientBusyTracker busy;
    UIMainInitialize(IOManSettings(), busy, WithoutThread());
    IOMan* first = GetIOMan();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetIOManPtr(), first);
    UIMainInitialize(IOManSettings(), busy, WithoutThread());
    EXPECT_EQ(GetIOMan(), first);

    first->SetLoginCounts(1, 0);
    EXPECT_TRUE(ExistsUILocalLogin());
    EXPECT_FALSE(ExistsUIRemoteLogin());
    EXPECT_FALSE(ExistsMDVisible());

    // A manager whose thread never finishes: about six seconds, then it is destroyed anyway.
    const auto start = std::chrono::steady_clock::now();
    TerminateUI();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(5500));
    EXPECT_LT(waited, std::chrono::seconds(12));
    EXPECT_EQ(GetIOMan(), nullptr);
    EXPECT_EQ(GetIOManPtr(), nullptr);
    EXPECT_FALSE(ExistsUILocalLogin());
}

TEST(UIMainManagerTest, TerminateReturnsOnceTheThreadFinished) {
    ClientBusyTracker busy;
    UIMainInitialize(IOManSettings(), busy, IOManEnvironment());
    ASSERT_NE(GetIOMan(), nullptr);
    ThreadKiller::Kill();
    const auto start = std::chrono::steady_clock::now();
    TerminateUI();
    ThreadKiller::ResetForTest();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(GetIOMan(), nullptr);
}

TEST(UIMainManagerTest, TheWakeFlagEndsAWaitOnTheDeepSleepAndStopEvents) {
    UnixPlatform::Event stop;
    std::thread waker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        GetIOManToCtrlManQueue().SetWakeFromDeepSleepCommand(true);
    });
    const UnixPlatform::Event* fired =
        UnixPlatform::WaitForTwoEvents(GetDeepSleepEvent(), stop, TimeInterval::Second() * 10);
    waker.join();
    EXPECT_EQ(fired, &GetDeepSleepEvent());
    EXPECT_TRUE(HasWakeFromDeepSleepCommand());
    ClearWakeFromDeepSleepCommand();
    EXPECT_FALSE(HasWakeFromDeepSleepCommand());
    EXPECT_FALSE(UnixPlatform::WaitForSingleEvent(GetDeepSleepEvent(), TimeInterval()));
    // The stop event ends the same wait.
    stop.SetEvent();
    EXPECT_EQ(UnixPlatform::WaitForTwoEvents(GetDeepSleepEvent(), stop, TimeInterval::Second()),
              &stop);
}

TEST(UIDataTest, DynamicCastMovesOwnershipOrThrowsLeavingBoth) {
    std::unique_ptr<UIData> item = std::make_unique<UIRemoveActionData>(5);
    UIData* const raw = item.get();
    std::unique_ptr<UIMessageData> wrong = std::make_unique<UIMessageData>();
    UIMessageData* const kept = wrong.get();
    EXPECT_THROW(DynamicCast(item, wrong), DynamicCastFailed);
    EXPECT_EQ(item.get(), raw);
    EXPECT_EQ(wrong.get(), kept);

    std::unique_ptr<UIRemoveActionData> right = std::make_unique<UIRemoveActionData>(6);
    DynamicCast(item, right);
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(right.get(), raw);
    EXPECT_EQ(right->id, 5u);

    // The derived kinds cast to their own class and to their base.
    std::unique_ptr<UIData> error = std::make_unique<UISessionErrorData>(3, 0, 1, 1, "someone");
    EXPECT_EQ(error->Type(), 23u);
    std::unique_ptr<UIUserLoginData> login;
    DynamicCast(error, login);
    EXPECT_EQ(login->tries, 1u);
}

TEST(UIDataTest, EveryKindHasItsOwnType) {
    const std::vector<std::uint32_t> types = {
        UIOfferData::messageType,
        UIActionData::messageType,
        UIRemoveAllData::messageType,
        UIMessageData::messageType,
        UIRemoveMessageData::messageType,
        UIActionProgressData::messageType,
        UIActionStartActionProgressData::messageType,
        UIRemindTimeData::messageType,
        UIRemindIntervalData::messageType,
        UISetRunAtTimeData::messageType,
        UIRemoveOfferData::messageType,
        UIRemoveActionData::messageType,
        UILoadRequestData::messageType,
        UIPageAvailableData::messageType,
        UIUserLogoutData::messageType,
        UIUserLoginData::messageType,
        UIStartQuietModeData::messageType,
        UIEndQuietModeData::messageType,
        UIErrorMessageData::messageType,
        UIListenConfigMessage::messageType,
        UICommandData::messageType,
        UILogData::messageType,
        UISessionErrorData::messageType,
        UIActivityTracking::messageType,
        UIActivityTrackingLogOff::messageType,
        UIActivityTrackingLogOn::messageType,
        UIUpdatePowerHistoryIdleThreshold::messageType,
        UIPowerHistoryEnable::messageType,
        UIMainDialogEnable::messageType,
        UITrayModeMessage::messageType,
        UIBalloonModeMessage::messageType,
        UIStartDeepPowerSaveModeData::messageType,
        UIStartLightPowerSaveModeData::messageType,
        UIStartNormalPowerSaveModeData::messageType,
        UIChangeActionConstraintData::messageType,
        UIActionRunningTray::messageType,
        UIActionRunningTopmost::messageType,
        UIStartingDownload::messageType,
        UIActionScriptData::messageType,
        UIOfferRelevanceChangeData::messageType,
        UIActionRetryData::messageType,
    };
    std::vector<std::uint32_t> expected;
    for (std::uint32_t code = 0; code <= 41; ++code)
        if (code != 2) expected.push_back(code);
    EXPECT_EQ(types, expected);
}

} // namespace
