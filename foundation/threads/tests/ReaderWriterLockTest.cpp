// ReaderWriterLock: readers share, a writer excludes, a hold is released once, and a failed lock
// call is a PthreadError.
#include "foundation/threads/ReaderWriterLock.h"

#include "foundation/threads/PthreadError.h"

#include <gtest/gtest.h>

#include <future>

namespace {

// Whether another thread can take the lock exclusively right now.
bool WriterCanEnter(ReaderWriterLock& lock) {
    return std::async(
               std::launch::async,
               [&lock] {
                   return pthread_rwlock_trywrlock(reinterpret_cast<pthread_rwlock_t*>(&lock)) ==
                              0 &&
                          pthread_rwlock_unlock(reinterpret_cast<pthread_rwlock_t*>(&lock)) == 0;
               })
        .get();
}

TEST(ReaderWriterLockTest, ReadersShareAndWritersExclude) {
    ReaderWriterLock lock;
    {
        ReadLockAquisition first(lock);
        ReadLockAquisition second(lock);
        EXPECT_FALSE(WriterCanEnter(lock));
    }
    EXPECT_TRUE(WriterCanEnter(lock));
    {
        WriteLockAquisition writer(lock);
        EXPECT_FALSE(WriterCanEnter(lock));
        writer.Release();
        EXPECT_TRUE(WriterCanEnter(lock));
        writer.Release(); // a second release does nothing
    }
    // The destructor of a released hold did not unlock again: the lock is still usable.
    WriteLockAquisition again(lock);
    EXPECT_FALSE(WriterCanEnter(lock));
}

TEST(ReaderWriterLockTest, RelockingForWritingInOneThreadThrowsAndHoldsNothing) {
    ReaderWriterLock lock;
    WriteLockAquisition writer(lock);
    EXPECT_THROW(WriteLockAquisition{lock}, PthreadError);
    writer.Release();
    EXPECT_TRUE(WriterCanEnter(lock));
}

} // namespace
