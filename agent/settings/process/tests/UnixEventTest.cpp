// Manual-reset events: single and grouped waits, time-outs, several waiters and wake-ups that
// fire nothing.
#include "agent/settings/process/UnixEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using UnixPlatform::Event;
using UnixPlatform::EventSignal;

const TimeInterval cShort = TimeInterval::Millisecond() * 20;
const TimeInterval cLong = TimeInterval::Second() * 30;

void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(UnixEventTest, SetEventsAnswerAtOnceInArgumentOrder) {
    Event a, b, c;
    EXPECT_FALSE(UnixPlatform::WaitForSingleEvent(a, TimeInterval::Zero()));
    EXPECT_EQ(UnixPlatform::WaitForTwoEvents(a, b, TimeInterval::Zero()), nullptr);
    UnixPlatform::SetEvent(b);
    EXPECT_TRUE(UnixPlatform::WaitForSingleEvent(b, TimeInterval::Zero()));
    EXPECT_EQ(UnixPlatform::WaitForTwoEvents(a, b, TimeInterval::Zero()), &b);
    EXPECT_EQ(UnixPlatform::WaitForThreeEvents(a, c, b, TimeInterval::Zero()), &b);
    UnixPlatform::SetEvent(a);
    EXPECT_EQ(UnixPlatform::WaitForTwoEvents(a, b, TimeInterval::Zero()), &a);
    EXPECT_EQ(UnixPlatform::WaitForThreeEvents(c, b, a, TimeInterval::Zero()), &b);
    EXPECT_TRUE(UnixPlatform::WaitForSingleEvent(a, cLong)) << "waiting never resets";
    UnixPlatform::ResetEvent(a);
    EXPECT_FALSE(UnixPlatform::WaitForSingleEvent(a, TimeInterval::Zero()));
    EXPECT_FALSE(UnixPlatform::WaitForSingleEvent(a, cShort));
    EXPECT_EQ(UnixPlatform::GetEvent(a), nullptr);
}

TEST(UnixEventTest, OneSetEventWakesEveryWaiterWhateverElseItWaitsFor) {
    Event shared, other1, other2;
    std::atomic<int> woken{0};
    const Event* firstAnswer = nullptr;
    const Event* secondAnswer = nullptr;
    std::thread first([&] {
        firstAnswer = UnixPlatform::WaitForTwoEvents(other1, shared, cLong);
        ++woken;
    });
    std::thread second([&] {
        secondAnswer = UnixPlatform::WaitForThreeEvents(other1, other2, shared, cLong);
        ++woken;
    });
    std::thread third([&] {
        if (UnixPlatform::WaitForSingleEvent(shared, cLong)) ++woken;
    });
    Pause();
    UnixPlatform::SetEvent(shared);
    first.join();
    second.join();
    third.join();
    EXPECT_EQ(woken, 3);
    EXPECT_EQ(firstAnswer, &shared);
    EXPECT_EQ(secondAnswer, &shared);
    // The waiters are detached: setting the others later touches no dead signal.
    UnixPlatform::SetEvent(other1);
    UnixPlatform::SetEvent(other2);
}

TEST(UnixEventTest, TheLongestIntervalsWaitWithoutDeadline) {
    for (const TimeInterval interval :
         {TimeInterval::Millisecond() * 4294967295LL, TimeInterval::Greatest()}) {
        Event event;
        bool answer = false;
        std::thread waiter([&] { answer = UnixPlatform::WaitForSingleEvent(event, interval); });
        Pause();
        UnixPlatform::SetEvent(event);
        waiter.join();
        EXPECT_TRUE(answer) << interval.Microseconds();
    }
}

TEST(UnixEventTest, AWakeUpWithNothingFiredWaitsOn) {
    // Fire(nullptr) wakes the waiter exactly as a spurious wake-up does.
    for (const TimeInterval interval : {cLong, TimeInterval::Greatest()}) {
        Event event;
        EventSignal signal;
        std::atomic<bool> returned{false};
        const Event* answer = nullptr;
        std::thread waiter([&] {
            answer = signal.WaitOnSignal(interval);
            returned = true;
        });
        for (int i = 0; i < 10; ++i) {
            signal.Fire(nullptr);
            Pause();
        }
        EXPECT_FALSE(returned);
        signal.Fire(&event);
        waiter.join();
        EXPECT_EQ(answer, &event);
    }
}

TEST(UnixEventTest, ATimeOutAnswersNull) {
    Event a, b;
    EXPECT_EQ(UnixPlatform::WaitForTwoEvents(a, b, cShort), nullptr);
    EventSignal signal;
    EXPECT_EQ(signal.WaitOnSignal(cShort), nullptr);
    EXPECT_EQ(signal.WaitOnSignal(TimeInterval::Zero() - cShort), nullptr) << "negative: no wait";
}

} // namespace
