// The power history with its clock and logger replaced: the global state derived from sessions,
// event instants, suspend handling, shutdown, expiry, the readers, the tracking window, failure
// logging, disabling, and producers on many threads.
#include "agent/settings/power/PowerHistory.h"

#include "agent/settings/power/tests/PowerHistoryFakes.h"
#include "foundation/core/textview/StdTextViews.h"
#include "testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace {

using namespace powertests;

std::vector<PowerEventType> TypesOf(const std::list<PowerEvent>& events) {
    std::vector<PowerEventType> types;
    for (const PowerEvent& event : events)
        types.push_back(event.type);
    return types;
}

// Copies the events, because a reader's list is valid only until that reader is called again; the
// copy can be kept and compared across calls.
std::vector<PowerEvent> Events(const std::list<PowerEvent>& events) {
    return {events.begin(), events.end()};
}

constexpr std::uint32_t cDefaultMaximum = 20000;

// Every test starts with a history enabled at second 0, hence the start of tracking at At(0) in
// most expected lists. The environment and the logger are declared before the history, which keeps
// references to them, so they are destroyed after it.
class PowerHistoryTest : public ::testing::Test {
protected:
    void SetUp() override { Start(true); }

    void Start(bool enable, TimeInterval cleanupPeriod = TimeInterval::Minute() * 60) {
        // The tests' numbers rest on these values: a 14-day window, so that day 15 expires the
        // first events; an hour between cleanups unless given otherwise; and two minutes as the
        // threshold for held activity.
        history.Initialize(TimeInterval::Day() * 14, TimeInterval::Second() * 60, cleanupPeriod,
                           TimeInterval::Minute() * 2, TimeInterval::Second() * 600,
                           cDefaultMaximum, enable, location);
    }
    // Processes at the given second of the test's time line.
    void ProcessAt(long long seconds) {
        // The clock has to move first, since a pass reads it once at its start.
        environment.SetSeconds(seconds);
        history.ProcessEventsAndMonitors();
    }
    void PostActivity(bool idle, long long seconds, std::uint32_t session) {
        if (idle)
            history.IdleEventTriggered(MarkAt(seconds), session);
        else
            history.ActiveEventTriggered(MarkAt(seconds), session);
    }
    std::vector<PowerEventType> SystemTypes() { return TypesOf(history.GetSystemPowerEvents()); }

    Testing::TemporaryFolder folder;
    FileLocation location{StdToUTF8Ref(folder.Child("PowerHistory.db"))};
    FakeEnvironment environment;
    RecordingLogger logger;
    PowerHistory history{logger, environment};
};

using Types = std::vector<PowerEventType>;

TEST_F(PowerHistoryTest, WhileDisabledEventsAreDroppedAndSettingsTaken) {
    history.DisablePowerHistoryTriggered();
    ProcessAt(0);
    ASSERT_FALSE(history.IsEnabled());
    history.LogOnEventTriggered(MarkAt(1), 7);
    history.ActiveEventTriggered(MarkAt(2), 7);
    history.SetMaximumNumberOfEventsTriggered(3);
    // With a period of zero a cleanup is due at once; the fixture's hour could put it off beyond
    // the pass at second 20.
    history.SetForcedCleanupPeriodTriggered(TimeInterval::Zero());
    ProcessAt(3);
    EXPECT_TRUE(history.GetSystemPowerEvents().empty());
    EXPECT_TRUE(history.GetActivityEvents(7).empty());

    // The maximum of 3 taken while disabled bounds the lists once enabled.
    history.EnablePowerHistoryTriggered();
    ProcessAt(4);
    EXPECT_TRUE(history.IsEnabled());
    history.LogOnEventTriggered(MarkAt(5), 7);
    // Begins with idle because a log-on already counts as active; this way all six events change
    // the global state and reach the system list.
    for (int i = 0; i < 6; ++i)
        PostActivity(i % 2 == 0, 6 + i, 7);
    ProcessAt(20);
    // Start, log-on and six more: the oldest five go, the fifth (at 8) marks the start.
    const std::list<PowerEvent>& system = history.GetSystemPowerEvents();
    ASSERT_EQ(system.size(), 4u);
    EXPECT_EQ(system.front(), (PowerEvent{StartOfTrackingEvent, At(8)}));
}

