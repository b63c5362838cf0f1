// WakeSignal: a raise ends a wait, also one from another thread in the middle of a long wait, and
// it stays raised until cleared.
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

TEST(WakeSignal, TheServiceLoopHasOne) {
    EXPECT_EQ(&MainLoopWake(), &MainLoopWake());
}

} // namespace
