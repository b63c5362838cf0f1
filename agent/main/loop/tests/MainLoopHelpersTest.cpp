// The child-UI throttles, the registration throttle, the evaluation-speed check, the
// computer-name watch, the per-pass hooks and the scoped guards.
#include "agent/main/loop/MainLoopHelpers.h"
#include "agent/main/loop/SkipForChildUI.h"
#include "agent/ui/UIMain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

Instant skipNow;
std::vector<std::pair<std::string, std::uint32_t>> skipMessages;

class SkipForChildUITest : public ::testing::Test {
protected:
    SkipForChildUITest() {
        skipNow = Instant(1700000000LL * 1000000);
        skipMessages.clear();
        SkipForChildUI::SetClock([] { return skipNow; });
        SkipForChildUI::SetDebugWriter([](std::string_view text, std::uint32_t level) {
            skipMessages.emplace_back(std::string(text), level);
        });
    }
    ~SkipForChildUITest() override {
        SkipForChildUI::SetClock(nullptr);
        SkipForChildUI::SetDebugWriter(nullptr);
    }
    static void Later(std::int64_t seconds) { skipNow += TimeInterval(seconds * 1000000); }
    static std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const auto& [text, level] : skipMessages) {
            EXPECT_EQ(level, 10u) << text;
            texts.push_back(text);
        }
        return texts;
    }
};

TEST_F(SkipForChildUITest, GrantsTheSkipsThenTheMinutesThenRefusesUntilReset) {
    SkipForChildUI throttle("gather", 5, 5);
    // Five skips come whatever the clock says: the first one starts the run.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(throttle.Skip()) << i;
        Later(200);
    }
    // 1000 s after the first skip: over five minutes and five skips, refused.
    EXPECT_FALSE(throttle.Skip());
    EXPECT_FALSE(throttle.Skip());
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "Skipping gather processing for child UI acceleration.",
                           "Resuming normal gather processing (child UI driving too hard)."}));
    throttle.Reset();
    EXPECT_EQ(Texts().back(), "Resuming normal gather processing (child UI acceleration ended).");
    skipMessages.clear();
    // A new run: the same messages once more.
    EXPECT_TRUE(throttle.Skip());
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"Skipping gather processing for child UI acceleration."}));
}

TEST_F(SkipForChildUITest, GrantsBeyondTheSkipsUntilTheMinutesAreUp) {
    SkipForChildUI throttle("report", 5, 5);
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(throttle.Skip()) << i;
    Later(299);
    EXPECT_TRUE(throttle.Skip());
    Later(1);
    EXPECT_FALSE(throttle.Skip());
}

TEST_F(SkipForChildUITest, TheActionThrottleGrantsAHundredSkipsBeforeLookingAtTheTime) {
    SkipForChildUI throttle("action", 100, 5);
    EXPECT_TRUE(throttle.Skip());
    Later(3600);
    for (int i = 1; i < 100; ++i)
        EXPECT_TRUE(throttle.Skip()) << i;
    EXPECT_FALSE(throttle.Skip());
}