// The second log-on finds a session already active, so the global state does not change. It still
// opens a list of its own for session 2, whose start of tracking has the instant of that log-on
// and not of the agent's start.
TEST_F(PowerHistoryTest, TwoLogOnsGiveOneGlobalLogOn) {
    history.LogOnEventTriggered(MarkAt(1), 1);
    history.LogOnEventTriggered(MarkAt(2), 2);
    ProcessAt(3);
    EXPECT_EQ(Events(history.GetSystemPowerEvents()),
              (std::vector<PowerEvent>{{StartOfTrackingEvent, At(0)}, {LogOnEvent, At(1)}}));
    EXPECT_EQ(Events(history.GetActivityEvents(2)),
              (std::vector<PowerEvent>{{StartOfTrackingEvent, At(2)}, {LogOnEvent, At(2)}}));
}

TEST_F(PowerHistoryTest, TheOnlyActiveSessionGoingIdleAndBackIsGlobal) {
    history.LogOnEventTriggered(MarkAt(1), 1);
    history.IdleEventTriggered(MarkAt(2), 1);
    history.ActiveEventTriggered(MarkAt(3), 1);
    ProcessAt(4);
    EXPECT_EQ(Events(history.GetSystemPowerEvents()),
              (std::vector<PowerEvent>{{StartOfTrackingEvent, At(0)},
                                       {LogOnEvent, At(1)},
                                       {IdleEvent, At(2)},
                                       {ActiveEvent, At(3)}}));
    // One session of two going idle changes nothing global.
    history.LogOnEventTriggered(MarkAt(5), 2);
    // Session 1 is still active, so the system list keeps its four events.
    history.IdleEventTriggered(MarkAt(6), 2);
    ProcessAt(7);
    EXPECT_EQ(SystemTypes().size(), 4u);
}

// Session 1 stays active after the first log-off, so nothing global happens at second 3. Once it
// logs off too, nobody is left and a global log-off follows. Logged-off sessions then read as
// unknown ones, with an empty list.
TEST_F(PowerHistoryTest, TheLastLogOffIsGlobalAndDropsTheSessionsList) {
    history.LogOnEventTriggered(MarkAt(1), 1);
    history.LogOnEventTriggered(MarkAt(2), 2);
    history.LogOffEventTriggered(MarkAt(3), 2);
    ProcessAt(4);
    EXPECT_EQ(SystemTypes(), (Types{StartOfTrackingEvent, LogOnEvent}));
    history.LogOffEventTriggered(MarkAt(5), 1);
    ProcessAt(6);
    EXPECT_EQ(Events(history.GetSystemPowerEvents()).back(), (PowerEvent{LogOffEvent, At(5)}));
    EXPECT_TRUE(history.GetActivityEvents(1).empty());
    EXPECT_TRUE(history.GetActivityEvents(2).empty());
}

// The idle at 3 is not global, as session 2 is still active. Its log-off at 4 removes the last
// active session while session 1 remains logged on, so the result is an idle and not a log-off.
TEST_F(PowerHistoryTest, ALogOffLeavingOnlyIdleSessionsIsAGlobalIdle) {
    history.LogOnEventTriggered(MarkAt(1), 1);
    history.LogOnEventTriggered(MarkAt(2), 2);
    history.IdleEventTriggered(MarkAt(3), 1);
    history.LogOffEventTriggered(MarkAt(4), 2);
    ProcessAt(5);
    EXPECT_EQ(SystemTypes(), (Types{StartOfTrackingEvent, LogOnEvent, IdleEvent}));
}

