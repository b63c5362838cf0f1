// PowerHistory: for a sliding window of days, the history of the computer's power states (agent
// start, shutdown, suspend, resume), of the monitor state and of user activity per console
// session (log-on, active, idle, log-off), with a global activity state derived from all
// sessions.
//
// Producers on any thread post messages (the ...Triggered functions); the main thread applies
// them in posting order in ProcessEventsAndMonitors, once per pass of the service loop, then
// polls the monitor state and prunes old events. Every other function belongs to the main thread.
// Events are placed on the agent's apparent server time line: an event observed at time mark E
// gets the instant S + (E - M), where S is the apparent server date and M the time mark, both
// read once at the start of processing; it is never earlier than the last event.
#pragma once

#include "agent/settings/power/PowerEvents.h"
#include "agent/settings/power/PowerHistoryLogger.h"
#include "agent/settings/power/PowerHistoryMessages.h"
#include "agent/settings/power/ThreadsafeOwnershipQueue.h"
#include "foundation/core/time/TimeMark.h"
#include "foundation/io/filelocation/FileLocation.h"

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string_view>

// What the power history reads from and writes to the agent around it: the clock, the agent log
// and the logged-on console sessions.
class PowerHistoryEnvironment {
public:
    virtual ~PowerHistoryEnvironment() = default;
    // The agent's apparent server date (any thread).
    virtual Instant ApparentServerDate() = 0;
    // The current time mark (any thread).
    virtual TimeMark CurrentMark() = 0;
    // One entry in the agent log (main thread).
    virtual void LogEntry(std::string_view text) = 0;
    // The ids of the logged-on sessions (main thread).
    virtual std::list<std::uint32_t> LoggedOnSessions() = 0;
};

class PowerHistory {
public:
    // Neither argument is owned; both outlive the history.
    PowerHistory(PowerHistoryLogger& logger, PowerHistoryEnvironment& environment);
    virtual ~PowerHistory() = default;
    PowerHistory(const PowerHistory&) = delete;
    PowerHistory& operator=(const PowerHistory&) = delete;

    // Stores the settings and the location of the store; with `enable`, initialises and becomes
    // enabled. A failed initialisation is logged, the store is set aside and it is tried once more;
    // a second failure leaves the history disabled.
    void Initialize(TimeInterval trackingWindow, TimeInterval monitorPollPeriod,
                    TimeInterval forcedCleanupPeriod, TimeInterval delayedEventThreshold,
                    TimeInterval idleThreshold, std::uint32_t maximumNumberOfEvents, bool enable,
                    const FileLocation& location);

    // A longer window than before puts a start-of-tracking event at the front of the system and
    // monitor lists (when both hold events), at the instant of each list's first event.
    void SetTrackingWindow(TimeInterval window);
    void SetMonitorPollPeriod(TimeInterval period) { monitorPollPeriod_ = period; }
    void SetForcedCleanupPeriod(TimeInterval period) { forcedCleanupPeriod_ = period; }
    void SetMaximumNumberOfEvents(std::uint32_t maximum) { maximumNumberOfEvents_ = maximum; }
    void SetDelayedEventThreshold(TimeInterval threshold) { delayedEventThreshold_ = threshold; }
    void SetIdleThreshold(TimeInterval threshold) { idleThreshold_ = threshold; }

    // Producers: each posts one message.
    void EnablePowerHistoryTriggered();
    void DisablePowerHistoryTriggered();
    void SetTrackingWindowTriggered(TimeInterval window);
    void SetMonitorPollPeriodTriggered(TimeInterval period);
    void SetForcedCleanupPeriodTriggered(TimeInterval period);
    void SetMaximumNumberOfEventsTriggered(std::uint32_t maximum);
    void SetIdleThresholdTriggered(TimeInterval threshold);
    void ActiveEventTriggered(TimeMark mark, std::uint32_t session);
    void IdleEventTriggered(TimeMark mark, std::uint32_t session);
    void LogOnEventTriggered(TimeMark mark, std::uint32_t session);
    void LogOffEventTriggered(TimeMark mark, std::uint32_t session);
    void GlobalActiveEventTriggered(TimeMark mark);
    void GlobalIdleEventTriggered(TimeMark mark);
    // Observed now.
    void ShutdownTriggered();
    void StopTriggered();
    void SuspendTriggered();
    void ResumeTriggered();

