// The power history: the message queue, the application of messages, suspend handling, monitor
// polling and expiry.
#include "agent/settings/power/PowerHistory.h"

#include "agent/settings/power/PowerPlatform.h"
#include "foundation/core/textview/StdTextViews.h"
#include "foundation/io/fileio/FileOperations.h"
#include "foundation/text/errors/DiagnosticMessage.h"

#include <string>

namespace {

// Turns queued messages into time-ordered lists of system, session and monitor events, and trims
// them to a time window and a maximum length. The posting methods only add to the queue; a pass of
// ProcessEventsAndMonitors applies the messages in order, then polls the monitors and expires old
// events. Session activity is folded into the global list, which records changes in the combined
// state of the sessions. Activity that arrives while the computer counts as suspended waits until
// a resume is reported or presumed. What expiry removes is summed up in a boundary event, which
// readers see at the front of the list.
PowerEvent StartOfTrackingAfter(const PowerEvent& removed) {
    return PowerEvent{StartOfTrackingEvent, removed.instant};
}

MonitorPowerEvent StartOfTrackingAfter(const MonitorPowerEvent& removed) {
    return MonitorPowerEvent{StartOfTrackingEvent, removed.instant, removed.monitorCount};
}

// Removes the events before `cutoff` (the last important one of them becomes the boundary) and
// then the oldest events beyond `maximum` (the boundary becomes a start of tracking at the last
// one removed). Returns the boundary's instant, or the cutoff when there is no boundary.
template <class Event>
Instant PowerHistoryClearExpiredEvents(std::list<Event>& events, NullOr<Event>& boundary,
                                       std::uint32_t maximum, Instant cutoff) {
    // The list runs from oldest to newest, so the loop can stop at the first event that is not
    // before the cutoff; one exactly at the cutoff stays.
    while (!events.empty() && events.front().instant < cutoff) {
        if (ImportantTypeForActivityTracking(events.front().type)) boundary = events.front();
        events.pop_front();
    }
    if (events.size() > maximum) {
        // With a maximum of 3 and events at 1, 2, 3, 4 and 5, the first two go and the boundary
        // becomes a start of tracking at 2. A reader then sees four entries, because the boundary
        // is not counted.
        while (events.size() > maximum) {
            boundary = StartOfTrackingAfter(events.front());
            events.pop_front();
        }
    }
    // May lie before the cutoff, since the boundary keeps its own instant.
    return boundary ? boundary->instant : cutoff;
}

template <class Event>
const std::list<Event>& WithBoundary(const std::list<Event>& events, const NullOr<Event>& boundary,
                                     std::list<Event>& view) {
    // The view is rebuilt on every call, so a list reference handed out earlier shows the new
    // content after the next read.
    view = events;
    if (boundary) view.push_front(*boundary);
    return view;
}

} // namespace

PowerHistory::PowerHistory(PowerHistoryLogger& logger, PowerHistoryEnvironment& environment)
    : logger_(logger), environment_(environment) {
    // The construction time on the history's own time line.
    lastEventInstant_ = environment_.ApparentServerDate();
}

void PowerHistory::Initialize(TimeInterval trackingWindow, TimeInterval monitorPollPeriod,
                              TimeInterval forcedCleanupPeriod, TimeInterval delayedEventThreshold,
                              TimeInterval idleThreshold, std::uint32_t maximumNumberOfEvents,
                              bool enable, const FileLocation& location) {
    // The settings are kept even when tracking is not enabled, because a later enable message
    // initializes from these same members.
    SetTrackingWindow(trackingWindow);
    monitorPollPeriod_ = monitorPollPeriod;
    forcedCleanupPeriod_ = forcedCleanupPeriod;
    delayedEventThreshold_ = delayedEventThreshold;
    idleThreshold_ = idleThreshold;
    maximumNumberOfEvents_ = maximumNumberOfEvents;
    location_ = location;
    if (!enable) return;
    bool retried = false;
    if (!InitializeWithRetry(
            "Power History: Failed to Initialize once, backing up log and trying "
            "to initialize with clean logs:",
            "Power History: Failed to Initialize twice, disabling power tracking:", retried))
        return;
    // Set only after the store has been read; after two failed attempts this line is not reached
    // and power messages are ignored.
    enabled_ = true;
}