TEST_F(PowerHistoryTest, AMarkBeforeTheLastEventGetsTheLastEventInstant) {
    history.LogOnEventTriggered(MarkAt(100), 1);
    ProcessAt(101);
    // Mark 50 converts to At(50), which lies before the log-on at 100, so the event is moved up to
    // At(100) in the system list and in the session's list alike.
    history.IdleEventTriggered(MarkAt(50), 1);
    ProcessAt(102);
    EXPECT_EQ(Events(history.GetSystemPowerEvents()).back(), (PowerEvent{IdleEvent, At(100)}));
    EXPECT_EQ(Events(history.GetActivityEvents(1)).back(), (PowerEvent{IdleEvent, At(100)}));
}

TEST_F(PowerHistoryTest, InstantsFollowTheServerDateOfTheProcessingPass) {
    // The server date runs an hour ahead of the marks: events land on the server's time line.
    struct AheadEnvironment : FakeEnvironment {
        // The marks stay as they were and only the date is shifted, so the two clocks no longer
        // share a zero.
        Instant ApparentServerDate() override {
            return FakeEnvironment::ApparentServerDate() + TimeInterval::Minute() * 60;
        }
    } ahead;
    PowerHistory shifted(logger, ahead);
    shifted.Initialize(TimeInterval::Day(), TimeInterval::Minute(), TimeInterval::Minute(),
                       TimeInterval::Minute() * 2, TimeInterval::Minute(), 100, true, location);
    shifted.LogOnEventTriggered(MarkAt(10), 1);
    ahead.SetSeconds(40);
    shifted.ProcessEventsAndMonitors();
    // The pass reads date 3640 and mark 40, so mark 10 becomes 3640 + (10 - 40) = 3610.
    EXPECT_EQ(Events(shifted.GetSystemPowerEvents()).back(),
              (PowerEvent{LogOnEvent, At(3600 + 10)}));
    EXPECT_EQ(shifted.GetCurrentInstant(), At(3600 + 40));
}

// No resume is ever posted here, so the history has to conclude from later activity that the
// computer is running again. Until then activity is held back and the suspend stays the last
// system event.
TEST_F(PowerHistoryTest, ActivityAfterAMissedResumeIsHeldThenReplayed) {
    history.LogOnEventTriggered(MarkAt(1), 1);
    ProcessAt(2);
    // A suspend takes no mark and is observed when it is posted, so the clock must already stand
    // at 1000 here.
    environment.SetSeconds(1000);
    history.SuspendTriggered();
    ProcessAt(1001);
    history.IdleEventTriggered(MarkAt(1030), 1);
    ProcessAt(1031);
    // Held: nothing after the suspend.
    EXPECT_EQ(SystemTypes().back(), SuspendEvent);
    history.ActiveEventTriggered(MarkAt(1000 + 180), 1);
    ProcessAt(1181);
    EXPECT_EQ(SystemTypes().back(), SuspendEvent);
    // More than two minutes after the presumed resume.
    history.IdleEventTriggered(MarkAt(1180 + 121), 1);
    ProcessAt(1302);
    // The resume is dated 1180, and the idle held since 1030 is moved up to it, so the system list
    // stays in order of time. The idle at 1301 comes 121 seconds after 1180, past the threshold of
    // 120, and ends the holding.
    EXPECT_EQ(Events(history.GetSystemPowerEvents()),
              (std::vector<PowerEvent>{{StartOfTrackingEvent, At(0)},
                                       {LogOnEvent, At(1)},
                                       {SuspendEvent, At(1000)},
                                       {ResumeEvent, At(1180)},
                                       {IdleEvent, At(1180)},
                                       {ActiveEvent, At(1180)},
                                       {IdleEvent, At(1301)}}));
    // Suspend and resume enter the session's list as well. Here the replayed idle keeps its own
    // instant, 1030, although it follows the resume at 1180, so do not assume that a session's
    // instants ascend.
    EXPECT_EQ(Events(history.GetActivityEvents(1)),
              (std::vector<PowerEvent>{{StartOfTrackingEvent, At(1)},
                                       {LogOnEvent, At(1)},
                                       {SuspendEvent, At(1000)},
                                       {ResumeEvent, At(1180)},
                                       {IdleEvent, At(1030)},
                                       {ActiveEvent, At(1180)},
                                       {IdleEvent, At(1301)}}));
}

