// UnixPlatform::Event: a manual-reset event. One thread sets it, others wait for it alone or for
// the first of two or three events, with a time limit or without. The flag stays set until
// ResetEvent; waiting never clears it.
//
// Each waiting call brings its own EventSignal (a POSIX mutex, a condition variable and the event
// that fired it) and attaches it to every event it waits for through an EventLink; SetEvent fires
// every attached signal. Lock order: an event's mutex before the mutexes of its signals; a waiter
// never holds its signal's mutex while it takes an event's.
#pragma once

#include "foundation/core/exceptions/DebuggableException.h"
#include "foundation/core/threads/UnixMutex.h"
#include "foundation/core/time/TimeInterval.h"

#include <pthread.h>

#include <vector>

namespace UnixPlatform {

class Event;

// A POSIX call of an event wait failed; carries the error number.
class EventError : public DebuggableException {
public:
    explicit EventError(int code) noexcept : code_(code) {}
    int Code() const noexcept { return code_; }

private:
    int code_;
};

// A waiter tried to attach to an event that was already set.
class AlreadySignaled : public DebuggableException {
public:
    explicit AlreadySignaled(const Event& event) noexcept : event_(event) {}
    const Event& SignaledEvent() const noexcept { return event_; }

private:
    const Event& event_;
};

// The wake-up of one waiting call; lives on the waiter's stack for that call only.
class EventSignal {
public:
    EventSignal();
    ~EventSignal();
    EventSignal(const EventSignal&) = delete;
    EventSignal& operator=(const EventSignal&) = delete;

    // Records `event` as the one that fired (the last of several wins) and wakes the waiter.
    void Fire(const Event* event);
    // The event that fired, waiting for one at most `interval`; null when none fired in time.
    // An interval of 4294967295 ms or more waits without a deadline. A wake-up with nothing
    // fired waits again for what is left of the interval.
    const Event* WaitOnSignal(TimeInterval interval);

private:
    pthread_mutex_t mutex_;
    pthread_cond_t condition_;
    const Event* fired_ = nullptr;
};

// Attaches one signal to one event for the life of the link. Throws AlreadySignaled when the
// event is set already.
class EventLink {
public:
    EventLink(const Event& event, EventSignal& signal);
    ~EventLink();
    EventLink(const EventLink&) = delete;
    EventLink& operator=(const EventLink&) = delete;

    EventSignal& Signal() const { return signal_; }

private:
    const Event& event_;
    EventSignal& signal_;
};

class Event {
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void SetEvent();
    void ResetEvent();

private:
    friend class EventLink;
    void AddSignal(EventLink& link) const;
    void RemoveSignal(EventLink& link) const;

    mutable Mutex mutex_;
    bool set_ = false;
    mutable std::vector<EventLink*> signals_;
};

inline void SetEvent(Event& event) {
    event.SetEvent();
}
inline void ResetEvent(Event& event) {
    event.ResetEvent();
}
// There is no native handle on this platform: always null.
inline void* GetEvent(Event&) {
    return nullptr;
}

// Whether `event` is set or becomes set within `interval`.
bool WaitForSingleEvent(const Event& event, TimeInterval interval);
// The event that is or becomes set first (the first argument when several are), or null on
// time-out.
const Event* WaitForTwoEvents(const Event& a, const Event& b, TimeInterval interval);
const Event* WaitForThreeEvents(const Event& a, const Event& b, const Event& c,
                                TimeInterval interval);

} // namespace UnixPlatform
