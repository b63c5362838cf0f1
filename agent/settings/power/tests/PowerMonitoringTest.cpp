// The seams of the power history: the agent's logger, the inspectors' context, the platform
// hooks of this platform, the monitor state comparison and the message queue.
#include "agent/settings/power/ClientPowerHistoryContext.h"
#include "agent/settings/power/PowerPlatform.h"

#include "agent/settings/power/tests/PowerHistoryFakes.h"

#include <gtest/gtest.h>

namespace {

using namespace powertests;

TEST(AgentPowerHistoryLogger, GivesOneStartOfTrackingEventPerList) {
    FakeEnvironment environment;
    environment.SetSeconds(42);
    AgentPowerHistoryLogger logger;
    PowerHistory history(logger, environment);
    history.Initialize(TimeInterval::Day() * 14, TimeInterval::Minute(), TimeInterval::Minute(),
                       TimeInterval::Minute() * 2, TimeInterval::Minute(), 20000, true,
                       FileLocation(U8("/nonexistent/PowerHistory.db")));
    ASSERT_TRUE(history.IsEnabled());
    EXPECT_EQ(std::vector<PowerEvent>(history.GetSystemPowerEvents().begin(),
                                      history.GetSystemPowerEvents().end()),
              (std::vector<PowerEvent>{{StartOfTrackingEvent, At(42)}}));
    const std::list<MonitorPowerEvent>& monitors = history.GetMonitorPowerEvents();
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors.front(), (MonitorPowerEvent{StartOfTrackingEvent, At(42), {}}));
    EXPECT_TRUE(monitors.front().monitorCount.IsNull());
    EXPECT_EQ(logger.BackupLog(At(0)), "NOT IMPLEMENTED");
}

TEST(AgentPowerHistoryLogger, WritesNothing) {
    AgentPowerHistoryLogger logger;
    std::list<PowerEvent> events;
    logger.Initialize(FileLocation(U8("/nonexistent")));
    logger.InsertSystemEvent(At(1), LogOnEvent);
    logger.InsertMonitorEvent(At(1), OffEvent, 2u);
    logger.CleanSystemEvents(At(1), true);
    logger.CleanMonitorEvents(At(1), false);
    logger.DisableLogging();
    logger.ReadSystemEvents(At(5), TimeInterval::Day(), events);
    EXPECT_EQ(events.size(), 1u);
}

TEST(ClientPowerHistoryContext, WithoutAHistoryEveryReadThrows) {
    const ClientPowerHistoryContext context;
    EXPECT_THROW(context.GetTrackingWindow(), InvalidPowerHistory);
    EXPECT_THROW(context.GetCurrentInstant(), InvalidPowerHistory);
    EXPECT_THROW(context.GetActivityEvents(1), InvalidPowerHistory);
    EXPECT_THROW(context.GetSystemPowerEvents(), InvalidPowerHistory);
    EXPECT_THROW(context.GetMonitorPowerEvents(), InvalidPowerHistory);
    try {
        context.GetTrackingWindow();
    } catch (const InvalidPowerHistory& e) {
        EXPECT_STREQ(e.what(), "InvalidPowerHistory");
    }
}

TEST(ClientPowerHistoryContext, ForwardsToTheHistory) {
    FakeEnvironment environment;
    AgentPowerHistoryLogger logger;
    PowerHistory history(logger, environment);
    history.Initialize(TimeInterval::Day() * 3, TimeInterval::Minute(), TimeInterval::Minute(),
                       TimeInterval::Minute() * 2, TimeInterval::Minute(), 100, true,
                       FileLocation(U8("/nonexistent/PowerHistory.db")));
    history.LogOnEventTriggered(MarkAt(5), 3);
    environment.SetSeconds(6);
    history.ProcessEventsAndMonitors();
    ClientPowerHistoryContext context;
    context.SetPowerHistory(&history);
    EXPECT_EQ(context.GetTrackingWindow(), TimeInterval::Day() * 3);
    EXPECT_EQ(context.GetCurrentInstant(), At(6));
    EXPECT_EQ(context.GetSystemPowerEvents().size(), 2u);
    EXPECT_EQ(context.GetActivityEvents(3).size(), 2u);
    EXPECT_TRUE(context.GetActivityEvents(4).empty());
    EXPECT_EQ(context.GetMonitorPowerEvents().size(), 1u);
}

