// The messages that producers post to the power history: power and activity events with the time
// mark they were observed at, and setting changes.
#pragma once

#include "agent/settings/power/PowerEvents.h"
#include "foundation/core/time/TimeInterval.h"
#include "foundation/core/time/TimeMark.h"

#include <cstdint>

// Carries what a producer observed or wants set over to the thread that applies it. A type number
// travels in the base class and the derived classes add the payload: a time mark, a mark with a
// session, or a setting's value. The constructors accept any number with any payload, so whoever
// posts a message must pair the two correctly.
enum PowerHistoryMessageType : std::uint32_t {
    ShutdownMessage = 3,
    SuspendMessage = 5,
    ResumeMessage = 7,
    ActiveMessage = 101,
    IdleMessage = 102,
    LogOnMessage = 103,
    LogOffMessage = 104,
    GlobalActiveMessage = 105,
    GlobalIdleMessage = 106,
    EnableMessage = 401,
    DisableMessage = 402,
    TrackingWindowMessage = 403,
    MonitorPollPeriodMessage = 404,
    ForcedCleanupPeriodMessage = 405,
    MaximumNumberOfEventsMessage = 406,
    IdleThresholdMessage = 407,
};

class PowerHistoryEventMessage {
public:
    explicit PowerHistoryEventMessage(std::uint32_t type) : type(type) {}
    // Has to be virtual: the queue owns messages through this base type and destroys the derived
    // ones through it.
    virtual ~PowerHistoryEventMessage() = default;
    const std::uint32_t type;
};

class PowerEventMessage : public PowerHistoryEventMessage {
public:
    PowerEventMessage(std::uint32_t type, TimeMark mark)
        : PowerHistoryEventMessage(type), mark(mark) {}
    const TimeMark mark;
};

class ActivityEventMessage : public PowerHistoryEventMessage {
public:
    ActivityEventMessage(std::uint32_t type, TimeMark mark, std::uint32_t session)
        : PowerHistoryEventMessage(type), mark(mark), session(session) {}
    const TimeMark mark;
    const std::uint32_t session;
};

// Several settings share this payload, so `type` alone tells a tracking window from a poll period.
class TimeIntervalSettingEventMessage : public PowerHistoryEventMessage {
public:
    TimeIntervalSettingEventMessage(std::uint32_t type, TimeInterval value)
        : PowerHistoryEventMessage(type), value(value) {}
    const TimeInterval value;
};

class UIntSettingEventMessage : public PowerHistoryEventMessage {
public:
    UIntSettingEventMessage(std::uint32_t type, std::uint32_t value)
        : PowerHistoryEventMessage(type), value(value) {}
    const std::uint32_t value;
};