void PowerHistory::SetTrackingWindow(TimeInterval window) {
    // A wider window reaches back over time whose events may already have been dropped. The start
    // of tracking, placed at the first event kept, says that nothing before it is known. If either
    // list is empty, neither gets one.
    if (window > trackingWindow_ && !systemEvents_.empty() && !monitorEvents_.empty()) {
        systemEvents_.push_front(StartOfTrackingAfter(systemEvents_.front()));
        monitorEvents_.push_front(StartOfTrackingAfter(monitorEvents_.front()));
    }
    trackingWindow_ = window;
}

// Takes ownership and changes nothing else; the effect comes with the next processing pass.
void PowerHistory::Post(std::unique_ptr<PowerHistoryEventMessage> message) {
    messageQueue_.PushBack(std::move(message));
}

void PowerHistory::EnablePowerHistoryTriggered() {
    Post(std::make_unique<PowerHistoryEventMessage>(EnableMessage));
}

void PowerHistory::DisablePowerHistoryTriggered() {
    Post(std::make_unique<PowerHistoryEventMessage>(DisableMessage));
}

void PowerHistory::SetTrackingWindowTriggered(TimeInterval window) {
    Post(std::make_unique<TimeIntervalSettingEventMessage>(TrackingWindowMessage, window));
}

void PowerHistory::SetMonitorPollPeriodTriggered(TimeInterval period) {
    Post(std::make_unique<TimeIntervalSettingEventMessage>(MonitorPollPeriodMessage, period));
}

void PowerHistory::SetForcedCleanupPeriodTriggered(TimeInterval period) {
    Post(std::make_unique<TimeIntervalSettingEventMessage>(ForcedCleanupPeriodMessage, period));
}

void PowerHistory::SetMaximumNumberOfEventsTriggered(std::uint32_t maximum) {
    Post(std::make_unique<UIntSettingEventMessage>(MaximumNumberOfEventsMessage, maximum));
}

void PowerHistory::SetIdleThresholdTriggered(TimeInterval threshold) {
    Post(std::make_unique<TimeIntervalSettingEventMessage>(IdleThresholdMessage, threshold));
}

void PowerHistory::ActiveEventTriggered(TimeMark mark, std::uint32_t session) {
    Post(std::make_unique<ActivityEventMessage>(ActiveMessage, mark, session));
}

void PowerHistory::IdleEventTriggered(TimeMark mark, std::uint32_t session) {
    Post(std::make_unique<ActivityEventMessage>(IdleMessage, mark, session));
}

void PowerHistory::LogOnEventTriggered(TimeMark mark, std::uint32_t session) {
    Post(std::make_unique<ActivityEventMessage>(LogOnMessage, mark, session));
}

void PowerHistory::LogOffEventTriggered(TimeMark mark, std::uint32_t session) {
    Post(std::make_unique<ActivityEventMessage>(LogOffMessage, mark, session));
}

void PowerHistory::GlobalActiveEventTriggered(TimeMark mark) {
    Post(std::make_unique<PowerEventMessage>(GlobalActiveMessage, mark));
}

void PowerHistory::GlobalIdleEventTriggered(TimeMark mark) {
    Post(std::make_unique<PowerEventMessage>(GlobalIdleMessage, mark));
}

void PowerHistory::ShutdownTriggered() {
    // The mark is taken now, so the event keeps the time of the shutdown and not that of the later
    // pass.
    Post(std::make_unique<PowerEventMessage>(ShutdownMessage, environment_.CurrentMark()));
}

void PowerHistory::StopTriggered() {
    ShutdownTriggered();
}

void PowerHistory::SuspendTriggered() {
    Post(std::make_unique<PowerEventMessage>(SuspendMessage, environment_.CurrentMark()));
}

void PowerHistory::ResumeTriggered() {
    Post(std::make_unique<PowerEventMessage>(ResumeMessage, environment_.CurrentMark()));
}

Instant PowerHistory::GetCurrentInstant() const {
    return environment_.ApparentServerDate();
}

Instant PowerHistory::InstantOf(TimeMark mark) const {
    // A mark is placed by its distance from the mark of the pass: if the pass runs at 12:00:00, a
    // message marked 30 seconds earlier gives 11:59:30. The result is then held at or after the
    // last global event, so the order survives a clock correction.
    const Instant instant = passServerDate_ + (mark - passMark_);
    return instant < lastEventInstant_ ? lastEventInstant_ : instant;
}