// A reported resume ends the holding at once, with no two-minute wait: the idle observed at 20 is
// replayed after the resume in the same pass.
TEST_F(PowerHistoryTest, AResumeReplaysHeldActivity) {
    history.LogOnEventTriggered(MarkAt(1), 1);
    ProcessAt(2);
    environment.SetSeconds(10);
    history.SuspendTriggered();
    history.IdleEventTriggered(MarkAt(20), 1);
    environment.SetSeconds(30);
    history.ResumeTriggered();
    ProcessAt(31);
    EXPECT_EQ(SystemTypes(),
              (Types{StartOfTrackingEvent, LogOnEvent, SuspendEvent, ResumeEvent, IdleEvent}));
}

// An end of the suspend is needed before the shutdown can be recorded, so a resume is put in at
// the shutdown's own instant, 50.
TEST_F(PowerHistoryTest, AShutdownWhileSuspendedResumesFirst) {
    environment.SetSeconds(10);
    history.SuspendTriggered();
    environment.SetSeconds(50);
    history.ShutdownTriggered();
    ProcessAt(51);
    const std::vector<PowerEvent> system = Events(history.GetSystemPowerEvents());
    ASSERT_EQ(system.size(), 4u);
    EXPECT_EQ(system[2], (PowerEvent{ResumeEvent, At(50)}));
    EXPECT_EQ(system[3], (PowerEvent{OffEvent, At(50)}));
    const std::list<MonitorPowerEvent>& monitors = history.GetMonitorPowerEvents();
    // The start of tracking and one off event: the monitors went off with the suspend at 10, and
    // the shutdown at 50 adds no second one.
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors.back(), (MonitorPowerEvent{OffEvent, At(10), {}}));
    // A stop is a shutdown.
    environment.SetSeconds(60);
    history.StopTriggered();
    ProcessAt(61);
    EXPECT_EQ(Events(history.GetSystemPowerEvents()).back(), (PowerEvent{OffEvent, At(60)}));
}

TEST_F(PowerHistoryTest, CleanupBoundsTheListWithAStartOfTrackingBoundary) {
    // 1 start of tracking + 1 log-on + 24,998 idle and active events.
    history.LogOnEventTriggered(MarkAt(1), 1);
    for (long long i = 2; i < 25000; ++i)
        PostActivity(i % 2 == 0, i, 1);
    // The marks run up to 24,999 while the clock stands at 3000; a mark ahead of the clock still
    // converts to its own second. No cleanup is due yet, so all 25,000 events remain.
    ProcessAt(3000);
    ASSERT_EQ(history.GetSystemPowerEvents().size(), 25000u);
    // One second more than the cleanup period after the previous pass, so a cleanup is due.
    ProcessAt(3000 + 3601);
    const std::list<PowerEvent>& system = history.GetSystemPowerEvents();
    // The maximum counts stored events; the boundary that the reader puts in front comes on top of
    // it.
    ASSERT_EQ(system.size(), cDefaultMaximum + 1);
    // The 5,000th event, the last one removed, is at second 4,999.
    EXPECT_EQ(system.front(), (PowerEvent{StartOfTrackingEvent, At(4999)}));
    EXPECT_EQ(std::next(system.begin())->instant, At(5000));
    // The session's list is bounded the same way.
    EXPECT_EQ(history.GetActivityEvents(1).size(), cDefaultMaximum + 1);
}

