// The transfer watchdog with its sleep replaced: the ticks at which it times out, shuts the
// socket down and raises the fatal flag, progress that holds it off, and its own thread.
#include "agent/net/peers/WatchdogThread.h"

#include "agent/net/http/handlers/HttpHandlerBase.h"
#include "agent/net/sockets/SocketBuilder.h"
#include "foundation/threads/tests/ThreadsGone.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

class WatchdogThreadTest : public ::testing::Test {
protected:
    void SetUp() override { HttpHandlerBase::m_fatalCommunicationsError = false; }
    void TearDown() override { HttpHandlerBase::m_fatalCommunicationsError = false; }

    static std::unique_ptr<SocketUnified> OpenSocket(std::int64_t timeoutSeconds) {
        return OpenSocketMicroseconds(timeoutSeconds * 1000000);
    }
    static std::unique_ptr<SocketUnified> OpenSocketMicroseconds(std::int64_t timeout) {
        return SocketBuilder().IPv4().Timeout(TimeInterval(timeout)).Stream().Create().Finish();
    }
};

TEST_F(WatchdogThreadTest, AStalledTransferTimesOutThenTurnsFatal) {
    // The socket's time-out in microseconds and the ticks without progress that end it: the
    // whole seconds of the time-out plus 30 seconds, a time-out below one second included.
    const struct {
        std::int64_t timeout;
        std::uint64_t limit;
    } cases[] = {{1000000, 310}, {4000000, 340}, {60000000, 900}, {500000, 300}, {1, 300}};
    for (const auto& item : cases) {
        const std::uint64_t limit = item.limit;
        SCOPED_TRACE(item.timeout);
        HttpHandlerBase::m_fatalCommunicationsError = false;
        auto socket = OpenSocketMicroseconds(item.timeout);
        ASSERT_NE(socket->Descriptor(), -1);
        std::uint64_t polls = 0, timedOutAt = 0, closedAt = 0;
        WatchdogThread* watched = nullptr;
        WatchdogThread watchdog(*socket, [&](std::chrono::milliseconds span) {
            EXPECT_EQ(span, WatchdogThread::tick);
            // What the previous pass left.
            if (!timedOutAt && watched->TimedOut()) timedOutAt = polls;
            if (!closedAt && socket->Descriptor() == -1) closedAt = polls;
            // A watchdog that never counts is stopped well after it should have ended.
            if (++polls == 2 * (limit + WatchdogThread::fatalTicks)) watched->StopThread();
        });
        watched = &watchdog;
        watchdog.Main();
        EXPECT_EQ(timedOutAt, limit);
        EXPECT_EQ(closedAt, limit);
        EXPECT_EQ(polls, limit + WatchdogThread::fatalTicks);
        EXPECT_TRUE(HttpHandlerBase::m_fatalCommunicationsError);
    }
}

TEST_F(WatchdogThreadTest, ProgressStartsTheCountAgain) {
    auto socket = OpenSocket(2);
    std::uint64_t polls = 0, timedOutAt = 0;
    WatchdogThread* watched = nullptr;
    WatchdogThread watchdog(*socket, [&](std::chrono::milliseconds) {
        if (!timedOutAt && watched->TimedOut()) timedOutAt = polls;
        // Progress at pass 100 (seen in pass 101) restarts the count there.
        if (polls == 100) watched->Progressed();
        if (polls == 1000) watched->StopThread();
        ++polls;
    });
    watched = &watchdog;
    watchdog.Main();
    EXPECT_EQ(timedOutAt, 101u + 320u);
    EXPECT_FALSE(HttpHandlerBase::m_fatalCommunicationsError);
}

TEST_F(WatchdogThreadTest, ASocketWithoutTimeOutIsNeverEnded) {
    auto socket = OpenSocket(0);
    std::uint64_t polls = 0;
    WatchdogThread* watched = nullptr;
    WatchdogThread watchdog(*socket, [&](std::chrono::milliseconds) {
        if (++polls == 20000) watched->StopThread();
    });
    watched = &watchdog;
    watchdog.Main();
    EXPECT_FALSE(watchdog.TimedOut());
    EXPECT_NE(socket->Descriptor(), -1);
    EXPECT_FALSE(HttpHandlerBase::m_fatalCommunicationsError);
}

TEST_F(WatchdogThreadTest, StoppingEndsItsThread) {
    const int threads = Testing::ThreadCount();
    auto socket = OpenSocket(30);
    WatchdogThread watchdog(*socket);
    ASSERT_TRUE(watchdog.Start());
    watchdog.Progressed();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    watchdog.StopThread();
    EXPECT_FALSE(watchdog.TimedOut());
    EXPECT_NE(socket->Descriptor(), -1);
    // Stopping again, and destroying, does nothing more.
    watchdog.StopThread();
    // The thread went back to wait for the next transfer; ended, it is gone.
    WatchdogThread::EndReadyThreads();
    EXPECT_TRUE(Testing::AwaitThreadCount(threads));
}