TEST(PowerPlatform, ReportsNothingHere) {
    FakeEnvironment environment;
    AgentPowerHistoryLogger logger;
    PowerHistory history(logger, environment);
    TimeInterval threshold = TimeInterval::Minute();
    EXPECT_FALSE(RegisterForSystemPowerEvents(history));
    HandleSystemPowerEvents();
    CheckUserActivity(history, threshold);
    ForceActive();
    EXPECT_EQ(threshold, TimeInterval::Minute());
    EXPECT_TRUE(GetCurrentMonitorEvent(At(0)).IsNull());
    EXPECT_TRUE(GetMonitorCount().IsNull());
}

TEST(PowerPlatform, SuspendAndResumeAreNotImportant) {
    for (const PowerEventType type : {SuspendEvent, ResumeEvent})
        EXPECT_FALSE(ImportantTypeForActivityTracking(type)) << type;
    for (const PowerEventType type : {StartOfTrackingEvent, MonitorOnEvent, OffEvent, ActiveEvent,
                                      IdleEvent, LogOnEvent, LogOffEvent})
        EXPECT_TRUE(ImportantTypeForActivityTracking(type)) << type;
}

TEST(MonitorPowerEvent, SameStateTable) {
    struct Case {
        PowerEventType a;
        NullOr<std::uint32_t> countA;
        PowerEventType b;
        NullOr<std::uint32_t> countB;
        bool same;
    };
    const Case cases[] = {
        {StartOfTrackingEvent, {}, MonitorOnEvent, {}, true},
        {MonitorOnEvent, 2u, MonitorOnEvent, 2u, true},
        {OffEvent, {}, OffEvent, {}, true},
        {MonitorOnEvent, {}, OffEvent, {}, false},
        {OffEvent, 1u, StartOfTrackingEvent, 1u, false},
        {MonitorOnEvent, 1u, MonitorOnEvent, 2u, false},
        {MonitorOnEvent, {}, MonitorOnEvent, 1u, false},
    };
    for (const Case& c : cases) {
        const MonitorPowerEvent a{c.a, At(0), c.countA};
        const MonitorPowerEvent b{c.b, At(9), c.countB};
        EXPECT_EQ(a.SameTypeAndCountAs(b), c.same) << c.a << " " << c.b;
        EXPECT_EQ(b.SameTypeAndCountAs(a), c.same) << c.a << " " << c.b;
    }
}

TEST(ThreadsafeOwnershipQueue, IsReadyWhileItHoldsAnything) {
    ThreadsafeOwnershipQueue<PowerHistoryEventMessage> queue;
    EXPECT_FALSE(UnixPlatform::WaitForSingleEvent(queue.Ready(), TimeInterval::Zero()));
    queue.PushBack(std::make_unique<PowerHistoryEventMessage>(EnableMessage));
    queue.PushBack(std::make_unique<UIntSettingEventMessage>(MaximumNumberOfEventsMessage, 9));
    EXPECT_TRUE(UnixPlatform::WaitForSingleEvent(queue.Ready(), TimeInterval::Zero()));
    std::deque<std::shared_ptr<PowerHistoryEventMessage>> all;
    queue.ReadAll(all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->type, EnableMessage);
    EXPECT_EQ(all[1]->type, MaximumNumberOfEventsMessage);
    EXPECT_FALSE(UnixPlatform::WaitForSingleEvent(queue.Ready(), TimeInterval::Zero()));
}

} // namespace
