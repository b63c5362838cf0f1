// Manual-reset events over POSIX condition variables with absolute real-time deadlines.
#include "agent/settings/process/UnixEvent.h"

#include "foundation/core/threads/UnixPthreadSupport.h"
#include "foundation/core/threads/UnixTimeout.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>

namespace UnixPlatform {
namespace {

// Waits of this many milliseconds or more have no deadline.
constexpr std::int64_t cUnlimitedWaitMilliseconds = 4294967295LL;

// Holds an event's recursive mutex for the life of the object.
class EventLocker {
public:
    explicit EventLocker(Mutex& mutex) : mutex_(WaitForMutex(mutex)) {}
    ~EventLocker() { ReleaseMutex(mutex_); }
    EventLocker(const EventLocker&) = delete;
    EventLocker& operator=(const EventLocker&) = delete;

private:
    Mutex* mutex_;
};

// The most events one wait attaches to (WaitForThreeEvents).
constexpr std::size_t cMostWaitedEvents = 3;

// Attaches one signal to each event in order and waits once; the links go in reverse order when
// the call returns. An event found set while attaching is the answer at once. The links live in
// the call's own frame: a wait allocates nothing.
const Event* WaitForAny(std::initializer_list<const Event*> events, TimeInterval interval) {
    EventSignal signal;
    std::array<std::optional<EventLink>, cMostWaitedEvents> links;
    std::size_t linked = 0;
    const Event* fired = nullptr;
    try {
        for (const Event* event : events)
            links.at(linked++).emplace(*event, signal);
        fired = signal.WaitOnSignal(interval);
    } catch (const AlreadySignaled& signaled) {
        // The link that threw was never made (its slot stays empty); the ones before it were.
        fired = &signaled.SignaledEvent();
    }
    while (linked > 0)
        links[--linked].reset();
    return fired;
}

} // namespace

EventSignal::EventSignal() {
    ThrowError<EventError>(pthread_mutex_init(&mutex_, nullptr));
    const int result = pthread_cond_init(&condition_, nullptr);
    if (result != 0) {
        pthread_mutex_destroy(&mutex_);
        throw EventError(result);
    }
}

EventSignal::~EventSignal() {
    pthread_cond_destroy(&condition_);
    pthread_mutex_destroy(&mutex_);
}

void EventSignal::Fire(const Event* event) {
    LockedPthreadInternalMutex<EventError> locked(mutex_);
    fired_ = event;
    ThrowError<EventError>(pthread_cond_broadcast(&condition_));
}

const Event* EventSignal::WaitOnSignal(TimeInterval interval) {
    LockedPthreadInternalMutex<EventError> locked(mutex_);
    // A wait of no time is a look: a deadline that has passed already would still cost a call
    // into the kernel on every test of a polling loop.
    if (fired_ || interval.Microseconds() <= 0) return fired_;
    const bool unlimited = interval.Microseconds() / 1000 >= cUnlimitedWaitMilliseconds;
    const timespec deadline = ConvertToTimeout(interval, &ThrowError<EventError>);
    // A wake-up with nothing fired (spurious, or a Fire with no event) is not an answer: wait
    // again until an event fires or the deadline passes.
    while (!fired_) {
        const int result = unlimited ? pthread_cond_wait(&condition_, &mutex_)
                                     : pthread_cond_timedwait(&condition_, &mutex_, &deadline);
        if (result == ETIMEDOUT) return fired_;
        ThrowError<EventError>(result);
    }
    return fired_;
}

EventLink::EventLink(const Event& event, EventSignal& signal) : event_(event), signal_(signal) {
    event_.AddSignal(*this);
}

EventLink::~EventLink() {
    event_.RemoveSignal(*this);
}

void Event::AddSignal(EventLink& link) const {
    EventLocker locked(mutex_);
    if (set_) throw AlreadySignaled(*this);
    signals_.push_back(&link);
}

void Event::RemoveSignal(EventLink& link) const {
    EventLocker locked(mutex_);
    signals_.erase(std::remove(signals_.begin(), signals_.end(), &link), signals_.end());
}

void Event::SetEvent() {
    EventLocker locked(mutex_);
    set_ = true;
    for (EventLink* link : signals_)
        link->Signal().Fire(this);
}

void Event::ResetEvent() {
    EventLocker locked(mutex_);
    set_ = false;
}

bool WaitForSingleEvent(const Event& event, TimeInterval interval) {
    return WaitForAny({&event}, interval) != nullptr;
}

const Event* WaitForTwoEvents(const Event& a, const Event& b, TimeInterval interval) {
    return WaitForAny({&a, &b}, interval);
}

const Event* WaitForThreeEvents(const Event& a, const Event& b, const Event& c,
                                TimeInterval interval) {
    return WaitForAny({&a, &b, &c}, interval);
}

} // namespace UnixPlatform