// At day 15 the 14-day window begins a little after day 1, so the events at 0, 10, 20 and 30 all
// expire. The last of them is the resume, which cannot describe a state, so the log-on at 10
// becomes the boundary.
TEST_F(PowerHistoryTest, ExpiryKeepsTheLastImportantEventAsBoundary) {
    history.LogOnEventTriggered(MarkAt(10), 1);
    environment.SetSeconds(20);
    history.SuspendTriggered();
    environment.SetSeconds(30);
    history.ResumeTriggered();
    ProcessAt(31);
    history.IdleEventTriggered(MarkAt(15 * 86400), 1);
    ProcessAt(15 * 86400 + 1);
    const std::vector<PowerEvent> system = Events(history.GetSystemPowerEvents());
    ASSERT_EQ(system.size(), 2u);
    EXPECT_EQ(system[0], (PowerEvent{LogOnEvent, At(10)}));
    EXPECT_EQ(system[1], (PowerEvent{IdleEvent, At(15 * 86400)}));
}

// A reader that put the boundary into the stored list would show it twice on the second call.
TEST_F(PowerHistoryTest, ReadersGiveTheBoundaryOnceAtTheFront) {
    history.LogOnEventTriggered(MarkAt(10), 1);
    ProcessAt(11);
    history.IdleEventTriggered(MarkAt(15 * 86400), 1);
    ProcessAt(15 * 86400 + 1);
    const std::vector<PowerEvent> first = Events(history.GetSystemPowerEvents());
    const std::vector<PowerEvent> second = Events(history.GetSystemPowerEvents());
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.front(), (PowerEvent{LogOnEvent, At(10)}));
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(history.GetActivityEvents(1).size(), history.GetActivityEvents(1).size());
    EXPECT_EQ(history.GetMonitorPowerEvents().size(), history.GetMonitorPowerEvents().size());
}

TEST_F(PowerHistoryTest, ALongerWindowMarksTheFrontAndAShorterOneDoesNot) {
    history.LogOnEventTriggered(MarkAt(10), 1);
    ProcessAt(11);
    history.SetTrackingWindowTriggered(TimeInterval::Day() * 7);
    ProcessAt(12);
    // Going from 14 days to 7 adds nothing: the start of tracking and the log-on remain.
    EXPECT_EQ(history.GetSystemPowerEvents().size(), 2u);
    EXPECT_EQ(history.GetMonitorPowerEvents().size(), 1u);
    EXPECT_EQ(history.GetTrackingWindow(), TimeInterval::Day() * 7);
    // Longer than the 7 days now in force, and that is the comparison that counts, not the one
    // with the first setting.
    history.SetTrackingWindowTriggered(TimeInterval::Day() * 30);
    ProcessAt(13);
    EXPECT_EQ(SystemTypes(), (Types{StartOfTrackingEvent, StartOfTrackingEvent, LogOnEvent}));
    const std::list<MonitorPowerEvent>& monitors = history.GetMonitorPowerEvents();
    ASSERT_EQ(monitors.size(), 2u);
    // The new front event takes the instant of the old first event, At(0), and not second 13, when
    // the window changed.
    EXPECT_EQ(monitors.front(), (MonitorPowerEvent{StartOfTrackingEvent, At(0), {}}));
}

TEST_F(PowerHistoryTest, AFailingStepIsLoggedAndTheRestOfThePassLost) {
    // Set after the fixture has initialised the history, so the first insert to fail is that of a
    // log-on.
    logger.failInserts = true;
    history.LogOnEventTriggered(MarkAt(1), 1);
    history.LogOnEventTriggered(MarkAt(2), 2);
    ProcessAt(3);
    ASSERT_EQ(environment.entries.size(), 1u);
    EXPECT_EQ(environment.entries[0],
              "Power History: Failed to process system and monitor events - disk full");
    // The first log-on's failure ended the pass, and the message for session 2 had already left
    // the queue with the others, so it is never applied.
    EXPECT_TRUE(history.GetActivityEvents(2).empty());
}

