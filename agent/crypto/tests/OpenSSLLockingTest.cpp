// The library's static locks: a lock taken through the callback is held until the callback
// releases it, lock numbers outside the created ones are ignored, threads have distinct
// identities.
#include "agent/crypto/OpenSSLLocking.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Whether another thread finds mutex `n` free (and leaves it so).
bool FreeForAnotherThread(OpenSSLMutexes& mutexes, std::size_t n) {
    bool free = false;
    std::thread other([&] {
        if (UnixPlatform::Mutex* taken = UnixPlatform::TryMutex(mutexes.At(n))) {
            free = true;
            UnixPlatform::ReleaseMutex(taken);
        }
    });
    other.join();
    return free;
}

TEST(OpenSSLLockingTest, LockIsHeldFromLockToUnlock) {
    OpenSSLMutexes mutexes;
    mutexes.Create(4);
    mutexes.Create(9); // created once
    ASSERT_EQ(mutexes.Count(), 4u);
    mutexes.Lock(2);
    EXPECT_FALSE(FreeForAnotherThread(mutexes, 2));
    EXPECT_TRUE(FreeForAnotherThread(mutexes, 1));
    mutexes.Unlock(2);
    EXPECT_TRUE(FreeForAnotherThread(mutexes, 2));
    // Outside the created locks: nothing happens.
    mutexes.Lock(4);
    mutexes.Unlock(4);
}

TEST(OpenSSLLockingTest, CallbackLocksTheProcessLocks) {
    OpenSSLMutexes& mutexes = TheOpenSSLMutexes();
    mutexes.Create(1);
    ASSERT_GE(mutexes.Count(), 1u);
    constexpr int lock = 1;
    constexpr int unlock = 2;
    LockingCallback(lock | 8, 0, __FILE__, __LINE__);
    EXPECT_FALSE(FreeForAnotherThread(mutexes, 0));
    LockingCallback(unlock | 8, 0, __FILE__, __LINE__);
    EXPECT_TRUE(FreeForAnotherThread(mutexes, 0));
    LockingCallback(lock, -1, __FILE__, __LINE__);
    LockingCallback(lock, static_cast<int>(mutexes.Count()), __FILE__, __LINE__);
}

TEST(OpenSSLLockingTest, ThreadsHaveDistinctIdentities) {
    const unsigned long mine = IDCallback();
    EXPECT_EQ(IDCallback(), mine);
    unsigned long theirs = mine;
    std::thread other([&] { theirs = IDCallback(); });
    other.join();
    EXPECT_NE(theirs, mine);
}

} // namespace