void PowerHistory::ProcessEventsAndMonitors() {
    // Both calls come before the queue is read, so whatever they post is applied in this same
    // pass.
    HandleSystemPowerEvents();
    CheckUserActivity(*this, idleThreshold_);
    try {
        std::deque<std::shared_ptr<PowerHistoryEventMessage>> messages;
        messageQueue_.ReadAll(messages);
        // Date and mark are read side by side because InstantOf treats them as the same moment.
        // They stay fixed for the pass, so its messages are all converted on one base.
        passServerDate_ = environment_.ApparentServerDate();
        passMark_ = environment_.CurrentMark();
        for (const std::shared_ptr<PowerHistoryEventMessage>& message : messages)
            Apply(*message);
        // Tested after the messages, since one of them may have just switched tracking on or off.
        if (!enabled_) return;
        CheckMonitors(passServerDate_);
        CheckCleanup(passServerDate_);
    } catch (...) {
        environment_.LogEntry("Power History: Failed to process system and monitor events - " +
                              UTF8ToStd(MakeDiagnosticMessage()));
    }
}

void PowerHistory::Apply(const PowerHistoryEventMessage& message) {
    // The casts rely on each message type being posted with its matching class, as the posting
    // methods above do. Settings take effect even while tracking is disabled.
    switch (message.type) {
    case TrackingWindowMessage:
        SetTrackingWindow(static_cast<const TimeIntervalSettingEventMessage&>(message).value);
        return;
    case MonitorPollPeriodMessage:
        monitorPollPeriod_ = static_cast<const TimeIntervalSettingEventMessage&>(message).value;
        return;
    case ForcedCleanupPeriodMessage:
        forcedCleanupPeriod_ = static_cast<const TimeIntervalSettingEventMessage&>(message).value;
        return;
    case IdleThresholdMessage:
        idleThreshold_ = static_cast<const TimeIntervalSettingEventMessage&>(message).value;
        return;
    case MaximumNumberOfEventsMessage:
        maximumNumberOfEvents_ = static_cast<const UIntSettingEventMessage&>(message).value;
        return;
    default:
        break;
    }
    // While disabled, an enable message is the only one of the remaining kinds that has an effect;
    // while enabled, a further enable falls through to the default case and is ignored.
    if (enabled_) {
        ApplyEnabled(message);
    } else if (message.type == EnableMessage) {
        TryEnablePowerHistory();
    }
}

void PowerHistory::ApplyEnabled(const PowerHistoryEventMessage& message) {
    switch (message.type) {
    case ShutdownMessage: {
        PowerEvent off{OffEvent, InstantOf(static_cast<const PowerEventMessage&>(message).mark)};
        // Closes an open suspension at the shutdown instant, so that the off event does not
        // directly follow a suspend.
        if (lastGlobalEvent_.type == SuspendEvent)
            AddSuspendEvent(PowerEvent{ResumeEvent, off.instant});
        AddGlobalEvent(off);
        MonitorOffTriggered(off.instant);
        return;
    }
    case SuspendMessage: {
        const PowerEvent suspend{SuspendEvent,
                                 InstantOf(static_cast<const PowerEventMessage&>(message).mark)};
        // A second suspend without a resume between them means that the resume was missed. It is
        // placed at the instant already presumed, else at the last waiting activity, else at the
        // new suspend. Suspended at 10:00 with activity waiting from 10:05 and 10:20, a suspend at
        // 10:30 puts the resume at 10:20.
        if (lastGlobalEvent_.type == SuspendEvent) {
            if (!presumedResumeInstant_)
                presumedResumeInstant_ = delayedActivityEvents_.empty()
                                             ? suspend.instant
                                             : delayedActivityEvents_.back().instant;
            ProcessDelayedEvents();
        }
        AddSuspendEvent(suspend);
        MonitorOffTriggered(suspend.instant);
        return;
    }
    case ResumeMessage:
        AddSuspendEvent(PowerEvent{ResumeEvent,
                                   InstantOf(static_cast<const PowerEventMessage&>(message).mark)});
        // Replayed after the resume is recorded, so the activity follows it in the global list.
        DequeueActivityEvents();
        return;
    case ActiveMessage:
    case IdleMessage:
    case LogOnMessage:
    case LogOffMessage: {
        const auto& activity = static_cast<const ActivityEventMessage&>(message);
        // The cast holds only while the four activity message types have the same numbers as their
        // event types.
        const ActivityPowerEvent event{static_cast<PowerEventType>(message.type),
                                       InstantOf(activity.mark), activity.session};
        if (lastGlobalEvent_.type == SuspendEvent)
            EnqueueActivityEvent(event);
        else
            AddActivityEvent(event);
        return;
    }
    case GlobalActiveMessage:
    case GlobalIdleMessage: {
        PowerEvent event{message.type == GlobalActiveMessage ? ActiveEvent : IdleEvent,
                         InstantOf(static_cast<const PowerEventMessage&>(message).mark)};
        // With nobody logged on, global activity says nothing about a user and is dropped.
        if (!loggedOnSessions_.empty()) AddGlobalEvent(event);
        return;
    }
    case DisableMessage:
        DisablePowerHistory();
        return;
    default:
        return;
    }
}

