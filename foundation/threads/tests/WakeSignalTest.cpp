// WakeSignal: a raise ends a wait, also one from another thread in the middle of a long wait, and
// it stays raised until cleared; a raising is taken once, and a taken one no longer ends a wait
// for the next.
#include "foundation/threads/WakeSignal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(WakeSignal, ARaiseHoldsUntilCleared) {
    WakeSignal wake;
    EXPECT_FALSE(wake.IsRaised());
    EXPECT_FALSE(wake.WaitFor(1));
    wake.Raise();
    wake.Raise();
    EXPECT_TRUE(wake.IsRaised());
    // A raised signal does not block, however long the wait would be.
    EXPECT_TRUE(wake.WaitFor(3600000));
    EXPECT_TRUE(wake.WaitFor(3600000));
    wake.Clear();
    EXPECT_FALSE(wake.IsRaised());
    EXPECT_FALSE(wake.WaitFor(1));
}

TEST(WakeSignal, ARaiseFromAnotherThreadEndsAWaitInItsMiddle) {
    WakeSignal wake;
    std::thread raiser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        wake.Raise();
    });
    // An hour: only the raise can end it within the test's time.
    EXPECT_TRUE(wake.WaitFor(3600000));
    raiser.join();
}

TEST(WakeSignal, ARaisingIsTakenOnceAndATakenOneEndsNoWait) {
    WakeSignal wake;
    EXPECT_FALSE(wake.TakeRaising());
    wake.Raise();
    EXPECT_TRUE(wake.WaitForUntakenRaising(3600000));
    EXPECT_TRUE(wake.TakeRaising());
    EXPECT_FALSE(wake.TakeRaising());
    // Raised again while raised: the same raising.
    wake.Raise();
    EXPECT_FALSE(wake.TakeRaising());
    EXPECT_TRUE(wake.IsRaised());
    EXPECT_FALSE(wake.WaitForUntakenRaising(1));
    // Cleared and raised from another thread: a new raising ends the wait in its middle.
    wake.Clear();
    std::thread raiser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        wake.Raise();
    });
    EXPECT_TRUE(wake.WaitForUntakenRaising(3600000));
    raiser.join();
    EXPECT_TRUE(wake.TakeRaising());
}

TEST(WakeSignal, TheServiceLoopHasOne) {
    EXPECT_EQ(&MainLoopWake(), &MainLoopWake());
}

} // namespace
