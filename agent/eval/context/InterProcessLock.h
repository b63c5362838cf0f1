// InterProcessLock: an exclusive lock on a lock file, shared between processes (POSIX record
// locks). Record locks belong to the process: a second lock object on the same file in the same
// process also succeeds, and closing any descriptor of the file releases the process's lock.
#pragma once

// The lock file could not be opened or created.
class InterProcessLockCreateError {};

class InterProcessLock {
public:
    // Opens the lock file read-write, creating it (0600, less the umask) when missing, never
    // through a symbolic link at the name; the descriptor is close-on-exec. Throws
    // InterProcessLockCreateError.
    explicit InterProcessLock(const char* path);
    ~InterProcessLock();
    InterProcessLock(const InterProcessLock&) = delete;
    InterProcessLock& operator=(const InterProcessLock&) = delete;

    // Tries to take the lock over the whole file without waiting; true when it is held.
    bool Lock();
    // Releases the lock when it is held.
    void Unlock();
    bool IsHeld() const { return held; }

private:
    bool SetLock(short type);

    int descriptor = -1;
    bool held = false;
};