void PowerHistory::AddGlobalEvent(PowerEvent& event) {
    // Keeps the global list in time order: an event at 10:03 after one at 10:05 is recorded at
    // 10:05. The caller's event is changed too, so the shutdown and suspend-related code that goes
    // on using it has the recorded instant.
    if (event.instant < lastEventInstant_) event.instant = lastEventInstant_;
    lastGlobalEvent_ = event;
    lastEventInstant_ = event.instant;
    systemEvents_.push_back(event);
    logger_.InsertSystemEvent(event.instant, event.type);
}

void PowerHistory::AddSuspendEvent(PowerEvent event) {
    AddGlobalEvent(event);
    for (auto& [session, events] : sessionEvents_) {
        if (events.empty()) continue;
        // A session gets a resume only if its own list ends in a suspend, so one that began later
        // is not given a resume without its suspend.
        const bool append = event.type == SuspendEvent ? events.back().type != LogOffEvent
                                                       : events.back().type == SuspendEvent;
        if (append) events.push_back(event);
    }
}

void PowerHistory::AddActivityEvent(const ActivityPowerEvent& event) {
    const std::uint32_t session = event.session;
    const bool logOff = event.type == LogOffEvent;
    std::list<PowerEvent>& events = sessionEvents_[session];
    // The first event of a session is preceded by a start of tracking, unless a boundary already
    // tells what came before. A log off needs none, because the session's list is erased below.
    if (!logOff && events.empty() && !sessionBoundaries_[session])
        events.push_back(PowerEvent{StartOfTrackingEvent, event.instant});
    NullOr<Instant>& last = sessionLastInstants_[session];
    // The order is also kept per session. The last instant outlives a log off, so a session number
    // that comes back cannot record events before its earlier ones.
    const Instant instant = last && event.instant < *last ? *last : event.instant;
    last = instant;
    if (!logOff) events.push_back(PowerEvent{event.type, instant});
    PowerEvent global{event.type, instant};
    switch (event.type) {
    case ActiveEvent:
        // Only the first session to become active changes the global state, so the test has to
        // come before the insertion.
        if (activeSessions_.empty()) AddGlobalEvent(global);
        activeSessions_.insert(session);
        return;
    case IdleEvent:
        // Removed before the test, so that the last active session to go idle makes the whole
        // computer idle. With sessions 1 and 2 active, idle from 1 adds nothing global and idle
        // from 2 then does.
        activeSessions_.erase(session);
        if (activeSessions_.empty()) AddGlobalEvent(global);
        return;
    case LogOnEvent:
        // The first log on is recorded as such. A later one shows globally only as a return to
        // activity, and only if every other session was idle.
        if (loggedOnSessions_.empty()) {
            AddGlobalEvent(global);
        } else if (activeSessions_.empty()) {
            global.type = ActiveEvent;
            AddGlobalEvent(global);
        }
        ForceActive();
        loggedOnSessions_.insert(session);
        activeSessions_.insert(session);
        return;
    case LogOffEvent:
        sessionEvents_.erase(session);
        sessionBoundaries_.erase(session);
        loggedOnSessions_.erase(session);
        activeSessions_.erase(session);
        // The last session to leave gives a global log off. If others remain but none is active,
        // the global state becomes idle, unless the list already ends in idle.
        if (loggedOnSessions_.empty()) {
            AddGlobalEvent(global);
        } else if (activeSessions_.empty() &&
                   (systemEvents_.empty() || systemEvents_.back().type != IdleEvent)) {
            global.type = IdleEvent;
            AddGlobalEvent(global);
        }
        return;
    default:
        return;
    }
}

void PowerHistory::EnqueueActivityEvent(const ActivityPowerEvent& event) {
    delayedActivityEvents_.push_back(event);
    // Activity during a suspension may be a late report or a sign of a missed resume. With a
    // suspend at 10:00 and a threshold of one minute, an event at 10:00:30 just waits; one at
    // 10:05 becomes the presumed resume, and one at 10:05:30 moves it there. An event at 10:07 is
    // over a minute later, so the resume is recorded at 10:05:30 and the waiting events, this one
    // included, are replayed.
    if (presumedResumeInstant_ && *presumedResumeInstant_ + delayedEventThreshold_ < event.instant)
        ProcessDelayedEvents();
    else if (event.instant > lastEventInstant_ + delayedEventThreshold_)
        presumedResumeInstant_ = event.instant;
}

