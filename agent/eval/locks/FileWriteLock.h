// FileWriteLock: the writer's side of a LockingDataLocation. The writer holds an exclusive POSIX
// record lock on the ".write" file and goes ahead only once no process holds a (shared) lock on
// the ".read" file. The lock is held exactly while the ".write" descriptor is open.
//
// Record locks belong to the process: two FileWriteLock objects of one process do not exclude
// each other, and since the system releases a process's record lock when the process closes any
// descriptor of the file, the first of two such objects to let go releases the lock of both.
// IsDataWriteLocked knows the locks held here and never opens their files. One object is used by
// one thread.
//
// Waiting blocks in the system (F_SETLKW) and uses no CPU time. A limited wait is ended at its
// deadline by a per-thread timer that sends the waiting thread the real-time signal SIGRTMAX - 1,
// whose handler this class installs (doing nothing, without SA_RESTART); a program that uses
// FileWriteLock leaves that signal to it.
#pragma once

#include "agent/eval/locks/LockingDataLocation.h"
#include "foundation/core/time/TimeInterval.h"

class FileWriteLock {
public:
    // An owned descriptor; -1 when none.
    class FileDescriptor {
    public:
        FileDescriptor() = default;
        explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
        FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.release()) {}
        FileDescriptor& operator=(FileDescriptor&& other) noexcept;
        FileDescriptor(const FileDescriptor&) = delete;
        FileDescriptor& operator=(const FileDescriptor&) = delete;
        ~FileDescriptor() { reset(); }

        int get() const { return descriptor_; }
        bool valid() const { return descriptor_ != -1; }
        // Closes a valid descriptor and holds -1.
        void reset();
        // Gives the descriptor up without closing it.
        int release();

    private:
        int descriptor_ = -1;
    };

    // Waiting without limit.
    static constexpr TimeInterval unlimited = TimeInterval::Greatest();

    // No location, no lock.
    FileWriteLock() = default;
    // Stores the location and tries Lock(timeout); whether the lock was taken shows in IsLocked.
    FileWriteLock(const LockingDataLocation& location, TimeInterval timeout);
    FileWriteLock(const FileWriteLock&) = delete;
    FileWriteLock& operator=(const FileWriteLock&) = delete;
    // Unlock, then close.
    ~FileWriteLock();

    // True when the lock is held on return; false when `timeout` passed first (a clock set back
    // counts as passed). Already held: true at once, without touching the files. Creates missing
    // lock files with mode 0600. Throws the file errors of FileErrors.h when a lock file cannot
    // be opened (FileNotFoundError for a missing parent folder) or a lock call fails unexpectedly,
    // and EmptyFileLocationError when no location is set; the object then stays unlocked.
    bool Lock(TimeInterval timeout);
    // Moves to `location` first when it differs from the stored one (releasing the lock held on
    // the old one), then Lock(timeout).
    bool Lock(const LockingDataLocation& location, TimeInterval timeout);
    // Releases the lock when held. Throws FileIOError when the unlock call fails; the lock file is
    // closed all the same, which releases the lock.
    void Unlock();
    // When the lock is held, sets the mode of both lock files to 0600.
    void EnsureReadWriteForUserOnly();

    bool IsLocked() const { return descriptor_.valid(); }
    const LockingDataLocation& Location() const { return location_; }

private:
    FileDescriptor descriptor_;
    LockingDataLocation location_;
};
