// FileWriteLock: taking, holding and releasing the writer's lock of a LockingDataLocation.
#include "agent/eval/locks/FileWriteLock.h"

#include "agent/eval/locks/FileErrors.h"
#include "agent/eval/locks/LockFileCalls.h"
#include "foundation/core/time/Instant.h"
#include "foundation/io/fileio/SystemCallRetry.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

// The time-out test of the waiting loops. Unlimited never expires; otherwise the time-out has
// passed when the clock is before the start (it was set back) or more than the time-out after it.
class Deadline {
public:
    explicit Deadline(TimeInterval timeout)
        : timeout_(timeout), unlimited_(timeout == FileWriteLock::unlimited),
          start_(unlimited_ ? Instant() : Instant::Now()) {}

    bool Passed() const {
        if (unlimited_) return false;
        const Instant now = Instant::Now();
        // now - start cannot wrap once now >= start, so a huge time-out never expires early.
        return now < start_ || now - start_ > timeout_;
    }

private:
    TimeInterval timeout_;
    bool unlimited_;
    Instant start_;
};

bool Retryable(int error) {
    return error == EAGAIN || error == EACCES;
}

// Takes the exclusive lock on the ".write" file. False when the deadline passed first.
bool LockWriteFile(int descriptor, const FileLocation& location, const Deadline& deadline) {
    for (;;) {
        struct flock request = LockFileCalls::WholeFile(F_WRLCK);
        if (RETRY_fcntl(descriptor, F_SETLK, &request) == 0) return true;
        const int error = errno;
        if (deadline.Passed()) return false;
        if (!Retryable(error)) FileErrors::ThrowLockError(location, error);
    }
}

// Waits until no process holds a lock on the ".read" file. False when the deadline passed first.
bool WaitForReaders(int descriptor, const FileLocation& location, const Deadline& deadline) {
    for (;;) {
        struct flock request = LockFileCalls::WholeFile(F_WRLCK);
        if (RETRY_fcntl(descriptor, F_GETLK, &request) == 0) {
            if (request.l_type == F_UNLCK) return true;
            if (deadline.Passed()) return false;
            continue;
        }
        const int error = errno;
        if (error == EAGAIN) continue;
        if (deadline.Passed()) return false;
        if (error != EACCES) FileErrors::ThrowLockError(location, error);
    }
}

} // namespace

FileWriteLock::FileDescriptor&
FileWriteLock::FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        reset();
        descriptor_ = other.release();
    }
    return *this;
}

void FileWriteLock::FileDescriptor::reset() {
    if (descriptor_ == -1) return;
    RETRY_close(descriptor_);
    descriptor_ = -1;
}

int FileWriteLock::FileDescriptor::release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

FileWriteLock::FileWriteLock(const LockingDataLocation& location, TimeInterval timeout)
    : location_(location) {
    Lock(timeout);
}

FileWriteLock::~FileWriteLock() {
    try {
        Unlock();
    } catch (...) {
        // Closing the descriptor (done by Unlock on every path) releases the lock anyway.
    }
}

bool FileWriteLock::Lock(TimeInterval timeout) {
    if (descriptor_.valid()) return true;
    const FileLocation writeLocation = location_.WriteLockLocation();
    const FileLocation readLocation = location_.ReadLockLocation();
    FileDescriptor writeFile = LockFileCalls::Open(writeLocation, 0600);
    const FileDescriptor readFile = LockFileCalls::Open(readLocation, 0600);
    const Deadline deadline(timeout);
    // On a time-out both files close on the way out, which drops a ".write" lock already taken.
    if (!LockWriteFile(writeFile.get(), writeLocation, deadline)) return false;
    if (!WaitForReaders(readFile.get(), readLocation, deadline)) return false;
    descriptor_ = std::move(writeFile); // opened close-on-exec
    LockFileCalls::NoteHeld(descriptor_.get());
    return true;
}

bool FileWriteLock::Lock(const LockingDataLocation& location, TimeInterval timeout) {
    if (location_.Compare(location) != 0) {
        Unlock();
        location_ = location;
    }
    return Lock(timeout);
}

void FileWriteLock::Unlock() {
    if (!descriptor_.valid()) return;
    const FileDescriptor held(descriptor_.release());
    LockFileCalls::NoteReleased(held.get());
    for (;;) {
        struct flock request = LockFileCalls::WholeFile(F_UNLCK);
        if (RETRY_fcntl(held.get(), F_SETLK, &request) == 0) return;
        const int error = errno;
        if (!Retryable(error)) FileErrors::ThrowLockError(location_.WriteLockLocation(), error);
    }
}

void FileWriteLock::EnsureReadWriteForUserOnly() {
    if (!descriptor_.valid()) return;
    // Through descriptors, so that a link planted at a lock file's name is never followed.
    ::fchmod(descriptor_.get(), 0600);
    const FileDescriptor readFile = LockFileCalls::Open(location_.ReadLockLocation(), 0600);
    ::fchmod(readFile.get(), 0600);
}