void PowerHistory::ProcessDelayedEvents() {
    // Needs a presumed resume instant; both callers make sure that there is one.
    AddSuspendEvent(PowerEvent{ResumeEvent, *presumedResumeInstant_});
    DequeueActivityEvents();
}

void PowerHistory::DequeueActivityEvents() {
    std::list<ActivityPowerEvent> delayed;
    // Emptied before the replay, so an exception halfway does not leave events to be added a
    // second time.
    delayed.swap(delayedActivityEvents_);
    for (const ActivityPowerEvent& event : delayed)
        AddActivityEvent(event);
    presumedResumeInstant_.Clear();
}

void PowerHistory::CheckMonitors(Instant now) {
    // The first check runs at once, as there is no earlier one to measure from.
    if (lastMonitorCheck_ && now - *lastMonitorCheck_ < monitorPollPeriod_) return;
    // Set before the query, so a failing query is also repeated only after the poll period.
    lastMonitorCheck_ = now;
    NullOr<MonitorPowerEvent> current;
    try {
        current = GetCurrentMonitorEvent(now);
    } catch (...) {
        environment_.LogEntry("Power History: Failed to get monitor information - " +
                              UTF8ToStd(MakeDiagnosticMessage()));
    }
    // When the state cannot be read, a change in the number of monitors can still be recorded.
    if (current)
        TryAddMonitorEvent(*current);
    else
        TryAddMonitorCountChange();
}

void PowerHistory::TryAddMonitorCountChange() {
    try {
        const NullOr<std::uint32_t> count = GetMonitorCount();
        if (!count) return;
        // Only the count is known here, so the last known type is carried over, from the list or
        // else the boundary, and monitor on stands in when there is neither. An unchanged count
        // then adds nothing.
        PowerEventType type = MonitorOnEvent;
        if (!monitorEvents_.empty())
            type = monitorEvents_.back().type;
        else if (monitorBoundary_)
            type = monitorBoundary_->type;
        TryAddMonitorEvent(MonitorPowerEvent{type, GetCurrentInstant(), count});
    } catch (...) {
        environment_.LogEntry("Power History: Failed to get the monitor count.");
    }
}

void PowerHistory::TryAddMonitorEvent(const MonitorPowerEvent& event) {
    // Once expiry has emptied the list, the boundary is the last known state; without it the same
    // state would be recorded again.
    const MonitorPowerEvent* last = !monitorEvents_.empty() ? &monitorEvents_.back()
                                    : monitorBoundary_      ? &*monitorBoundary_
                                                            : nullptr;
    // After a start of tracking with 2 monitors, monitor on with 2 is dropped, while monitor on
    // with 3 or off with 2 is recorded.
    if (last != nullptr && last->SameTypeAndCountAs(event)) return;
    monitorEvents_.push_back(event);
    logger_.InsertMonitorEvent(event.instant, event.type, event.monitorCount);
}

void PowerHistory::MonitorOffTriggered(Instant instant) {
    // Added directly, not queued: the callers are already applying a message, and the instant is
    // the one they recorded.
    TryAddMonitorEvent(MonitorPowerEvent{OffEvent, instant, GetMonitorCount()});
}

void PowerHistory::CheckCleanup(Instant now) {
    // Initialization also comes through here, so a cleanup done within the period makes this one
    // return early.
    if (lastCleanup_ && now - *lastCleanup_ < forcedCleanupPeriod_) return;
    lastCleanup_ = now;
    const Instant cutoff = now - trackingWindow_;
    const Instant monitorKept = PowerHistoryClearExpiredEvents(monitorEvents_, monitorBoundary_,
                                                               maximumNumberOfEvents_, cutoff);
    const Instant systemKept = PowerHistoryClearExpiredEvents(systemEvents_, systemBoundary_,
                                                              maximumNumberOfEvents_, cutoff);
    // Sessions use the same limits, but their boundary instants are not needed: the logger has
    // only system and monitor events to trim.
    for (auto& [session, events] : sessionEvents_)
        PowerHistoryClearExpiredEvents(events, sessionBoundaries_[session], maximumNumberOfEvents_,
                                       cutoff);
    // The logger gets the boundary's instant, not the plain cutoff, so the event that the boundary
    // stands for is not before the limit it is given.
    logger_.CleanMonitorEvents(monitorKept, false);
    logger_.CleanSystemEvents(systemKept, false);
}