// A transfer after another takes the thread the first let go; transfers at once have a thread
// each; more ready threads than are kept end as they come back.
TEST_F(WatchdogThreadTest, ATransferTakesAThreadLeftReady) {
    WatchdogThread::EndReadyThreads();
    const int threads = Testing::ThreadCount();
    const std::size_t made = WatchdogThread::ThreadsMade();
    auto socket = OpenSocket(30);
    for (int transfer = 0; transfer < 5; ++transfer) {
        WatchdogThread watchdog(*socket);
        ASSERT_TRUE(watchdog.Start());
        watchdog.StopThread();
        EXPECT_TRUE(watchdog.GetFinished());
        EXPECT_EQ(watchdog.References(), 0u);
    }
    EXPECT_EQ(WatchdogThread::ThreadsMade(), made + 1);

    std::vector<std::unique_ptr<WatchdogThread>> atOnce;
    for (int transfer = 0; transfer < 12; ++transfer) {
        atOnce.push_back(std::make_unique<WatchdogThread>(*socket));
        ASSERT_TRUE(atOnce.back()->Start());
    }
    EXPECT_EQ(WatchdogThread::ThreadsMade(), made + 12);
    EXPECT_GE(Testing::ThreadCount(), threads + 12);
    atOnce.clear();
    // Those past the kept ones ended; the rest end when told.
    WatchdogThread::EndReadyThreads();
    EXPECT_TRUE(Testing::AwaitThreadCount(threads));
}

// A tick of a day: only the stop can end the first one, so StopThread returns only when the stop
// cut the tick short, and the thread ended before a second tick began.
TEST_F(WatchdogThreadTest, AStopDuringATickEndsTheWaitAtOnce) {
    const int threads = Testing::ThreadCount();
    auto socket = OpenSocket(30);
    WatchdogThread watchdog(*socket, std::chrono::hours(24));
    ASSERT_TRUE(watchdog.Start());
    while (watchdog.TicksBegun() == 0)
        std::this_thread::yield();
    watchdog.StopThread();
    EXPECT_TRUE(watchdog.GetFinished());
    EXPECT_EQ(watchdog.TicksBegun(), 1u);
    EXPECT_EQ(watchdog.References(), 0u);
    EXPECT_FALSE(watchdog.TimedOut());
    EXPECT_NE(socket->Descriptor(), -1);
    WatchdogThread::EndReadyThreads();
    EXPECT_TRUE(Testing::AwaitThreadCount(threads));
}

// A stop during a tick takes the watch back without waiting for the thread: when that tick ends,
// the thread must leave the watchdog alone, which is gone by then (the sanitizers see a look at
// it). The tick is short, so that it ends while the test still runs.
TEST_F(WatchdogThreadTest, AWatchTakenBackDuringATickIsNeverLookedAtAgain) {
    const int threads = Testing::ThreadCount();
    auto socket = OpenSocket(30);
    constexpr std::chrono::milliseconds tick{5};
    for (int transfer = 0; transfer < 20; ++transfer) {
        auto watchdog = std::make_unique<WatchdogThread>(*socket, tick);
        ASSERT_TRUE(watchdog->Start());
        while (watchdog->TicksBegun() == 0)
            std::this_thread::yield();
        watchdog->StopThread();
        EXPECT_TRUE(watchdog->GetFinished());
        EXPECT_EQ(watchdog->References(), 0u);
        watchdog.reset();
        // The tick the stop cut short for the watch ends meanwhile.
        std::this_thread::sleep_for(3 * tick);
    }
    EXPECT_NE(socket->Descriptor(), -1);
    WatchdogThread::EndReadyThreads();
    EXPECT_TRUE(Testing::AwaitThreadCount(threads));
}

// The stop flag stays: a watchdog started again after its stop begins no tick and lets its
// thread go, as its loop returns at once.
TEST_F(WatchdogThreadTest, AWatchdogStartedAgainAfterItsStopWatchesNoMore) {
    auto socket = OpenSocket(30);
    constexpr std::chrono::milliseconds tick{5};
    WatchdogThread watchdog(*socket, tick);
    ASSERT_TRUE(watchdog.Start());
    watchdog.StopThread();
    const std::uint64_t ticks = watchdog.TicksBegun();
    ASSERT_TRUE(watchdog.Start());
    std::this_thread::sleep_for(10 * tick);
    EXPECT_EQ(watchdog.TicksBegun(), ticks);
    watchdog.StopThread();
    EXPECT_TRUE(watchdog.GetFinished());
    EXPECT_EQ(watchdog.References(), 0u);
}

} // namespace