TEST_F(PowerHistoryTest, AFailedInitializeIsRetriedOnceWithCleanLists) {
    RecordingLogger failing;
    // The read appends its event and then throws, so the first try leaves the monitor list partly
    // filled.
    failing.monitorReadFailures = 1;
    PowerHistory retried(failing, environment);
    retried.Initialize(TimeInterval::Day(), TimeInterval::Minute(), TimeInterval::Minute(),
                       TimeInterval::Minute() * 2, TimeInterval::Minute(), 100, true, location);
    EXPECT_TRUE(retried.IsEnabled());
    ASSERT_EQ(environment.entries.size(), 1u);
    // The last words are the logger's answer to the request to set the store aside.
    EXPECT_EQ(environment.entries[0],
              "Power History: Failed to Initialize once, backing up log and trying to initialize "
              "with clean logs:monitor table unreadable. NOT IMPLEMENTED");
    // One event in each list shows that the retry began with empty lists; leftovers of the first
    // try would make it two.
    EXPECT_EQ(retried.GetSystemPowerEvents().size(), 1u);
    EXPECT_EQ(retried.GetMonitorPowerEvents().size(), 1u);
}

TEST_F(PowerHistoryTest, ASecondInitializeFailureLeavesItDisabled) {
    RecordingLogger failing;
    // One failure for the first try and one for the retry.
    failing.initializeFailures = 2;
    PowerHistory disabled(failing, environment);
    disabled.Initialize(TimeInterval::Day(), TimeInterval::Minute(), TimeInterval::Minute(),
                        TimeInterval::Minute() * 2, TimeInterval::Minute(), 100, true, location);
    EXPECT_FALSE(disabled.IsEnabled());
    ASSERT_EQ(environment.entries.size(), 2u);
    EXPECT_EQ(environment.entries[1],
              "Power History: Failed to Initialize twice, disabling power tracking:store "
              "unreadable");
}

TEST_F(PowerHistoryTest, EnablingReplaysLoggedOnSessionsAndReportsFailures) {
    history.DisablePowerHistoryTriggered();
    ProcessAt(1);
    // These sessions count as logged on before the history is enabled, so no message announces
    // them; enabling has to ask the environment.
    environment.sessions = {4, 9};
    history.EnablePowerHistoryTriggered();
    ProcessAt(2);
    // Both log-ons get the instant of enabling, second 2, and together they make one global
    // log-on.
    EXPECT_EQ(Events(history.GetSystemPowerEvents()),
              (std::vector<PowerEvent>{{StartOfTrackingEvent, At(2)}, {LogOnEvent, At(2)}}));
    EXPECT_EQ(TypesOf(history.GetActivityEvents(9)), (Types{StartOfTrackingEvent, LogOnEvent}));

    history.DisablePowerHistoryTriggered();
    ProcessAt(3);
    logger.initializeFailures = 2;
    history.EnablePowerHistoryTriggered();
    ProcessAt(4);
    EXPECT_FALSE(history.IsEnabled());
    // Both entries come from the second enabling, as the first one logged nothing. The texts
    // differ from those of a failed Initialize.
    ASSERT_EQ(environment.entries.size(), 2u);
    EXPECT_EQ(environment.entries[0],
              "Power History: Failed to enable power tracking once, backing up log and trying to "
              "enable with clean logs:store unreadable. NOT IMPLEMENTED");
    EXPECT_EQ(environment.entries[1],
              "Power History: Failed to enable power tracking twice, disabling power "
              "tracking:store unreadable");
}