TEST_F(SkipForChildUITest, AClockSetBackRestartsTheRunsTimeAndKeepsTheCount) {
    SkipForChildUI throttle("archive", 5, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(throttle.Skip());
    Later(-600);
    // The run's time starts again at the new clock: four more minutes are granted.
    Later(240);
    EXPECT_TRUE(throttle.Skip());
    Later(-240);
    EXPECT_TRUE(throttle.Skip());
    Later(301);
    // The count was kept (not back under five), so the time alone decides.
    EXPECT_FALSE(throttle.Skip());
    EXPECT_EQ(Texts().size(), 2u);
}

TEST_F(SkipForChildUITest, OverTheLimitAClockSetBackDoesNotStartSkippingAgain) {
    SkipForChildUI throttle("gather", 5, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(throttle.Skip());
    Later(301);
    EXPECT_FALSE(throttle.Skip());
    Later(-3600);
    EXPECT_FALSE(throttle.Skip());
}

TEST_F(SkipForChildUITest, ResetWithoutSkipsWritesNothingAndResetAllReachesEveryThrottle) {
    SkipForChildUI idle("archive", 5, 5);
    idle.Reset();
    EXPECT_TRUE(skipMessages.empty());
    SkipForChildUI first("gather", 5, 5);
    SkipForChildUI second("report", 5, 5);
    for (int i = 0; i < 5; ++i)
        first.Skip(), second.Skip();
    Later(400);
    EXPECT_FALSE(first.Skip());
    EXPECT_FALSE(second.Skip());
    SkipForChildUI::ResetAll();
    EXPECT_TRUE(first.Skip());
    EXPECT_TRUE(second.Skip());
}

struct ControlDouble : RegistrationThrottleControl {
    bool GetAccelerateForUI() const override { return accelerate; }
    bool IsUnregistered() const override { return unregistered; }
    void DelayReRegistration(TimeInterval delay) override { delays.push_back(delay); }
    bool accelerate = true;
    bool unregistered = false;
    std::vector<TimeInterval> delays;
};

TEST_F(SkipForChildUITest, RegistrationIsSkippedOnlyForARegisteredAcceleratedAgent) {
    ControlDouble control;
    control.accelerate = false;
    EXPECT_FALSE(SkipRegistrationForChildUI(control));
    control.accelerate = true;
    control.unregistered = true;
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(SkipRegistrationForChildUI(control));
    for (TimeInterval delay : control.delays)
        EXPECT_EQ(delay, TimeInterval(0));
    // The unregistered calls did not use up the throttle.
    control.unregistered = false;
    control.delays.clear();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(SkipRegistrationForChildUI(control));
    for (TimeInterval delay : control.delays)
        EXPECT_EQ(delay, TimeInterval::Minute());
    Later(301);
    EXPECT_FALSE(SkipRegistrationForChildUI(control));
    EXPECT_EQ(control.delays.back(), TimeInterval(0));
    // The end of the acceleration resets the throttle.
    control.accelerate = false;
    EXPECT_FALSE(SkipRegistrationForChildUI(control));
    control.accelerate = true;
    EXPECT_TRUE(SkipRegistrationForChildUI(control));
    control.accelerate = false;
    SkipRegistrationForChildUI(control);
}

struct SpeedDouble : ClientUICheckServices {
    std::uint32_t GetEvaluationSpeed() override { return speed; }
    bool ExistsMDVisible() override { return visible; }
    bool GetAccelerateForUI() override { return accelerate; }
    void GoUI() override { calls += "ui "; }
    void GoIdle() override { calls += "idle "; }
    std::uint32_t speed = 0;
    bool visible = false;
    bool accelerate = false;
    std::string calls;
};

TEST(ClientUICheckTest, SwitchesOnlyBetweenIdleAndUserInterfaceSpeed) {
    struct Case {
        std::uint32_t speed;
        bool visible, accelerate;
        const char* calls;
    };
    const Case cases[] = {
        {0, false, false, ""},      {0, true, false, "ui "}, {0, false, true, "ui "},
        {2, false, false, "idle "}, {2, true, false, ""},    {2, false, true, ""},
        {1, false, false, ""},      {1, true, true, ""},     {3, false, false, ""},
    };
    for (const Case& c : cases) {
        SpeedDouble services;
        services.speed = c.speed;
        services.visible = c.visible;
        services.accelerate = c.accelerate;
        ClientUICheck(services);
        EXPECT_EQ(services.calls, c.calls) << c.speed << c.visible << c.accelerate;
    }
}

const char* hostName = "";

int ReadTestHostName(char* buffer, std::size_t size) {
    std::strncpy(buffer, hostName, size);
    return 0;
}

TEST(ComputerNameWatchTest, ANameDifferingOnlyInCaseIsAChange) {
    SetComputerNameReader(ReadTestHostName);
    CopiedUString<UTF8> lastSeen;
    hostName = "build-host";
    EXPECT_TRUE(IfComputerNameChangedAndUpdate(lastSeen));
    EXPECT_FALSE(IfComputerNameChangedAndUpdate(lastSeen));
    hostName = "Build-Host";
    EXPECT_TRUE(IfComputerNameChangedAndUpdate(lastSeen));
    EXPECT_EQ(EncodingCast<std::string>(lastSeen.Ref()), "Build-Host");
    hostName = "build-host-2";
    EXPECT_TRUE(IfComputerNameChangedAndUpdate(lastSeen));
    EXPECT_FALSE(IfComputerNameChangedAndUpdate(lastSeen));
    SetComputerNameReader(nullptr);
}

std::string refreshCalls;

TEST(MainLoopCacheRefreshTest, CallsEveryFunctionOnceInOrder) {
    MainLoopCacheRefresh hooks;
    hooks.CallFunctions();
    hooks.Add([] { refreshCalls += "a"; });
    hooks.Add([] { refreshCalls += "b"; });
    hooks.CallFunctions();
    EXPECT_EQ(refreshCalls, "ab");
    // Nothing of the system registers a function in the process's list.
    EXPECT_EQ(&MainLoopCacheRefresh::The(), &MainLoopCacheRefresh::The());
    MainLoopCacheRefresh::The().CallFunctions();
    EXPECT_EQ(refreshCalls, "ab");
}

TEST(BusySetterTest, NestedGuardsKeepTheFlagUntilTheOuterEnds) {
    bool busy = false;
    {
        BusySetter outer(busy);
        EXPECT_TRUE(busy);
        {
            BusySetter inner(busy);
            EXPECT_TRUE(busy);
        }
        EXPECT_TRUE(busy);
    }
    EXPECT_FALSE(busy);
    busy = true;
    { BusySetter guard(busy); }
    EXPECT_TRUE(busy);
}

struct IdleDouble : IdleEvaluationControl {
    void StopIdle() override { calls += "stop "; }
    void StartIdle() override { calls += "start "; }
    std::string calls;
};

TEST(IdleInterruptorTest, HoldsIdleEvaluationOffForItsScope) {
    IdleDouble pool;
    IdleInterruptor::SetIdleEvaluation(&pool);
    {
        IdleInterruptor guard;
        EXPECT_EQ(pool.calls, "stop ");
    }
    EXPECT_EQ(pool.calls, "stop start ");
    IdleInterruptor::SetIdleEvaluation(nullptr);
    { IdleInterruptor guard; }
}

} // namespace

namespace {

struct RecordingUILog : UILogSink {
    std::vector<std::string> agent, debug;
    void AgentLogEntry(std::string_view text) override { agent.emplace_back(text); }
    void DebugLogEntry(std::string_view text) override { debug.emplace_back(text); }
};

// The upload worker's lines reach the queue as log items, the debug ones prefixed; equal lines
// are both kept, and the main thread writes them when it reads the queue.
TEST(ClientUploadManagerLogTest, PostsLinesForTheMainThread) {
    UIDataQueue queue;
    ClientUploadManagerLog log(queue);
    std::thread worker([&log] {
        log.LogMessage(U8("Upload of 3 files done"));
        log.LogDebugMessage(U8("retry in 60 s"));
        log.LogDebugMessage(U8("retry in 60 s"));
    });
    worker.join();
    UIDataList items;
    queue.ReadMessages(items);
    ASSERT_EQ(items.size(), 3u);
    for (const auto& item : items) {
        ASSERT_EQ(item->Type(), UILogData::messageType);
        EXPECT_TRUE(static_cast<const UILogData&>(*item).time.Valid());
    }
    const auto& first = static_cast<const UILogData&>(*items[0]);
    EXPECT_EQ(first.text, "Upload of 3 files done");
    EXPECT_FALSE(first.debug);
    const auto& second = static_cast<const UILogData&>(*items[1]);
    EXPECT_EQ(second.text, "UploadManager: retry in 60 s");
    EXPECT_TRUE(second.debug);

    log.LogDebugMessage(U8("caf\xC3\xA9"));
    RecordingUILog written;
    ControlCommand command;
    EXPECT_FALSE(ReadCommand(queue, command, written));
    ASSERT_EQ(written.debug.size(), 1u);
    EXPECT_TRUE(written.debug[0].starts_with("[ThreadTime:")) << written.debug[0];
    EXPECT_TRUE(written.debug[0].ends_with("] UploadManager: caf\xC3\xA9")) << written.debug[0];
    EXPECT_TRUE(written.agent.empty());
}

} // namespace