const std::list<PowerEvent>& PowerHistory::GetSystemPowerEvents() {
    return WithBoundary(systemEvents_, systemBoundary_, systemView_);
}

const std::list<PowerEvent>& PowerHistory::GetActivityEvents(std::uint32_t session) {
    // Asking for an unknown session creates empty entries and gives an empty list.
    return WithBoundary(sessionEvents_[session], sessionBoundaries_[session], sessionView_);
}

const std::list<MonitorPowerEvent>& PowerHistory::GetMonitorPowerEvents() {
    return WithBoundary(monitorEvents_, monitorBoundary_, monitorView_);
}

void PowerHistory::InitializeDBAndStructures() {
    // A retry starts from what the store gives, not from what a failed attempt left.
    systemEvents_.clear();
    monitorEvents_.clear();
    const Instant now = GetCurrentInstant();
    logger_.Initialize(location_);
    logger_.ReadSystemEvents(now, trackingWindow_, systemEvents_);
    if (!systemEvents_.empty()) {
        // Tracking goes on from the last stored event: a history that ends in a suspend makes new
        // activity wait, and no new global event can come before this instant.
        lastGlobalEvent_ = systemEvents_.back();
        lastEventInstant_ = lastGlobalEvent_.instant;
    }
    logger_.ReadMonitorEvents(now, trackingWindow_, GetMonitorCount(), monitorEvents_);
    CheckCleanup(now);
}

bool PowerHistory::InitializeWithRetry(std::string_view once, std::string_view twice,
                                       bool& retried) {
    try {
        InitializeDBAndStructures();
        return true;
    } catch (...) {
        // The message describes the exception being handled, so it is made first, before the
        // backup is attempted.
        const std::string text = UTF8ToStd(MakeDiagnosticMessage());
        const std::string backup = logger_.BackupLog(GetCurrentInstant());
        environment_.LogEntry(std::string(once) + text + ". " + backup);
    }
    // Tells the caller that the first attempt failed, even if the second one succeeds.
    retried = true;
    try {
        InitializeDBAndStructures();
        return true;
    } catch (...) {
        environment_.LogEntry(std::string(twice) + UTF8ToStd(MakeDiagnosticMessage()));
        return false;
    }
}

void PowerHistory::TryEnablePowerHistory() {
    bool retried = false;
    if (!InitializeWithRetry("Power History: Failed to enable power tracking once, backing up log "
                             "and trying to enable with clean logs:",
                             "Power History: Failed to enable power tracking twice, disabling "
                             "power tracking:",
                             retried))
        return;
    enabled_ = true;
    if (retried) return;
    // Sessions that were logged on before tracking began are entered as if they logged on now. The
    // first gives the global log on; the others find an active session and add nothing global.
    for (const std::uint32_t session : environment_.LoggedOnSessions())
        AddActivityEvent(ActivityPowerEvent{LogOnEvent, GetCurrentInstant(), session});
    if (lastGlobalEvent_.type == LogOnEvent) {
        ForceActive();
        CheckUserActivity(*this, idleThreshold_);
    }
}

void PowerHistory::DisablePowerHistory() {
    enabled_ = false;
    activeSessions_.clear();
    loggedOnSessions_.clear();
    monitorEvents_.clear();
    systemEvents_.clear();
    sessionEvents_.clear();
    // Without this, the old instants would still hold back events of the same session numbers
    // after a later enable.
    sessionLastInstants_.clear();
    systemBoundary_.Clear();
    monitorBoundary_.Clear();
    // A later enable starts clean.
    sessionBoundaries_.clear();
    delayedActivityEvents_.clear();
    presumedResumeInstant_.Clear();
    // A suspend left here would make activity wait after the next enable, as if the computer were
    // still suspended.
    lastGlobalEvent_ = PowerEvent{};
    // Memory and flag are cleared before the store is touched, so a failing store cannot leave
    // tracking on.
    try {
        logger_.DisableLogging();
    } catch (...) {
        environment_.LogEntry("Power History: Failed to clear database while disabling, will "
                              "remove PowerHistory.db entirely: " +
                              UTF8ToStd(MakeDiagnosticMessage()));
        ForceNonexistence(location_);
    }
}