    // Applies the posted messages in order, then (when enabled) polls the monitors and prunes
    // old events. Nothing escapes: a failure is logged and the messages not yet applied are lost.
    void ProcessEventsAndMonitors();

    // Readers. Each list starts with the event that describes the state at its start, when one is
    // known; the reference stays valid until the next call of the same reader. An unknown session
    // gets an empty list.
    TimeInterval GetTrackingWindow() const { return trackingWindow_; }
    Instant GetCurrentInstant() const;
    const std::list<PowerEvent>& GetSystemPowerEvents();
    const std::list<PowerEvent>& GetActivityEvents(std::uint32_t session);
    const std::list<MonitorPowerEvent>& GetMonitorPowerEvents();

    bool IsEnabled() const { return enabled_; }

    // Posts one message; the queue owns it from here on.
    void Post(std::unique_ptr<PowerHistoryEventMessage> message);

private:
    void Apply(const PowerHistoryEventMessage& message);
    void ApplyEnabled(const PowerHistoryEventMessage& message);
    Instant InstantOf(TimeMark mark) const;

    void AddGlobalEvent(PowerEvent& event);
    void AddSuspendEvent(PowerEvent event);
    void AddActivityEvent(const ActivityPowerEvent& event);
    void EnqueueActivityEvent(const ActivityPowerEvent& event);
    void ProcessDelayedEvents();
    void DequeueActivityEvents();

    void CheckMonitors(Instant now);
    void TryAddMonitorCountChange();
    void TryAddMonitorEvent(const MonitorPowerEvent& event);
    void MonitorOffTriggered(Instant instant);
    void CheckCleanup(Instant now);

    void InitializeDBAndStructures();
    // Initialises; on failure logs `once` with the text and the logger's backup answer and tries
    // again, and on a second failure logs `twice` with the text. False after the second failure;
    // `retried` says whether the first one failed.
    bool InitializeWithRetry(std::string_view once, std::string_view twice, bool& retried);
    void TryEnablePowerHistory();
    void DisablePowerHistory();

    bool enabled_ = false;
    TimeInterval trackingWindow_;
    TimeInterval monitorPollPeriod_;
    TimeInterval forcedCleanupPeriod_;
    std::uint32_t maximumNumberOfEvents_ = 0;
    FileLocation location_;
    TimeInterval idleThreshold_;
    TimeInterval delayedEventThreshold_;
    NullOr<Instant> presumedResumeInstant_;
    NullOr<Instant> lastMonitorCheck_;
    NullOr<Instant> lastCleanup_;
    PowerEvent lastGlobalEvent_;
    Instant lastEventInstant_;
    PowerHistoryLogger& logger_;
    PowerHistoryEnvironment& environment_;
    ThreadsafeOwnershipQueue<PowerHistoryEventMessage> messageQueue_;
    std::list<ActivityPowerEvent> delayedActivityEvents_;
    std::list<PowerEvent> systemEvents_;
    NullOr<PowerEvent> systemBoundary_;
    std::set<std::uint32_t> activeSessions_;
    std::set<std::uint32_t> loggedOnSessions_;
    std::map<std::uint32_t, std::list<PowerEvent>> sessionEvents_;
    std::map<std::uint32_t, NullOr<PowerEvent>> sessionBoundaries_;
    std::map<std::uint32_t, NullOr<Instant>> sessionLastInstants_;
    std::list<MonitorPowerEvent> monitorEvents_;
    NullOr<MonitorPowerEvent> monitorBoundary_;

    // The clock of the current processing pass.
    Instant passServerDate_;
    TimeMark passMark_;

    // What the readers hand out: boundary and events, so that the stored lists never grow.
    std::list<PowerEvent> systemView_;
    std::list<PowerEvent> sessionView_;
    std::list<MonitorPowerEvent> monitorView_;
};
