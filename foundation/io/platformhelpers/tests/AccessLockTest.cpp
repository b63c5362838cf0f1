// The recursive lock, its scoped guard, and critical-section tokens whose copies share one hold.
#include "foundation/io/platformhelpers/AccessLock.h"

#include "foundation/core/threads/UnixMutexError.h"
#include "foundation/io/platformhelpers/CriticalSection.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace {

// Whether another thread could take the lock now.
bool FreeForOthers(UnixPlatform::AccessLock& lock) {
    bool taken = false;
    // Asked from a second thread because the lock is recursive: TryLock on the holder's own thread
    // would succeed and prove nothing.
    std::thread other([&] {
        taken = lock.TryLock();
        if (taken) lock.Unlock();
    });
    // The join must come before `taken` is read, since the flag is a plain bool.
    other.join();
    return taken;
}

TEST(AccessLock, TheHolderMayLockAgainAndEachLockNeedsItsUnlock) {
    AccessLock lock;
    lock.Lock();
    lock.Lock();
    // The third hold; the two unlocks that follow leave one, so others are still kept out.
    EXPECT_TRUE(lock.TryLock());
    lock.Unlock();
    lock.Unlock();
    EXPECT_FALSE(FreeForOthers(lock));
    lock.Unlock();
    EXPECT_TRUE(FreeForOthers(lock));
    // All three holds are given back, so one more unlock is an error even for the former holder.
    EXPECT_THROW(lock.Unlock(), UnixPlatform::MutexError);
}

TEST(AccessLock, OnlyTheHolderMayUnlock) {
    AccessLock lock;
    lock.Lock();
    bool refused = false;
    std::thread other([&] {
        try {
            lock.Unlock();
        } catch (const UnixPlatform::MutexError& e) {
            // The exception is caught inside the thread, as one leaving it would end the program;
            // the flag carries the result out.
            refused = e.Code() == EPERM;
        }
    });
    other.join();
    EXPECT_TRUE(refused);
    lock.Unlock();
}

TEST(AccessLocker, KeepsOthersOutForItsScope) {
    AccessLock lock;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                AccessLocker locker(lock);
                // A separate read and write: without the lock, threads could overwrite each
                // other's increments and the sum would fall short of 4 * 20000 = 80000.
                counter = counter + 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 80000);
    {
        AccessLocker locker(lock);
        EXPECT_FALSE(FreeForOthers(lock));
    }
    EXPECT_TRUE(FreeForOthers(lock));
}

TEST(CriticalSectionTokenPL, TheLockIsHeldUntilTheLastCopyDies) {
    CriticalSectionPL section;
    AccessLock lock;
    // The optionals let the test end each token's life at a chosen point.
    std::optional<CriticalSectionTokenPL> first(lock);
    std::optional<CriticalSectionTokenPL> second(*first);
    first.reset();
    EXPECT_FALSE(FreeForOthers(lock));
    second.reset();
    EXPECT_TRUE(FreeForOthers(lock));

    // Tokens of a section are taken again by the same thread without waiting.
    const CriticalSectionTokenPL outer = section.GetToken();
    // Needs no expectation: if the section made its own holder wait, the test would hang here.
    const CriticalSectionTokenPL inner = section.GetToken();
}

} // namespace
