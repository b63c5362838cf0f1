// The recursive mutex, its scoped acquisitions and MutexGuarded values across threads.
#include "foundation/core/threads/Mutex.h"
#include "foundation/core/threads/MutexGuarded.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using UnixPlatform::ReleaseMutex;
using UnixPlatform::TryMutex;
using UnixPlatform::WaitForMutex;

// Whether another thread could take `mutex` right now (it gives it back at once).
bool FreeForAnotherThread(UnixPlatform::Mutex& mutex) {
    // The probe must run on a thread of its own: the mutex is recursive, so TryMutex on the
    // calling thread would succeed even while that thread holds it. The launch::async policy
    // forces a new thread, and get() waits until the probe has given the mutex back.
    return std::async(std::launch::async,
                      [&mutex] {
                          UnixPlatform::Mutex* taken = TryMutex(mutex);
                          // Released on the thread that took it, as only the owner may. When
                          // TryMutex failed, taken is nullptr and the release does nothing.
                          ReleaseMutex(taken);
                          return taken != nullptr;
                      })
        .get();
}

// Lets a thread that is about to block reach its wait. Correctness never depends on it: it only
// gives a faulty lock the chance to let the thread through.
void LetOtherThreadsRun() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(Mutex, OneThreadTakesItRepeatedlyAndMustReleaseAsOften) {
    Mutex mutex;
    EXPECT_EQ(WaitForMutex(mutex), &mutex);
    EXPECT_EQ(WaitForMutex(mutex), &mutex);
    EXPECT_EQ(TryMutex(mutex), &mutex); // held by the caller: succeeds and raises the count
    // The count stands at 3 here. It is checked before each release, at 3, 2 and 1, so a lock that
    // came free after the first or second release would be caught.
    for (int held = 3; held > 0; --held) {
        EXPECT_FALSE(FreeForAnotherThread(mutex)) << held << " acquisitions left";
        ReleaseMutex(&mutex);
    }
    EXPECT_TRUE(FreeForAnotherThread(mutex));
}

TEST(Mutex, TryMutexOnAMutexHeldByAnotherThreadAnswersNone) {
    Mutex mutex;
    // The first promise tells the main thread that the mutex is taken. The second keeps the owner
    // inside its scope until TryMutex has been checked against it.
    std::promise<void> held, done;
    std::thread owner([&] {
        AutoMutexAquisition lock(mutex);
        held.set_value();
        done.get_future().wait();
    });
    held.get_future().wait();
    EXPECT_EQ(TryMutex(mutex), nullptr);
    done.set_value();
    // The owner's scoped lock is released when its lambda returns, so after the join the mutex
    // must be free and the next TryMutex must succeed.
    owner.join();
    UnixPlatform::Mutex* taken = TryMutex(mutex);
    EXPECT_EQ(taken, &mutex);
    ReleaseMutex(taken);
}

TEST(Mutex, ASecondThreadWaitsUntilEveryAcquisitionIsReleased) {
    MutexGuarded<std::vector<std::string>> log;
    std::atomic<bool> waiting = false, acquired = false;
    std::thread other;
    {
        auto outer = log.Acquire();
        {
            auto inner = log.Acquire(); // nested: does not block
            inner->push_back("inner");
            other = std::thread([&] {
                // Set before the blocking call, since nothing can be reported from inside it. The
                // main thread therefore knows only that the wait is about to begin, hence the
                // short sleep that follows its loop.
                waiting = true;
                auto entries = log.Acquire();
                acquired = true;
                entries->push_back("other");
            });
            while (!waiting)
                std::this_thread::yield();
            LetOtherThreadsRun();
            EXPECT_FALSE(acquired);
        }
        LetOtherThreadsRun();
        EXPECT_FALSE(acquired) << "one acquisition is still held";
        outer->push_back("outer");
    }
    // The join has to come after the outer scope has ended: joining while outer is still held
    // would deadlock, because the other thread needs that lock to finish.
    other.join();
    EXPECT_TRUE(acquired);
    // The entry "other" comes last only if the second thread was kept out until both acquisitions
    // were gone. The temporary acquisition holds the lock until the comparison is done.
    EXPECT_EQ(*log.Acquire(), (std::vector<std::string>{"inner", "outer", "other"}));
}

TEST(Mutex, GuardedValueIsChangedByOneThreadAtATime) {
    MutexGuarded<long> counter(0);
    constexpr int kThreads = 8, kIncrements = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kIncrements; ++i) {
                auto value = counter.Acquire();
                long read = *value;
                // Yielding between the read and the write invites another thread in. Without
                // exclusion two threads could both read 5 and both write 6, losing an increment
                // and leaving the total below 16000.
                std::this_thread::yield();
                *value = read + 1;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(*counter.Acquire(), long{kThreads} * kIncrements);
}

TEST(Mutex, ReleasingAMutexTheCallerDoesNotHoldIsAnError) {
    Mutex mutex;
    try {
        // A free mutex has count 0, so Release throws before it touches the count.
        ReleaseMutex(&mutex);
        FAIL() << "released a free mutex";
    } catch (const UnixPlatform::MutexError& e) {
        EXPECT_EQ(e.Code(), EPERM);
    }
    WaitForMutex(mutex);
    std::async(std::launch::async, [&] {
        // Here the count is 1 but the owner is another thread, the second reason for Release to
        // refuse. It throws before decrementing, so the main thread's single hold stays intact.
        EXPECT_THROW(ReleaseMutex(&mutex), UnixPlatform::MutexError);
    }).get();
    EXPECT_FALSE(FreeForAnotherThread(mutex)) << "the owner's hold survives";
    ReleaseMutex(&mutex);
    EXPECT_TRUE(FreeForAnotherThread(mutex));
    ReleaseMutex(nullptr); // none: nothing to do
}

TEST(Mutex, MutexErrorNamesTheErrorNumber) {
    UnixPlatform::MutexError error(EINVAL);
    std::string expected = "UnixPlatform::MutexError (error " + std::to_string(EINVAL) + ")";
    EXPECT_EQ(error.what(), expected);
    EXPECT_EQ(EncodingCast<std::string>(error.uwhat()), expected);
    // The copy carries its own message buffer, so its text does not depend on the first error
    // object.
    UnixPlatform::MutexError copy = error;
    EXPECT_EQ(copy.what(), expected);
}

TEST(AutoMutexAquisition, AssignmentReleasesTheOldMutexAndTakesOverTheOther) {
    Mutex first, second;
    AutoMutexAquisition a(first);
    AutoMutexAquisition b(second);
    // The assignment gives up first and takes over the hold on second without acquiring it again.
    // As b ends up empty, its destructor has nothing to release.
    a = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_TRUE(a);
    EXPECT_TRUE(FreeForAnotherThread(first));
    EXPECT_FALSE(FreeForAnotherThread(second));
    a = AutoMutexAquisition();
    EXPECT_TRUE(FreeForAnotherThread(second));
}

TEST(AutoMutexAquisition, AdoptsTheResultOfTryMutex) {
    Mutex mutex;
    {
        // The hold that TryMutex took is adopted, not added to: the count stays 1. A second
        // acquisition here would leave the mutex held after the scope, and the last check would
        // fail.
        AutoMutexAquisition held(TryMutex(mutex));
        EXPECT_TRUE(held);
        EXPECT_FALSE(FreeForAnotherThread(mutex));
        AutoMutexAquisition none(static_cast<UnixPlatform::Mutex*>(nullptr));
        EXPECT_FALSE(none);
    }
    EXPECT_TRUE(FreeForAnotherThread(mutex));
}

} // namespace