// The suspend, the held activity, the disable, the enable, the resume and the log-on are all
// applied in posting order within a single pass.
TEST_F(PowerHistoryTest, DisablingForgetsEverythingButTheSettings) {
    history.LogOnEventTriggered(MarkAt(1), 1);
    ProcessAt(2);
    // A boundary for session 1, then a suspend with activity held.
    history.IdleEventTriggered(MarkAt(15 * 86400), 1);
    ProcessAt(15 * 86400 + 1);
    environment.SetSeconds(15 * 86400 + 10);
    history.SuspendTriggered();
    history.ActiveEventTriggered(MarkAt(15 * 86400 + 20), 1);
    history.DisablePowerHistoryTriggered();
    history.EnablePowerHistoryTriggered();
    environment.SetSeconds(15 * 86400 + 30);
    history.ResumeTriggered();
    history.LogOnEventTriggered(MarkAt(15 * 86400 + 40), 1);
    // Enabling takes place in this pass, so tracking starts at +50. The resume marked +30 and the
    // log-on marked +40 lie before that and are moved up to +50.
    ProcessAt(15 * 86400 + 50);
    // Nothing held before the disable is replayed; the session starts again with a start of
    // tracking and no old boundary.
    EXPECT_EQ(SystemTypes(), (Types{StartOfTrackingEvent, ResumeEvent, LogOnEvent}));
    // The resume is missing here because session 1 was not known again until its log-on, which
    // came later.
    EXPECT_EQ(Events(history.GetActivityEvents(1)),
              (std::vector<PowerEvent>{{StartOfTrackingEvent, At(15 * 86400 + 50)},
                                       {LogOnEvent, At(15 * 86400 + 50)}}));
}

TEST_F(PowerHistoryTest, AStoreThatCannotBeEmptiedIsRemoved) {
    // Something must exist at the store's path for the removal to show, and the recording logger
    // creates nothing there; an empty directory serves.
    std::filesystem::create_directory(folder.Child("PowerHistory.db"));
    logger.failDisable = true;
    history.DisablePowerHistoryTriggered();
    ProcessAt(1);
    ASSERT_EQ(environment.entries.size(), 1u);
    EXPECT_EQ(environment.entries[0],
              "Power History: Failed to clear database while disabling, will remove "
              "PowerHistory.db entirely: store locked");
    EXPECT_FALSE(std::filesystem::exists(folder.Child("PowerHistory.db")));
    // The failure to empty the store does not stop the disabling.
    EXPECT_FALSE(history.IsEnabled());
}

// The clock stands still at 0, so the instants mean nothing here; the test checks that the count
// is complete and that each session keeps its posting order, which one thread per session makes
// predictable.
TEST_F(PowerHistoryTest, ProducersOnManyThreadsLoseNothing) {
    constexpr std::uint32_t cThreads = 8;
    constexpr int cPairs = 500;
    std::atomic<bool> done{false};
    std::vector<std::thread> producers;
    for (std::uint32_t t = 0; t < cThreads; ++t) {
        // `t` is captured by value, as the loop changes it while the thread is already running.
        producers.emplace_back([&, t] {
            long long mark = 0;
            history.LogOnEventTriggered(MarkAt(mark++), 100 + t);
            for (int i = 0; i < cPairs; ++i) {
                history.IdleEventTriggered(MarkAt(mark++), 100 + t);
                history.ActiveEventTriggered(MarkAt(mark++), 100 + t);
            }
        });
    }
    // Joining on the main thread would block it, and it has to go on processing while the
    // producers post. `done` is set after the last join, so no message is posted once it reads
    // true.
    std::thread joiner([&] {
        for (std::thread& producer : producers)
            producer.join();
        done = true;
    });
    while (!done)
        history.ProcessEventsAndMonitors();
    joiner.join();
    // Takes in what was posted after the loop's last pass had emptied the queue.
    history.ProcessEventsAndMonitors();
    for (std::uint32_t t = 0; t < cThreads; ++t) {
        const Types types = TypesOf(history.GetActivityEvents(100 + t));
        // A start of tracking, a log-on and 500 pairs make 1002 events. The pairs begin at index 2
        // with an idle, so even positions are idle and odd ones active.
        ASSERT_EQ(types.size(), 2u + 2 * cPairs) << "session " << 100 + t;
        for (std::size_t i = 2; i < types.size(); ++i)
            EXPECT_EQ(types[i], i % 2 == 0 ? IdleEvent : ActiveEvent) << i;
    }
}

} // namespace
